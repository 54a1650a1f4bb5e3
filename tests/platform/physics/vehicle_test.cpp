// The vehicle drive: throttle drives it forward, the steering value turns it the way it says,
// the wheels follow and spin, and the speed reaches the saved progress as "BusSpeed".
#include "physics_fixture.h"

#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_drive.h"
#include "platform/store/store.h"

#include <fmt/format.h>

using namespace td;

namespace {

const char* kBus = R"({ "objects": [
  { "name": "Road", "position": [0, -0.5, 0],
    "components": [ { "class": "BoxCollider", "size": [200, 1, 200] } ] },
  { "name": "Bus", "tag": "Vehicle", "position": [0, 1.0, 0],
    "components": [
      { "class": "RigidBody", "mass": 800 },
      { "class": "BoxCollider", "size": [2, 1, 4] },
      { "class": "VehicleDrive", "wheelRadius": 0.4, "suspensionRestLength": 0.3,
        "wheels": ["Bus/FL", "Bus/FR", "Bus/RL", "Bus/RR"] } ],
    "children": [
      { "name": "FL", "position": [-0.9, -0.5, 1.4] },
      { "name": "FR", "position": [0.9, -0.5, 1.4] },
      { "name": "RL", "position": [-0.9, -0.5, -1.4] },
      { "name": "RR", "position": [0.9, -0.5, -1.4] } ] }
]})";

class Vehicle : public test::PhysicsScene {
protected:
    VehicleDrive& drive() { return *obj("Bus").find<VehicleDrive>(); }
};

TEST_F(Vehicle, ThrottleDrivesItForwardWithWheelsFollowingAndTheSpeedStored) {
    load(kBus);
    step(60);  // settles on its springs
    const Vec3 rest = obj("Bus").position();
    EXPECT_LT(rest.y, 1.0f);
    EXPECT_NEAR(drive().speed(), 0.0f, 0.05f);
    const Quat wheelAtRest = obj("Bus/RL").rotation();

    drive().SetThrottleInput(1);
    step(120);
    const Vec3 moved = obj("Bus").position();
    EXPECT_GT(moved.z - rest.z, 5.0f);
    EXPECT_NEAR(moved.x, rest.x, 0.2f);
    EXPECT_GT(drive().speed(), 3.0f);
    // The dashboard's key holds this frame's speed, in units per second, to 0.01.
    EXPECT_NEAR(tw->store().getFloat("BusSpeed", -1), drive().speed(), 0.006f);
    // Each wheel hangs below its corner, on the road, and has rolled.
    for (const char* w : {"Bus/FL", "Bus/FR", "Bus/RL", "Bus/RR"}) {
        SCOPED_TRACE(w);
        Vec3 local = obj("Bus").inverseTransformPoint(obj(w).position());
        EXPECT_NEAR(std::abs(local.x), 0.9f, 1e-3f);
        EXPECT_NEAR(std::abs(local.z), 1.4f, 1e-3f);
        EXPECT_NEAR(obj(w).position().y, 0.4f, 0.05f);
    }
    EXPECT_LT(std::abs(glm::dot(obj("Bus/RL").rotation(), wheelAtRest)), 0.9999f);

    drive().SetThrottleInput(0);
    drive().SetBrakeInput(1);
    step(180);
    EXPECT_NEAR(drive().speed(), 0.0f, 0.05f);
    EXPECT_NEAR(tw->store().getFloat("BusSpeed", -1), 0.0f, 0.006f);
}

TEST_F(Vehicle, TurnsTheWayTheSteeringValueSays) {
    struct Case {
        float steer;
        float side;  // the sign of x it ends up at
    };
    for (const Case& c : {Case{1, 1}, Case{-1, -1}, Case{0.5f, 1}}) {
        SCOPED_TRACE(fmt::format("steering {}", c.steer));
        physics.reset();
        tw.reset();
        test::ContentFixture fresh;
        fresh.addScene("S", kBus);
        tw = std::make_unique<test::TestWorld>(fresh.dir());
        physics = installPhysics(tw->world());
        ASSERT_TRUE(tw->load("S"));
        step(30);
        // Steering arrives as the steering wheel sends it: a message by name.
        EXPECT_EQ(tw->world().sendMessage(obj("Bus"), "SetSteerInput", OpArg{c.steer}), 1);
        drive().SetThrottleInput(0.6f);
        step(150);
        const Vec3 p = obj("Bus").position();
        EXPECT_GT(p.x * c.side, 1.0f);
        EXPECT_GT(p.z, 1.0f);
        // The bus's forward has turned the same way (+x is right).
        EXPECT_GT(obj("Bus").forward().x * c.side, 0.2f);
        physics.reset();
        tw.reset();
    }
}

TEST_F(Vehicle, ParkedByTheKinematicSwitchItStandsAndItsSpeedReadsZero) {
    load(kBus);
    step(30);
    drive().SetThrottleInput(1);
    step(60);
    ASSERT_GT(tw->store().getFloat("BusSpeed", 0), 1.0f);
    // As trailer parking does: snap the vehicle to the bay, then freeze it.
    obj("Bus").setLocalPosition({10, 1, 0});
    obj("Bus").find<RigidBody>()->setKinematic(true);
    step(2);
    EXPECT_EQ(drive().speed(), 0.0f);
    EXPECT_EQ(tw->store().getFloat("BusSpeed", -1), 0.0f);
    step(60);
    EXPECT_EQ(obj("Bus").position(), Vec3(10, 1, 0));
    EXPECT_NEAR(obj("Bus/FL").position().x, 10 - 0.9f, 1e-3f);  // the wheels came along
}

TEST_F(Vehicle, ADriveWithoutARigidBodyIsAContentError) {
    log.expectContentError("VehicleDrive needs a RigidBody");
    load(R"({ "objects": [
      { "name": "Cart", "components": [ { "class": "VehicleDrive" } ] } ]})");
    step(3);
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace

namespace {

// A bus destroyed while physics runs (a scene unloaded, a copy removed): its body goes first,
// then its drive, and neither leaves the other's record pointing at what is gone. (The body's
// removal once wrote through the drive's record after it had been unlinked: the sanitizer build
// stopped there.)
TEST_F(Vehicle, ABusDestroyedWhilePhysicsRunsLeavesNothingBehind) {
    load(kBus);
    step(10);  // the drive is built by now
    drive().SetThrottleInput(1);
    step(5);
    tw->world().destroy(obj("Bus"));
    step(5);
    EXPECT_EQ(tw->world().findPath("Bus"), nullptr);
    EXPECT_EQ(physics->stats().bodies, 0);
    // The world goes on: a bus made again drives.
    ASSERT_TRUE(tw->load("S"));
    step(10);
    drive().SetThrottleInput(1);
    step(60);
    EXPECT_GT(drive().speed(), 1.0f);
}

}  // namespace
