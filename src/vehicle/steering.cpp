// The on-screen steering wheel, what passes the player's controls to the active bus, and the
// camera that follows it.
#include "vehicle/vehicle.h"

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/physics/vehicle_drive.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <algorithm>
#include <cmath>

namespace td {

// Turns the player's controls into steering, throttle and brake for one bus and keeps the camera
// behind it. Finger events change the wheel's angle; each frame the wheel eases back if let go,
// redraws itself and sends its value by message to its receiver. BusControls stores that value
// and, after the frame step, weighs it against keys, stick and pedals before handing the result to
// the bus's VehicleDrive. BusControls and ChaseCamera both fall back to
// MyVehicleManager::SelectedVehicle when their own field is empty.
TD_REGISTER_CLASS(SteeringWheel, "SteeringWheel") {
    c.field("UI_Element", &SteeringWheel::UI_Element);
    c.field("maximumSteeringAngle", &SteeringWheel::maximumSteeringAngle);
    c.field("wheelReleasedSpeed", &SteeringWheel::wheelReleasedSpeed);
    c.field("wheelAngle", &SteeringWheel::wheelAngle);
    c.field("InputController", &SteeringWheel::InputController);
    c.operation("PressEvent", &SteeringWheel::PressEvent);
    c.operation("DragEvent", &SteeringWheel::DragEvent);
    c.operation("ReleaseEvent", &SteeringWheel::ReleaseEvent);
}

TD_REGISTER_CLASS(BusControls, "BusControls") {
    c.field("vehicle", &BusControls::vehicle);
    c.field("keySteerSpeed", &BusControls::keySteerSpeed);
    c.operation("SetSteerInput", &BusControls::SetSteerInput);
    c.operation("GasDown", &BusControls::GasDown);
    c.operation("GasUp", &BusControls::GasUp);
    c.operation("BrakeDown", &BusControls::BrakeDown);
    c.operation("BrakeUp", &BusControls::BrakeUp);
}

TD_REGISTER_CLASS(ChaseCamera, "ChaseCamera") {
    c.field("target", &ChaseCamera::target);
    c.field("distance", &ChaseCamera::distance);
    c.field("height", &ChaseCamera::height);
    c.field("lookHeight", &ChaseCamera::lookHeight);
    c.field("smoothTime", &ChaseCamera::smoothTime);
}

// --- SteeringWheel -----------------------------------------------------------------------------

float SteeringWheel::pointerAngle(const Vec2& p, const Vec2& centre) {
    // The angle from straight up, 0 to 180 degrees, with no sign: a point directly right of the
    // centre and one directly left both give 90. DragEvent therefore picks the sign by side.
    Vec2 d = p - centre;
    float len = glm::length(d);
    if (len <= 0) return 0;
    // Rounding can carry the quotient just past 1, where acos gives NaN.
    float c = std::clamp(d.y / len, -1.0f, 1.0f);  // dot with (0, 1)
    return glm::degrees(std::acos(c));
}

void SteeringWheel::onStartup() {
    // Without a turning range the clamp has no sense and the value would divide by 0.
    if (!(maximumSteeringAngle > 0) || !std::isfinite(maximumSteeringAngle)) {
        Log::contentf("{}: SteeringWheel.maximumSteeringAngle {} is not above 0; 200 serves",
                      object().path(), maximumSteeringAngle);
        maximumSteeringAngle = 200;
    }
    SceneObject* element = UI_Element.get();
    if (!element) {
        Log::contentf("{}: SteeringWheel.UI_Element is empty", object().path());
        return;
    }
    rectT = element->find<UiRect>();
    if (!rectT.get())
        Log::contentf("{}: SteeringWheel.UI_Element {} has no UiRect", object().path(),
                      element->path());
    // Needs UI_Element, checked above; UpdateRect needs rectT, so both come last.
    InitEventsSystem();
    UpdateRect();
}

void SteeringWheel::InitEventsSystem() {
    SceneObject& element = *UI_Element.get();
    PointerEvents* events = element.find<PointerEvents>();
    if (!events) events = element.add<PointerEvents>();
    // Handlers are bound by name, so these strings must match the operations registered above.
    events->addHandler(PointerEventKind::Press, *this, "PressEvent");
    events->addHandler(PointerEventKind::Drag, *this, "DragEvent");
    events->addHandler(PointerEventKind::Release, *this, "ReleaseEvent");
}

void SteeringWheel::UpdateRect() {
    UiRect* rect = rectT.get();
    if (!rect) return;
    // The corners on screen: bottom-left (x, y) and top-right (x + w, y + h) in canvas units.
    Vec4 r = rect->canvasRect();
    Vec2 corner0{r.x, r.y};
    Vec2 corner2{r.x + r.z, r.y + r.w};
    float x = corner0.x, top = corner2.y;
    float width = corner2.x - corner0.x, height = corner2.y - corner0.y;
    centerPoint = Vec2(x + width * 0.5f, top - height * 0.5f);
}

void SteeringWheel::PressEvent(const PointerData& eventData) {
    wheelBeingHeld = true;
    // Only the starting angle is taken, so the wheel does not jump to the finger; the first drag
    // adds just the difference.
    wheelPrevAngle = pointerAngle(eventData.position, centerPoint);
}

void SteeringWheel::DragEvent(const PointerData& eventData) {
    Vec2 p = eventData.position;
    float now = pointerAngle(p, centerPoint);
    // Within 20 units of the centre a small movement swings the angle widely, so the wheel stays
    // put there. On the right, going from 90 to 120 adds 30; on the left, going from 90 to 60 also
    // adds 30, as both are clockwise.
    if (glm::length(p - centerPoint) > 20.0f) {
        if (p.x > centerPoint.x)
            wheelAngle += now - wheelPrevAngle;
        else
            wheelAngle -= now - wheelPrevAngle;
    }
    wheelAngle = std::clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
    // Updated even near the centre, so that leaving it causes no jump.
    wheelPrevAngle = now;
}

void SteeringWheel::ReleaseEvent(const PointerData& eventData) {
    // The lift position counts as a last drag.
    DragEvent(eventData);
    wheelBeingHeld = false;
}

void SteeringWheel::onFrame() {
    if (!wheelBeingHeld && std::abs(wheelAngle) > 1e-6f) {
        float step = wheelReleasedSpeed * frameTime();
        // A step larger than what is left ends at 0 instead of swinging past it: with a step of 6,
        // 50 becomes 44, but 5 becomes 0.
        if (std::abs(step) > std::abs(wheelAngle))
            wheelAngle = 0;
        else if (wheelAngle > 0)
            wheelAngle -= step;
        else
            wheelAngle += step;
    }
    if (UiRect* rect = rectT.get()) rect->rotation = -wheelAngle;
    // Sent every frame, held or not, so the receiver also follows the wheel's return.
    if (SceneObject* receiver = InputController.get())
        world().sendMessage(*receiver, "SetSteerInput", OpArg(GetClampedValue()));
}

// --- BusControls -------------------------------------------------------------------------------

void BusControls::SetSteerInput(float value) { m_wheelSteer = value; }
void BusControls::GasDown() { m_gas = true; }
void BusControls::GasUp() { m_gas = false; }
void BusControls::BrakeDown() { m_brakePedal = true; }
void BusControls::BrakeUp() { m_brakePedal = false; }

// An inactive bus counts as none, and a set but inactive vehicle does not fall back to the
// selected one. The message is logged once.
VehicleDrive* BusControls::drive() {
    SceneObject* bus = vehicle.get();
    if (!bus) bus = MyVehicleManager::SelectedVehicle.get();
    VehicleDrive* d = bus && bus->activeInScene() ? bus->find<VehicleDrive>() : nullptr;
    if (!d && !m_reported) {
        m_reported = true;
        Log::contentf("{}: BusControls has no active bus with a VehicleDrive to drive",
                      object().path());
    }
    return d;
}

void BusControls::onAfterFrame() {
    VehicleDrive* d = drive();
    if (!d) return;
    const Input& in = world().input();
    Vec2 keys = in.keyboardStick();
    Vec2 stick = in.controllerStick();
    // Each axis is chosen separately, a key winning over the stick.
    float forward = keys.y != 0 ? keys.y : stick.y;
    float side = keys.x != 0 ? keys.x : stick.x;

    // Keys ramp the steering toward full lock and back; the stick steers as far as it leans.
    float dt = frameTime();
    float keyTarget = keys.x;
    float stepMax = keySteerSpeed * dt;
    // With keySteerSpeed 2 and a frame of 0.02 s the ramp moves at most 0.04, so full lock takes
    // 25 frames. It runs without a key too, to return to 0.
    m_keySteer += std::clamp(keyTarget - m_keySteer, -stepMax, stepMax);
    // Keys come first, then the stick, then what remains of the key ramp; the on-screen wheel
    // steers only once that ramp is exactly 0.
    if (keys.x != 0)
        m_steer = m_keySteer;
    else if (stick.x != 0)
        m_steer = side;
    else
        m_steer = m_keySteer != 0 ? m_keySteer : m_wheelSteer;

    // Rebuilt every frame; the pedals persist in m_gas and m_brakePedal until their Up operations.
    m_throttle = 0;
    m_brake = 0;
    if (m_gas) m_throttle = 1;
    if (in.keyHeld(Key::Space)) m_brake = 1;
    if (forward > 0) m_throttle = std::max(m_throttle, forward);
    // Back (S, Down, the stick pulled back, or the BRAKE pedal, the only way back on a phone):
    // brake while rolling forward, reverse once (nearly) stopped.
    float back = m_brakePedal ? 1.0f : std::max(0.0f, -forward);
    if (back > 0) {
        // A stick at -0.6 brakes with 0.6 at speed 3, and gives throttle -0.6 at speed 0.2.
        // Reversing replaces any gas.
        if (d->speed() > 0.5f)
            m_brake = std::max(m_brake, back);
        else
            m_throttle = -back;
    }
    d->SetSteerInput(m_steer);
    d->SetThrottleInput(m_throttle);
    d->SetBrakeInput(m_brake);
}

// --- ChaseCamera -------------------------------------------------------------------------------

void ChaseCamera::onAfterFrame() {
    SceneObject* t = target.get();
    if (!t) t = MyVehicleManager::SelectedVehicle.get();
    if (!t) return;
    // Behind the bus along its heading, kept level so that its pitch does not tip the view.
    Vec3 heading = t->forward();
    heading.y = 0;
    // A bus pointing straight up or down has no level heading left, and normalizing it would
    // divide by zero.
    if (glm::length(heading) < 1e-4f) heading = kForward;
    heading = glm::normalize(heading);
    Vec3 wanted = t->position() - heading * distance + Vec3(0, height, 0);
    Vec3 pos = wanted;
    // The first placement jumps straight to the spot; later ones ease toward it, with m_velocity
    // carried between frames.
    if (m_placed) pos = smoothDamp(object().position(), wanted, m_velocity, smoothTime, frameTime());
    m_placed = true;
    object().setPosition(pos);
    // Aimed after the move, so the view is from the new position.
    object().lookAt(t->position() + Vec3(0, lookHeight, 0));
}

}  // namespace td
