// The shooting level's controls through the real level: the fire control on screen, on the
// mouse and on Space; looking by a finger dragged on the scene and by the keys; the first- and
// third-person views with aimScript's dummy gun.
#include "e2e/flow_game.h"

#include "action/action.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

const std::string kLevel = "Levels/Shooting 3";

class ShooterControls : public ::testing::Test {
protected:
    void SetUp() override {
        save.setInt("CurrentLevel", 3);
        g = std::make_unique<FlowGame>(save, "GamePlayVask");
        g->step();
        ASSERT_TRUE(g->runUntil([&] { return g->active("OkButton"); }, 8));
        g->click("OkButton");
        g->step();
    }
    playerGunScript& gun() { return *g->find(kLevel + "/Shooter/Pivot/Gun")->find<playerGunScript>(); }
    ShooterViewScript& view() { return *g->find(kLevel + "/Shooter/View")->find<ShooterViewScript>(); }
    Camera& camera(const std::string& name) {
        return *g->find(kLevel + "/Shooter/Pivot/" + name)->find<Camera>();
    }
    Input& input() { return g->world().input(); }
    // One frame with this input change.
    template <typename Change>
    void frame(Change change) {
        input().beginFrame();
        change(input());
        g->step();
    }
    Vec2 centreOf(const std::string& path) {
        InterfaceSystem* ui = g->world().service<InterfaceSystem>();
        EXPECT_NE(ui, nullptr);
        auto c = ui ? ui->drawnCentre(*g->find(path)) : std::nullopt;
        EXPECT_TRUE(c.has_value()) << path;
        return c.value_or(Vec2(0));
    }

    SaveFile save;
    test::LogCapture log;
    std::unique_ptr<FlowGame> g;
};

TEST_F(ShooterControls, SpaceTheMouseOnTheSceneAndTheFireButtonWorkTheGun) {
    ASSERT_FALSE(gun().isShoot);
    frame([](Input& in) { in.setKey(Key::Space, true); });
    EXPECT_TRUE(gun().isShoot);
    EXPECT_EQ(gun().shotsFired(), 1);
    frame([](Input& in) { in.setKey(Key::Space, false); });
    EXPECT_FALSE(gun().isShoot);

    const Vec2 scene(960, 700);  // open sky over the yard
    frame([&](Input& in) { in.touchDown(Touch::kMouseId, scene); });
    EXPECT_TRUE(gun().isShoot);
    g->step(3);
    EXPECT_TRUE(gun().isShoot);  // held
    frame([&](Input& in) { in.touchUp(Touch::kMouseId, scene); });
    EXPECT_FALSE(gun().isShoot);

    // The mouse on an interface element does not fire: the view button takes it.
    Vec2 button = centreOf(kLevel + "/ShootUI/Controls/FirstPersonButton");
    frame([&](Input& in) { in.touchDown(Touch::kMouseId, button); });
    EXPECT_FALSE(gun().isShoot);
    frame([&](Input& in) { in.touchUp(Touch::kMouseId, button); });
    EXPECT_FALSE(gun().isShoot);
    EXPECT_TRUE(camera("FPSCamera").enabled);  // the button had the press

    Vec2 fire = centreOf(kLevel + "/ShootUI/Controls/FireButton");
    frame([&](Input& in) { in.touchDown(1, fire); });
    EXPECT_TRUE(gun().isShoot);
    frame([&](Input& in) { in.touchUp(1, fire); });
    EXPECT_FALSE(gun().isShoot);
}

TEST_F(ShooterControls, AFingerDraggedOnTheSceneAndTheKeysTurnTheView) {
    SceneObject* body = g->find(kLevel + "/Shooter");
    float yaw0 = view().yaw();
    const Vec2 start(900, 600);
    frame([&](Input& in) { in.touchDown(3, start); });
    for (int i = 1; i <= 4; ++i) frame([&](Input& in) { in.touchMove(3, start + Vec2(25.0f * i, -10.0f * i)); });
    frame([&](Input& in) { in.touchUp(3, start + Vec2(100, -40)); });
    EXPECT_NEAR(view().yaw() - yaw0, 100 * 0.15f, 1e-3f);
    EXPECT_NEAR(view().pitch(), 40 * 0.15f, 1e-3f);  // dragged down: looks down
    EXPECT_NEAR(deltaAngle(body->localEuler().y, yaw0 + 15), 0.0f, 1e-2f);
    EXPECT_FALSE(gun().isShoot);  // a finger looks, it does not fire

    float yaw1 = view().yaw();
    frame([](Input& in) { in.setKey(Key::D, true); });
    g->step(29);
    frame([](Input& in) { in.setKey(Key::D, false); });
    EXPECT_NEAR(view().yaw() - yaw1, 30.0f, 1.01f);  // 60 degrees a second
    // Pitch stops at its limits.
    frame([](Input& in) { in.setKey(Key::W, true); });
    g->step(120);
    EXPECT_FLOAT_EQ(view().pitch(), view().minPitch);
}

TEST_F(ShooterControls, TheViewButtonsSwitchCamerasAndTheDummyGunFollows) {
    SceneObject* dummy = g->find(kLevel + "/Shooter/Pivot/FPSCamera/DummyGun");
    EXPECT_TRUE(camera("TPSCamera").enabled);
    EXPECT_FALSE(camera("FPSCamera").enabled);
    EXPECT_FALSE(dummy->activeSelf());
    EXPECT_TRUE(g->active(kLevel + "/Shooter/PlayerModel"));
    EXPECT_EQ(Camera::drawing(g->world()), &camera("TPSCamera"));

    g->click("FirstPersonButton");
    g->step();
    EXPECT_TRUE(camera("FPSCamera").enabled);
    EXPECT_FALSE(camera("TPSCamera").enabled);
    EXPECT_EQ(Camera::drawing(g->world()), &camera("FPSCamera"));
    EXPECT_FALSE(g->active(kLevel + "/Shooter/PlayerModel"));
    EXPECT_TRUE(g->active(kLevel + "/ShootUI/Controls/ThirdPersonButton"));
    EXPECT_FALSE(g->active(kLevel + "/ShootUI/Controls/FirstPersonButton"));
    EXPECT_FALSE(dummy->activeSelf());  // shown 0.4 s after the request
    g->run(0.42);
    EXPECT_TRUE(dummy->activeSelf());

    g->click("ThirdPersonButton");
    g->step();
    EXPECT_FALSE(dummy->activeSelf());
    EXPECT_TRUE(camera("TPSCamera").enabled);
    EXPECT_TRUE(g->active(kLevel + "/Shooter/PlayerModel"));
}

}  // namespace
