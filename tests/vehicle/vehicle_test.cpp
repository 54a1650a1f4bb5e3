// The player's vehicle: the "SelectedBus" cases of both activation classes, the speedometer,
// spinning wheels and scrolling textures, the steering wheel's angle through presses and drags,
// and what the controls pass to the bus.
#include "vehicle/vehicle.h"

#include "flow/flow.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_drive.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace td;

namespace {

// Each load builds a new world in place of the last, while the content folder and the log live for
// the whole test. Errors from several loads therefore add up in `log`.
class VehicleScene : public ::testing::Test {
protected:
    // Writes the scene and loads it; `bus` is stored as "SelectedBus" before the load.
    void load(const std::string& json, std::optional<int> bus = std::nullopt,
              bool withPhysics = false) {
        // The scene is "S" each time, so a later load in the same test overwrites the earlier
        // file.
        content.addScene("S", json);
        content.addMaterials("m.json", R"({ "materials": [
          { "name": "Lane", "kind": "surface", "colour": "#808080", "texture": "stripes" } ] })");
        ui.reset();  // what served the last world goes before it
        physics.reset();
        tw.reset();
        // A new world brings a new in-memory store, so a value saved by one case cannot reach the
        // next. The reset above makes sure the old world is gone before this one is built;
        // assignment alone would have the two overlap.
        tw = std::make_unique<test::TestWorld>(content.dir());
        if (withPhysics) physics = installPhysics(tw->world());
        ui = installInterface(tw->world());
        tw->world().clock().setTimeScale(1);
        // Stored before the load because the activation classes fix their choice at creation.
        // Without a value the key stays absent, which is the case of a player who never chose a
        // bus.
        if (bus) tw->store().setInt(flow::kSelectedBus, *bus);
        // A fatal assertion leaves only this function, so the calling test goes on after a failed
        // load.
        ASSERT_TRUE(tw->load("S"));
    }
    // The reference belongs to the current world, so it must be fetched again after another load.
    SceneObject& obj(const std::string& path) {
        SceneObject* o = tw->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void step(int n = 1) { tw->step(n); }
    void run(double seconds) { tw->run(seconds); }

    // Members are destroyed from the bottom up: the interface and physics go before the world they
    // serve, the log outlives the world and so hears its teardown, and the folder goes last.
    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<test::TestWorld> tw;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<InterfaceSystem> ui;
};

// The two lists start at different buses, so one stored number means index n - 1 in Vehicles and
// index n in Cars. A stored 2 gives Vehicles[1] and Cars[2], both Bus2. All buses start inactive,
// so an active one was switched on by one of the two classes.
const char* kBuses = R"({ "objects": [
  { "name": "Bus0", "active": false }, { "name": "Bus1", "active": false },
  { "name": "Bus2", "active": false }, { "name": "Bus3", "active": false },
  { "name": "Bus4", "active": false },
  { "name": "Mine", "components": [ { "class": "MyVehicleManager",
      "Vehicles": ["Bus1", "Bus2", "Bus3", "Bus4"] } ] },
  { "name": "Cars", "components": [ { "class": "vehicleManager",
      "Cars": ["Bus0", "Bus1", "Bus2", "Bus3", "Bus4"] } ] }
]})";

TEST_F(VehicleScene, TheStoredBusActivatesOneVehicleInEachNumbering) {
    struct Case {
        std::optional<int> stored;
        const char* mine;       // what MyVehicleManager activates
        int defaultVehicle;
        const char* cars;       // what vehicleManager activates
        const char* errorMine;  // expected content error text, or nullptr
        const char* errorCars;
    };
    const Case cases[] = {
        {std::nullopt, "Bus1", 0, "Bus0", nullptr, nullptr},  // never chosen
        {1, "Bus1", 0, "Bus1", nullptr, nullptr},
        {2, "Bus2", 1, "Bus2", nullptr, nullptr},
        {4, "Bus4", 3, "Bus4", nullptr, nullptr},
        {5, "Bus1", 0, "Bus0", "\"SelectedBus\" 5 is outside MyVehicleManager.Vehicles (4 entries)",
         "\"SelectedBus\" 5 is outside vehicleManager.Cars (5 entries)"},
        {-1, "Bus1", 0, "Bus0", "\"SelectedBus\" -1 is outside MyVehicleManager.Vehicles",
         "\"SelectedBus\" -1 is outside vehicleManager.Cars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        test::LogCapture caseLog(false);  // counts this case's errors; the fixture's log checks them
        if (c.errorMine) log.expectContentError(c.errorMine);
        if (c.errorCars) log.expectContentError(c.errorCars);
        load(kBuses, c.stored);
        auto* mine = obj("Mine").find<MyVehicleManager>();
        EXPECT_EQ(mine->defaultVehicle, c.defaultVehicle);
        EXPECT_EQ(MyVehicleManager::SelectedVehicle.get(), &obj(c.mine));
        EXPECT_EQ(vehicleManager::playerCar.get(), &obj(c.cars));
        // selectedCar keeps the stored number even when it is out of range: for 5 it stays 5,
        // although the car activated is Cars[0].
        EXPECT_EQ(vehicleManager::selectedCar, c.stored.value_or(0));
        int activeCount = 0;
        for (const char* b : {"Bus0", "Bus1", "Bus2", "Bus3", "Bus4"})
            activeCount += obj(b).activeSelf() ? 1 : 0;
        // The classes agree on one bus for a valid stored number and pick Bus1 and Bus0 otherwise,
        // which leaves two active. The std::string makes this compare the text and not the two
        // pointers.
        EXPECT_EQ(activeCount, std::string(c.mine) == c.cars ? 1 : 2);
        EXPECT_EQ(caseLog.contentErrors().size(), (c.errorMine ? 1u : 0u) + (c.errorCars ? 1u : 0u));
        // ActiveVehicle repeats the activation with the index fixed at creation.
        obj(c.mine).setActive(false);
        mine->ActiveVehicle();
        EXPECT_TRUE(obj(c.mine).activeSelf());
    }
}

// The stored 2 would be valid in full lists, so the one error from each class is about the empty
// list and not about the number.
TEST_F(VehicleScene, AnEmptyListActivatesNothingAndSaysSo) {
    log.expectContentError("Mine: MyVehicleManager.Vehicles is empty");
    log.expectContentError("Cars: vehicleManager.Cars is empty");
    load(R"({ "objects": [
      { "name": "Mine", "components": [ { "class": "MyVehicleManager" } ] },
      { "name": "Cars", "components": [ { "class": "vehicleManager" } ] } ]})",
         2);
    // Both pointers are static and outlive a world, so null also shows that no vehicle from an
    // earlier test is still reachable through them.
    EXPECT_EQ(MyVehicleManager::SelectedVehicle.get(), nullptr);
    EXPECT_EQ(vehicleManager::playerCar.get(), nullptr);
    EXPECT_EQ(log.contentErrors().size(), 2u);
}

TEST_F(VehicleScene, TheSpeedometerShowsThreeTimesTheStoredSpeedAndTurnsItsNeedle) {
    struct Case {
        std::optional<float> stored;
        const char* text;
        float angle;
    };
    // The text is the size of three times the speed, cut to a whole number, and the needle turns
    // -2.4 degrees per unit of that size. For 4.3 the product 12.9 shows as "12", while the needle
    // stands at -10.32, so the cut does not reach the angle. A speed of -10 reads as 30, the same
    // as 10 would.
    const Case cases[] = {
        {std::nullopt, "0", 0}, {0, "0", 0},   {-10, "30", -24},
        {200, "600", -480},     {4.3f, "12", -10.32f}, {66.6667f, "200", -160},
    };
    load(R"({ "objects": [
      { "name": "Canvas", "components": [ { "class": "Canvas" } ], "children": [
        { "name": "Speed", "components": [ { "class": "UiRect" }, { "class": "TextLabel" } ] },
        { "name": "Needle", "components": [ { "class": "UiRect" } ] } ] },
      { "name": "Dash", "components": [ { "class": "SpeedMeter",
          "busSpeedText": "Canvas/Speed", "needle": "Canvas/Needle" } ] } ]})");
    // One scene and one store serve all the cases, so the absent value has to come first: once a
    // speed is stored the key stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.stored) tw->store().setFloat(flow::kBusSpeed, *c.stored);
        step();
        EXPECT_EQ(obj("Canvas/Speed").find<TextLabel>()->text, c.text);
        auto* meter = obj("Dash").find<SpeedMeter>();
        EXPECT_NEAR(meter->finalAngle, c.angle, 0.01f);
        Vec3 e = obj("Canvas/Needle").localEuler();
        // The needle's Euler angle may come back in another turn than finalAngle, which is not
        // wrapped. An angle of 240 against -480 differs by 720, which leaves 0. The smaller of
        // `off` and 360 - off then accepts a remainder just below a full turn.
        float off = std::abs(std::fmod(e.z - c.angle, 360.0f));
        EXPECT_NEAR(std::min(off, 360 - off), 0, 0.05f) << "needle at " << e.z;
    }
}

TEST_F(VehicleScene, WheelsSpinAndTexturesScrollOnGameTime) {
    load(R"({ "objects": [
      { "name": "Tyre", "components": [ { "class": "rotateTire", "speed": 90 } ] },
      { "name": "Road", "components": [ { "class": "MeshRenderer", "material": "Lane" },
          { "class": "offSetScript", "scrollSpeed": 0.25 } ] },
      { "name": "Verge", "components": [ { "class": "MeshRenderer", "material": "Lane" } ] } ]})");
    run(1.0);
    // A quarter turn about the tyre's own x axis: its forward now points down.
    Vec3 f = obj("Tyre").forward();
    EXPECT_NEAR(f.y, -1, 1e-3f);
    auto* road = obj("Road").find<MeshRenderer>();
    auto* verge = obj("Verge").find<MeshRenderer>();
    // Both renderers name the material "Lane", so scrolling a shared one would move the Verge too.
    EXPECT_NE(road->material, verge->material);  // its own copy
    EXPECT_EQ(road->material->texture, "stripes");
    // A quarter of the texture per second for one second; the tolerance is a little over two
    // frames of scrolling.
    EXPECT_NEAR(road->material->textureOffset.y, 0.25f, 0.01f);
    EXPECT_EQ(road->material->textureOffset.x, 0);
    EXPECT_EQ(verge->material->textureOffset, Vec2(0));
    // Play stopped: neither moves.
    tw->world().clock().setTimeScale(0);
    Quat held = obj("Tyre").rotation();
    float offset = road->material->textureOffset.y;
    // run() counts real time, which goes on at time scale 0, so the loop still ends.
    run(1.0);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(held, obj("Tyre").rotation())), 1, 1e-5f);
    EXPECT_EQ(road->material->textureOffset.y, offset);
}

// A wheel image 400 units wide centred at (1500, 300), and a receiver of the steering value.
const char* kWheel = R"({ "objects": [
  { "name": "Canvas", "components": [ { "class": "Canvas" } ], "children": [
    { "name": "Wheel", "components": [
      { "class": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [1500, 300],
        "size": [400, 400] },
      { "class": "Image", "shape": "circle" } ] } ] },
  { "name": "Steering", "components": [ { "class": "SteeringWheel", "UI_Element": "Canvas/Wheel",
      "InputController": "Drive" } ] },
  { "name": "Drive", "components": [ { "class": "VehicleDrive" } ] } ]})";

// A pointer at `degrees` clockwise from straight up, `radius` from the wheel's centre.
PointerData at(float degrees, float radius = 150) {
    // Sine goes with x and cosine with y because the angle starts at the top and y grows upward:
    // at(0) is (1500, 450) and at(90) is (1650, 300).
    float r = glm::radians(degrees);
    return PointerData{Vec2(1500 + radius * std::sin(r), 300 + radius * std::cos(r))};
}

TEST_F(VehicleScene, TheSteeringWheelFollowsDragsAroundItsCentre) {
    load(kWheel);
    step();
    auto& wheel = *obj("Steering").find<SteeringWheel>();
    EXPECT_EQ(wheel.centerPoint, Vec2(1500, 300));
    struct Move {
        const char* what;
        enum { Press, Drag, Release } kind;
        PointerData p;
        float angle;  // wheelAngle after it
    };
    // The expected angles follow from the pointer's unsigned angle from straight up: its growth is
    // added on the right side and subtracted on the left. From 10 right to 10 left that angle is
    // 10 both times, so nothing turns. Going on to 90 left subtracts 80, and -235 is held at -200.
    // The excess is forgotten: coming back by 80 gives -120 at once.
    const Move moves[] = {
        {"a press at the right does not turn", Move::Press, at(90), 0},
        {"clockwise to the bottom right", Move::Drag, at(135), 45},
        {"back up the right side", Move::Drag, at(45), -45},
        {"inside the 20-unit circle nothing turns", Move::Drag, at(120, 15), -45},
        {"the reference followed inside the circle", Move::Drag, at(130), -35},
        {"up the right to 10 right of the top", Move::Drag, at(10), -155},
        {"across the top to 10 left of it: unchanged", Move::Drag, at(-10), -155},
        {"counter-clockwise down the left side", Move::Drag, at(-90), -200},  // clamped
        {"further still stays at the limit", Move::Drag, at(-170), -200},
        {"clockwise back up the left", Move::Drag, at(-90), -120},
        {"the release is a last drag", Move::Release, at(-60), -90},
    };
    // The moves are one gesture on one wheel, so each expected angle builds on the one before and
    // the order matters.
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        if (m.kind == Move::Press) wheel.PressEvent(m.p);
        if (m.kind == Move::Drag) wheel.DragEvent(m.p);
        if (m.kind == Move::Release) wheel.ReleaseEvent(m.p);
        EXPECT_NEAR(wheel.wheelAngle, m.angle, 1e-3f);
        EXPECT_EQ(wheel.wheelBeingHeld, m.kind != Move::Release);
    }
    // The clamped value is the angle over the limit, -90 / 200, while GetAngle gives plain
    // degrees.
    EXPECT_NEAR(wheel.GetClampedValue(), -0.45f, 1e-5f);
    EXPECT_NEAR(wheel.GetAngle(), -90, 1e-3f);
    // The other way round, the clamp holds at +200.
    for (int turn = 0; turn < 2; ++turn) {
        // A press only sets the reference, so the pointer can jump back to the top without undoing
        // the turn. The five drags of 30 degrees then add 150 in each round.
        wheel.PressEvent(at(0));
        for (float a = 30; a <= 150; a += 30) wheel.DragEvent(at(a));
    }
    EXPECT_NEAR(wheel.wheelAngle, 200, 1e-3f);  // -90 + 150 + 150, held at the limit
}

TEST_F(VehicleScene, AReleasedWheelReturnsAtItsSpeedAndTheValueGoesOutEveryFrame) {
    load(kWheel);
    step();
    auto& wheel = *obj("Steering").find<SteeringWheel>();
    auto& drive = *obj("Drive").find<VehicleDrive>();
    // Set directly, without a press, so the wheel counts as released and begins its return in the
    // next frame.
    wheel.wheelAngle = 200;
    step();
    EXPECT_NEAR(wheel.wheelAngle, 200 - 200.0f / 60, 1e-3f);
    // The value sent matches the angle after this frame's return, not the one before it.
    EXPECT_NEAR(drive.steerInput(), wheel.wheelAngle / 200, 1e-5f);
    // The image turns clockwise on screen (a negative counter-clockwise turn).
    EXPECT_NEAR(obj("Canvas/Wheel").find<UiRect>()->rotation, -wheel.wheelAngle, 1e-4f);
    run(0.5);
    EXPECT_NEAR(wheel.wheelAngle, 100 - 200.0f / 60, 0.5f);
    // About 97 degrees are left and half a second takes off 100, so a return without a stop at 0
    // would end near -3.
    run(0.5);
    EXPECT_EQ(wheel.wheelAngle, 0);  // the last step lands on 0, not past it
    EXPECT_EQ(drive.steerInput(), 0);
    // Held, it does not return; stopped time holds a released wheel.
    wheel.PressEvent(at(0));
    wheel.wheelAngle = -50;
    run(0.5);
    EXPECT_EQ(wheel.wheelAngle, -50);
    // Released where it was pressed, so the last drag adds nothing and -50 stays.
    wheel.ReleaseEvent(at(0));
    tw->world().clock().setTimeScale(0);
    run(0.5);
    EXPECT_EQ(wheel.wheelAngle, -50);
    // Every frame, also unchanged: the receiver hears it after being told otherwise.
    drive.SetSteerInput(0.9f);
    // Time is still stopped here, so the value goes out even then: -50 / 200 replaces the 0.9.
    step();
    EXPECT_NEAR(drive.steerInput(), -0.25f, 1e-5f);
    // The centre stays where start-up found it.
    obj("Canvas/Wheel").find<UiRect>()->anchoredPosition = Vec2(100, 100);
    step();
    EXPECT_EQ(wheel.centerPoint, Vec2(1500, 300));
}

TEST_F(VehicleScene, FingersReachTheWheelThroughItsOwnEventEntries) {
    load(kWheel);
    step();
    auto& wheel = *obj("Steering").find<SteeringWheel>();
    // From the top of the wheel clockwise to its right side: a quarter turn.
    ui->drag(at(0).position, at(90).position, 6);
    bool heldSeen = false;
    // The state is sampled in each frame because the gesture starts and ends inside this loop, and
    // a single look afterwards would find the wheel already released.
    for (int i = 0; i < 10; ++i) {
        step();
        heldSeen = heldSeen || wheel.wheelBeingHeld;
    }
    EXPECT_TRUE(heldSeen);
    EXPECT_FALSE(wheel.wheelBeingHeld);
    // Released a few frames ago: on its way back from 90.
    EXPECT_GT(wheel.wheelAngle, 50);
    // The return takes 200 / 60 degrees a frame, so even ten frames could take off only about 33
    // of the 90. An angle below 90 shows that the return has begun.
    EXPECT_LT(wheel.wheelAngle, 90);
}

TEST_F(VehicleScene, AnEmptyWheelImageIsAContentError) {
    log.expectContentError("Steering: SteeringWheel.UI_Element is empty");
    load(R"({ "objects": [ { "name": "Steering", "components": [ { "class": "SteeringWheel" } ] } ]})");
    // Several frames but one error: the empty reference is reported once, not in each frame.
    step(3);
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

// A limit that is not above 0 has no turning range: a content error naming the wheel, and the
// wheel turns within the usual 200 either way, sending values within -1 .. 1.
TEST_F(VehicleScene, AWheelLimitNotAboveZeroIsAContentErrorAndTheUsualLimitServes) {
    // Told once for both limits, since one expected text covers any number of matching lines. The
    // count at the end of the loop is what checks that each load reports.
    log.expectContentError("Steering: SteeringWheel.maximumSteeringAngle");
    int errors = 0;
    for (const char* limit : {"0", "-90"}) {
        SCOPED_TRACE(limit);
        std::string json = kWheel;
        // Replacing zero characters inserts the limit just before "UI_Element", which makes it a
        // field of the SteeringWheel component.
        json.replace(json.find("\"UI_Element\""), 0,
                     fmt::format("\"maximumSteeringAngle\": {}, ", limit));
        load(json);
        step();
        auto& wheel = *obj("Steering").find<SteeringWheel>();
        auto& drive = *obj("Drive").find<VehicleDrive>();
        wheel.PressEvent(at(0));
        wheel.DragEvent(at(90));
        EXPECT_NEAR(wheel.wheelAngle, 90, 1e-3f);
        // 90 / 200 shows that the limit of 200 is in use; dividing by the given -90 would have
        // produced -1.
        EXPECT_NEAR(wheel.GetClampedValue(), 0.45f, 1e-5f);
        step();
        EXPECT_NEAR(drive.steerInput(), 0.45f, 1e-5f);
        // The fixture's log spans both loads, so the total must be 1 and then 2, exactly one new
        // error for each.
        EXPECT_EQ(log.contentErrorCount("maximumSteeringAngle"), ++errors);
    }
}

TEST_F(VehicleScene, TheControlsPassPedalsKeysTheStickAndTheWheelToTheBus) {
    load(R"({ "objects": [
      { "name": "Bus", "components": [ { "class": "VehicleDrive" } ] },
      { "name": "Controls", "components": [ { "class": "BusControls", "vehicle": "Bus" } ] } ]})");
    auto& controls = *obj("Controls").find<BusControls>();
    auto& drive = *obj("Bus").find<VehicleDrive>();
    Input& in = tw->world().input();
    struct Case {
        const char* what;
        std::function<void()> set, clear;
        float throttle, brake;
    };
    // The scene is loaded without physics, so the bus stays at rest. That is why S and the BRAKE
    // pedal give a throttle of -1 and no brake here, while Space brakes.
    const Case cases[] = {
        {"the GO pedal", [&] { controls.GasDown(); }, [&] { controls.GasUp(); }, 1, 0},
        {"the BRAKE pedal at rest reverses", [&] { controls.BrakeDown(); }, [&] { controls.BrakeUp(); },
         -1, 0},
        {"W", [&] { in.setKey(Key::W, true); }, [&] { in.setKey(Key::W, false); }, 1, 0},
        {"Up", [&] { in.setKey(Key::Up, true); }, [&] { in.setKey(Key::Up, false); }, 1, 0},
        {"S at rest reverses", [&] { in.setKey(Key::S, true); }, [&] { in.setKey(Key::S, false); },
         -1, 0},
        {"Space", [&] { in.setKey(Key::Space, true); }, [&] { in.setKey(Key::Space, false); }, 0, 1},
        {"the stick forward half", [&] { in.setStick({0, 0.5f}); }, [&] { in.setStick({0, 0}); },
         0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        step();
        EXPECT_FLOAT_EQ(drive.throttleInput(), c.throttle);
        EXPECT_FLOAT_EQ(drive.brakeInput(), c.brake);
        // Each input is let go and seen to fall back to zero, so that no case adds to the next.
        c.clear();
        step();
        EXPECT_FLOAT_EQ(drive.throttleInput(), 0);
        EXPECT_FLOAT_EQ(drive.brakeInput(), 0);
    }
    // The wheel's value passes through; keys steer over it while held, ramping to full lock.
    controls.SetSteerInput(-0.4f);
    step();
    EXPECT_FLOAT_EQ(drive.steerInput(), -0.4f);
    in.setKey(Key::D, true);
    step();
    // The keys ramp by 3 per second from the centre and not from the wheel's value: one frame
    // gives 0.05, where a start at -0.4 would give -0.35.
    EXPECT_NEAR(drive.steerInput(), 3.0f / 60, 1e-4f);
    // Full lock takes a third of a second at that rate, so the rest of the second shows that the
    // value stops at 1.
    run(1);
    EXPECT_FLOAT_EQ(drive.steerInput(), 1);
    in.setKey(Key::D, false);
    run(1);
    // The -0.4 was set only once, so the controls keep the wheel's value while the keys override
    // it.
    EXPECT_FLOAT_EQ(drive.steerInput(), -0.4f);  // back to the wheel once the keys let go
    in.setStick({0.7f, 0});
    step();
    // The stick takes over from the wheel as well, but reaches its full value in one frame,
    // without the ramp the keys have.
    EXPECT_FLOAT_EQ(drive.steerInput(), 0.7f);
    EXPECT_FLOAT_EQ(controls.steerSent(), 0.7f);
}

}  // namespace
