/*
 * Holds a vehicle's tuning values and latest driver inputs, and enters or leaves the physics world
 * with its object. No force is applied here: the setters only store a limited value, which stays
 * in effect until the next call. Both activation and detaching look the physics world up afresh
 * and do nothing when there is none.
 */
#include "platform/physics/vehicle_drive.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <algorithm>
#include <cmath>

namespace td {

TD_REGISTER_CLASS(VehicleDrive, "VehicleDrive") {
    c.field("wheels", &VehicleDrive::wheels);
    c.field("steeredWheels", &VehicleDrive::steeredWheels);
    c.field("wheelRadius", &VehicleDrive::wheelRadius);
    c.field("suspensionRestLength", &VehicleDrive::suspensionRestLength);
    c.field("suspensionStiffness", &VehicleDrive::suspensionStiffness);
    c.field("suspensionDamping", &VehicleDrive::suspensionDamping);
    c.field("suspensionCompression", &VehicleDrive::suspensionCompression);
    c.field("frictionSlip", &VehicleDrive::frictionSlip);
    c.field("rollInfluence", &VehicleDrive::rollInfluence);
    c.field("maxEngineForce", &VehicleDrive::maxEngineForce);
    c.field("maxBrakeForce", &VehicleDrive::maxBrakeForce);
    c.field("idleBrake", &VehicleDrive::idleBrake);
    c.field("maxSteerAngle", &VehicleDrive::maxSteerAngle);
    c.field("maxSpeed", &VehicleDrive::maxSpeed);
    c.field("speedKey", &VehicleDrive::speedKey);
    c.field("spinWheels", &VehicleDrive::spinWheels);
    // Callers find these operations by the quoted name, so renaming one breaks them even though
    // the code still compiles.
    c.operation("SetSteerInput", &VehicleDrive::SetSteerInput);
    c.operation("SetThrottleInput", &VehicleDrive::SetThrottleInput);
    c.operation("SetBrakeInput", &VehicleDrive::SetBrakeInput);
}

namespace {
// A value that is not a number reads as no input.
float inputIn(float value, float low, float high) {
    // The finite test must come first, since clamping NaN would return NaN. Infinity also gives 0,
    // not full input, while 1.7 in [-1, 1] gives 1.
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0f;
}
}  // namespace

void VehicleDrive::SetSteerInput(float value) { m_steer = inputIn(value, -1.0f, 1.0f); }
void VehicleDrive::SetThrottleInput(float value) { m_throttle = inputIn(value, -1.0f, 1.0f); }
// The brake has no negative side: -0.4 becomes 0, and reversing is left to the throttle.
void VehicleDrive::SetBrakeInput(float value) { m_brake = inputIn(value, 0.0f, 1.0f); }

void VehicleDrive::onActiveChanged(bool activeInScene) {
    PhysicsWorld* p = PhysicsWorld::of(world());
    if (!p) return;
    if (activeInScene)
        p->addVehicle(*this);
    else
        p->removeVehicle(*this);
}

void VehicleDrive::onDetach() {
    // A drive not registered has nothing to take out.
    if (registered)
        if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeVehicle(*this);
}

}  // namespace td
