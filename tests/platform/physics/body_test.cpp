// Rigid bodies: falling, the kinematic switch, bodies on child objects following their parent,
// first contacts delivered once to both objects, and the debug view.
#include "physics_fixture.h"

#include "platform/physics/collider.h"
#include "platform/physics/debug_view.h"
#include "platform/physics/rigid_body.h"

using namespace td;
using td::test::ContactRecorder;

namespace {

class Bodies : public test::PhysicsScene {};

TEST_F(Bodies, AKinematicSwitchFreezesAFallingBodyAndSwitchingBackDropsIt) {
    load(R"({ "objects": [
      { "name": "Crate", "position": [0, 50, 0],
        "components": [ { "class": "RigidBody", "mass": 2 }, { "class": "BoxCollider" } ] }
    ]})");
    RigidBody& rb = *obj("Crate").find<RigidBody>();
    step(30);  // half a second of free fall
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.5f, 0.2f);
    EXPECT_NEAR(obj("Crate").position().y, 50 - 0.5f * 9.81f * 0.25f, 0.2f);

    rb.setKinematic(true);
    EXPECT_EQ(rb.velocity(), Vec3(0));
    const Vec3 frozen = obj("Crate").position();
    step(60);
    EXPECT_EQ(obj("Crate").position(), frozen);
    EXPECT_EQ(rb.velocity(), Vec3(0));

    rb.setKinematic(false);
    step(30);
    EXPECT_LT(obj("Crate").position().y, frozen.y - 1.0f);
    EXPECT_LT(rb.velocity().y, -4.0f);
}

TEST_F(Bodies, ABodyOnAChildFollowsItsParentWhenGameCodeMovesIt) {
    // A vehicle as trailer parking expects it: the root moved by game code, bodies on its
    // children, then the bodies made kinematic.
    load(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [100, 1, 100] } ] },
      { "name": "Truck", "children": [
        { "name": "Cab", "position": [0, 0.5, 0],
          "components": [ { "class": "RigidBody", "mass": 100 }, { "class": "BoxCollider" } ] },
        { "name": "Trailer", "position": [0, 0.5, -3],
          "components": [ { "class": "RigidBody", "mass": 100 }, { "class": "BoxCollider", "size": [1, 1, 3] } ] }
      ] }
    ]})");
    step(30);  // settles on the floor
    SceneObject& truck = obj("Truck");
    SceneObject& cab = obj("Truck/Cab");
    SceneObject& trailer = obj("Truck/Trailer");
    EXPECT_NEAR(cab.position().y, 0.5f, 0.05f);

    truck.setLocalPosition({20, 0, 10});
    truck.setLocalEuler({0, 90, 0});
    step();
    EXPECT_NEAR(cab.position().x, 20, 0.05f);
    EXPECT_NEAR(cab.position().z, 10, 0.05f);
    EXPECT_NEAR(trailer.position().x, 20 - 3, 0.05f);  // turned with the root
    EXPECT_NEAR(trailer.position().z, 10, 0.05f);
    step(30);  // and rests there, not back where it was
    EXPECT_NEAR(cab.position().x, 20, 0.05f);
    EXPECT_NEAR(trailer.position().x, 17, 0.05f);

    cab.find<RigidBody>()->setKinematic(true);
    trailer.find<RigidBody>()->setKinematic(true);
    truck.setLocalPosition({-5, 2, 0});
    step(20);
    EXPECT_NEAR(cab.position().x, -5, 1e-4f);
    EXPECT_NEAR(cab.position().y, 2.5f, 1e-4f);
    // A cast finds the kinematic body where its object now stands.
    RaycastHit hit;
    ASSERT_TRUE(physics->lineCast({-5, 10, 0}, {-5, -1, 0}, hit));
    EXPECT_EQ(hit.object, &cab);
}

TEST_F(Bodies, AFirstContactReachesBothObjectsOnceWithNormalsFacingEachOther) {
    load(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [20, 1, 20] }, { "class": "ContactRecorder" } ] },
      { "name": "Crate", "position": [0, 2, 0],
        "components": [ { "class": "RigidBody" }, { "class": "BoxCollider" }, { "class": "ContactRecorder" } ] }
    ]})");
    step(120);
    EXPECT_EQ(events(), (std::vector<std::string>{"Floor:contact Crate", "Crate:contact Floor"}));
    auto* crate = obj("Crate").find<ContactRecorder>();
    auto* floor = obj("Floor").find<ContactRecorder>();
    EXPECT_NEAR(crate->lastNormal.y, 1.0f, 1e-3f);   // from the floor toward the crate
    EXPECT_NEAR(floor->lastNormal.y, -1.0f, 1e-3f);  // from the crate toward the floor
    EXPECT_EQ(crate->lastOwn, obj("Crate").find<BoxCollider>());
    EXPECT_EQ(crate->lastOther, obj("Floor").find<BoxCollider>());
    EXPECT_NEAR(obj("Crate").position().y, 0.5f, 0.05f);

    // Lifted off and dropped again: a new first contact.
    obj("Crate").setPosition({0, 2, 0});
    obj("Crate").find<RigidBody>()->setVelocity({0, 0, 0});
    step(120);
    EXPECT_EQ(events().size(), 4u);
}

TEST_F(Bodies, AMeshColliderOnABodyIsLeftOutWithOneContentError) {
    log.expectContentError("a MeshCollider cannot be part of a RigidBody");
    load(R"({ "objects": [
      { "name": "Rock", "position": [0, 5, 0],
        "components": [ { "class": "RigidBody" },
                        { "class": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]],
                          "triangles": [0, 1, 2] },
                        { "class": "BoxCollider" } ] }
    ]})");
    step(30);  // roles are looked at again as the body joins: still one error
    EXPECT_EQ(log.contentErrors().size(), 1u) << ::testing::PrintToString(log.contentErrors());
    EXPECT_LT(obj("Rock").position().y, 4.0f);  // the body itself falls
    RaycastHit hit;
    ASSERT_TRUE(physics->rayCast({0, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, obj("Rock").find<BoxCollider>());
}

TEST_F(Bodies, TheDebugViewShowsEveryColliderByKind) {
    load(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [20, 1, 20] } ] },
      { "name": "Zone", "position": [3, 1, 0], "scale": 2,
        "components": [ { "class": "BoxCollider", "isTrigger": true } ] },
      { "name": "Off", "active": false,
        "components": [ { "class": "BoxCollider" } ] },
      { "name": "Ball", "position": [0, 3, 0],
        "components": [ { "class": "RigidBody" }, { "class": "SphereCollider" } ] }
    ]})");
    step();
    DebugView view;
    physics->collectDebugView(view);
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[0].colour, kDebugStatic);
    EXPECT_EQ(view.boxes[0].halfExtents, Vec3(10, 0.5f, 10));
    EXPECT_EQ(view.boxes[1].colour, kDebugZone);
    EXPECT_EQ(view.boxes[1].halfExtents, Vec3(1, 1, 1));
    EXPECT_EQ(view.boxes[1].center, Vec3(3, 1, 0));
    ASSERT_FALSE(view.lines.empty());  // the ball's circles
    for (const DebugLine& l : view.lines) {
        EXPECT_EQ(l.colour, kDebugBody);
        EXPECT_NEAR(glm::length(l.from - obj("Ball").position()), 0.5f, 1e-3f);
    }
}

}  // namespace
