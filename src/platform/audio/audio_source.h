// Audio sources as components (a clip by name, loop, volume; play, stop, playing) and the
// global listener volume. The sound itself comes from an AudioOutput service when one is
// set (SDL2_mixer in a window, sound_system.h); without one, sources keep their playing state
// by the clip's length so that game code and tests behave the same with and without sound.
// The clips are the game's own sounds (clip_library.h); content naming another is an error.
#pragma once

#include "platform/scene/behaviour.h"

#include <string>

namespace td {

class AudioSource;

// What plays the sound. The world holds at most one (world.service<AudioOutput>()).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(AudioSource& source) = 0;
    virtual void stop(AudioSource& source) = 0;
    virtual void setListenerVolume(float volume) = 0;
    // Length of a clip in seconds, or a negative number when the clip is unknown.
    virtual float clipLength(const std::string& clip) const = 0;
    virtual bool isPlaying(const AudioSource& source) const = 0;
};

class AudioSource : public Behaviour {
public:
    std::string clip;  // "buttonclick", "babyCry", "footsteps", "door", "gunshot", ... (clip_library.h)
    bool loop = false;
    float volume = 1.0f;
    bool playOnStart = false;
    // Music keeps playing across scene loads when its object is kept.
    bool music = false;

    void Play();
    void Stop();
    bool isPlaying() const;
    // Game time at which the current play started (for backends).
    double startedAt() const { return m_startedAt; }

    void onStartup() override;
    void onDetach() override;
    void onActiveChanged(bool active) override;

    // The global listener volume, 0..1 (SoundOn / SoundOff set it).
    static float listenerVolume();
    static void setListenerVolume(World& world, float volume);

private:
    bool m_playing = false;
    double m_startedAt = 0;
    static float s_listenerVolume;
};

}  // namespace td
