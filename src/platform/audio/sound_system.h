// The sound backend: SDL2_mixer playing the game's clips (clip_library.h) for the world's
// audio sources.
//
// Opening: the default audio driver first; when that fails (no sound card) SDL's "dummy"
// driver, which plays in real time into nothing, so sources still start and finish; when that
// fails too there is no sound at all and audio sources keep time by their clips' lengths, as in
// a headless run. The clips are synthesised on worker threads as soon as the device opens, so
// start-up does not wait for them; a clip played before its turn is waited for.
//
// Each play of a source takes a mixer channel (a source that plays again restarts). Its volume
// is the source's volume x the listener volume, followed every frame while it plays. Music is
// a looping source like any other: on an object kept across scene loads it plays on through
// the loads. pauseAll and resumeAll stop and continue everything (the app in the background).
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/scene/world.h"

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace td {

class SoundSystem : public AudioOutput, public WorldSystem {
public:
    explicit SoundSystem(World& world);
    ~SoundSystem() override;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // True when an audio device is open (a real one or the dummy driver).
    bool hasDevice() const { return m_open; }
    // The SDL audio driver in use ("alsa", "pulseaudio", "dummy", "disk", ...), or "".
    const std::string& driver() const { return m_driver; }

    void pauseAll();
    void resumeAll();
    bool paused() const { return m_paused; }

    // AudioOutput
    void play(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void setListenerVolume(float volume) override;
    float clipLength(const std::string& clip) const override;
    bool isPlaying(const AudioSource& source) const override;

    // Frame step 6: volumes follow the sources; finished plays are let go.
    void afterFrame(World&) override;

    static constexpr int kChannels = 32;

private:
    bool open();
    void applyVolume(int channel, const AudioSource& source);
    // The clip's mixer chunk, made from its synthesised samples (waiting for them if need be);
    // nullptr for an unknown clip or one that failed to load.
    Mix_Chunk* chunkFor(const std::string& clip);
    void loadReadyClips();

    World& m_world;
    bool m_open = false;
    bool m_paused = false;
    std::string m_driver;
    struct Clip {
        // The device's own sample format (raw: the chunk plays this memory, which is kept
        // until the chunk is freed), else a WAV image the mixer converts.
        std::shared_future<std::vector<std::uint8_t>> wav;
        bool raw = false;
        Mix_Chunk* chunk = nullptr;
        bool done = false;  // chunk made, or failed
    };
    std::map<std::string, Clip, std::less<>> m_clips;
    int m_clipsPending = 0;
    struct Playing {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
    };
    std::unordered_map<const AudioSource*, Playing> m_playing;
    std::vector<const AudioSource*> m_owner;  // per channel: the source that plays on it
};

// Opens the sound and makes it the world's audio output (when a device opened); looping sources
// already playing (music started before the sound opened) are heard from then on, so the app
// may open the sound after its first drawn frame. The app keeps the owner and destroys it
// before the world.
std::unique_ptr<SoundSystem> installSound(World& world);

}  // namespace td
