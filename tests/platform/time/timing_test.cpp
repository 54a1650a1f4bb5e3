// Delayed calls and timed routines against the game clock and the global time scale.
#include "platform/scene/registry.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace td;
using td::test::Recorder;

namespace {

// The list is shared by the whole program, so it has to be cleared before each test.
std::vector<std::string>& calls() { return Recorder::calls(); }

// Its operations note the game time at which they run, so a test can compare both order and
// timing.
class Timed : public Behaviour {
public:
    void schedule(const char* op, float delay) { callLater(op, delay); }
    void begin(Routine r) { startRoutine(std::move(r)); }
    void A() { calls().push_back(fmt::format("A@{:.2f}", clock().time())); }
    void B() { calls().push_back(fmt::format("B@{:.2f}", clock().time())); }
    void Again() {
        calls().push_back("Again");
        callLater("Again", 0.0f);  // runs next frame, not in the same pass
    }
    // A coroutine: it runs to the first co_await when started, and the clock decides when each
    // later part resumes.
    Routine steps() {
        calls().push_back("step1");
        co_await nextFrame();
        calls().push_back(fmt::format("step2 frame {}", clock().frameCount()));
        co_await waitSeconds(0.5f);
        calls().push_back(fmt::format("step3@{:.2f}", clock().time()));
    }
};
// callLater finds operations by these names, so the strings passed to schedule must match them.
TD_REGISTER_CLASS(Timed, "Timed") {
    c.operation("A", &Timed::A);
    c.operation("B", &Timed::B);
    c.operation("Again", &Timed::Again);
}

class Timing : public ::testing::Test {
protected:
    void SetUp() override { calls().clear(); }
    Timed& make(const char* name = "T") { return *world.createObject(name).add<Timed>(); }
    // Advances by frames of 0.1 s, so a delay between two frames is met at the later one.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(0.1);
    }
    // Declared before the world, so it is destroyed after it and still captures what the world
    // logs while shutting down.
    test::LogCapture log;
    World world;
};

TEST_F(Timing, DelayedCallsRunInDueOrderThenCreationOrder) {
    Timed& t = make();
    // Scheduled before the A with the same delay, so it runs first at 0.30, while the A due at
    // 0.10 overtakes both.
    t.schedule("B", 0.3f);
    t.schedule("A", 0.3f);
    t.schedule("A", 0.1f);
    step(5);
    EXPECT_EQ(calls(), (std::vector<std::string>{"A@0.10", "B@0.30", "A@0.30"}));
}

TEST_F(Timing, TimeScaleZeroHoldsDelayedCallsAndRoutines) {
    Timed& t = make();
    t.schedule("A", 0.25f);
    t.begin(t.steps());
    EXPECT_EQ(calls(), std::vector<std::string>{"step1"});  // the first step runs at once
    world.clock().setTimeScale(0);
    step(20);
    // The next-frame wait passes even at scale 0; the timed ones stand still.
    EXPECT_EQ(calls(), (std::vector<std::string>{"step1", "step2 frame 1"}));
    world.clock().setTimeScale(1);
    // Game time restarts from 0: the 0.25 s call is met by the third frame, at 0.30, and the 0.5 s
    // wait by the fifth.
    step(10);
    EXPECT_EQ(calls(), (std::vector<std::string>{"step1", "step2 frame 1", "A@0.30", "step3@0.50"}));
}

TEST_F(Timing, DelayedCallRunsOnAnInactiveObjectAndDiesWithItsObject) {
    Timed& t = make("Inactive");
    t.schedule("A", 0.2f);
    t.object().setActive(false);
    Timed& gone = make("Gone");
    gone.schedule("B", 0.2f);
    // Its next-frame step still runs in frame 1, before the object goes. The call due at 0.2 and
    // the 0.5 s wait are dropped with it.
    gone.begin(gone.steps());
    world.destroy(gone.object());  // carried out at the end of the first frame
    step(10);
    EXPECT_EQ(calls(), (std::vector<std::string>{"step1", "step2 frame 1", "A@0.20"}));
}

TEST_F(Timing, ACallThatSchedulesItselfRunsOncePerFrame) {
    Timed& t = make();
    t.schedule("Again", 0);
    step(3);
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(Timing, UnknownOperationIsAContentError) {
    log.expectContentError("has no operation 'Nope'");
    // The delay is 1 s but only one 0.1 s frame follows, so the error has to be reported before
    // the call is due.
    make().schedule("Nope", 1);
    step();
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace
