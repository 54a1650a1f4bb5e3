// The orbit camera: its maths helpers, input (buttons, drags on the scene, the wheel's dead
// zone, the pitch limits), the occlusion search against a wall behind the target, the glide
// back, and a walk into a room's corner with the camera behind a wall.
#include "camera_fixture.h"

#include "platform/physics/character_mover.h"
#include "platform/render/camera.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

using namespace td;

namespace {

constexpr float kNear = 0.3f;

TEST(Helper, ClamAngleWrapsByWholeTurnsThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {370, -40, 80, 10},     {-400, -40, 80, -40},  {200, -40, 80, 80},
        {-370, -400, 400, -10}, {300, -400, 400, 300},  {725, -1000, 1000, 5},
        {-1090, -1000, 1000, -10}, {360, -400, 400, 360}, {10, 20, 80, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("ClamAngle({}, {}, {})", c.angle, c.min, c.max));
        EXPECT_FLOAT_EQ(Helper::ClamAngle(c.angle, c.min, c.max), c.expected);
    }
}

// Whole turns come off in one step however far the angle has run, so that a huge or endless
// angle gives its answer at once instead of stepping forever (1e10 is past where subtracting
// 360 changes a float at all).
TEST(Helper, ClamAngleAnswersAtOnceForAnglesFarOutOrEndless) {
    struct Case {
        float angle, min, max, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1e10f, -400, 400, 280},  {-1e10f, -400, 400, -280}, {1e10f, -40, 80, 80},
        {7200, -400, 400, 360},   {-7200, -400, 400, -360},  {3610.5f, -400, 400, 10.5f},
        {inf, -40, 80, 80},       {-inf, -40, 80, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("ClamAngle({}, {}, {})", c.angle, c.min, c.max));
        EXPECT_FLOAT_EQ(Helper::ClamAngle(c.angle, c.min, c.max), c.expected);
    }
}

class ClipPlane : public test::CameraScene {};

TEST_F(ClipPlane, CornersFollowTheMainCamerasViewAndStandAtTheGivenPoint) {
    load(R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera",
        "components": [ { "class": "Camera", "fieldOfView": 60, "aspect": 2, "nearClip": 0.3 } ] }
    ]})");
    const float h = 0.3f * std::tan(30.0f * 0.017453292f);
    const float w = h * 2;
    struct Case {
        const char* name;
        Vec3 euler;
        Vec3 pos;
        Vec3 upperLeft, upperRight, lowerLeft, lowerRight;
    };
    const Case cases[] = {
        {"looking along +z", {0, 0, 0}, {0, 0, 0},
         {-w, h, 0.3f}, {w, h, 0.3f}, {-w, -h, 0.3f}, {w, -h, 0.3f}},
        {"looking along +z, moved", {0, 0, 0}, {1, 2, 3},
         {1 - w, 2 + h, 3.3f}, {1 + w, 2 + h, 3.3f}, {1 - w, 2 - h, 3.3f}, {1 + w, 2 - h, 3.3f}},
        // Turned a quarter to the right: forward +x, right -z.
        {"looking along +x", {0, 90, 0}, {0, 0, 0},
         {0.3f, h, w}, {0.3f, h, -w}, {0.3f, -h, w}, {0.3f, -h, -w}},
        // Looking straight down: forward -y, up +z.
        {"looking down", {90, 0, 0}, {0, 5, 0},
         {-w, 4.7f, h}, {w, 4.7f, h}, {-w, 4.7f, -h}, {w, 4.7f, -h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        obj("Main Camera").setEuler(c.euler);
        Helper::ClipPlanePoints p = Helper::ClipPlaneAtNear(world(), c.pos);
        const std::pair<Vec3, Vec3> corners[] = {{p.UpperLeft, c.upperLeft},
                                                 {p.UpperRight, c.upperRight},
                                                 {p.LowerLeft, c.lowerLeft},
                                                 {p.LowerRight, c.lowerRight}};
        for (const auto& [got, want] : corners) {
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
        }
    }
    // With the aspect left to the screen, the 16:9 reference screen decides the width.
    obj("Main Camera").find<Camera>()->aspect = 0;
    obj("Main Camera").setEuler({0, 0, 0});
    Helper::ClipPlanePoints p = Helper::ClipPlaneAtNear(world(), Vec3(0));
    EXPECT_NEAR(p.UpperRight.x, h * 16.0f / 9.0f, 1e-4f);
}

TEST_F(ClipPlane, WithoutAMainCameraEveryCornerIsZero) {
    load(R"({ "objects": [ { "name": "Other", "components": [ { "class": "Camera" } ] } ]})");
    Helper::ClipPlanePoints p = Helper::ClipPlaneAtNear(world(), {4, 5, 6});
    for (const Vec3& v : {p.UpperLeft, p.UpperRight, p.LowerLeft, p.LowerRight})
        EXPECT_EQ(v, Vec3(0));
}

// An orbit camera on the main camera, level with its target (both pitch limits 0), looking
// along +z at a target at (0, 1.5, 0), and a wall across -z whose near face is `wallAt` behind.
std::string orbitScene(float wallAt, const std::string& wallTag = "Untagged",
                       const std::string& orbitExtra = "") {
    return fmt::format(R"({{ "objects": [
      {{ "name": "Main Camera", "tag": "MainCamera",
        "components": [ {{ "class": "Camera", "fieldOfView": 60, "nearClip": {} }},
          {{ "class": "TP_Camera", "TargetLookAt": "Target", "Y_MinLimit": 0, "Y_MaxLimit": 0 {} }} ] }},
      {{ "name": "Target", "position": [0, 1.5, 0] }},
      {{ "name": "Wall", "tag": "{}", "layer": "Walls", "position": [0, 1.5, {}],
        "components": [ {{ "class": "BoxCollider", "size": [20, 10, 1] }} ] }}
    ]}})",
                       kNear, orbitExtra, wallTag, -wallAt - 0.5f);
}

class Orbit : public test::CameraScene {
protected:
    TP_Camera& cam() { return *obj("Main Camera").find<TP_Camera>(); }
};

TEST_F(Orbit, AWallBehindTheTargetPullsTheCameraInStepByStepThenByTheLastPass) {
    struct Case {
        const char* name;
        float wallAt;
        const char* extra;
        std::vector<float> passes;  // the distance tested by each pass of the first frame
        float settled;              // Distance at the end of the frame
    };
    const Case cases[] = {
        // The cast just behind the camera reaches 0.3 past it: clear from 2.5 on.
        {"steps in until clear", 2.9f, "", {5, 4.5f, 4, 3.5f, 3, 2.5f}, 2.5f},
        // Three passes allowed: the third jumps to the hit distance minus the near clip.
        {"the last pass jumps to the wall", 2.9f, R"(, "MaxOcclusionChecks": 3)", {5, 4.5f, 4},
         2.9f - kNear},
        // A wall hugging the target: stepping stops at 0.25, the last pass goes below it.
        {"stepping stops at 0.25", 0.1f, R"(, "MaxOcclusionChecks": 9, "OcclusionDistanceStep": 1)",
         {5, 4, 3, 2, 1, 0.25f, 0.25f, 0.25f, 0.25f}, 0.1f - kNear},
        {"no wall within reach", 20, "", {5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(orbitScene(c.wallAt, "Untagged", c.extra));
        step();
        ASSERT_EQ(cam().lastPasses().size(), c.passes.size());
        for (std::size_t i = 0; i < c.passes.size(); ++i)
            EXPECT_NEAR(cam().lastPasses()[i], c.passes[i], 1e-4f) << "pass " << i + 1;
        EXPECT_NEAR(cam().Distance, c.settled, 1e-4f);
        EXPECT_NEAR(cam().desiredDistance, c.settled, 1e-4f);
        EXPECT_FLOAT_EQ(cam().preOccludedDistance, 5);
        EXPECT_FLOAT_EQ(cam().distanceSmooth, c.passes.size() > 1 ? 1.0f : 0.0f);
        // The next frames hold the pulled-in distance: one pass each, no new steps.
        step(3);
        EXPECT_NEAR(cam().Distance, c.settled, 1e-4f);
        if (c.settled > 0.25f) {
            EXPECT_EQ(cam().lastPasses().size(), 1u);
        }
    }
}

TEST_F(Orbit, ThePlayersOwnCollidersNeverPullTheCameraIn) {
    load(orbitScene(2.9f, "Player"));
    step(2);
    EXPECT_EQ(cam().lastPasses().size(), 1u);
    EXPECT_FLOAT_EQ(cam().Distance, 5);
}

TEST_F(Orbit, AWallBehindThePlayersOwnColliderStillCounts) {
    // A collider of the player's between the target and the wall is looked through.
    load(fmt::format(R"({{ "objects": [
      {{ "name": "Main Camera", "tag": "MainCamera",
        "components": [ {{ "class": "Camera", "nearClip": 0.3 }},
          {{ "class": "TP_Camera", "TargetLookAt": "Target", "Y_MinLimit": 0, "Y_MaxLimit": 0 }} ] }},
      {{ "name": "Target", "position": [0, 1.5, 0] }},
      {{ "name": "Baby", "tag": "Player", "position": [0, 1.5, -1],
        "components": [ {{ "class": "BoxCollider", "size": [3, 3, 0.5] }} ] }},
      {{ "name": "Wall", "layer": "Walls", "position": [0, 1.5, {}],
        "components": [ {{ "class": "BoxCollider", "size": [20, 10, 1] }} ] }}
    ]}})",
                     -3.4f));
    step();
    EXPECT_NEAR(cam().Distance, 2.5f, 1e-4f);
}

TEST_F(Orbit, OnceTheWallIsGoneTheCameraGlidesBackWithTheResumeSmoothing) {
    load(orbitScene(2.9f));
    step(30);
    ASSERT_NEAR(cam().Distance, 2.5f, 1e-4f);
    obj("Wall").setActive(false);
    step();
    EXPECT_FLOAT_EQ(cam().desiredDistance, 5);  // returning: the chosen distance again
    run(0.5);
    float half = cam().Distance;
    EXPECT_GT(half, 2.6f);
    EXPECT_LT(half, 4.0f);  // a glide of about a second, not the wheel's 0.05 s
    run(1.0);
    EXPECT_GT(cam().Distance, half);
    run(3.0);
    EXPECT_NEAR(cam().Distance, 5, 0.02f);
    // Back at 5 the camera stands 5 behind its target, looking at it.
    EXPECT_NEAR(obj("Main Camera").position().z, -5, 0.05f);
    EXPECT_NEAR(obj("Main Camera").forward().z, 1, 1e-3f);
}

TEST_F(Orbit, TheWheelHasADeadZoneAndSetsTheChosenDistanceFromTheCurrentOne) {
    struct Case {
        float notches;  // x 0.2 per notch on the axis "Mouse ScrollWheel"
        float expected;
    };
    const Case cases[] = {
        {0.5f, 5}, {-0.5f, 5},      // exactly 0.1 and -0.1: nothing
        {0.6f, 4.4f}, {-0.6f, 5.6f},  // a positive wheel brings the camera nearer
        {10, 3}, {-10, 10},          // clamped to DistanceMin and DistanceMax
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        load(orbitScene(50));
        step();
        input().addWheel(c.notches);
        step();
        EXPECT_NEAR(cam().desiredDistance, c.expected, 1e-4f);
        EXPECT_NEAR(cam().preOccludedDistance, c.expected, 1e-4f);
        EXPECT_FLOAT_EQ(cam().distanceSmooth, c.expected == 5 ? 0.0f : 0.05f);
        run(1);
        EXPECT_NEAR(cam().Distance, c.expected, 1e-3f);
    }
    // During an occlusion the wheel starts from the pulled-in distance, not the chosen one.
    load(orbitScene(2.9f));
    step(10);
    ASSERT_NEAR(cam().Distance, 2.5f, 1e-4f);
    input().addWheel(-0.6f);
    step();
    EXPECT_NEAR(cam().preOccludedDistance, 3.1f, 1e-4f);
}

TEST_F(Orbit, PitchLimitsHoldWithoutAButtonAndTheRightButtonTurns) {
    load(orbitScene(50, "Untagged", R"(, "Y_MinLimit": 20, "Y_MaxLimit": 80)"));
    step();
    EXPECT_FLOAT_EQ(cam().mouseY, 20);  // the start pitch of 10 raised at once
    // Pointer movement without the right button turns nothing.
    input().addPointerDelta({10, 4});
    step();
    EXPECT_FLOAT_EQ(cam().mouseX, 0);
    EXPECT_FLOAT_EQ(cam().mouseY, 20);
    input().setPointerButton(1, true);
    input().addPointerDelta({10, 4});  // axes 1 and 0.4: 5 degrees of yaw, 2 of pitch
    step();
    EXPECT_NEAR(cam().mouseX, 5, 1e-4f);
    EXPECT_NEAR(cam().mouseY, 22, 1e-4f);
    input().addPointerDelta({0, 1000});
    step();
    EXPECT_FLOAT_EQ(cam().mouseY, 80);
    input().setPointerButton(1, false);
    // Reset: the start distance and angles again.
    cam().Distance = 7;
    cam().Reset();
    EXPECT_FLOAT_EQ(cam().mouseX, 0);
    EXPECT_FLOAT_EQ(cam().mouseY, 10);
    EXPECT_FLOAT_EQ(cam().Distance, 5);
    EXPECT_FLOAT_EQ(cam().desiredDistance, 5);
    EXPECT_FLOAT_EQ(cam().preOccludedDistance, 5);
}

// Limits given the wrong way round are a content error naming the camera; the two ends serve
// as the range between them.
TEST_F(Orbit, CrossedLimitsAreAContentErrorAndServeTheRightWayRound) {
    log.expectContentError("Main Camera: TP_Camera.DistanceMin 10 is above DistanceMax 3");
    log.expectContentError("Main Camera: TP_Camera.Y_MinLimit 80 is above Y_MaxLimit -40");
    load(R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera",
        "components": [ { "class": "Camera" }, { "class": "TP_Camera", "TargetLookAt": "Target",
          "DistanceMin": 10, "DistanceMax": 3, "Y_MinLimit": 80, "Y_MaxLimit": -40 } ] },
      { "name": "Target", "position": [0, 1.5, 0] } ]})");
    step();
    EXPECT_FLOAT_EQ(cam().Distance, 5);
    EXPECT_FLOAT_EQ(cam().mouseY, 10);
    input().setPointerButton(1, true);
    input().addPointerDelta({0, 1000});
    step();
    EXPECT_FLOAT_EQ(cam().mouseY, 80);
    input().addPointerDelta({0, -3000});
    step();
    EXPECT_FLOAT_EQ(cam().mouseY, -40);
    input().setPointerButton(1, false);
    input().addWheel(-10);  // far out: held at the greater end
    step();
    EXPECT_FLOAT_EQ(cam().desiredDistance, 10);
    EXPECT_EQ(log.contentErrorCount("TP_Camera."), 2);
}

TEST_F(Orbit, AFingerDraggedOnTheSceneTurnsItButNotOneOnAControl) {
    load(R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera",
        "components": [ { "class": "Camera" }, { "class": "TP_Camera", "TargetLookAt": "Target" } ] },
      { "name": "Target", "position": [0, 1.5, 0] },
      { "name": "Canvas", "layer": "Interface", "components": [ { "class": "Canvas" } ], "children": [
        { "name": "Pad", "layer": "Interface", "components": [
          { "class": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "size": [600, 600] },
          { "class": "Image" } ] } ] }
    ]})");
    step();
    // On the pad: no turn.
    input().touchDown(1, {300, 300});
    step();
    input().touchMove(1, {400, 300});
    step();
    input().touchUp(1, {400, 300});
    step();
    EXPECT_FLOAT_EQ(cam().mouseX, 0);
    // On the scene: 100 units right is 50 degrees of yaw.
    input().touchDown(2, {1200, 500});
    step();
    input().touchMove(2, {1300, 500});
    step();
    EXPECT_NEAR(cam().mouseX, 50, 1e-3f);
    input().touchUp(2, {1300, 500});
    step();
    input().touchDown(3, {300, 300});  // the pad again, after the scene drag
    step();
    input().touchMove(3, {500, 300});
    step();
    EXPECT_NEAR(cam().mouseX, 50, 1e-3f);
}

TEST_F(Orbit, TheCameraGlidesInFromTheOriginAndNeedsATarget) {
    load(R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera", "position": [30, 30, 30],
        "components": [ { "class": "Camera" }, { "class": "TP_Camera", "TargetLookAt": "Target" } ] },
      { "name": "Target", "position": [10, 1.5, 10] }
    ]})");
    step();
    Vec3 desired = cam().desiredPosition;
    Vec3 first = obj("Main Camera").position();
    // It left the origin, not where the scene put it, and is not there yet.
    EXPECT_GT(glm::length(first), 0.3f);
    EXPECT_GT(glm::length(desired - first), 0.3f * glm::length(desired));
    run(1);
    EXPECT_NEAR(glm::length(obj("Main Camera").position() - desired), 0, 0.01f);
    // Without its target the camera stays where it is.
    Vec3 before = obj("Main Camera").position();
    world().destroy(obj("Target"));
    step(5);
    EXPECT_EQ(obj("Main Camera").position(), before);
}

TEST_F(Orbit, TheLastCreatedCameraIsTheInstanceAndAStageCanBeEquipped) {
    load(R"({ "objects": [
      { "name": "A", "components": [ { "class": "TP_Camera" } ] },
      { "name": "B", "components": [ { "class": "TP_Camera" } ] }
    ]})");
    EXPECT_EQ(TP_Camera::Instance.get(), obj("B").find<TP_Camera>());

    // A scene without a main camera or target gets both.
    TP_Camera::UseExistingOrCreateNewCamera(world());
    SceneObject* made = world().findByName("Main Camera");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->tag(), "MainCamera");
    EXPECT_NE(made->find<Camera>(), nullptr);
    SceneObject* target = world().findByName("targetLookAt");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->position(), Vec3(0));
    ASSERT_NE(made->find<TP_Camera>(), nullptr);
    EXPECT_EQ(made->find<TP_Camera>()->TargetLookAt.get(), target);
    EXPECT_EQ(TP_Camera::Instance.get(), made->find<TP_Camera>());

    // One that has them keeps them.
    load(R"({ "objects": [
      { "name": "Eye", "tag": "MainCamera", "components": [ { "class": "Camera" } ] },
      { "name": "targetLookAt", "position": [1, 2, 3] }
    ]})");
    TP_Camera::UseExistingOrCreateNewCamera(world());
    ASSERT_NE(obj("Eye").find<TP_Camera>(), nullptr);
    EXPECT_EQ(obj("Eye").find<TP_Camera>()->TargetLookAt.get(), &obj("targetLookAt"));
    EXPECT_EQ(world().findByName("Main Camera"), nullptr);
}

// A room of four walls (inside x -4..4, z -4..4), the camera's target on a mother who walks
// into the corner at (-3.5, -3.5) with the camera turned to look at her from that corner's
// side, so that without the search the back wall stands between them.
TEST_F(Orbit, InAFixtureRoomTheMotherStaysInSightWhileSheWalksIntoACorner) {
    for (bool occlusion : {true, false}) {
        // The control run puts the walls where the camera's casts do not look.
        SCOPED_TRACE(occlusion ? "walls seen by the camera" : "walls hidden from the camera");
        load(fmt::format(R"({{ "objects": [
          {{ "name": "Main Camera", "tag": "MainCamera",
            "components": [ {{ "class": "Camera", "nearClip": 0.3 }},
              {{ "class": "TP_Camera", "TargetLookAt": "Mother/Head" }} ] }},
          {{ "name": "Floor", "layer": "Ground", "position": [0, -0.5, 0],
            "components": [ {{ "class": "BoxCollider", "size": [12, 1, 12] }} ] }},
          {{ "name": "North", "layer": "{0}", "position": [0, 1.5, 4.1],
            "components": [ {{ "class": "BoxCollider", "size": [8.4, 3, 0.2] }} ] }},
          {{ "name": "South", "layer": "{0}", "position": [0, 1.5, -4.1],
            "components": [ {{ "class": "BoxCollider", "size": [8.4, 3, 0.2] }} ] }},
          {{ "name": "East", "layer": "{0}", "position": [4.1, 1.5, 0],
            "components": [ {{ "class": "BoxCollider", "size": [0.2, 3, 8.4] }} ] }},
          {{ "name": "West", "layer": "{0}", "position": [-4.1, 1.5, 0],
            "components": [ {{ "class": "BoxCollider", "size": [0.2, 3, 8.4] }} ] }},
          {{ "name": "Mother", "tag": "Player", "layer": "Player", "position": [1, 1, 1],
            "components": [ {{ "class": "CapsuleCollider", "radius": 0.35, "height": 1.7 }},
              {{ "class": "CharacterMover", "speed": 3 }} ],
            "children": [ {{ "name": "Head", "tag": "Player", "position": [0, 0.7, 0] }} ] }}
        ]}})",
                         occlusion ? "Walls" : "IgnoreCasts"));
        TP_Camera& orbit = cam();
        step();
        orbit.mouseX = 30;  // from behind and to the left of her, toward the corner
        auto* mover = obj("Mother").find<CharacterMover>();
        int blocked = 0;
        for (int frame = 0; frame < 240; ++frame) {
            mover->move(Vec3(-1, 0, -1) * (3.0f / 60.0f) / std::sqrt(2.0f));
            step();
            if (frame == 0) continue;
            Vec3 eye = obj("Main Camera").position();
            Vec3 head = obj("Mother/Head").position();
            if (SceneObject* wall = blockerBetween(eye, head)) {
                ++blocked;
                if (occlusion) ADD_FAILURE() << "frame " << frame << ": " << wall->name();
            }
        }
        // She did reach the corner.
        EXPECT_LT(obj("Mother").position().x, -3.0f);
        EXPECT_LT(obj("Mother").position().z, -3.0f);
        if (!occlusion) {
            EXPECT_GT(blocked, 60);  // the fixture does put a wall in the way
        }
    }
}

}  // namespace
