// The path follower: along its waypoints at its speed, started and stopped by name.
#include "platform/nav/path_follower.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace td;

namespace {

const char* kPath = R"({ "objects": [
  { "name": "A", "position": [0, 0, 0] },
  { "name": "B", "position": [4, 0, 0] },
  { "name": "C", "position": [4, 0, 3] },
  { "name": "Enemy", "tag": "enemy", "position": [0, 0, 0],
    "components": [ { "class": "PathFollower", "waypoints": ["A", "B", "C"], "speed": 2 } ] }
]})";

class Follower : public ::testing::Test {
protected:
    void SetUp() override {
        content.addScene("S", kPath);
        tw = std::make_unique<test::TestWorld>(content.dir());
        ASSERT_TRUE(tw->load("S"));
        tw->step();
    }
    SceneObject& enemy() { return *tw->world().findPath("Enemy"); }
    PathFollower& follower() { return *enemy().find<PathFollower>(); }
    void expectAt(const Vec3& p) {
        EXPECT_NEAR(enemy().position().x, p.x, 1e-3f);
        EXPECT_NEAR(enemy().position().z, p.z, 1e-3f);
    }
    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<test::TestWorld> tw;
};

TEST_F(Follower, MovesAlongTheWaypointsAtItsSpeedAndStopsAtTheEnd) {
    tw->step(30);
    expectAt({0, 0, 0});  // not started
    EXPECT_EQ(tw->world().sendMessage(enemy(), "StartMoving"), 1);
    tw->step(60);  // 1 s: 2 units toward B
    expectAt({2, 0, 0});
    EXPECT_NEAR(enemy().forward().x, 1, 1e-4f);  // faces where it goes
    tw->step(90);  // 2.5 s: B reached at 2 s, then 1 unit toward C
    expectAt({4, 0, 1});
    EXPECT_NEAR(enemy().forward().z, 1, 1e-4f);
    tw->step(120);
    expectAt({4, 0, 3});
    EXPECT_FALSE(follower().isMoving());
}

TEST_F(Follower, StopMovingHoldsItAndStartMovingGoesOn) {
    follower().StartMoving();
    tw->step(30);
    EXPECT_EQ(tw->world().sendMessage(enemy(), "StopMoving"), 1);
    expectAt({1, 0, 0});
    tw->step(60);
    expectAt({1, 0, 0});
    follower().StartMoving();
    tw->step(30);
    expectAt({2, 0, 0});
}

TEST_F(Follower, ALoopGoesBackToTheFirstWaypoint) {
    follower().loop = true;
    follower().StartMoving();
    // A -> B 4 units, B -> C 3, C -> A 5: the round is 12 units, 6 s.
    tw->step(60 * 6 + 30);
    expectAt({1, 0, 0});
    EXPECT_TRUE(follower().isMoving());
}

TEST_F(Follower, AnEmptyWaypointIsNamedOnceAndPassedOver) {
    log.expectContentError("PathFollower waypoint 1 is empty");
    tw->world().destroy(*tw->world().findPath("B"));
    tw->step();
    follower().StartMoving();
    tw->step(60 * 4);
    expectAt({4, 0, 3});  // straight from A to C
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace
