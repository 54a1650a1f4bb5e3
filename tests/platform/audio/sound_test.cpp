// Audio sources with and without the SDL2_mixer backend: what SDL's disk driver writes when a
// source plays (levels follow the source and listener volumes), the fall-back to the dummy
// driver, pausing, music on a kept object across scene loads, and the clip names in content.
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_system.h"
#include "support/test_world.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using namespace td;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // Each call saves one more entry, even for a name that was set before, so the guard holds the
    // whole chain of old values and not just the latest.
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not outlive a change to the environment. An empty optional means the variable
        // did not exist, which differs from one that was set to an empty text.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    // Goes backwards so that a name set twice ends with its oldest value: the first entry saved is
    // the last one written. Variables that were not there before are removed, not left empty.
    ~EnvGuard() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Polls every 5 ms against the steady clock, so a change of the wall clock cannot stretch or cut
// the wait. A timeout only returns false; the caller has to wrap the call in an expectation.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

// Both values are in units of 16-bit samples, so full scale is about 32767.
struct Level {
    int peak = 0;
    double rms = 0;
};

// Plays one clip through SDL's disk driver and measures what reached the "device".
Level playToDisk(const std::string& clip, float volume, float listener) {
    // The process id keeps test processes that run side by side from writing to the same file.
    std::string file = (std::filesystem::temp_directory_path() /
                        ("twindays-disk-" + std::to_string(::getpid()) + ".raw")).string();
    // A file left by an aborted run must not be measured in place of this one.
    std::filesystem::remove(file);
    // SDL picks its driver when audio is opened, so the variables have to be in place before
    // installSound. The guard sits outside the inner block and therefore outlives the sound.
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file);
    env.set("SDL_DISKAUDIODELAY", "1");  // write faster than real time
    {
        // Locals go in reverse order, so at the end of this block the sound is destroyed first and
        // the world after it. The file is read only once both are gone.
        World world;
        SceneObject& o = world.createObject("Gun");
        AudioSource* src = o.add<AudioSource>();
        src->clip = clip;
        src->volume = volume;
        auto sound = installSound(world);
        EXPECT_TRUE(sound->hasDevice());
        EXPECT_EQ(sound->driver(), "disk");
        AudioSource::setListenerVolume(world, listener);
        src->Play();
        EXPECT_TRUE(src->isPlaying());
        EXPECT_TRUE(waitUntil([&] { return !src->isPlaying(); }, 10));
        world.frame(1.0 / 60);
        AudioSource::setListenerVolume(world, 1);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    Level level;
    double sum = 0;
    // Counts 16-bit samples over all channels together; an odd byte at the end is dropped.
    std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        std::int16_t v;
        // The byte buffer is copied from, not cast, which avoids trouble with alignment and
        // aliasing.
        std::memcpy(&v, bytes.data() + 2 * i, 2);
        // As an int, the lowest sample -32768 has the magnitude 32768, which 16 bits could not
        // hold.
        level.peak = std::max(level.peak, std::abs(static_cast<int>(v)));
        sum += double(v) * v;
    }
    // With an empty file the level stays 0 instead of dividing by zero, and the length check that
    // follows reports the failure.
    level.rms = n ? std::sqrt(sum / n) : 0;
    EXPECT_GT(n, 44100u);  // the clip's length at least went by
    return level;
}

// The half-volume run is compared with the full one, not with a fixed number: the ratio may lie
// between 0.45 and 0.55. The muted run must be exactly zero, and the length check in playToDisk
// shows that this silence was really written and is not just a missing file.
TEST(Sound, APlayedSourceReachesTheDeviceAtItsVolume) {
    Level full = playToDisk("gunshot", 1.0f, 1.0f);
    EXPECT_GT(full.peak, 20000);  // the clip's peak is 0.9 of full scale
    Level half = playToDisk("gunshot", 0.5f, 1.0f);
    EXPECT_NEAR(double(half.peak) / full.peak, 0.5, 0.05);
    Level muted = playToDisk("gunshot", 1.0f, 0.0f);  // SoundOff
    EXPECT_EQ(muted.peak, 0);
}

TEST(Sound, WithoutASoundCardItFallsBackToTheDummyDriver) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    World world;
    SceneObject& o = world.createObject("Car");
    AudioSource* engine = o.add<AudioSource>();
    engine->clip = "engine";
    engine->loop = true;
    AudioSource* click = o.add<AudioSource>();
    click->clip = "buttonclick";
    auto sound = installSound(world);
    ASSERT_TRUE(sound->hasDevice());
    EXPECT_EQ(sound->driver(), "dummy");
    // Installing the sound also registers it as the world's AudioOutput, which is undone again
    // when it is destroyed at the end of the test.
    EXPECT_EQ(world.service<AudioOutput>(), sound.get());

    engine->Play();
    click->Play();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(click->isPlaying());
    // The dummy driver plays in real time: the 60 ms click ends, the loop goes on.
    EXPECT_TRUE(waitUntil([&] { return !click->isPlaying(); }, 5));
    EXPECT_TRUE(engine->isPlaying());

    sound->pauseAll();  // the app went to the background
    EXPECT_TRUE(sound->paused());
    click->Play();
    // Well over twice the 60 ms of the click, so it would have ended by now if the pause did not
    // hold it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(click->isPlaying());  // held, not finished, while paused
    sound->resumeAll();
    EXPECT_TRUE(waitUntil([&] { return !click->isPlaying(); }, 5));

    engine->Stop();
    EXPECT_FALSE(engine->isPlaying());
    // Started again so that the silence checked next comes from setActive and not from the Stop
    // above.
    engine->Play();
    o.setActive(false);  // an inactive source falls silent
    EXPECT_FALSE(engine->isPlaying());
    sound.reset();
    EXPECT_EQ(world.service<AudioOutput>(), nullptr);
}

TEST(Sound, MusicOnAKeptObjectPlaysOnAcrossSceneLoads) {
    test::ContentFixture content;
    test::LogCapture log;
    content.addScene("A", R"({"objects": [
        {"name": "Music", "components": [ {"class": "AudioSource", "clip": "music", "loop": true, "music": true, "playOnStart": true} ]},
        {"name": "Cry", "components": [ {"class": "AudioSource", "clip": "babyCry", "loop": true, "playOnStart": true} ]} ]})");
    content.addScene("B", R"({"objects": [ {"name": "Other"} ]})");
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "dummy");
    test::TestWorld w(content.dir());
    auto sound = installSound(w.world());
    ASSERT_TRUE(sound->hasDevice());
    ASSERT_TRUE(w.load("A"));
    // The sources marked playOnStart are running after this step, without a call to Play.
    w.step();
    AudioSource* music = w.find("Music")->find<AudioSource>();
    AudioSource* cry = w.find("Cry")->find<AudioSource>();
    ASSERT_TRUE(music->isPlaying());
    ASSERT_TRUE(cry->isPlaying());
    // The object has to be marked before the load is carried out. requestLoad only asks for the
    // scene; the steps after it make the change.
    w.world().keepAcrossLoads(*w.find("Music"));
    w.world().requestLoad("B");
    w.step(2);
    EXPECT_EQ(w.world().sceneName(), "B");
    EXPECT_TRUE(music->isPlaying());
    // Counts the busy mixer channels, since the cry pointer must not be used once its scene is
    // gone. The music pointer stays valid because its object was kept. A count of 1 also shows
    // that music runs on an ordinary channel here.
    EXPECT_EQ(Mix_Playing(-1), 1);  // the cry went with its scene
}

TEST(Sound, MusicThatStartedBeforeTheSoundOpenedIsHeardOnceItOpens) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "dummy");
    World world;
    SceneObject& o = world.createObject("Music");
    AudioSource* music = o.add<AudioSource>();
    music->clip = "music";
    music->loop = true;
    AudioSource* click = o.add<AudioSource>();
    click->clip = "buttonclick";
    music->Play();
    click->Play();
    // A frame passes without any output, so both sources are already playing as far as the world
    // knows when the device opens.
    world.frame(1.0 / 60);
    auto sound = installSound(world);
    ASSERT_TRUE(sound->hasDevice());
    EXPECT_EQ(Mix_Playing(-1), 1);  // the music; a one-shot is not started late
    EXPECT_TRUE(music->isPlaying());
}

// No sound is installed, so the frames given to the world are the only clock: 48 frames of 1/60 s
// stay below the clip's length and 60 frames pass it. The looping source has no end and runs until
// Stop.
TEST(Sound, WithoutOutputAOneShotPlaysForItsClipsLength) {
    World world;
    SceneObject& o = world.createObject("Gun");
    AudioSource* shot = o.add<AudioSource>();
    shot->clip = "gunshot";  // 0.9 s
    AudioSource* engine = o.add<AudioSource>();
    engine->clip = "engine";
    engine->loop = true;
    shot->Play();
    engine->Play();
    for (int i = 0; i < 48; ++i) world.frame(1.0 / 60);  // 0.8 s
    EXPECT_TRUE(shot->isPlaying());
    for (int i = 0; i < 12; ++i) world.frame(1.0 / 60);  // 1.0 s
    EXPECT_FALSE(shot->isPlaying());
    EXPECT_TRUE(engine->isPlaying());
    engine->Stop();
    EXPECT_FALSE(engine->isPlaying());
}

TEST(Sound, AClipThatIsNotASoundOfTheGameIsAContentError) {
    test::ContentFixture content;
    content.addScene("S", R"({"objects": [
        {"name": "Horn", "components": [ {"class": "AudioSource", "clip": "klaxon"} ]} ]})");
    ContentLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.open(content.dir(), error)) << error;
    std::vector<std::string> errors = lib.validate();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("S.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("unknown sound clip 'klaxon'"), std::string::npos) << errors[0];
    // The message also names a valid clip, so whoever wrote the content can see what to choose
    // from.
    EXPECT_NE(errors[0].find("buttonclick"), std::string::npos) << errors[0];
}

}  // namespace
