// The drive course of "GamePlayVask" in the real content, headless: a scenario script from the
// main menu holds the throttle and turns the on-screen wheel by pointer drags; the bus moves,
// turns the way the wheel says, the speedometer shows its speed, and leaving the road fails the
// level once. A bus brought to the finish completes the level and is paid.
#include "vehicle/vehicle.h"

#include "app/game_session.h"
#include "app/options.h"
#include "e2e/flow_game.h"
#include "flow/flow.h"
#include "platform/input/input.h"
#include "platform/physics/vehicle_drive.h"
#include "platform/store/store.h"

#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace td;

namespace {

std::string scriptPath(const std::string& name) {
    return (std::filesystem::path(TD_TEST_FIXTURES).parent_path() / "vehicle" / "scripts" / name)
        .string();
}

// Degrees the object is turned to the right of +z about the vertical.
float yawOf(const SceneObject& o) {
    Vec3 f = o.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class DriveLevel : public ::testing::Test {
protected:
    bool start(const std::string& script) {
        app::Options o;
        o.headless = true;
        o.savePath = save.path();
        o.fixedDt = 1.0 / 60;
        o.scriptPath = script;
        std::string error;
        int code = 0;
        bool ok = session.start(o, error, code);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    test::SaveFile save;
    test::LogCapture log;
    app::GameSession session;
};

TEST_F(DriveLevel, AScriptedDriverTurnsTheWheelAndRunsOffTheRoadOnce) {
    ASSERT_TRUE(start(scriptPath("drive_level.txt")));
    World& world = session.world();
    SceneObject* bus = nullptr;
    Vec3 startPos{0};
    float yawBeforeGentle = 0, yawAfterGentle = 0, xBeforeGentle = 0, xAfterGentle = 0;
    float fastest = 0;
    int speedChecks = 0;
    for (int frame = 0; frame < 18 * 60 && !world.quitRequested(); ++frame) {
        session.frame(1.0 / 60);
        double t = world.clock().realTime();
        if (world.sceneName() != "GamePlayVask") continue;
        if (!bus) {
            bus = MyVehicleManager::SelectedVehicle.get();
            ASSERT_NE(bus, nullptr);
            EXPECT_EQ(bus->name(), "Bus1");  // a fresh save drives bus 1
            startPos = bus->position();
        }
        if (std::abs(t - 8.5) < 0.01) {
            yawBeforeGentle = yawOf(*bus);
            xBeforeGentle = bus->position().x;
        }
        if (std::abs(t - 10.0) < 0.01) {
            yawAfterGentle = yawOf(*bus);
            xAfterGentle = bus->position().x;
        }
        // The speedometer shows three times the stored speed, cut to a whole number.
        if (t > 6.5 && t < 10.5 && world.clock().timeScale() > 0) {
            SceneObject* text = world.findPath("Levels/Drive 1/DriveUI/Dashboard/SpeedText");
            ASSERT_NE(text, nullptr);
            float stored = session.store().getFloat(flow::kBusSpeed, 0);
            EXPECT_EQ(text->find<TextLabel>()->text,
                      std::to_string(static_cast<int>(std::abs(stored * 3))));
            fastest = std::max(fastest, stored);
            ++speedChecks;
        }
    }
    EXPECT_EQ(session.finishScript(), 0) << "the scenario's lines all held";
    ASSERT_NE(bus, nullptr);
    EXPECT_GT(speedChecks, 100);
    EXPECT_GT(fastest, 8.0f);  // it got going
    // Before the gentle right it ran straight up the road; the wheel turned it right.
    EXPECT_NEAR(xBeforeGentle, startPos.x, 0.5f);
    EXPECT_NEAR(yawBeforeGentle, 0, 2);
    EXPECT_GT(yawAfterGentle, yawBeforeGentle + 3);
    EXPECT_GT(xAfterGentle, xBeforeGentle);
    // The hard right took it off the road's right side, into the first fail zone it met.
    EXPECT_GT(bus->position().x, 7.0f);
    std::vector<std::string> lines = log.gameLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FailCollider"), 1);
    EXPECT_EQ(session.store().getInt(flow::kUserCash, 0), 0);
    session.finish();
}

TEST_F(DriveLevel, TheBusAtTheFinishCompletesTheLevelAndIsPaid) {
    ASSERT_TRUE(start(""));
    World& world = session.world();
    session.store().setInt(flow::kCurrentLevel, 1);
    session.store().setInt(flow::kSelectedBus, 3);
    ASSERT_TRUE(world.loadNow("GamePlayVask"));
    session.frame(1.0 / 60);
    SceneObject* bus = MyVehicleManager::SelectedVehicle.get();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->name(), "Bus3");
    EXPECT_FALSE(world.findPath("Levels/Drive 1/Buses/Bus1")->activeSelf());
    // The winners' stand by the finish shows a model of the same bus.
    EXPECT_EQ(vehicleManager::playerCar.get(),
              world.findPath("Levels/Drive 1/Finish/WinnersStand/Trophy3"));
    EXPECT_TRUE(world.findPath("Levels/Drive 1/Finish/WinnersStand/Trophy3")->activeSelf());
    EXPECT_FALSE(world.findPath("Levels/Drive 1/Finish/WinnersStand/Trophy1")->activeSelf());
    // The objective's text is typed in before its OK button shows.
    SceneObject* ok = nullptr;
    for (int i = 0; i < 5 * 60 && !(ok = world.findByName("OkButton")); ++i) session.frame(1.0 / 60);
    ASSERT_NE(ok, nullptr);
    ok->find<Button>()->press();
    // Set down on the road just short of the finish line, rolling toward it.
    SceneObject* finish = world.findPath("Levels/Drive 1/Finish/FinishZone");
    ASSERT_NE(finish, nullptr);
    Vec3 f = finish->position();
    bus->setPosition(Vec3(f.x, 1.0f, f.z - 12));
    world.input().setKey(Key::W, true);
    for (int i = 0; i < 10 * 60 && world.clock().timeScale() > 0; ++i) session.frame(1.0 / 60);
    EXPECT_TRUE(world.findPath("Levels/Drive 1/Finish/Confetti")->activeSelf());
    EXPECT_EQ(session.store().getInt(flow::kUserCash, 0), 500);
    std::vector<std::string> lines = log.gameLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FailCollider"), 0);
    session.finish();
}

// The BRAKE pedal, the only way back on a phone: it brakes a bus rolling forward, and held on
// once the bus has stopped it reverses it, as S does.
TEST_F(DriveLevel, TheBrakePedalStopsTheBusAndThenReversesIt) {
    ASSERT_TRUE(start(""));
    World& world = session.world();
    session.store().setInt(flow::kCurrentLevel, 1);
    ASSERT_TRUE(world.loadNow("GamePlayVask"));
    session.frame(1.0 / 60);
    SceneObject* bus = MyVehicleManager::SelectedVehicle.get();
    ASSERT_NE(bus, nullptr);
    SceneObject* ok = nullptr;
    for (int i = 0; i < 5 * 60 && !(ok = world.findByName("OkButton")); ++i) session.frame(1.0 / 60);
    ASSERT_NE(ok, nullptr);
    ok->find<Button>()->press();
    BusControls* controls = world.findByClass<BusControls>();
    ASSERT_NE(controls, nullptr);
    VehicleDrive* drive = bus->find<VehicleDrive>();
    ASSERT_NE(drive, nullptr);
    auto run = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) session.frame(1.0 / 60);
    };
    controls->GasDown();
    run(2);
    controls->GasUp();
    float rolling = drive->speed();
    ASSERT_GT(rolling, 5.0f);
    controls->BrakeDown();
    session.frame(1.0 / 60);
    EXPECT_FLOAT_EQ(controls->brakeSent(), 1);
    EXPECT_FLOAT_EQ(controls->throttleSent(), 0);
    float zStopped = 0;
    for (int i = 0; i < 5 * 60 && drive->speed() > 0.5f; ++i) session.frame(1.0 / 60);
    EXPECT_LE(drive->speed(), 0.5f) << "the pedal stopped the bus";
    zStopped = bus->position().z;
    run(2);
    EXPECT_LT(drive->speed(), -1.0f) << "held on, it reverses";
    EXPECT_LT(bus->position().z, zStopped - 1);
    EXPECT_FLOAT_EQ(controls->throttleSent(), -1);
    controls->BrakeUp();
    session.finish();
}

}  // namespace
