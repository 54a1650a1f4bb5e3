/*
 * Opens an SDL audio device, turns each built-in clip into a mixer chunk and plays the chunks on
 * mixer channels for the world's audio sources. A play is recorded twice, from source to channel
 * and from channel to source, and it counts as running only while both records and the chunk on
 * that channel agree, so a reused channel is not taken for the old sound. Clip bytes come from
 * asynchronous tasks; they become chunks on the calling thread, at the first play or after a
 * frame. Without an open device nothing is recorded.
 */
#include "platform/audio/sound_system.h"

#include "platform/audio/clip_library.h"
#include "platform/base/log.h"
#include "platform/scene/scene_object.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace td {

namespace {

// On failure nothing stays initialised, so the caller can start again with another driver.
bool openWithCurrentDriver(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Copied before the shutdown below, which may overwrite SDL's error text.
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

// Registers with the world even without a device (afterFrame then returns at once), but becomes
// the audio output only with one, so that otherwise the sources keep their own time.
SoundSystem::SoundSystem(World& world) : m_world(world) {
    m_open = open();
    m_world.addSystem(this);
    if (!m_open) return;
    // Looping sources that started before there was sound (music that plays from the first
    // frame when the sound opens after it) are heard from now on.
    std::vector<AudioSource*> running;
    m_world.visitActive([&](SceneObject& o) {
        for (AudioSource* a : o.findAll<AudioSource>())
            if (a->loop && a->isPlaying()) running.push_back(a);
        return true;
    });
    m_world.setService<AudioOutput>(this);
    setListenerVolume(AudioSource::listenerVolume());
    for (AudioSource* a : running) play(*a);
}

// The order matters: the world drops its pointers, the channels halt, the chunks are freed, and
// only then do the sample bytes go. Raw chunks play those bytes in place, so clearing m_clips
// first would leave a channel reading freed memory.
SoundSystem::~SoundSystem() {
    if (m_world.service<AudioOutput>() == this) m_world.setService<AudioOutput>(nullptr);
    m_world.removeSystem(this);
    if (!m_open) return;
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : m_clips) {
        if (clip.chunk) Mix_FreeChunk(clip.chunk);
        if (clip.wav.valid()) clip.wav.wait();  // the worker ends before we go
    }
    m_clips.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SoundSystem> installSound(World& world) {
    return std::make_unique<SoundSystem>(world);
}

bool SoundSystem::open() {
    std::string firstError;
    if (!openWithCurrentDriver(firstError)) {
        // Override priority is needed to win over a driver named in the environment. The hint is
        // reset after the attempt so that it does not outlive it.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string dummyError;
        bool ok = openWithCurrentDriver(dummyError);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) {
            Log::warnf("sound: no audio ({}; the dummy driver: {}); playing without sound",
                       firstError, dummyError);
            return false;
        }
        Log::info(fmt::format("sound: no audio device ({}); using the dummy driver", firstError));
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver ? driver : "";
    Mix_AllocateChannels(kChannels);
    m_owner.assign(kChannels, nullptr);
    // Clips are synthesised straight at the device's rate and channels where it plays 16-bit
    // samples, so that making a chunk is no conversion at all: the mixer's own resampling of
    // the music loop took tens of milliseconds of the first frame.
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The device may run at another rate or channel count than was asked for, so the real values
    // are queried. At 48000 Hz in stereo, one second of clip is 48000 x 2 x 2 = 192000 bytes.
    const bool raw = Mix_QuerySpec(&rate, &format, &channels) != 0 && format == AUDIO_S16SYS &&
                     rate > 0 && channels > 0;
    for (const ClipInfo& info : builtinClips()) {
        Clip& clip = m_clips[std::string(info.name)];
        std::string_view name = info.name;  // the library's own storage: lives for the process
        clip.raw = raw;
        // The task captures values only, no pointer to this object. A shared future's get() can be
        // called again and refers to the stored bytes, which chunkFor relies on.
        clip.wav = std::async(std::launch::async, [name, raw, rate, channels] {
                       return raw ? makePcm16(synthesizeClip(name, rate), channels)
                                  : makeWav(synthesizeClip(name), kClipSampleRate);
                   }).share();
        ++m_clipsPending;
    }
    return true;
}

// A clip is converted once; a failure is remembered too, so it warns once and then gives nullptr
// at once.
Mix_Chunk* SoundSystem::chunkFor(const std::string& name) {
    auto it = m_clips.find(name);
    if (it == m_clips.end()) return nullptr;
    Clip& clip = it->second;
    if (clip.done) return clip.chunk;
    const std::vector<std::uint8_t>& data = clip.wav.get();
    if (clip.raw) {
        // The mixer plays this memory in place: the future keeps it until the chunk goes.
        clip.chunk = Mix_QuickLoad_RAW(const_cast<Uint8*>(data.data()), static_cast<Uint32>(data.size()));
    } else {
        // The 1 makes the mixer close the stream itself. It reads our bytes during the call, so
        // they are released only afterwards.
        clip.chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1);
        clip.wav = {};  // the mixer has its own copy now
    }
    if (!clip.chunk) Log::warnf("sound: clip '{}' could not be loaded: {}", name, Mix_GetError());
    clip.done = true;
    --m_clipsPending;
    return clip.chunk;
}

// The zero wait only asks whether a task has ended, so unfinished clips do not hold up the frame.
void SoundSystem::loadReadyClips() {
    for (auto& [name, clip] : m_clips)
        if (!clip.done && clip.wav.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            chunkFor(name);
}

void SoundSystem::applyVolume(int channel, const AudioSource& source) {
    float v = std::clamp(source.volume, 0.0f, 1.0f) * AudioSource::listenerVolume();
    // With volume 0.5 and listener volume 0.5, v is 0.25 and the channel gets 0.25 x 128 = 32.
    Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

void SoundSystem::play(AudioSource& source) {
    if (!m_open) return;
    // Fetched before the old play is stopped, so a clip that cannot be played leaves the source's
    // current sound running.
    Mix_Chunk* chunk = chunkFor(source.clip);
    if (!chunk) {
        if (!source.clip.empty() && !findClip(source.clip))
            Log::contentf("{}: AudioSource clip '{}' is not a sound of the game",
                          source.object().path(), source.clip);
        return;
    }
    stop(source);
    int channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        Log::warnf("sound: no free channel for '{}' on {}", source.clip, source.object().path());
        return;
    }
    applyVolume(channel, source);
    // A sound started during a pause takes its channel but waits there for resumeAll.
    if (m_paused) Mix_Pause(channel);
    // A channel freed by a finished sound may still be listed for its old source.
    if (const AudioSource* old = m_owner[channel]; old && old != &source) m_playing.erase(old);
    m_owner[channel] = &source;
    m_playing[&source] = Playing{channel, chunk};
}

// Halts the channel only if it still belongs to this source and holds the chunk it started;
// otherwise a later sound has it and just the record goes.
void SoundSystem::stop(AudioSource& source) {
    auto it = m_playing.find(&source);
    if (it == m_playing.end()) return;
    int ch = it->second.channel;
    if (m_owner[ch] == &source) {
        if (Mix_GetChunk(ch) == it->second.chunk) Mix_HaltChannel(ch);
        m_owner[ch] = nullptr;
    }
    m_playing.erase(it);
}

// The level comes from AudioSource::listenerVolume() in applyVolume, not from the argument, so it
// must be stored there before this call.
void SoundSystem::setListenerVolume(float) {
    if (!m_open) return;
    for (const auto& [source, p] : m_playing)
        if (m_owner[p.channel] == source) applyVolume(p.channel, *source);
}

float SoundSystem::clipLength(const std::string& clip) const {
    const ClipInfo* info = findClip(clip);
    return info ? info->seconds : -1.0f;
}

bool SoundSystem::isPlaying(const AudioSource& source) const {
    auto it = m_playing.find(&source);
    if (it == m_playing.end()) return false;
    int ch = it->second.channel;
    // Mix_Playing counts a paused channel as playing, so a pause does not end the play.
    return m_owner[ch] == &source && Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk;
}

// The records hold bare pointers that are read here, so a source must be stopped before it is
// destroyed.
void SoundSystem::afterFrame(World&) {
    if (!m_open) return;
    if (m_clipsPending > 0) loadReadyClips();
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        const AudioSource* source = it->first;
        int ch = it->second.channel;
        if (!isPlaying(*source)) {
            if (m_owner[ch] == source) m_owner[ch] = nullptr;
            it = m_playing.erase(it);
            continue;
        }
        applyVolume(ch, *source);
        ++it;
    }
}

void SoundSystem::pauseAll() {
    if (!m_open || m_paused) return;
    m_paused = true;
    Mix_Pause(-1);
}

void SoundSystem::resumeAll() {
    if (!m_open || !m_paused) return;
    m_paused = false;
    Mix_Resume(-1);
}

}  // namespace td
