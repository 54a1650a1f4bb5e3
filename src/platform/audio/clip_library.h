// The game's sound clips, made in code: each clip is synthesised from a few oscillators,
// noise and envelopes into mono PCM, so the game ships no sound files. The same definitions
// give the clips' lengths without synthesising them (a headless run uses those).
//
//   buttonclick  a soft click (a short, quickly fading tone)
//   babyCry      a baby's wailing cry with vibrato, two cries and a breath (loops)
//   footsteps    two footsteps, a soft thud and scuff each (loops)
//   door         a creaking door that shuts with a thud
//   gunshot      a bang: a noise crack, a boom and a decaying tail
//   hammerHit    a heavy metal hit: a thump and a ringing clang
//   engine       an engine's hum with its firing pulse (loops)
//   parkingBeep  a parking sensor's beep and pause (loops)
//   typewriter   a typewriter key's tick
//   music        a gentle background tune, eight bars that loop
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace td {

struct ClipInfo {
    std::string_view name;
    float seconds = 0;   // length of the clip
    bool loops = false;  // made to loop seamlessly
};

// The sample rate clips are synthesised at when the device's own format is not known (the mixer
// then converts them).
inline constexpr int kClipSampleRate = 22050;

const std::vector<ClipInfo>& builtinClips();
// The clip of this name, or nullptr.
const ClipInfo* findClip(std::string_view name);

// Synthesises a clip as mono samples in [-1, 1] at sampleRate: exactly
// round(seconds x sampleRate) samples. Empty for an unknown name. The same name and rate
// always give the same samples.
std::vector<float> synthesizeClip(std::string_view name, int sampleRate = kClipSampleRate);

// A WAV file image (RIFF, 16-bit signed PCM, mono) of the samples, clamped to [-1, 1].
std::vector<std::uint8_t> makeWav(const std::vector<float>& samples, int sampleRate);

// The samples as 16-bit signed PCM in this machine's byte order, each sample repeated for
// `channels` interleaved channels, clamped to [-1, 1]: the mixer plays this as it is.
std::vector<std::uint8_t> makePcm16(const std::vector<float>& samples, int channels);

}  // namespace td
