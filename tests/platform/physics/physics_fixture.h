// Shared by the physics tests: a headless world with physics, loaded from a few lines of scene
// JSON, and a behaviour that records contacts the way Recorder records zone events.
#pragma once

#include "platform/physics/physics_world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace td::test {

// Records "NAME:contact OTHER" into Recorder::calls(), and the last event's normal.
class ContactRecorder : public Behaviour {
public:
    void onContact(const ContactEvent& e) override;
    Vec3 lastNormal{0};
    Component* lastOwn = nullptr;
    Component* lastOther = nullptr;
};

class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override { Recorder::calls().clear(); }
    // Writes the scene, makes the world with physics installed, and loads it.
    void load(const std::string& json) {
        content.addScene("S", json);
        tw = std::make_unique<TestWorld>(content.dir());
        physics = installPhysics(tw->world());
        ASSERT_TRUE(tw->load("S"));
    }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = tw->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void step(int n = 1) { tw->step(n); }
    // Recorder's zone and contact lines only (no lifecycle lines).
    static std::vector<std::string> events();

    ContentFixture content;
    LogCapture log;
    std::unique_ptr<TestWorld> tw;
    std::unique_ptr<PhysicsWorld> physics;  // destroyed before the world
};

}  // namespace td::test
