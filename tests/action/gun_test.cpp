// The gun and its enemies: the fire rate (never two shots a frame), what a shot's hit does by
// name and tag, the spawned effects, enemy health, and the two ways a shooting level completes,
// each completing the level once.
#include "action_fixture.h"

#include "action/action.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/path_follower.h"
#include "platform/physics/collider.h"

using namespace td;
using td::test::ActionWorld;

namespace {

// A shooting range: the gun and its camera at the origin, targets in a row 12 units ahead.
std::string range() {
    auto target = [](const std::string& name, const std::string& tag, float x,
                     const std::string& extra) {
        return "{ \"name\": \"" + name + "\", \"tag\": \"" + tag + "\", \"position\": [" +
               std::to_string(x) +
               ", 0, 12], \"components\": [ { \"class\": \"BoxCollider\", \"size\": [1, 2, 1], "
               "\"center\": [0, 1, 0] }, { \"class\": \"AnimationController\", \"parameters\": "
               "[\"die\"] }" +
               extra + " ] }";
    };
    std::string path = R"(, { "class": "PathFollower", "waypoints": ["WayA", "WayB"], "loop": true, "moveOnStart": true, "speed": 0.01 })";
    return R"(
    { "name": "Shooter", "position": [0, 1, 0], "children": [
      { "name": "Cam", "components": [ { "class": "Camera" } ] } ] },
    { "name": "Gun", "components": [
      { "class": "AudioSource", "clip": "gunshot" },
      { "class": "playerGunScript", "fpsCam": "Shooter/Cam", "muzzleFlash": "Gun/Flash",
        "impactEffect": "Spark", "impactEffect1": "Blood" } ],
      "children": [ { "name": "Flash", "active": false } ] },
    { "name": "WayA", "position": [-9, 0, 12] }, { "name": "WayB", "position": [-9, 0, 13] },
    )" + target("Walker", "enemy", -9, path + R"(, { "class": "enemyHealth", "Health": 25 })") +
           ",\n" + target("gangster1", "enemy", -6, path) + ",\n" +
           target("Boss", "enemy11", -3, "") + ",\n" + target("Idle1", "enemyidle", 0, "") +
           ",\n" + target("Idle2", "enemyidle", 3, "") + ",\n" +
           target("Idle3", "enemyidle", 6, "") + ",\n" +
           target("Dummy", "Untagged", 9, R"(, { "class": "enemyHealth" })") + R"(,
    { "name": "Wall", "position": [0, 0, 20],
      "components": [ { "class": "BoxCollider", "size": [40, 10, 1], "center": [0, 5, 0] } ] })";
}

class Gun : public ::testing::Test {
protected:
    void SetUp() override {
        content.addTemplate("Spark", R"({ "object": { "name": "Spark" } })");
        content.addTemplate("Blood", R"({ "object": { "name": "Blood" } })");
        w = std::make_unique<ActionWorld>(content, range());
    }
    playerGunScript& gun() { return w->get<playerGunScript>("Gun"); }
    // Turns the camera toward the middle of an object (or a point).
    void aim(const std::string& target) {
        SceneObject* t = w->at(target);
        aimAt(t->position() + Vec3(0, 1, 0));
    }
    void aimAt(const Vec3& p) { w->at("Shooter/Cam")->lookAt(p); }
    // One shot: the control held for one frame.
    void shootOnce() {
        gun().Fire();
        w->step();
        gun().Hold();
    }
    int count(const std::string& name) {
        int n = 0;
        w->world().visitAll([&](SceneObject& o) { n += o.name() == name && !o.destroyRequested(); });
        return n;
    }
    bool die(const std::string& path) { return w->get<AnimationController>(path).getBool("die"); }

    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<ActionWorld> w;
};

TEST_F(Gun, HoldingTheControlFiresAtTheRateAndNeverTwiceAFrame) {
    aimAt({0, 30, 12});  // the sky: nothing is hit
    gun().Fire();
    std::vector<int> shotFrames;
    for (int frame = 0; frame < 60; ++frame) {
        int before = gun().shotsFired();
        w->step();
        int fired = gun().shotsFired() - before;
        ASSERT_LE(fired, 1) << frame;
        if (fired) shotFrames.push_back(frame);
    }
    EXPECT_EQ(shotFrames.front(), 0);  // the first frame the control is held
    for (std::size_t i = 1; i < shotFrames.size(); ++i) {
        int gap = shotFrames[i] - shotFrames[i - 1];
        EXPECT_GE(gap, 4) << i;  // 1/15 s at 60 frames a second
        EXPECT_LE(gap, 5) << i;
    }
    EXPECT_GE(shotFrames.size(), 12u);
    EXPECT_LE(shotFrames.size(), 15u);
    EXPECT_EQ(test::countLines(log, "shoot"), static_cast<int>(shotFrames.size()));

    // Slow frames (half a second each) still fire one shot a frame.
    int before = gun().shotsFired();
    for (int i = 0; i < 4; ++i) w->tw->step(1, 0.5);
    EXPECT_EQ(gun().shotsFired() - before, 4);
}

// A rate that is not above 0 would fire once and never again (0) or on every frame (below 0):
// a content error naming the gun, and the usual 15 shots a second serve.
TEST_F(Gun, ARateNotAboveZeroIsAContentErrorAndTheUsualRateServes) {
    log.expectContentError("Gun: playerGunScript.fireRate");
    int errors = 0;
    for (const char* rate : {"0", "-5"}) {
        SCOPED_TRACE(rate);
        std::string json = range();
        const std::string cls = "\"class\": \"playerGunScript\",";
        json.replace(json.find(cls), cls.size(), cls + " \"fireRate\": " + rate + ",");
        w = std::make_unique<ActionWorld>(content, json);
        aimAt({0, 30, 12});
        gun().Fire();
        w->step(60);
        EXPECT_GE(gun().shotsFired(), 12);
        EXPECT_LE(gun().shotsFired(), 15);
        EXPECT_EQ(log.contentErrorCount("playerGunScript.fireRate"), ++errors);
    }
}

TEST_F(Gun, APressShorterThanOneShotsTimeFiresOnceAndTheWaitCarriesOver) {
    aimAt({0, 30, 12});
    shootOnce();
    EXPECT_EQ(gun().shotsFired(), 1);
    shootOnce();  // a new press 1/60 s later: too soon
    shootOnce();
    EXPECT_EQ(gun().shotsFired(), 1);
    w->step(2);
    shootOnce();  // 5/60 s after the first shot
    EXPECT_EQ(gun().shotsFired(), 2);
}

TEST_F(Gun, AMissFlashesSoundsAndHidesTheFlashAfterATenthOfASecond) {
    aimAt({0, 30, 12});
    shootOnce();
    EXPECT_TRUE(w->active("Gun/Flash"));
    EXPECT_TRUE(w->get<AudioSource>("Gun").isPlaying());
    w->run(0.05);
    EXPECT_TRUE(w->active("Gun/Flash"));
    w->run(0.07);
    EXPECT_FALSE(w->active("Gun/Flash"));
    EXPECT_EQ(count("Spark") + count("Blood"), 0);
}

TEST_F(Gun, AHitOnAPlainSurfaceSparksLogsTheNameAndIsGoneTwoSecondsLater) {
    aim("Wall");
    aimAt({0, 5, 20});
    shootOnce();
    EXPECT_EQ(count("Spark"), 1);
    EXPECT_EQ(count("Blood"), 0);
    std::vector<std::string> lines = log.gameLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "shoot");
    EXPECT_EQ(lines.back(), "Wall");
    // The spark stands where the shot hit, turned to face back along the wall's normal.
    SceneObject* spark = nullptr;
    w->world().visitAll([&](SceneObject& o) {
        if (o.name() == "Spark") spark = &o;
    });
    ASSERT_NE(spark, nullptr);
    EXPECT_NEAR(spark->position().z, 19.5f, 1e-3f);
    EXPECT_NEAR(spark->forward().z, -1.0f, 1e-3f);
    w->run(1.9);
    EXPECT_EQ(count("Spark"), 1);
    w->run(0.2);
    EXPECT_EQ(count("Spark"), 0);
}

TEST_F(Gun, WhatAHitDoesByNameAndTag) {
    // "gangster1" bleeds whatever its tag ("enemy" here) and nothing else happens to it.
    aim("gangster1");
    shootOnce();
    EXPECT_EQ(count("Blood"), 1);
    EXPECT_FALSE(die("gangster1"));
    EXPECT_TRUE(w->get<PathFollower>("gangster1").isMoving());
    EXPECT_TRUE(log.contains("blood"));

    // An enemy walking a path falls and stops.
    w->run(0.1);
    aim("Walker");
    shootOnce();
    EXPECT_TRUE(die("Walker"));
    EXPECT_FALSE(w->get<PathFollower>("Walker").isMoving());
    EXPECT_EQ(count("Blood"), 2);

    // An idle enemy is counted, falls and loses its collider: the next shot passes through.
    w->run(0.1);
    aim("Idle1");
    shootOnce();
    EXPECT_EQ(gun().counter, 1);
    EXPECT_TRUE(die("Idle1"));
    EXPECT_FALSE(w->get<BoxCollider>("Idle1").isEnabled());
    w->run(0.2);
    shootOnce();
    EXPECT_EQ(gun().counter, 1);
    EXPECT_EQ(log.gameLines().back(), "Wall");
}

TEST_F(Gun, AnEnemyWithHealthTwentyFiveGoesAtTheThirdHitOfTen) {
    const std::string walker = "Walker";
    for (int hit = 1; hit <= 3; ++hit) {
        aim(walker);
        gun().Shoot();  // one shot, between frames
        EXPECT_TRUE(die(walker)) << hit;  // set even by the shot that destroys it
        EXPECT_EQ(w->get<enemyHealth>(walker).Health, 25.0f - 10.0f * hit);
        w->step();  // a destroy takes effect at the end of the frame
        EXPECT_EQ(count(walker), hit < 3 ? 1 : 0) << hit;
    }
    // No health set: the first hit destroys.
    aim("Dummy");
    gun().Shoot();
    w->step();
    EXPECT_EQ(count("Dummy"), 0);
}

TEST_F(Gun, HittingTheTargetCompletesTheLevelThreeSecondsLaterOnce) {
    aim("Boss");
    shootOnce();
    EXPECT_TRUE(die("Boss"));
    w->run(0.3);
    shootOnce();  // a second hit schedules another completion
    w->run(2.5);
    EXPECT_FALSE(w->completed());
    w->run(0.25);
    EXPECT_TRUE(w->completed());
    EXPECT_EQ(w->store().getInt("UserCash"), 1500);  // level 3, paid once
    w->run(1);
    EXPECT_EQ(w->store().getInt("UserCash"), 1500);
    EXPECT_EQ(test::countLines(log, "ShowGameComplete ignored: the level has already ended"), 1);
}

TEST_F(Gun, TheShotAfterTwoIdleHitsCompletesTwoSecondsLaterOnce) {
    aim("Idle1");
    shootOnce();
    w->run(0.2);
    aim("Idle2");
    shootOnce();
    EXPECT_EQ(gun().counter, 2);
    w->run(0.2);
    EXPECT_FALSE(w->completed());
    // Each shot while two are down schedules a completion, hit or miss.
    aimAt({0, 30, 12});
    shootOnce();
    w->run(0.2);
    shootOnce();
    w->run(1.7);
    EXPECT_FALSE(w->completed());
    w->run(0.2);
    EXPECT_TRUE(w->completed());
    w->run(0.5);
    EXPECT_EQ(w->store().getInt("UserCash"), 1500);
    EXPECT_EQ(test::countLines(log, "ShowGameComplete ignored: the level has already ended"), 1);
}

TEST_F(Gun, AThirdIdleHitEndsTheCountedShots) {
    for (const char* idle : {"Idle1", "Idle2", "Idle3"}) {
        aim(idle);
        shootOnce();
        w->run(0.2);
    }
    // The third idle shot itself came while two were down and scheduled one completion.
    EXPECT_EQ(gun().counter, 3);
    aimAt({0, 30, 12});
    shootOnce();
    w->run(3);
    EXPECT_TRUE(w->completed());
    EXPECT_EQ(test::countLines(log, "ShowGameComplete ignored: the level has already ended"), 0);
}

}  // namespace
