// The player's vehicle: activation of the bus chosen in the garage (MyVehicleManager,
// vehicleManager), the dashboard (SpeedMeter), spinning wheels (rotateTire), scrolling textures
// (offSetScript), the on-screen steering wheel (SteeringWheel), what passes the wheel, the
// pedals, the keys and a controller's stick to the active bus (BusControls), and the camera
// that follows it (ChaseCamera).
//
// Class names, fields and operations bear the spellings the content uses; every class registers
// itself under its own name beside its definition. Times are seconds of game time, so a time
// scale of 0 holds the wheels, the textures and the steering wheel's return.
#pragma once

#include "platform/base/math.h"
#include "platform/render/material.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/scene/pointer_data.h"
#include "platform/ui/ui_components.h"

#include <memory>
#include <string_view>
#include <vector>

namespace td {

class MeshRenderer;
class VehicleDrive;

// Activates the vehicle of the stored "SelectedBus" when its object is created; element 0 of
// Vehicles is bus 1. No bus ever chosen (0) activates the first; a number outside the list is
// a content error naming it, and the first is activated.
class MyVehicleManager : public Behaviour {
public:
    std::vector<ObjectRef> Vehicles;
    static ObjectRef SelectedVehicle;  // class-wide: the activated vehicle
    int defaultVehicle = 0;           // zero-based index of the activated vehicle

    void onCreate() override;
    void ActiveVehicle();
};

// The same with the list indexed by the stored bus number itself: element n is bus n, element
// 0 serves when no bus was ever chosen.
class vehicleManager : public Behaviour {
public:
    std::vector<ObjectRef> Cars;
    static ObjectRef playerCar;  // class-wide: the activated car
    static int selectedCar;      // class-wide: the stored bus number

    void onCreate() override;
};

// The dashboard: the stored "BusSpeed" x 3 as a whole number and a needle turned by -0.8
// degrees per unit of it.
class SpeedMeter : public Behaviour {
public:
    float BusSpeed = 0;
    float maxSpeed = 100;
    float maxAngle = -160;
    float finalAngle = 0;
    Ref<TextLabel> busSpeedText;
    ObjectRef needle;

    void onFrame() override;

private:
    bool m_reported = false;
};

// Spins its object about its own x axis at `speed` degrees per second.
class rotateTire : public Behaviour {
public:
    float speed = 0;
    void onFrame() override;
};

// Scrolls the texture of its object's own copy of its material along v, scrollSpeed whole
// textures per second of game time.
class offSetScript : public Behaviour {
public:
    float scrollSpeed = 0.5f;
    MeshRenderer* rend = nullptr;

    void onStartup() override;
    void onFrame() override;

private:
    std::unique_ptr<Material> m_ownMaterial;
};

// The on-screen steering wheel: a finger turns the wheel image about its centre, up to
// maximumSteeringAngle either way; released, it springs back at wheelReleasedSpeed. Every frame
// it sends "SetSteerInput" with wheelAngle / maximumSteeringAngle to InputController.
// Positions are canvas units. A maximumSteeringAngle not above 0 is a content error, and 200
// serves.
class SteeringWheel : public Behaviour {
public:
    ObjectRef UI_Element;
    Ref<UiRect> rectT;
    Vec2 centerPoint{0};
    float maximumSteeringAngle = 200;
    float wheelReleasedSpeed = 200;
    float wheelAngle = 0;
    float wheelPrevAngle = 0;
    bool wheelBeingHeld = false;
    ObjectRef InputController;

    void onStartup() override;
    void onFrame() override;

    void PressEvent(const PointerData& eventData);
    void DragEvent(const PointerData& eventData);
    void ReleaseEvent(const PointerData& eventData);
    float GetClampedValue() const { return wheelAngle / maximumSteeringAngle; }
    float GetAngle() const { return wheelAngle; }

    // The unsigned angle in degrees between the screen's up and p - centre (0 at the centre).
    static float pointerAngle(const Vec2& p, const Vec2& centre);

private:
    void InitEventsSystem();
    void UpdateRect();
};

// Drives the active bus (`vehicle`, else MyVehicleManager.SelectedVehicle) from the steering
// wheel's "SetSteerInput", the GO and BRAKE pedals (bound to GasDown/GasUp and
// BrakeDown/BrakeUp; BRAKE brakes, then reverses once stopped), the keys (W or Up: throttle;
// S or Down: brake, then reverse once stopped; A/D or Left/Right: steer; Space: brake) and a
// controller's stick (y: throttle or brake, x: steer). Keys and the stick steer over the wheel
// while they are held.
class BusControls : public Behaviour {
public:
    ObjectRef vehicle;
    float keySteerSpeed = 3;  // steering units per second the keys move the value

    void onAfterFrame() override;

    void SetSteerInput(float value);
    void GasDown();
    void GasUp();
    void BrakeDown();
    void BrakeUp();

    // What was sent to the bus in the last frame (for tests and reports).
    float throttleSent() const { return m_throttle; }
    float brakeSent() const { return m_brake; }
    float steerSent() const { return m_steer; }

private:
    VehicleDrive* drive();

    float m_wheelSteer = 0;
    float m_keySteer = 0;
    bool m_gas = false;
    bool m_brakePedal = false;
    float m_throttle = 0, m_brake = 0, m_steer = 0;
    bool m_reported = false;
};

// Follows the active bus (`target`, else MyVehicleManager.SelectedVehicle) from behind and
// above, gliding with the maths helpers' smoothing, looking at a point over it.
class ChaseCamera : public Behaviour {
public:
    ObjectRef target;
    float distance = 11;
    float height = 4.5f;
    float lookHeight = 1.5f;
    float smoothTime = 0.25f;

    void onAfterFrame() override;

private:
    Vec3 m_velocity{0};
    bool m_placed = false;
};

}  // namespace td
