#include "platform/audio/audio_source.h"

#include "platform/audio/clip_library.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <fmt/format.h>

#include <algorithm>

namespace td {

namespace {
// The clip field names one of the game's own sounds: an unknown name is a content error at
// load (and in `twindays validate`), with the names there are.
void readClip(Component& component, const nlohmann::json& j, FieldContext& ctx) {
    std::string name;
    FieldCodec<std::string>::read(j, name, ctx);
    if (!j.is_string()) return;
    if (!name.empty() && !findClip(name)) {
        std::string known;
        for (const ClipInfo& c : builtinClips()) known += (known.empty() ? "" : ", ") + std::string(c.name);
        ctx.error(fmt::format("unknown sound clip '{}' (the clips are {})", name, known));
        return;
    }
    static_cast<AudioSource&>(component).clip = name;
}
}  // namespace

TD_REGISTER_CLASS(AudioSource, "AudioSource") {
    auto& info = const_cast<ClassInfo&>(*ClassRegistry::instance().find<AudioSource>());
    info.fields.push_back(FieldInfo{"clip", "sound clip", &readClip});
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
    if (AudioOutput* out = world().service<AudioOutput>()) return out->isPlaying(*this);
    if (loop) return true;
    // Without sound output a one-shot counts as playing for its clip's length (one second
    // for a clip that is not a sound of the game).
    const ClipInfo* info = findClip(clip);
    return world().clock().realTime() - m_startedAt < (info ? info->seconds : 1.0);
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
