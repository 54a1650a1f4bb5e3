// The look-at cameras (the glide's fraction per frame, its cap, a stopped clock, the snap that
// turns the back to the target, a target that goes away) and the dummy gun of the view switch.
#include "camera_fixture.h"

#include "platform/physics/rigid_body.h"

#include <fmt/format.h>

#include <cmath>

using namespace td;

namespace {

// The angle in degrees between an object's forward direction and +z.
float yawFromForward(const SceneObject& o) {
    Vec3 f = o.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class LookAt : public test::CameraScene {};

TEST_F(LookAt, TheGlideClosesFrameTimeTimesDampingOfTheRemainingAngle) {
    struct Case {
        const char* cls;
        float damping;
        float timeScale;
        std::vector<float> yaws;  // after each frame of 1/60 s, the target a quarter turn right
    };
    const Case cases[] = {
        {"SmoothLookAt1", 6, 1, {9, 17.1f, 24.39f}},
        {"SmoothLookAt", 6, 1, {9, 17.1f, 24.39f}},
        {"SmoothLookAt1", 30, 1, {45, 67.5f}},
        {"SmoothLookAt1", 120, 1, {90, 90}},  // a fraction above 1 counts as 1
        {"SmoothLookAt", 6, 0, {0, 0}},        // play stopped: no turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} damping {} time scale {}", c.cls, c.damping, c.timeScale));
        load(fmt::format(R"({{ "objects": [
          {{ "name": "Eye", "components": [ {{ "class": "{}", "target": "Target", "damping": {} }} ] }},
          {{ "name": "Target", "position": [10, 0, 0] }}
        ]}})",
                         c.cls, c.damping));
        world().clock().setTimeScale(c.timeScale);
        for (std::size_t i = 0; i < c.yaws.size(); ++i) {
            step();
            EXPECT_NEAR(yawFromForward(obj("Eye")), c.yaws[i], 0.02f) << "frame " << i + 1;
        }
    }
}

TEST_F(LookAt, TheSnapTurnsTheBackToTheTarget) {
    load(R"({ "objects": [
      { "name": "Eye", "position": [1, 2, 3],
        "components": [ { "class": "SmoothLookAt", "target": "Target", "smooth": false } ] },
      { "name": "Target" }
    ]})");
    const Vec3 targets[] = {{1, 2, 10}, {1, 2, -10}, {8, 2, 3}, {1, 9, 3}, {-4, -1, 7}};
    for (const Vec3& t : targets) {
        SCOPED_TRACE(fmt::format("target at ({}, {}, {})", t.x, t.y, t.z));
        obj("Target").setPosition(t);
        step();
        Vec3 away = glm::normalize(Vec3(1, 2, 3) - t);
        Vec3 f = obj("Eye").forward();
        EXPECT_NEAR(f.x, away.x, 1e-4f);
        EXPECT_NEAR(f.y, away.y, 1e-4f);
        EXPECT_NEAR(f.z, away.z, 1e-4f);
    }
}

TEST_F(LookAt, ATargetThatGoesAwayLeavesTheLastRotation) {
    load(R"({ "objects": [
      { "name": "Eye", "components": [ { "class": "SmoothLookAt1", "target": "Target" } ] },
      { "name": "Target", "position": [10, 0, 0] }
    ]})");
    step(5);
    world().destroy(obj("Target"));
    step();  // gone at the end of this frame
    Quat held = obj("Eye").rotation();
    EXPECT_GT(yawFromForward(obj("Eye")), 30.0f);
    EXPECT_LT(yawFromForward(obj("Eye")), 60.0f);
    step(10);
    Quat now = obj("Eye").rotation();
    EXPECT_NEAR(std::abs(glm::dot(held, now)), 1.0f, 1e-6f);
}

TEST_F(LookAt, ABodyStopsTurningUnderPhysicsFromStartUp) {
    load(R"({ "objects": [
      { "name": "Eye", "components": [ { "class": "RigidBody", "useGravity": false },
          { "class": "SphereCollider" }, { "class": "SmoothLookAt1", "target": "Target" } ] },
      { "name": "Target", "position": [0, 0, 10] }
    ]})");
    EXPECT_FALSE(obj("Eye").find<RigidBody>()->freezeRotation);
    step();
    EXPECT_TRUE(obj("Eye").find<RigidBody>()->freezeRotation);
}

TEST_F(LookAt, TheDummyGunShowsAfterTheFirstPersonViewAndHidesWithTheThird) {
    load(R"({ "objects": [
      { "name": "View", "components": [ { "class": "aimScript", "dummyGun": "Gun" } ] },
      { "name": "Gun" }
    ]})");
    step();
    auto& aim = *obj("View").find<aimScript>();
    SceneObject& gun = obj("Gun");
    EXPECT_FALSE(gun.activeSelf());  // hidden from start-up
    aim.changeCamToFPS();
    run(0.35);
    EXPECT_FALSE(gun.activeSelf());
    run(0.1);
    EXPECT_TRUE(gun.activeSelf());
    aim.changeCamToTPS();
    EXPECT_FALSE(gun.activeSelf());
    // A third-person request within the 0.4 s hides it at once; the first-person request
    // still shows it when its time is up.
    aim.changeCamToFPS();
    run(0.2);
    aim.changeCamToTPS();
    EXPECT_FALSE(gun.activeSelf());
    run(0.25);
    EXPECT_TRUE(gun.activeSelf());
}

TEST_F(LookAt, AnEmptyGunIsAContentErrorNamingTheObject) {
    log.expectContentError("View: aimScript.dummyGun is empty");
    load(R"({ "objects": [ { "name": "View", "components": [ { "class": "aimScript" } ] } ]})");
    step();
    obj("View").find<aimScript>()->gunActive();
    EXPECT_EQ(log.contentErrors().size(), 2u);
}

}  // namespace
