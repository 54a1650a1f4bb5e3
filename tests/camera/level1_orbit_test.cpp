// The orbit camera in the house of "Level1", headless: in each level that level's rig orbits
// that level's mother; she walks into a corner of the living room while the camera looks at her
// from the corner's side, behind its walls, and a line from the camera to her head is clear of
// walls on every frame after the first.
#include "camera/camera.h"

#include "e2e/flow_game.h"
#include "flow/flow.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

using namespace td;

namespace {

// The mother: the object with the character mover that carries the camera's target.
SceneObject* motherOf(SceneObject& target) {
    for (SceneObject* o = &target; o; o = o->parent())
        if (o->find<CharacterMover>()) return o;
    return nullptr;
}

// The first collider not tagged "Player" on the line, on any layer; nullptr when clear.
SceneObject* wallBetween(World& world, const Vec3& from, const Vec3& to) {
    PhysicsWorld* physics = PhysicsWorld::of(world);
    physics->syncTransforms();
    Vec3 dir = glm::normalize(to - from);
    Vec3 start = from;
    for (int i = 0; i < 8; ++i) {
        RaycastHit hit;
        if (!physics->lineCast(start, to, hit, kAllLayers)) return nullptr;
        if (!hit.object->hasTag("Player")) return hit.object;
        start = hit.point + dir * 0.01f;
    }
    return nullptr;
}

TEST(Level1Orbit, TheMotherStaysInSightWhileSheWalksIntoACorner) {
    for (int level = 1; level <= flow::kLevelCount; ++level) {
        SCOPED_TRACE(fmt::format("level {}", level));
        test::SaveFile save;
        save.setInt(std::string(flow::kCurrentLevel), level);
        test::FlowGame g(save, "Level1");
        g.step();
        g.pressOk();
        TP_Camera* orbit = TP_Camera::Instance.get();
        ASSERT_NE(orbit, nullptr);
        ASSERT_TRUE(orbit->object().activeInScene());
        SceneObject* head = orbit->TargetLookAt.get();
        ASSERT_NE(head, nullptr);
        SceneObject* mother = motherOf(*head);
        ASSERT_NE(mother, nullptr) << head->path();
        auto* mover = mother->find<CharacterMover>();
        g.step(30);

        // From the middle of the living room into its south-west corner, where the kitchen's
        // wall meets the house's south wall; the camera on the corner's side of her, looking
        // back into the room, turned down so that it stands lower than the walls (which are
        // lower than she is), so that the walls stand between them until she is close to them.
        const Vec3 corner{-3.6f, 0, 0.45f};
        mother->setPosition(Vec3(1.5f, mother->position().y, 3.5f));
        g.step(10);
        Vec3 toCorner = corner - mother->position();
        toCorner.y = 0;
        Vec3 best = glm::normalize(toCorner);
        orbit->mouseX = glm::degrees(std::atan2(-best.x, -best.z));
        // The level rigs keep the camera at 35 degrees or more above her; this one is let down
        // below the walls.
        orbit->Y_MinLimit = -40;
        const float below = head->position().y - 0.7f;  // the camera's height 0.7 at full distance
        orbit->mouseY = -glm::degrees(std::asin(std::clamp(below / orbit->preOccludedDistance, 0.0f, 0.6f)));
        int blocked = 0;
        int wouldBeBlocked = 0;  // frames on which the camera at the chosen distance was hidden
        for (int frame = 0; frame < 5 * 60; ++frame) {
            Vec3 way = corner - mother->position();
            way.y = 0;
            if (glm::length(way) > 0.05f) mover->move(glm::normalize(way) * (3.0f / 60.0f));
            g.step();
            if (frame == 0) continue;
            Vec3 eye = orbit->object().position();
            if (SceneObject* wall = wallBetween(g.world(), eye, head->position())) {
                if (++blocked <= 3)
                    ADD_FAILURE() << "frame " << frame << ": " << wall->path() << " hides her head";
            }
            // Where the camera would stand had nothing pulled it in.
            Vec3 unpulled = head->position() + quatFromEuler(Vec3(orbit->mouseY, orbit->mouseX, 0)) *
                                                   Vec3(0, 0, -orbit->preOccludedDistance);
            if (wallBetween(g.world(), unpulled, head->position())) ++wouldBeBlocked;
        }
        Vec3 end = mother->position();
        EXPECT_LT(glm::length(Vec3(end.x - corner.x, 0, end.z - corner.z)), 0.6f)
            << "she did not reach the corner";
        EXPECT_EQ(blocked, 0);
        EXPECT_GT(wouldBeBlocked, 30) << "the walls never came between them";
    }
}

}  // namespace
