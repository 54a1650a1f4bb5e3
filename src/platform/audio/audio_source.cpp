#include "platform/audio/audio_source.h"

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <algorithm>

namespace td {

TD_REGISTER_CLASS(AudioSource, "AudioSource") {
    c.field("clip", &AudioSource::clip);
    c.field("loop", &AudioSource::loop);
    c.field("volume", &AudioSource::volume);
    c.field("playOnStart", &AudioSource::playOnStart);
    c.field("music", &AudioSource::music);
    c.operation("Play", &AudioSource::Play);
    c.operation("Stop", &AudioSource::Stop);
}

float AudioSource::s_listenerVolume = 1.0f;

float AudioSource::listenerVolume() { return s_listenerVolume; }

void AudioSource::setListenerVolume(World& world, float volume) {
    s_listenerVolume = std::clamp(volume, 0.0f, 1.0f);
    if (AudioOutput* out = world.service<AudioOutput>()) out->setListenerVolume(s_listenerVolume);
}

void AudioSource::Play() {
    m_playing = true;
    m_startedAt = world().clock().realTime();
    if (AudioOutput* out = world().service<AudioOutput>()) out->play(*this);
}

void AudioSource::Stop() {
    if (!m_playing) return;
    m_playing = false;
    if (AudioOutput* out = world().service<AudioOutput>()) out->stop(*this);
}

bool AudioSource::isPlaying() const {
    if (!m_playing) return false;
    if (loop) return true;
    if (AudioOutput* out = world().service<AudioOutput>()) return out->isPlaying(*this);
    // Without sound output a one-shot clip counts as playing for one second.
    return world().clock().realTime() - m_startedAt < 1.0;
}

void AudioSource::onStartup() {
    if (playOnStart) Play();
}

void AudioSource::onDetach() {
    if (m_playing)
        if (AudioOutput* out = world().service<AudioOutput>()) out->stop(*this);
    m_playing = false;
}

void AudioSource::onActiveChanged(bool active) {
    if (!active) Stop();
}

}  // namespace td
