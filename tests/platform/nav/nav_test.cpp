// Navigation: the navmesh of a scene's walkable colliders, paths around obstacles, agents that
// walk them with a falling remaining distance, and the navmesh cache.
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace td;
namespace fs = std::filesystem;

namespace {

// A walkable floor 20 x 20 with a wall 12 wide across the middle (x -6..6, z -0.5..0.5),
// and a pursuer south of the wall.
std::string scene(float wallX = 0) {
    return R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [20, 1, 20], "walkable": true } ] },
      { "name": "Wall", "position": [)" + std::to_string(wallX) + R"(, 1, 0],
        "components": [ { "class": "BoxCollider", "size": [12, 2, 1] } ] },
      { "name": "Zone", "position": [0, 1, 0],
        "components": [ { "class": "BoxCollider", "size": [19, 2, 19], "isTrigger": true } ] },
      { "name": "Police", "position": [0, 0, -5],
        "components": [ { "class": "NavAgent", "speed": 3 } ] }
    ]})";
}

class Nav : public ::testing::Test {
protected:
    void SetUp() override {
        cacheDir = (fs::path(content.dir()) / "navcache").string();
        content.addScene("S", scene());
        content.addScene("Moved", scene(3));
    }
    void open() {
        nav.reset();
        tw = std::make_unique<test::TestWorld>(content.dir());
        NavSettings s;
        s.cacheDir = cacheDir;
        nav = installNavigation(tw->world(), s);
    }
    SceneObject& obj(const std::string& path) { return *tw->world().findPath(path); }
    void TearDown() override {
        nav.reset();
        tw.reset();
    }

    test::ContentFixture content;
    test::LogCapture log;
    std::string cacheDir;
    std::unique_ptr<test::TestWorld> tw;
    std::unique_ptr<NavSystem> nav;
};

// True when the segment a-b passes through the wall's footprint (x -6..6, z -0.5..0.5)
// grown by r.
bool crossesWall(const Vec3& a, const Vec3& b, float r) {
    for (int i = 0; i <= 100; ++i) {
        Vec3 p = a + (b - a) * (static_cast<float>(i) / 100);
        if (std::abs(p.x) < 6 + r && std::abs(p.z) < 0.5f + r) return true;
    }
    return false;
}

TEST_F(Nav, APathGoesAroundTheObstacle) {
    open();
    ASSERT_TRUE(tw->load("S"));
    ASSERT_TRUE(nav->hasNavMesh());
    std::vector<Vec3> path;
    ASSERT_EQ(nav->findPath({0, 0, -5}, {0, 0, 5}, path), PathStatus::Complete);
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(glm::length(path.front() - Vec3(0, 0, -5)), 0, 0.2f);
    EXPECT_NEAR(glm::length(path.back() - Vec3(0, 0, 5)), 0, 0.2f);
    float length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_FALSE(crossesWall(path[i - 1], path[i], 0.2f)) << "segment " << i;
        length += glm::length(path[i] - path[i - 1]);
    }
    // Around an end of the wall: at least 2 x sqrt(6^2 + 5^2).
    EXPECT_GT(length, 15.5f);

    // Off the navmesh: no path, and the points are cleared.
    EXPECT_EQ(nav->findPath({0, 0, -5}, {0, 30, 5}, path), PathStatus::NoPath);
    EXPECT_TRUE(path.empty());
}

TEST_F(Nav, AnAgentWalksAroundTheObstacleWithAFallingRemainingDistance) {
    open();
    auto physics = installPhysics(tw->world());
    ASSERT_TRUE(tw->load("S"));
    auto* agent = obj("Police").find<NavAgent>();
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->setDestination({0, 0, 5}));
    EXPECT_TRUE(agent->pathPending());
    // Before its path is found the remaining distance is the straight line.
    EXPECT_NEAR(agent->remainingDistance(), 10, 0.2f);
    tw->step();
    EXPECT_TRUE(agent->hasPath());
    float last = agent->remainingDistance();
    EXPECT_GT(last, 15.5f);

    Vec3 prev = obj("Police").position();
    int frames = 0;
    for (; frames < 60 * 20 && (frames < 2 || glm::length(agent->velocity()) > 0); ++frames) {
        tw->step();
        const Vec3 at = obj("Police").position();
        EXPECT_FALSE(crossesWall(prev, at, 0.0f)) << "frame " << frames;
        prev = at;
        if (frames % 10 == 9) {
            float r = agent->remainingDistance();
            EXPECT_LT(r, last) << "frame " << frames;
            last = r;
        }
        EXPECT_LE(glm::length(agent->velocity()), 3.0f + 1e-3f);
    }
    EXPECT_LT(frames, 60 * 20);
    EXPECT_NEAR(obj("Police").position().x, 0, 0.1f);
    EXPECT_NEAR(obj("Police").position().z, 5, 0.1f);
    EXPECT_EQ(agent->velocity(), Vec3(0));
    EXPECT_LE(agent->remainingDistance(), 0.05f);
    // The same destination again changes nothing; it stays put.
    EXPECT_TRUE(agent->setDestination({0, 0, 5}));
    tw->step(30);
    EXPECT_EQ(agent->velocity(), Vec3(0));
}

TEST_F(Nav, AStoppedAgentHoldsAndAStoppingDistanceEndsTheWalkEarly) {
    open();
    ASSERT_TRUE(tw->load("S"));
    auto* agent = obj("Police").find<NavAgent>();
    agent->stoppingDistance = 3;
    agent->setDestination({8, 0, -5});
    tw->step(30);
    EXPECT_GT(glm::length(agent->velocity()), 1.0f);
    agent->setStopped(true);
    const Vec3 held = obj("Police").position();
    EXPECT_EQ(agent->velocity(), Vec3(0));
    tw->step(30);
    EXPECT_LT(glm::length(obj("Police").position() - held), 0.05f);
    agent->setStopped(false);
    tw->step(60 * 5);
    EXPECT_EQ(agent->velocity(), Vec3(0));
    EXPECT_NEAR(obj("Police").position().x, 5, 0.15f);
    EXPECT_NEAR(agent->remainingDistance(), 3, 0.15f);
}

TEST_F(Nav, TheCachedNavmeshIsReusedAndAChangedLevelIsBuiltAgain) {
    open();
    ASSERT_TRUE(tw->load("S"));
    EXPECT_EQ(nav->buildCount(), 1);
    EXPECT_EQ(nav->cacheLoads(), 0);
    const std::uint64_t hash = nav->inputHash();
    const fs::path file = fs::path(cacheDir) / fmt::format("{:016x}.navmesh", hash);
    ASSERT_TRUE(fs::exists(file));
    std::vector<Vec3> built;
    ASSERT_EQ(nav->findPath({0, 0, -5}, {0, 0, 5}, built), PathStatus::Complete);

    // A reload of the same scene keeps the navmesh it has.
    ASSERT_TRUE(tw->load("S"));
    EXPECT_EQ(nav->buildCount(), 1);

    // A new run reads it from the cache and finds the same path.
    open();
    ASSERT_TRUE(tw->load("S"));
    EXPECT_EQ(nav->buildCount(), 0);
    EXPECT_EQ(nav->cacheLoads(), 1);
    std::vector<Vec3> cached;
    ASSERT_EQ(nav->findPath({0, 0, -5}, {0, 0, 5}, cached), PathStatus::Complete);
    EXPECT_EQ(cached, built);

    // Another level (the wall moved) is built; and the agents are put on it.
    ASSERT_TRUE(tw->load("Moved"));
    EXPECT_EQ(nav->buildCount(), 1);
    EXPECT_NE(nav->inputHash(), hash);
    EXPECT_TRUE(obj("Police").find<NavAgent>()->isOnNavMesh());

    // A damaged cache file is reported and built again, not used.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "TDNM junk";
    open();
    ASSERT_TRUE(tw->load("S"));
    EXPECT_EQ(nav->buildCount(), 1);
    EXPECT_EQ(nav->cacheLoads(), 0);
    EXPECT_TRUE(log.contains("navmesh cache"));
    ASSERT_EQ(nav->findPath({0, 0, -5}, {0, 0, 5}, cached), PathStatus::Complete);
    EXPECT_EQ(cached, built);
}

TEST_F(Nav, AWalkableMeshFloorIsGroundWhicheverWayItsTrianglesTurn) {
    for (const char* triangles : {"[0, 1, 2, 0, 2, 3]", "[0, 2, 1, 0, 3, 2]"}) {
        SCOPED_TRACE(triangles);
        test::ContentFixture fresh;
        fresh.addScene("Mesh", std::string(R"({ "objects": [
          { "name": "Floor", "components": [ { "class": "MeshCollider", "walkable": true,
              "vertices": [[-5, 0, -5], [5, 0, -5], [5, 0, 5], [-5, 0, 5]],
              "triangles": )") + triangles + R"( } ] } ]})");
        nav.reset();
        tw = std::make_unique<test::TestWorld>(fresh.dir());
        nav = installNavigation(tw->world());
        ASSERT_TRUE(tw->load("Mesh"));
        std::vector<Vec3> path;
        EXPECT_EQ(nav->findPath({-4, 0, -4}, {4, 0, 4}, path), PathStatus::Complete);
        nav.reset();
        tw.reset();
    }
}

TEST_F(Nav, WithoutWalkableCollidersThereIsNoNavmeshAndAgentsSayWhy) {
    log.expectContentError("NavAgent is not near the navigation mesh");
    content.addScene("Bare", R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [20, 1, 20] } ] },
      { "name": "Police", "components": [ { "class": "NavAgent" } ] }
    ]})");
    // A scene with a navmesh, and an agent placed far from it.
    content.addScene("Far", R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [20, 1, 20], "walkable": true } ] },
      { "name": "Police", "position": [0, 50, 0], "components": [ { "class": "NavAgent" } ] }
    ]})");
    open();
    ASSERT_TRUE(tw->load("Bare"));
    EXPECT_FALSE(nav->hasNavMesh());
    EXPECT_EQ(nav->buildCount(), 0);
    auto* agent = obj("Police").find<NavAgent>();
    EXPECT_FALSE(agent->setDestination({1, 0, 1}));
    EXPECT_EQ(agent->remainingDistance(), 0);
    ASSERT_TRUE(tw->load("Far"));
    EXPECT_TRUE(nav->hasNavMesh());
    EXPECT_FALSE(obj("Police").find<NavAgent>()->isOnNavMesh());
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace
