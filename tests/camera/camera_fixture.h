// Support for the camera tests: a headless world with physics and the interface installed,
// loaded from a few lines of scene JSON, and the line test "can the camera see this point".
#pragma once

#include "camera/camera.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace td::test {

class CameraScene : public ::testing::Test {
protected:
    void load(const std::string& json) {
        content.addScene("S", json);
        ui.reset();  // what served the last world goes before it
        physics.reset();
        tw.reset();
        tw = std::make_unique<TestWorld>(content.dir());
        physics = installPhysics(tw->world());
        ui = installInterface(tw->world());
        tw->world().clock().setTimeScale(1);
        ASSERT_TRUE(tw->load("S"));
    }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = tw->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    World& world() { return tw->world(); }
    Input& input() { return tw->world().input(); }
    void step(int n = 1) { tw->step(n); }
    void run(double seconds) { tw->run(seconds); }

    // The first collider not tagged "Player" on the line from `from` to `to`, on any layer, or
    // nullptr.
    SceneObject* blockerBetween(const Vec3& from, const Vec3& to) {
        physics->syncTransforms();
        Vec3 start = from;
        for (int i = 0; i < 8; ++i) {
            RaycastHit hit;
            if (!physics->lineCast(start, to, hit, kAllLayers)) return nullptr;
            if (!hit.object->hasTag("Player")) return hit.object;
            start = hit.point + glm::normalize(to - from) * 0.01f;
        }
        return nullptr;
    }

    ContentFixture content;
    LogCapture log;
    std::unique_ptr<TestWorld> tw;
    std::unique_ptr<PhysicsWorld> physics;  // destroyed before the world
    std::unique_ptr<InterfaceSystem> ui;
};

}  // namespace td::test
