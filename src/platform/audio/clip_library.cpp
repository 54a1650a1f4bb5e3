#include "platform/audio/clip_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace td {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

const std::vector<ClipInfo> kClips = {
    {"buttonclick", 0.06f, false}, {"babyCry", 3.0f, true},   {"footsteps", 1.0f, true},
    {"door", 1.3f, false},         {"gunshot", 0.9f, false},  {"hammerHit", 0.8f, false},
    {"engine", 1.0f, true},        {"parkingBeep", 0.5f, true}, {"typewriter", 0.09f, false},
    {"music", 16.0f, true},
};

using Buffer = std::vector<float>;

// Repeatable white noise in [-1, 1].
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 1) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 4294967295.0f * 2.0f - 1.0f;
    }
};

// One-pole filter: lowpass output, and the highpass rest.
struct OnePole {
    float a;
    float y = 0;
    OnePole(double cutoff, int sr) : a(static_cast<float>(1.0 - std::exp(-kTau * cutoff / sr))) {}
    float lowpass(float x) { return y += a * (x - y); }
    float highpass(float x) { return x - lowpass(x); }
};

// A two-pole resonator: rings at freq with the given bandwidth when struck.
struct Resonator {
    double b1, b2, y1 = 0, y2 = 0, gain;
    Resonator(double freq, double bandwidth, int sr) {
        double r = std::exp(-kPi * bandwidth / sr);
        b1 = 2 * r * std::cos(kTau * freq / sr);
        b2 = -r * r;
        gain = 1 - r;
    }
    float step(float x) {
        double y = gain * x + b1 * y1 + b2 * y2;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
};

// A tone: a sine (with optional 2nd and 3rd harmonics) that may sweep from freq toward
// freqEnd, with a linear attack, an exponential decay of time constant tau, and a short fade
// at the end of its length so it never ends in a click.
struct Tone {
    double freq = 440;
    double freqEnd = 0;    // sweep target; 0 for a steady pitch
    double sweepTime = 0.05;
    float amp = 1;
    double attack = 0.005;
    double tau = 0.2;
    double length = 0.5;
    float h2 = 0, h3 = 0;
};

void addTone(Buffer& out, int sr, double start, const Tone& t, bool wrap = false) {
    const long n = static_cast<long>(out.size());
    const long n0 = std::lround(start * sr);
    const long len = std::lround(t.length * sr);
    const long att = std::max(1L, std::lround(t.attack * sr));
    const long rel = std::min(len, std::max(1L, std::lround(0.01 * sr)));
    const double decay = std::exp(-1.0 / (t.tau * sr));
    double w = kTau * t.freq / sr;
    double cw = std::cos(w), sw = std::sin(w);
    double c = 1, s = 0, d = 1;
    for (long i = 0; i < len; ++i) {
        long idx = n0 + i;
        if (idx >= n) {
            if (!wrap) break;
            idx -= n;  // a note that rings past the end of a loop carries on at its start
        }
        if (t.freqEnd > 0) {
            double f = t.freqEnd + (t.freq - t.freqEnd) * std::exp(-i / (t.sweepTime * sr));
            w = kTau * f / sr;
            cw = std::cos(w);
            sw = std::sin(w);
        }
        double e = i < att ? static_cast<double>(i) / att : d;
        if (i >= att) d *= decay;
        if (i > len - rel) e *= static_cast<double>(len - i) / rel;
        double v = s + t.h2 * 2 * s * c + t.h3 * s * (3 - 4 * s * s);
        out[idx] += static_cast<float>(t.amp * e * v);
        double c2 = c * cw - s * sw;
        s = s * cw + c * sw;
        c = c2;
        if ((i & 511) == 511) {  // keep the rotation on the unit circle
            double r = 1.0 / std::sqrt(c * c + s * s);
            c *= r;
            s *= r;
        }
    }
}

// A burst of filtered noise with a linear attack and an exponential decay.
struct Burst {
    float amp = 1;
    double attack = 0.001;
    double tau = 0.02;
    double length = 0.1;
    double lowpass = 0;   // Hz, 0 for none
    double highpass = 0;  // Hz, 0 for none
};

void addNoise(Buffer& out, int sr, double start, const Burst& b, Noise& rng) {
    const long n = static_cast<long>(out.size());
    const long n0 = std::lround(start * sr);
    const long len = std::lround(b.length * sr);
    const long att = std::max(1L, std::lround(b.attack * sr));
    const long rel = std::min(len, std::max(1L, std::lround(0.005 * sr)));
    OnePole lp(b.lowpass > 0 ? b.lowpass : 1, sr), hp(b.highpass > 0 ? b.highpass : 1, sr);
    // A lowpass takes the level down: bring it roughly back.
    float makeup = b.lowpass > 0 ? static_cast<float>(std::sqrt(sr / (2.0 * b.lowpass))) : 1.0f;
    const double decay = std::exp(-1.0 / (b.tau * sr));
    double d = 1;
    for (long i = 0; i < len && n0 + i < n; ++i) {
        float x = rng.next();
        if (b.lowpass > 0) x = lp.lowpass(x) * makeup;
        if (b.highpass > 0) x = hp.highpass(x);
        double e = i < att ? static_cast<double>(i) / att : d;
        if (i >= att) d *= decay;
        if (i > len - rel) e *= static_cast<double>(len - i) / rel;
        out[n0 + i] += static_cast<float>(b.amp * e * x);
    }
}

void normalise(Buffer& out, float peak) {
    float m = 0;
    for (float v : out) m = std::max(m, std::abs(v));
    if (m <= 0) return;
    float k = peak / m;
    for (float& v : out) v *= k;
}

// Fades the last `seconds` of a one-shot clip to silence.
void fadeOut(Buffer& out, int sr, double seconds) {
    long n = static_cast<long>(out.size());
    long f = std::min(n, std::lround(seconds * sr));
    for (long i = 0; i < f; ++i) out[n - 1 - i] *= static_cast<float>(i) / f;
}

double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// --- The clips ------------------------------------------------------------------------------

void buttonClick(Buffer& out, int sr) {
    Noise rng(11);
    addTone(out, sr, 0, {.freq = 1500, .amp = 1, .attack = 0.002, .tau = 0.010, .length = 0.058, .h2 = 0.25f});
    addNoise(out, sr, 0, {.amp = 0.4f, .attack = 0.0005, .tau = 0.002, .length = 0.01, .lowpass = 3000}, rng);
    normalise(out, 0.5f);
    fadeOut(out, sr, 0.005);
}

// A wailing cry: a voice with a rising and falling pitch, vibrato and the formants of an open
// "a", twice, with a quiet breath in between. Silent at both ends, so it loops.
void babyCry(Buffer& out, int sr) {
    Noise rng(23);
    struct Phrase {
        double start, length, base;
    };
    const Phrase phrases[] = {{0.10, 1.15, 430}, {1.55, 1.20, 455}};
    constexpr int kHarmonics = 12;
    for (const Phrase& ph : phrases) {
        long n0 = std::lround(ph.start * sr);
        long len = std::lround(ph.length * sr);
        double phase = 0, f0 = ph.base;
        float amps[kHarmonics + 1] = {};
        for (long i = 0; i < len && n0 + i < static_cast<long>(out.size()); ++i) {
            double t = static_cast<double>(i) / sr;
            if ((i & 15) == 0) {  // the pitch moves slowly: worked out every 16 samples
                double u = t / ph.length;
                double fall = std::max(0.0, (u - 0.75) / 0.25);
                f0 = ph.base + 110 * std::sin(kPi * std::min(u * 1.4, 1.0)) - 90 * fall * fall;
                f0 *= 1 + 0.03 * std::sin(kTau * 6.5 * t);  // vibrato
            }
            if ((i & 63) == 0) {  // the formant weights change slowly: once per 64 samples
                for (int k = 1; k <= kHarmonics; ++k) {
                    double f = k * f0;
                    double w = 0.2 + std::exp(-std::pow((f - 1000) / 260, 2)) +
                               0.7 * std::exp(-std::pow((f - 1600) / 320, 2)) +
                               0.35 * std::exp(-std::pow((f - 3000) / 500, 2));
                    amps[k] = static_cast<float>(w / std::sqrt(k));
                }
            }
            phase += kTau * f0 / sr;
            if (phase > kTau) phase -= kTau;
            double s1 = std::sin(phase), c1 = std::cos(phase);
            double prev = 0, cur = s1, v = 0;
            for (int k = 1; k <= kHarmonics; ++k) {  // sin(k phase) by recurrence
                v += amps[k] * cur;
                double next = 2 * c1 * cur - prev;
                prev = cur;
                cur = next;
            }
            double env = std::min(1.0, t / 0.06) * std::min(1.0, (ph.length - t) / 0.15);
            env *= 1 + 0.15 * std::sin(kTau * 11 * t);  // the strain in the voice
            out[n0 + i] += static_cast<float>(0.5 * env * v);
        }
    }
    // The breath between the cries.
    addNoise(out, sr, 1.30, {.amp = 0.05f, .attack = 0.08, .tau = 0.1, .length = 0.2, .lowpass = 1800, .highpass = 300}, rng);
    normalise(out, 0.8f);
}

void footsteps(Buffer& out, int sr) {
    Noise rng(37);
    for (double at : {0.05, 0.55}) {
        addTone(out, sr, at, {.freq = 110, .freqEnd = 55, .sweepTime = 0.04, .amp = 1, .attack = 0.003, .tau = 0.045, .length = 0.3});
        addNoise(out, sr, at, {.amp = 0.35f, .attack = 0.002, .tau = 0.025, .length = 0.15, .lowpass = 1200}, rng);
        addNoise(out, sr, at + 0.06, {.amp = 0.2f, .attack = 0.002, .tau = 0.02, .length = 0.1, .lowpass = 1500}, rng);
    }
    normalise(out, 0.7f);
}

// A creak (stick-slip pulses ringing two wooden resonances), then the door shuts.
void door(Buffer& out, int sr) {
    Noise rng(41);
    Resonator r1(420, 30, sr), r2(950, 60, sr);
    const double start = 0.05, length = 0.8;
    long n0 = std::lround(start * sr), len = std::lround(length * sr);
    double nextPulse = 0;
    for (long i = 0; i < len; ++i) {
        double t = static_cast<double>(i) / sr;
        double u = t / length;
        float x = 0;
        if (t >= nextPulse) {
            x = 0.6f + 0.4f * std::abs(rng.next());
            double rate = 35 + 40 * u;
            nextPulse = t + (1.0 + 0.3 * rng.next()) / rate;
        }
        double env = std::min(1.0, t / 0.05) * std::min(1.0, (length - t) / 0.1) *
                     (0.6 + 0.4 * std::sin(kTau * 1.7 * t));
        out[n0 + i] += static_cast<float>(env * (r1.step(x) + 0.6 * r2.step(x)) * 8);
    }
    addTone(out, sr, 0.95, {.freq = 75, .freqEnd = 50, .sweepTime = 0.05, .amp = 1.2f, .attack = 0.002, .tau = 0.07, .length = 0.3});
    addNoise(out, sr, 0.95, {.amp = 0.5f, .attack = 0.0005, .tau = 0.005, .length = 0.04, .highpass = 800}, rng);
    normalise(out, 0.8f);
    fadeOut(out, sr, 0.02);
}

void gunshot(Buffer& out, int sr) {
    Noise rng(53);
    addNoise(out, sr, 0, {.amp = 1, .attack = 0.0005, .tau = 0.018, .length = 0.2}, rng);
    addNoise(out, sr, 0, {.amp = 0.8f, .attack = 0.001, .tau = 0.12, .length = 0.6, .lowpass = 900}, rng);
    addTone(out, sr, 0, {.freq = 90, .freqEnd = 45, .sweepTime = 0.08, .amp = 0.9f, .attack = 0.001, .tau = 0.16, .length = 0.8});
    addNoise(out, sr, 0.02, {.amp = 0.15f, .attack = 0.01, .tau = 0.35, .length = 0.85, .lowpass = 400}, rng);
    normalise(out, 0.9f);
    fadeOut(out, sr, 0.02);
}

void hammerHit(Buffer& out, int sr) {
    Noise rng(67);
    addTone(out, sr, 0, {.freq = 95, .freqEnd = 60, .sweepTime = 0.05, .amp = 1, .attack = 0.001, .tau = 0.06, .length = 0.4});
    struct Partial {
        double freq;
        float amp;
        double tau;
    };
    for (const Partial& p : {Partial{420, 0.5f, 0.32}, Partial{1130, 0.4f, 0.2},
                             Partial{1880, 0.3f, 0.12}, Partial{2650, 0.25f, 0.08},
                             Partial{3470, 0.15f, 0.05}})
        addTone(out, sr, 0, {.freq = p.freq, .amp = p.amp, .attack = 0.0008, .tau = p.tau, .length = 0.79});
    addNoise(out, sr, 0, {.amp = 0.6f, .attack = 0.0003, .tau = 0.004, .length = 0.03, .highpass = 1500}, rng);
    normalise(out, 0.85f);
    fadeOut(out, sr, 0.02);
}

// Every part repeats a whole number of times in the clip's one second, so it loops without a
// seam; the noise is filtered round the loop so it joins up too.
void engine(Buffer& out, int sr) {
    const long n = static_cast<long>(out.size());
    struct Harmonic {
        int k;
        float amp;
    };
    const Harmonic hs[] = {{1, 0.6f}, {2, 1.0f}, {3, 0.5f}, {4, 0.35f}, {6, 0.2f}, {8, 0.1f}};
    // The harmonics of 50 Hz repeat every 1/50 s: work out one period and repeat it.
    const long period = std::max(1L, std::lround(sr / 50.0));
    Buffer wave(period);
    for (long i = 0; i < period; ++i) {
        double t = static_cast<double>(i) / sr;
        for (const Harmonic& h : hs) wave[i] += static_cast<float>(h.amp * std::sin(kTau * 50 * h.k * t + h.k * 0.7));
    }
    for (long i = 0, j = 0; i < n; ++i, j = j + 1 == period ? 0 : j + 1) {
        double t = static_cast<double>(i) / sr;
        double pulse = 0.75 + 0.25 * std::sin(kTau * 25 * t);
        double rumble = 1 + 0.08 * std::sin(kTau * 13 * t);
        out[i] = static_cast<float>(wave[j] * pulse * rumble);
    }
    Noise rng(71);
    Buffer noise(n);
    for (float& x : noise) x = rng.next();
    OnePole lp(300, sr);
    for (float x : noise) lp.lowpass(x);  // warm up round the loop
    for (long i = 0; i < n; ++i) out[i] += 1.5f * lp.lowpass(noise[i]);
    normalise(out, 0.7f);
}

void parkingBeep(Buffer& out, int sr) {
    addTone(out, sr, 0, {.freq = 1000, .amp = 1, .attack = 0.005, .tau = 10, .length = 0.16, .h2 = 0.15f});
    normalise(out, 0.6f);
}

void typewriter(Buffer& out, int sr) {
    Noise rng(83);
    addNoise(out, sr, 0, {.amp = 1, .attack = 0.0003, .tau = 0.004, .length = 0.03, .highpass = 2000}, rng);
    addTone(out, sr, 0.001, {.freq = 2400, .amp = 0.35f, .attack = 0.0005, .tau = 0.018, .length = 0.085});
    addTone(out, sr, 0.001, {.freq = 3900, .amp = 0.2f, .attack = 0.0005, .tau = 0.010, .length = 0.06});
    addTone(out, sr, 0, {.freq = 160, .amp = 0.5f, .attack = 0.001, .tau = 0.012, .length = 0.06});
    normalise(out, 0.6f);
    fadeOut(out, sr, 0.005);
}

// Eight bars at 120 beats a minute over C, Am, F, G (twice): a music-box melody in quarter
// notes, a soft arpeggio in eighths and a bass on the first and third beats. Notes that ring
// past the end carry on at the start, so the loop has no seam.
void music(Buffer& out, int sr) {
    constexpr double kBeat = 0.5;
    const int roots[4] = {48, 45, 41, 43};
    const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    const int melody[8][4] = {{76, 79, 76, 74}, {72, 76, 81, 79}, {81, 79, 77, 76}, {74, 76, 79, -1},
                              {76, 79, 84, 79}, {81, 79, 76, 72}, {77, 81, 79, 76}, {74, -1, 72, -1}};
    const int arpeggio[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = 0; bar < 8; ++bar) {
        double t0 = bar * 4 * kBeat;
        int chord = bar % 4;
        for (int beat = 0; beat < 4; ++beat) {
            int m = melody[bar][beat];
            if (m > 0)
                addTone(out, sr, t0 + beat * kBeat,
                        {.freq = midi(m), .amp = 0.5f, .attack = 0.008, .tau = 0.4, .length = 1.0, .h2 = 0.2f, .h3 = 0.08f},
                        true);
        }
        for (int e = 0; e < 8; ++e)
            addTone(out, sr, t0 + e * kBeat / 2,
                    {.freq = midi(chords[chord][arpeggio[e]]), .amp = 0.18f, .attack = 0.01, .tau = 0.2, .length = 0.5},
                    true);
        for (int half = 0; half < 2; ++half)
            addTone(out, sr, t0 + half * 2 * kBeat,
                    {.freq = midi(roots[chord]), .amp = 0.35f, .attack = 0.015, .tau = 0.6, .length = 1.2, .h2 = 0.3f},
                    true);
    }
    normalise(out, 0.55f);
}

}  // namespace

const std::vector<ClipInfo>& builtinClips() { return kClips; }

const ClipInfo* findClip(std::string_view name) {
    for (const ClipInfo& c : kClips)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<float> synthesizeClip(std::string_view name, int sampleRate) {
    const ClipInfo* info = findClip(name);
    if (!info || sampleRate <= 0) return {};
    Buffer out(static_cast<std::size_t>(std::lround(info->seconds * sampleRate)), 0.0f);
    if (name == "buttonclick") buttonClick(out, sampleRate);
    else if (name == "babyCry") babyCry(out, sampleRate);
    else if (name == "footsteps") footsteps(out, sampleRate);
    else if (name == "door") door(out, sampleRate);
    else if (name == "gunshot") gunshot(out, sampleRate);
    else if (name == "hammerHit") hammerHit(out, sampleRate);
    else if (name == "engine") engine(out, sampleRate);
    else if (name == "parkingBeep") parkingBeep(out, sampleRate);
    else if (name == "typewriter") typewriter(out, sampleRate);
    else if (name == "music") music(out, sampleRate);
    return out;
}

std::vector<std::uint8_t> makeWav(const std::vector<float>& samples, int sampleRate) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> b(44 + dataBytes);
    std::size_t at = 0;
    auto tag = [&](const char* t) {
        std::memcpy(b.data() + at, t, 4);
        at += 4;
    };
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at++] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<std::uint32_t>(sampleRate), 4);
    put(static_cast<std::uint32_t>(sampleRate * 2), 4);
    put(2, 2);   // block align
    put(16, 2);  // bits per sample
    tag("data");
    put(dataBytes, 4);
    for (float v : samples) {
        long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)), 2);
    }
    return b;
}

std::vector<std::uint8_t> makePcm16(const std::vector<float>& samples, int channels) {
    channels = std::max(channels, 1);
    std::vector<std::uint8_t> out(samples.size() * static_cast<std::size_t>(channels) * 2);
    std::uint8_t* p = out.data();
    for (float v : samples) {
        auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        for (int c = 0; c < channels; ++c, p += 2) std::memcpy(p, &s, 2);
    }
    return out;
}

}  // namespace td
