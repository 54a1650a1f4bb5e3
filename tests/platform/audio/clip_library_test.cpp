// The game's own sounds, measured from the synthesised PCM: lengths, levels, clean ends and
// loop seams, and that each sounds like what it is (pitch, noise, decay).
#include "platform/audio/clip_library.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

using namespace td;

namespace {

constexpr int kRate = kClipSampleRate;

double rms(const std::vector<float>& s, double from, double to) {
    long a = std::lround(from * kRate), b = std::min<long>(std::lround(to * kRate), s.size());
    double sum = 0;
    for (long i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / (b - a)) : 0;
}

// Energy at one frequency over a stretch (Goertzel), normalised by its length.
double energyAt(const std::vector<float>& s, double freq, double from, double to) {
    long a = std::lround(from * kRate), b = std::min<long>(std::lround(to * kRate), s.size());
    double w = 2 * M_PI * freq / kRate, coeff = 2 * std::cos(w), q1 = 0, q2 = 0;
    for (long i = a; i < b; ++i) {
        double q0 = coeff * q1 - q2 + s[i];
        q2 = q1;
        q1 = q0;
    }
    double p = q1 * q1 + q2 * q2 - coeff * q1 * q2;
    return p / double(std::max(1L, b - a));
}

// The strongest frequency in [lo, hi] (steps of 5 Hz) over a stretch.
double strongest(const std::vector<float>& s, double lo, double hi, double from, double to) {
    double best = lo, bestE = -1;
    for (double f = lo; f <= hi; f += 5) {
        double e = energyAt(s, f, from, to);
        if (e > bestE) bestE = e, best = f;
    }
    return best;
}

double zeroCrossingsPerSecond(const std::vector<float>& s, double from, double to) {
    long a = std::lround(from * kRate), b = std::min<long>(std::lround(to * kRate), s.size());
    int n = 0;
    for (long i = a + 1; i < b; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n / (to - from);
}

TEST(ClipLibrary, EveryClipHasItsLengthALevelAndCleanEnds) {
    ASSERT_EQ(builtinClips().size(), 10u);
    for (const ClipInfo& c : builtinClips()) {
        SCOPED_TRACE(std::string(c.name));
        std::vector<float> s = synthesizeClip(c.name);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(std::lround(c.seconds * kRate)));
        float peak = 0, maxStep = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(s[i]));
            if (i) maxStep = std::max(maxStep, std::abs(s[i] - s[i - 1]));
        }
        EXPECT_LE(peak, 1.0f);   // never clips
        EXPECT_GE(peak, 0.4f);   // and is loud enough to hear
        EXPECT_GT(rms(s, 0, c.seconds), 0.02);
        if (c.loops) {
            // The seam from the last sample back to the first is no bigger than the clip's
            // own steps: no click at the loop point.
            EXPECT_LE(std::abs(s.front() - s.back()), maxStep + 1e-6f);
        } else {
            EXPECT_LT(std::abs(s.back()), 1e-3f);
            EXPECT_LT(rms(s, c.seconds - 0.005, c.seconds), 0.01);  // faded out
        }
        EXPECT_EQ(synthesizeClip(c.name), s);  // the same every time
    }
    EXPECT_TRUE(synthesizeClip("nope").empty());
    EXPECT_EQ(findClip("nope"), nullptr);
    ASSERT_NE(findClip("music"), nullptr);
    EXPECT_TRUE(findClip("music")->loops);
    EXPECT_FALSE(findClip("gunshot")->loops);
}

TEST(ClipLibrary, TheBeepIsAOneKilohertzToneAndAPause) {
    std::vector<float> s = synthesizeClip("parkingBeep");
    EXPECT_NEAR(strongest(s, 200, 4000, 0.01, 0.15), 1000, 10);
    EXPECT_GT(rms(s, 0.01, 0.15), 0.2);
    EXPECT_LT(rms(s, 0.2, 0.5), 1e-4);  // the pause
}

TEST(ClipLibrary, TheEngineHumsLow) {
    std::vector<float> s = synthesizeClip("engine");
    double f = strongest(s, 20, 2000, 0, 1);
    EXPECT_GE(f, 40);
    EXPECT_LE(f, 210);
    // A hum, not a hiss: little of it is above 1 kHz.
    std::vector<float> high(s.size());
    float low = 0, a = 1 - std::exp(-2 * M_PI * 1000.0 / kRate);
    for (std::size_t i = 0; i < s.size(); ++i) high[i] = s[i] - (low += a * (s[i] - low));
    EXPECT_LT(rms(high, 0, 1), 0.15 * rms(s, 0, 1));
}

TEST(ClipLibrary, TheGunshotIsANoisyBangThatDiesAway) {
    std::vector<float> s = synthesizeClip("gunshot");
    EXPECT_GT(zeroCrossingsPerSecond(s, 0, 0.03), 3000);  // the crack is broadband noise
    EXPECT_GT(rms(s, 0, 0.1), 10 * rms(s, 0.5, 0.9));
}

TEST(ClipLibrary, TheHammerRingsAfterItsThump) {
    std::vector<float> s = synthesizeClip("hammerHit");
    // A ringing metal partial is still there a fifth of a second later.
    EXPECT_GT(energyAt(s, 420, 0.15, 0.35), 20 * energyAt(s, 700, 0.15, 0.35));
    EXPECT_GT(rms(s, 0, 0.05), 3 * rms(s, 0.4, 0.8));
}

TEST(ClipLibrary, TheBabyCryWailsAtAChildsPitchWithVibrato) {
    std::vector<float> s = synthesizeClip("babyCry");
    std::set<int> pitches;
    for (double t = 0.2; t < 1.1; t += 0.05) {
        double f = strongest(s, 300, 700, t, t + 0.04);
        EXPECT_GE(f, 350);
        EXPECT_LE(f, 650);
        pitches.insert(static_cast<int>(f / 10));
    }
    EXPECT_GE(pitches.size(), 4u);  // the pitch moves: a wail, not a held tone
    EXPECT_LT(rms(s, 1.33, 1.47), 0.1 * rms(s, 0.3, 1.0));  // a breath between the two cries
    EXPECT_GT(rms(s, 1.7, 2.5), 0.1);
}

TEST(ClipLibrary, FootstepsAreTwoLowThuds) {
    std::vector<float> s = synthesizeClip("footsteps");
    EXPECT_GT(rms(s, 0.05, 0.15), 5 * rms(s, 0.35, 0.5));
    EXPECT_GT(rms(s, 0.55, 0.65), 5 * rms(s, 0.85, 1.0));
    EXPECT_LE(strongest(s, 30, 1000, 0.05, 0.2), 150);
}

TEST(ClipLibrary, TheClickAndTheTypewriterTickAreShortAndBright) {
    for (const char* name : {"buttonclick", "typewriter"}) {
        SCOPED_TRACE(name);
        std::vector<float> s = synthesizeClip(name);
        EXPECT_LE(s.size(), static_cast<std::size_t>(0.1 * kRate));
        EXPECT_GT(rms(s, 0, 0.01), 4 * rms(s, 0.04, 0.05));
        EXPECT_GT(zeroCrossingsPerSecond(s, 0, 0.02), 1500);
    }
}

TEST(ClipLibrary, TheDoorCreaksThenShuts) {
    std::vector<float> s = synthesizeClip("door");
    EXPECT_GT(rms(s, 0.2, 0.7), 0.03);  // the creak
    EXPECT_GT(rms(s, 0.95, 1.05), rms(s, 0.2, 0.7));  // the thud is the loudest part
    EXPECT_LT(rms(s, 0.87, 0.93), 0.5 * rms(s, 0.2, 0.7));  // a moment between
}

TEST(ClipLibrary, TheMusicIsATuneOfManyNotes) {
    std::vector<float> s = synthesizeClip("music");
    std::set<int> notes;
    for (int beat = 0; beat < 32; ++beat) {
        double t = beat * 0.5 + 0.03;
        // The melody sits between C5 and C6.
        double f = strongest(s, 500, 1100, t, t + 0.12);
        notes.insert(static_cast<int>(std::lround(12 * std::log2(f / 440.0))));
    }
    EXPECT_GE(notes.size(), 6u);
    EXPECT_GT(rms(s, 0, 16), 0.05);
    EXPECT_LT(findClip("music")->seconds, 60);
}

TEST(ClipLibrary, AWavImageHoldsTheSamples) {
    std::vector<float> s = {0.0f, 0.5f, -0.5f, 1.5f};
    std::vector<std::uint8_t> w = makeWav(s, 22050);
    ASSERT_EQ(w.size(), 44u + 8u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 12), "WAVE");
    auto sample = [&](int i) { return static_cast<std::int16_t>(w[44 + 2 * i] | (w[45 + 2 * i] << 8)); };
    EXPECT_EQ(sample(1), 16384);
    EXPECT_EQ(sample(2), -16384);
    EXPECT_EQ(sample(3), 32767);  // clamped
}

TEST(ClipLibrary, RawSamplesRepeatEachValueForEveryChannel) {
    std::vector<float> s = {0.5f, -2.0f};
    std::vector<std::uint8_t> raw = makePcm16(s, 2);
    ASSERT_EQ(raw.size(), 8u);
    std::int16_t v[4];
    std::memcpy(v, raw.data(), sizeof v);
    EXPECT_EQ(v[0], 16384);
    EXPECT_EQ(v[1], 16384);
    EXPECT_EQ(v[2], -32767);  // clamped
    EXPECT_EQ(v[3], -32767);
    EXPECT_EQ(makePcm16(s, 1).size(), 4u);
}

}  // namespace
