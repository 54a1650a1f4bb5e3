// The black fade as a player sees it at 60 frames a second: a step's fade shows, darkens to
// nearly opaque by 1.5 s and is gone at about 3.1 s; it holds while the time scale is 0, the
// level end hides it at once, fadeIn() from a dark image and fadeOut() on a clear one, and a
// second step's fade going on from the alpha the first left.
#include "mission_fixture.h"

using namespace td;
using td::test::MissionLevel;
using td::test::MissionWorld;

namespace {

struct Sample {
    double t;  // seconds since the entry
    bool enabled;
    Colour colour;
};

class Fade : public ::testing::Test {
protected:
    // A level whose first zone fades ("cribPoint"), then a second one that fades too.
    void open() {
        w = std::make_unique<MissionWorld>(MissionLevel::of({"cribPoint", "TakeBaby1", "cribPoint1"}),
                                           4, content);
        ASSERT_TRUE(w->loaded);
        w->step(2);
    }
    // Steps `seconds` of frames, sampling the fade image after each.
    std::vector<Sample> watch(double from, double seconds) {
        std::vector<Sample> out;
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            w->step();
            out.push_back({w->gameTime() - from, w->fadeImage().enabled, w->fadeImage().colour});
        }
        return out;
    }
    static double hiddenAt(const std::vector<Sample>& s) {
        for (const Sample& x : s)
            if (!x.enabled) return x.t;
        return -1;
    }

    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<MissionWorld> w;
};

TEST_F(Fade, AStepsFadeDarkensForOnePointFiveSecondsAndIsGoneAtAboutThreePointOne) {
    open();
    EXPECT_FALSE(w->fadeImage().enabled);
    w->enterZone(0);
    const double entry = w->gameTime();
    EXPECT_TRUE(w->fadeImage().enabled);
    EXPECT_NEAR(w->fadeImage().colour.a, 0, 1e-6);
    std::vector<Sample> s = watch(entry, 4);

    float last = 0;
    float darkest = 0;
    for (const Sample& x : s) {
        EXPECT_EQ(x.colour.r, 0);
        EXPECT_EQ(x.colour.g, 0);
        EXPECT_EQ(x.colour.b, 0);
        if (x.t < 1.3) {
            EXPECT_TRUE(x.enabled) << x.t;
            EXPECT_GT(x.colour.a, last) << "darkening at " << x.t;
            EXPECT_NEAR(x.colour.a, x.t / 1.5, 0.02) << "linear at " << x.t;
            last = x.colour.a;
        }
        if (x.t > 1.4 && x.t < 1.6) darkest = std::max(darkest, x.colour.a);
    }
    EXPECT_GT(darkest, 0.9f) << "dark near 1.5 s";
    const double hidden = hiddenAt(s);
    EXPECT_GT(hidden, 3.05);
    EXPECT_LT(hidden, 3.2);
    for (const Sample& x : s) {
        if (x.t >= hidden) {
            EXPECT_FALSE(x.enabled) << "never shown again, at " << x.t;
        }
    }
}

TEST_F(Fade, AFadeHoldsWhileTheTimeScaleIsZeroAndGoesOnAfter) {
    open();
    w->enterZone(0);
    const double entry = w->gameTime();
    watch(entry, 0.5);
    const float alpha = w->fadeImage().colour.a;
    w->world().clock().setTimeScale(0);
    std::vector<Sample> held = watch(entry, 3);
    for (const Sample& x : held) {
        EXPECT_TRUE(x.enabled);
        EXPECT_EQ(x.colour.a, alpha);
    }
    w->world().clock().setTimeScale(1);
    std::vector<Sample> after = watch(entry, 4);
    EXPECT_GT(after.front().colour.a, alpha);
    const double hidden = hiddenAt(after);
    EXPECT_GT(hidden, 3.05);  // game time since the entry: the pause did not count
    EXPECT_LT(hidden, 3.2);
}

TEST_F(Fade, TheLevelEndHidesTheFadeAtOnce) {
    open();
    w->enterZone(0);
    watch(w->gameTime(), 1.2);
    ASSERT_TRUE(w->fadeImage().enabled);
    w->sequencer().levelComp();
    EXPECT_FALSE(w->fadeImage().enabled);
    EXPECT_TRUE(GameplayScript::isGameComplete);
    // The running fades go on writing the colour but never show the image again.
    for (const Sample& x : watch(w->gameTime(), 3)) EXPECT_FALSE(x.enabled);
}

TEST_F(Fade, FadeInFromADarkImageStartsItsFadeOutAtOnce) {
    open();
    w->fadeImage().colour = {0, 0, 0, 0.95f};
    w->sequencer().fadeIn();
    const double start = w->gameTime();
    EXPECT_TRUE(w->fadeImage().enabled);
    // The first fade-out runs from 0.95 from the very first step: below 0.1 after 1.79 s.
    const double hidden = hiddenAt(watch(start, 3));
    EXPECT_GT(hidden, 1.75);
    EXPECT_LT(hidden, 1.85);
}

TEST_F(Fade, FadeOutOnAClearImageHidesItAtOnceAndDarkensItUnseen) {
    open();
    w->fadeImage().enabled = true;
    w->fadeImage().colour = {0, 0, 0, 0};
    w->sequencer().fadeOut();
    EXPECT_FALSE(w->fadeImage().enabled);
    const double start = w->gameTime();
    std::vector<Sample> s = watch(start, 2);
    for (const Sample& x : s) EXPECT_FALSE(x.enabled);
    EXPECT_NEAR(s[59].colour.a, 1.0 / 1.5, 0.02);  // after 1 s
    EXPECT_GT(s[88].colour.a, 0.95f);              // near 1.5 s
    EXPECT_LT(s[88].colour.a, 1.0f);               // the target itself is never written
}

TEST_F(Fade, ASecondFadeStartsFromTheAlphaTheFirstLeft) {
    open();
    w->enterZone(0);
    const double first = w->gameTime();
    watch(first, 0.6);
    const float before = w->fadeImage().colour.a;
    EXPECT_NEAR(before, 0.4, 0.03);
    w->leave();
    w->enterZone(1);  // "TakeBaby1" fades as well
    const double second = w->gameTime();
    std::vector<Sample> s = watch(second, 5);
    // No flash back to clear: the new fade-in starts where the image is.
    EXPECT_GE(s.front().colour.a, before);
    for (const Sample& x : s) {
        if (x.t < 0.7) {
            EXPECT_GT(x.colour.a, before - 1e-3) << x.t;
        }
    }
    // The first fade's fade-outs go on: the oldest, from 0.9 at 1.35 s, still hides the image
    // at about 3.1 s after the first entry, while the second fade's own would come later.
    const double hidden = hiddenAt(s);
    EXPECT_GT(second - first + hidden, 3.05);
    EXPECT_LT(second - first + hidden, 3.2);
}

}  // namespace
