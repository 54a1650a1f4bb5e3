// The character mover: walks by camera-relative input, falls, slides along walls, climbs
// steps no higher than its step height, and pushes nothing through.
#include "physics_fixture.h"

#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"

#include <fmt/format.h>

using namespace td;

namespace {

std::string scene(const std::string& extra) {
    return fmt::format(R"({{ "objects": [
      {{ "name": "Floor", "position": [0, -0.5, 0],
        "components": [ {{ "class": "BoxCollider", "size": [40, 1, 40] }} ] }},
      {{ "name": "Mother", "position": [0, 0, 0],
        "components": [ {{ "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] }},
                        {{ "class": "CharacterMover", "speed": 4, "stepHeight": 0.35 }} ] }}{}
    ]}})", extra);
}

class Mover : public test::PhysicsScene {
protected:
    CharacterMover& mover() { return *obj("Mother").find<CharacterMover>(); }
    Vec3 at() { return obj("Mother").position(); }
};

TEST_F(Mover, FallsToTheGroundAndWalksWhereTheCameraLooks) {
    load(scene(R"(, { "name": "Cam", "position": [0, 5, 0], "rotation": [30, 90, 0] })"));
    obj("Mother").setPosition({0, 3, 0});
    step(90);
    EXPECT_TRUE(mover().isGrounded());
    EXPECT_NEAR(at().y, 0.01f, 0.01f);  // the capsule's foot a skin above the floor

    // The camera faces +x (turned 90 degrees about up, tipped down): forward input walks +x,
    // right input walks -z (right of +x in this frame).
    mover().camera = obj("Cam").ref();
    mover().setMoveInput({0, 1});
    step(60);
    EXPECT_NEAR(at().x, 4.0f, 0.1f);
    EXPECT_NEAR(at().z, 0.0f, 1e-3f);
    EXPECT_NEAR(obj("Mother").forward().x, 1.0f, 1e-3f);  // turned to face the walk
    mover().setMoveInput({1, 0});
    step(30);
    EXPECT_NEAR(at().z, -2.0f, 0.1f);
    EXPECT_NEAR(at().y, 0.01f, 0.01f);
}

TEST_F(Mover, SlidesAlongAWallItWalksIntoAtAnAngle) {
    // A wall whose face is at x = 2, along z.
    load(scene(R"(, { "name": "Wall", "position": [2.5, 1, 0],
        "components": [ { "class": "BoxCollider", "size": [1, 2, 40] } ] })"));
    step(5);
    mover().setMoveInput({1, 1});
    step(120);
    EXPECT_LE(at().x, 2.0f - 0.4f + 1e-3f);  // never into the wall
    EXPECT_GT(at().x, 2.0f - 0.4f - 0.05f);  // but pressed against it
    EXPECT_GT(at().z, 4.5f);                 // sliding on along it
}

TEST_F(Mover, ClimbsStepsUpToItsStepHeightOnly) {
    struct Case {
        float height;
        bool climbs;
    };
    for (const Case& c : {Case{0.3f, true}, Case{0.6f, false}}) {
        SCOPED_TRACE(fmt::format("a step {} high", c.height));
        physics.reset();
        tw.reset();
        test::ContentFixture fresh;
        fresh.addScene("S", scene(fmt::format(R"(, {{ "name": "Step", "position": [0, {}, 5],
            "components": [ {{ "class": "BoxCollider", "size": [4, {}, 4] }} ] }})",
                                              c.height / 2, c.height)));
        tw = std::make_unique<test::TestWorld>(fresh.dir());
        physics = installPhysics(tw->world());
        ASSERT_TRUE(tw->load("S"));
        step(5);
        mover().setMoveInput({0, 1});
        step(90);  // 6 units at 4 per second: onto the step's middle, or held at its face
        if (c.climbs) {
            EXPECT_NEAR(at().y, c.height + 0.01f, 0.02f);
            EXPECT_GT(at().z, 4.5f);
        } else {
            EXPECT_NEAR(at().y, 0.01f, 0.02f);
            EXPECT_LE(at().z, 3.0f - 0.4f + 1e-3f);
        }
        physics.reset();
        tw.reset();
    }
}

TEST_F(Mover, WalksOffAnEdgeAndFalls) {
    load(R"({ "objects": [
      { "name": "Ledge", "position": [0, 1.5, 0],
        "components": [ { "class": "BoxCollider", "size": [4, 1, 4] } ] },
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [40, 1, 40] } ] },
      { "name": "Mother", "position": [0, 2, 0],
        "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                        { "class": "CharacterMover", "speed": 4 } ] }
    ]})");
    step(10);
    EXPECT_NEAR(at().y, 2.01f, 0.01f);
    mover().setMoveInput({0, 1});
    step(40);  // the capsule is off the ledge (edge at z 2) and in the air
    EXPECT_FALSE(mover().isGrounded());
    EXPECT_LT(at().y, 2.0f);
    step(60);
    EXPECT_TRUE(mover().isGrounded());
    EXPECT_NEAR(at().y, 0.01f, 0.01f);
}

}  // namespace
