// The maths helpers' critically damped smoothing (its velocity state, a stopped clock, no
// overshoot, the pace set by the smoothing time) and the shortest-arc rotation.
#include "platform/base/math.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace td;

namespace {

TEST(SmoothDamp, ClosesTheGapAtThePaceOfItsSmoothingTimeWithoutOvershoot) {
    struct Case {
        float smoothTime;
        float seconds;
        float remainingMin, remainingMax;  // fraction of the gap still left
    };
    // Critically damped: (1 + 2t/T) e^(-2t/T) of the gap is left after t.
    const Case cases[] = {
        {1.0f, 1.0f, 0.38f, 0.43f},
        {1.0f, 3.0f, 0.01f, 0.03f},
        {0.05f, 0.05f, 0.38f, 0.43f},
        {0.05f, 0.5f, 0.0f, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("smoothing time {} after {} s", c.smoothTime, c.seconds));
        float value = 10, velocity = 0, last = 10;
        int frames = static_cast<int>(c.seconds * 60 + 0.5f);
        for (int i = 0; i < frames; ++i) {
            value = smoothDamp(value, 0, velocity, c.smoothTime, 1.0f / 60);
            EXPECT_LE(value, last);
            EXPECT_GE(value, 0.0f);
            last = value;
        }
        EXPECT_GE(value / 10, c.remainingMin);
        EXPECT_LE(value / 10, c.remainingMax);
    }
}

TEST(SmoothDamp, TheVelocityStateCarriesMotionAndAStoppedClockHoldsBoth) {
    float value = 0, velocity = 0;
    for (int i = 0; i < 10; ++i) value = smoothDamp(value, 5, velocity, 0.5f, 1.0f / 60);
    ASSERT_GT(velocity, 0.0f);
    float heldValue = value, heldVelocity = velocity;
    for (int i = 0; i < 5; ++i) value = smoothDamp(value, 5, velocity, 0.5f, 0);
    EXPECT_EQ(value, heldValue);
    EXPECT_EQ(velocity, heldVelocity);
    // The moving value keeps going for a while after its target comes back to where it is:
    // the velocity is state, not recomputed from the gap.
    float moving = smoothDamp(value, value, velocity, 0.5f, 1.0f / 60);
    EXPECT_GT(moving, value);
    // A fresh state at the same place does not move.
    float still = 0;
    EXPECT_EQ(smoothDamp(value, value, still, 0.5f, 1.0f / 60), value);
    // A step that would pass the target lands on it and stops.
    float fast = 100;
    EXPECT_EQ(smoothDamp(4.99f, 5, fast, 0.5f, 1.0f / 60), 5.0f);
    EXPECT_EQ(fast, 0.0f);
}

TEST(FromToRotation, TurnsOneDirectionOntoAnother) {
    const Vec3 pairs[][2] = {
        {{0, 0, -1}, {0, 0, 1}},  // opposite
        {{0, 0, -1}, {1, 0, 0}},
        {{0, 1, 0}, {0, -1, 0}},  // opposite, along an axis the fallback needs
        {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, -1}, glm::normalize(Vec3(1, 2, 3))},
    };
    for (const auto& p : pairs) {
        Vec3 turned = fromToRotation(p[0], p[1]) * p[0];
        EXPECT_NEAR(glm::length(turned - p[1]), 0, 1e-5f)
            << fmt::format("({}, {}, {}) onto ({}, {}, {})", p[0].x, p[0].y, p[0].z, p[1].x,
                           p[1].y, p[1].z);
    }
}

}  // namespace
