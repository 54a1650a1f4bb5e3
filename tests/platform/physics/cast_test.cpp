// Ray and line casts: the nearest hit with its point, normal, distance and collider; layer
// masks, the layer reserved for objects that ignore casts, triggers never hit.
#include "physics_fixture.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene_layers.h"

using namespace td;

namespace {

// Two walls across the +z axis (front faces at z 4.75 and 9.75), a zone before them.
const char* kWalls = R"({ "objects": [
  { "name": "Zone", "position": [0, 1, 2],
    "components": [ { "class": "BoxCollider", "size": [4, 4, 1], "isTrigger": true } ] },
  { "name": "Near", "layer": "Walls", "position": [0, 1, 5],
    "components": [ { "class": "BoxCollider", "size": [4, 4, 0.5] } ] },
  { "name": "Far", "layer": "Default", "position": [0, 1, 10],
    "components": [ { "class": "BoxCollider", "size": [4, 4, 0.5] } ] }
]})";

class Casts : public test::PhysicsScene {};

TEST_F(Casts, ALineCastFindsTheNearerWallPastTheZone) {
    load(kWalls);
    RaycastHit hit;
    ASSERT_TRUE(physics->lineCast({0, 1, 0}, {0, 1, 20}, hit));
    EXPECT_EQ(hit.object, &obj("Near"));
    EXPECT_EQ(hit.collider, obj("Near").find<BoxCollider>());
    EXPECT_NEAR(hit.point.z, 4.75f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.body, nullptr);
    // From the far side the far wall is the nearer one, and its normal faces the other way.
    ASSERT_TRUE(physics->lineCast({0, 1, 20}, {0, 1, 0}, hit));
    EXPECT_EQ(hit.object, &obj("Far"));
    EXPECT_NEAR(hit.distance, 20 - 10.25f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);
}

TEST_F(Casts, LayersAndMasksDecideWhatIsHit) {
    struct Case {
        const char* name;
        int nearLayer;
        LayerMask mask;
        const char* expected;  // nullptr: no hit
    };
    const Case cases[] = {
        {"default mask", kLayerWalls, kDefaultCastMask, "Near"},
        {"near wall ignores casts", kLayerIgnoreCasts, kDefaultCastMask, "Far"},
        {"a mask asking for the reserved layer", kLayerIgnoreCasts, kAllLayers, "Near"},
        {"a mask of the walls only", kLayerWalls, layerBit(kLayerWalls), "Near"},
        {"a mask of neither wall", kLayerWalls, layerBit(kLayerEnemy), nullptr},
        {"a mask leaving out the walls", kLayerWalls, kAllLayers & ~layerBit(kLayerWalls), "Far"},
    };
    load(kWalls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        obj("Near").setLayer(c.nearLayer);
        RaycastHit hit;
        bool found = physics->rayCast({0, 1, 0}, {0, 0, 1}, 100, hit, c.mask);
        EXPECT_EQ(found, c.expected != nullptr);
        if (found && c.expected) {
            EXPECT_EQ(hit.object->name(), c.expected);
        }
    }
}

TEST_F(Casts, RayLengthDisabledAndInactiveCollidersAndMovedObjects) {
    load(kWalls);
    RaycastHit hit;
    EXPECT_FALSE(physics->rayCast({0, 1, 0}, {0, 0, 1}, 4.5f, hit));
    EXPECT_TRUE(physics->rayCast({0, 1, 0}, {0, 0, 2}, 5.0f, hit));  // direction need not be unit
    EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);

    obj("Near").find<Collider>()->setEnabled(false);
    ASSERT_TRUE(physics->rayCast({0, 1, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.object, &obj("Far"));
    obj("Near").find<Collider>()->setEnabled(true);

    obj("Far").setActive(false);
    obj("Near").setActive(false);
    EXPECT_FALSE(physics->rayCast({0, 1, 0}, {0, 0, 1}, 100, hit));
    obj("Near").setActive(true);

    // Moved by game code: casts see it after the next step (or syncTransforms).
    obj("Near").setPosition({0, 1, 3});
    physics->syncTransforms();
    ASSERT_TRUE(physics->rayCast({0, 1, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);

    // Through a world: the same answer, and none when the world has no physics.
    EXPECT_TRUE(PhysicsWorld::lineCast(tw->world(), {0, 1, 0}, {0, 1, 20}, hit));
    World bare;
    EXPECT_FALSE(PhysicsWorld::lineCast(bare, {0, 1, 0}, {0, 1, 20}, hit));
}

TEST_F(Casts, AHitOnARigidBodyNamesTheBodyAndTheColliderOfItsPart) {
    load(R"({ "objects": [
      { "name": "Crate", "position": [0, 1, 5],
        "components": [ { "class": "RigidBody", "isKinematic": true },
                        { "class": "BoxCollider", "size": [1, 1, 1] },
                        { "class": "SphereCollider", "radius": 0.5, "center": [0, 0, -3] } ] }
    ]})");
    step();
    RaycastHit hit;
    ASSERT_TRUE(physics->lineCast({0, 1, 0}, {0, 1, 10}, hit));
    EXPECT_EQ(hit.body, obj("Crate").find<RigidBody>());
    EXPECT_EQ(hit.collider, obj("Crate").find<SphereCollider>());
    EXPECT_NEAR(hit.point.z, 1.5f, 1e-3f);
    obj("Crate").find<SphereCollider>()->setEnabled(false);
    ASSERT_TRUE(physics->lineCast({0, 1, 0}, {0, 1, 10}, hit));
    EXPECT_EQ(hit.collider, obj("Crate").find<BoxCollider>());
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
}

TEST_F(Casts, AMeshColliderIsHitFromEitherSide) {
    // A 10 x 10 quad at height 1, its triangles wound to face down.
    load(R"({ "objects": [
      { "name": "Mesh", "position": [0, 1, 0],
        "components": [ { "class": "MeshCollider",
          "vertices": [[-5, 0, -5], [5, 0, -5], [5, 0, 5], [-5, 0, 5]],
          "triangles": [0, 1, 2, 0, 2, 3] } ] }
    ]})");
    RaycastHit hit;
    ASSERT_TRUE(physics->rayCast({1, 5, 1}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.object, &obj("Mesh"));
    EXPECT_NEAR(hit.distance, 4, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);  // facing the ray's start
    ASSERT_TRUE(physics->rayCast({1, -5, 1}, {0, 1, 0}, 10, hit));
    EXPECT_NEAR(hit.distance, 6, 1e-3f);
    EXPECT_NEAR(hit.normal.y, -1, 1e-3f);
    EXPECT_FALSE(physics->rayCast({6, 5, 1}, {0, -1, 0}, 10, hit));  // past its edge
}

TEST_F(Casts, AMeshColliderWithABadIndexIsAContentErrorAndIsLeftOut) {
    log.expectContentError("MeshCollider triangle index 7");
    load(R"({ "objects": [
      { "name": "Mesh", "components": [ { "class": "MeshCollider",
          "vertices": [[-5, 0, -5], [5, 0, -5], [5, 0, 5]], "triangles": [0, 1, 7] } ] }
    ]})");
    step(5);
    RaycastHit hit;
    EXPECT_FALSE(physics->rayCast({1, 5, -1}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace

namespace {

// Static colliders join the broadphase in a batch, when the world is next looked at: one made
// at run time is hit by the very next cast, and one switched off or destroyed before that is
// not, whatever else waits in the batch with it.
TEST_F(Casts, StaticCollidersAddedInABatchAreSeenByTheNextCastAndNoOneElse) {
    load(kWalls);
    World& world = tw->world();
    // Two hundred pillars off the line's way, so that the batch is a real one.
    for (int i = 0; i < 200; ++i) {
        SceneObject& p = world.createObject("Pillar" + std::to_string(i));
        p.setLocalPosition(Vec3(20.0f + static_cast<float>(i % 20), 1, static_cast<float>(i / 20)));
        p.add<BoxCollider>();
    }
    SceneObject& gate = world.createObject("Gate");
    gate.setLocalPosition(Vec3(0, 1, 3));
    gate.add<BoxCollider>()->size = Vec3(4, 4, 0.5f);
    SceneObject& off = world.createObject("Off");
    off.setLocalPosition(Vec3(0, 1, 2.5f));
    off.add<BoxCollider>()->setEnabled(false);
    SceneObject& gone = world.createObject("Gone");
    gone.setLocalPosition(Vec3(0, 1, 1));
    gone.add<BoxCollider>();
    gone.find<BoxCollider>()->setEnabled(false);
    gone.find<BoxCollider>()->setEnabled(true);
    world.destroy(gone);
    step();  // the destroy is carried out at the end of the frame

    RaycastHit hit;
    ASSERT_TRUE(physics->lineCast({0, 1, 0}, {0, 1, 20}, hit));
    EXPECT_EQ(hit.object, &gate) << hit.object->name();
    EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);
    // Made and cast at once, before any step.
    SceneObject& late = world.createObject("Late");
    late.setLocalPosition(Vec3(0, 1, 0.8f));
    late.add<BoxCollider>();
    ASSERT_TRUE(physics->lineCast({0, 1, 0}, {0, 1, 20}, hit));
    EXPECT_EQ(hit.object, &late) << hit.object->name();
    EXPECT_NEAR(hit.distance, 0.3f, 1e-3f);
    // Switched on again, the one left out joins.
    late.find<BoxCollider>()->setEnabled(false);
    gate.find<BoxCollider>()->setEnabled(false);
    off.find<BoxCollider>()->setEnabled(true);
    ASSERT_TRUE(physics->lineCast({0, 1, 0}, {0, 1, 20}, hit));
    EXPECT_EQ(hit.object, &off) << hit.object->name();
    EXPECT_EQ(physics->stats().colliders, 3 + 200 + 1);  // Zone, Near, Far, pillars, Off
}

}  // namespace
