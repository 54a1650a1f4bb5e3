// A wheeled vehicle: the RigidBody on the same object (dynamic) is the chassis, carried by
// ray-cast wheels with springs. Throttle in [-1, 1] (negative reverses), brake in [0, 1] and
// steering in [-1, 1] come from operations callable by name ("SetThrottleInput",
// "SetBrakeInput", "SetSteerInput"); a positive steering value turns the front wheels, and
// the vehicle, to the right (+x), as a wheel turned clockwise does.
//
// Wheels: `wheels` lists the wheel objects (usually children of the vehicle), front wheels
// first: the first `steeredWheels` steer, the others are driven (all are driven when every
// wheel steers). Where each wheel object stands when the drive joins the physics world is its
// place at rest; after every physics step the wheel objects are moved with their springs and
// turned with steering and rolling (`spinWheels`).
//
// Speed: speed() in world units per second along the vehicle's forward (+z) direction,
// negative when reversing. Once a frame, after the physics step, an active drive writes it to
// the saved-progress float `speedKey` ("BusSpeed" unless changed; empty writes nothing),
// rounded to 0.01 so that a vehicle at rest writes nothing new.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

#include <string>
#include <vector>

namespace td {

namespace physics_detail {
struct VehicleRec;
}

class VehicleDrive : public Component {
public:
    std::vector<ObjectRef> wheels;
    int steeredWheels = 2;
    float wheelRadius = 0.4f;            // world units
    float suspensionRestLength = 0.3f;   // world units
    float suspensionStiffness = 30.0f;   // spring force per unit of compression per unit of mass
    float suspensionDamping = 5.5f;      // damping while the spring extends
    float suspensionCompression = 3.3f;  // damping while the spring compresses
    float frictionSlip = 4.0f;           // tyre grip; higher holds the road in turns
    float rollInfluence = 0.1f;          // 0: no body roll in turns, 1: full
    float maxEngineForce = 4000.0f;      // total drive force at full throttle (newtons)
    float maxBrakeForce = 60.0f;         // per-wheel braking at full brake
    float idleBrake = 2.0f;              // rolling resistance with no throttle and no brake
    float maxSteerAngle = 30.0f;         // degrees, at steering input 1
    float maxSpeed = 30.0f;              // units per second; no drive force above it (0: none)
    std::string speedKey = "BusSpeed";
    bool spinWheels = true;

    void SetSteerInput(float value);     // [-1, 1], clamped
    void SetThrottleInput(float value);  // [-1, 1], clamped
    void SetBrakeInput(float value);     // [0, 1], clamped
    float steerInput() const { return m_steer; }
    float throttleInput() const { return m_throttle; }
    float brakeInput() const { return m_brake; }

    // Signed speed along forward, world units per second; and the same in km/h when a world
    // unit is a metre.
    float speed() const { return m_speed; }
    float speedKmh() const { return m_speed * 3.6f; }

    void onActiveChanged(bool activeInScene) override;
    void onDetach() override;

    // Internal to the physics world.
    void setMeasuredSpeed(float s) { m_speed = s; }
    bool registered = false;

private:
    float m_steer = 0;
    float m_throttle = 0;
    float m_brake = 0;
    float m_speed = 0;
};

}  // namespace td
