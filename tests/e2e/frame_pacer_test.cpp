// The window loop's pacing: a frame whose swap waited for the display is never held back, a
// quick frame waits for its due time on a steady beat, and a late frame brings no burst.
#include "app/window_loop.h"

#include <gtest/gtest.h>

#include <vector>

using td::app::FramePacer;

namespace {

TEST(FramePacer, AnUnknownRefreshRateCountsAsSixtyHertz) {
    EXPECT_DOUBLE_EQ(FramePacer(0).period(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(FramePacer(-5).period(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(FramePacer(144).period(), 1.0 / 144);
}

TEST(FramePacer, ASwapThatWaitsForTheDisplayIsNotHeldBackFurther) {
    FramePacer p(60);
    double t = 10.0;
    for (int i = 0; i < 100; ++i) {
        // 3 ms of work, then a swap that returns at the next refresh.
        double swapReturned = t + p.period() * 0.995;
        EXPECT_DOUBLE_EQ(p.nextFrameAt(t, swapReturned), swapReturned);
        t = swapReturned;
    }
    EXPECT_EQ(p.framesWaited(), 0);
    EXPECT_EQ(p.framesFilled(), 100);
}

TEST(FramePacer, QuickFramesKeepASteadyBeatThatSleepingLateDoesNotStretch) {
    FramePacer p(60);
    const double start = 5.0;
    double t = start;
    for (int i = 0; i < 600; ++i) {
        double next = p.nextFrameAt(t, t + 0.003);  // 3 ms frames, the swap returns at once
        EXPECT_GT(next, t + 0.003);
        t = next + 0.0002;  // a sleep wakes a little late
    }
    // 600 frames in 10 s (the wake-ups' lateness does not add up), every one waited.
    EXPECT_NEAR(t - start, 10.0, 0.002);
    EXPECT_EQ(p.framesWaited(), 600);
}

TEST(FramePacer, ALateFrameStartsANewBeatWithoutABurstAfterIt) {
    FramePacer p(60);
    const double period = p.period();
    double t = 0;
    for (int i = 0; i < 10; ++i) t = p.nextFrameAt(t, t + 0.002);
    // A frame that took 50 ms: no wait after it.
    double late = p.nextFrameAt(t, t + 0.05);
    EXPECT_DOUBLE_EQ(late, t + 0.05);
    // The quick frames after it are a full period apart again: nothing is caught up.
    t = late;
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i) {
        starts.push_back(t);
        t = p.nextFrameAt(t, t + 0.002);
    }
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], period, 1e-9);
    // A frame that is slow but not over the period (16 of 16.7 ms) waits for nothing.
    EXPECT_DOUBLE_EQ(p.nextFrameAt(t, t + 0.016), t + 0.016);
}

}  // namespace
