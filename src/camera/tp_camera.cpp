// The third-person orbit camera and its Helper maths: input, the desired position, the
// occlusion search with its step-in and last-pass rules, the glide back out, the smoothing of
// the camera's position.
#include "camera/camera.h"

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_space.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace td {

// Orbits a camera round a target and draws it closer when scenery comes between them. Once a frame
// onAfterFrame turns input into two angles and a wanted distance, repeats placement and occlusion
// test until the view is clear or the passes run out, then eases the object towards the result and
// aims it at the target. Three distances carry state between frames: Distance is in use,
// desiredDistance is where it is heading, and preOccludedDistance is where it returns once an
// obstacle is gone. onStartup has to run first, as it orders the limits and sets all three.
TD_REGISTER_CLASS(TP_Camera, "TP_Camera") {
    c.field("TargetLookAt", &TP_Camera::TargetLookAt);
    c.field("Distance", &TP_Camera::Distance);
    c.field("DistanceMin", &TP_Camera::DistanceMin);
    c.field("DistanceMax", &TP_Camera::DistanceMax);
    c.field("DistanceSmooth", &TP_Camera::DistanceSmooth);
    c.field("DistanceResumeSmooth", &TP_Camera::DistanceResumeSmooth);
    c.field("X_Smooth", &TP_Camera::X_Smooth);
    c.field("Y_Smooth", &TP_Camera::Y_Smooth);
    c.field("X_MouseSensitivity", &TP_Camera::X_MouseSensitivity);
    c.field("Y_MouseSensitivity", &TP_Camera::Y_MouseSensitivity);
    c.field("MouseWheelSensitivity", &TP_Camera::MouseWheelSensitivity);
    c.field("Y_MinLimit", &TP_Camera::Y_MinLimit);
    c.field("Y_MaxLimit", &TP_Camera::Y_MaxLimit);
    c.field("OcclusionDistanceStep", &TP_Camera::OcclusionDistanceStep);
    c.field("MaxOcclusionChecks", &TP_Camera::MaxOcclusionChecks);
    c.field("dragTurns", &TP_Camera::dragTurns);
    c.operation("Reset", &TP_Camera::Reset);
}

// onCreate overwrites this without a check, so it names the camera created last.
Ref<TP_Camera> TP_Camera::Instance;

// --- Helper ------------------------------------------------------------------------------------

float Helper::ClamAngle(float angle, float min, float max) {
    // An endless angle has no whole turns to take off. One that has run far takes them off in
    // one step: past 2^26 subtracting 360 no longer changes a float, and stepping would never
    // end. The remainder is what the steps give: in (-360, 360), or +-360 for whole turns.
    if (!std::isfinite(angle)) return std::clamp(angle, min, max);
    if (std::abs(angle) > 720.0f) {
        float rest = std::fmod(angle, 360.0f);
        angle = rest == 0.0f ? std::copysign(360.0f, angle) : rest;
    }
    // Both bounds are inclusive: 700 becomes 340, while 720 stops at 360 and is not taken down to
    // 0. The clamp to min and max comes after, so 370 with limits -40 and 80 gives 10, not 80.
    do {
        if (angle < -360.0f) angle += 360.0f;
        if (angle > 360.0f) angle -= 360.0f;
    } while (angle < -360.0f || angle > 360.0f);
    return std::clamp(angle, min, max);
}

// A positive aspect on the camera wins over the screen's shape; 16:9 stands in when the screen has
// no height, which avoids a division by zero.
float Helper::aspectOf(World& world, const Camera& camera) {
    if (camera.aspect > 0) return camera.aspect;
    Vec2 screen = screenSizeOf(world);
    return screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
}

// Gives the corners of the near plane as if the main camera stood at pos, but with the rotation it
// has now. Half the field of view gives the half height: 60 degrees and a near clip of 0.3 make
// 0.3 * tan(30) = 0.173, and at 16:9 a half width of 0.308.
Helper::ClipPlanePoints Helper::ClipPlaneAtNear(World& world, const Vec3& pos) {
    ClipPlanePoints points;
    Camera* cam = Camera::main(world);
    if (!cam) return points;
    const SceneObject& o = cam->object();
    float halfAngle = cam->fieldOfView * 0.5f * 0.017453292f;
    float n = cam->nearClip;
    float height = n * std::tan(halfAngle);
    float width = height * aspectOf(world, *cam);
    Vec3 r = o.right(), u = o.up(), v = o.forward();
    points.UpperLeft = pos - r * width + u * height + v * n;
    points.UpperRight = pos + r * width + u * height + v * n;
    points.LowerLeft = pos - r * width - u * height + v * n;
    points.LowerRight = pos + r * width - u * height + v * n;
    return points;
}

// --- TP_Camera ---------------------------------------------------------------------------------

void TP_Camera::onCreate() { Instance = this; }

void TP_Camera::onStartup() {
    // A clamp with its ends crossed holds the camera at one end: the ends serve the right way
    // round.
    if (DistanceMin > DistanceMax) {
        Log::contentf("{}: TP_Camera.DistanceMin {} is above DistanceMax {}", object().path(),
                      DistanceMin, DistanceMax);
        std::swap(DistanceMin, DistanceMax);
    }
    if (Y_MinLimit > Y_MaxLimit) {
        Log::contentf("{}: TP_Camera.Y_MinLimit {} is above Y_MaxLimit {}", object().path(),
                      Y_MinLimit, Y_MaxLimit);
        std::swap(Y_MinLimit, Y_MaxLimit);
    }
    // This follows the swap because std::clamp requires its lower bound not to exceed the upper
    // one.
    Distance = std::clamp(Distance, DistanceMin, DistanceMax);
    startDistance = Distance;
    desiredDistance = Distance;
    preOccludedDistance = Distance;
    mouseX = 0;
    mouseY = 10;
}

void TP_Camera::Reset() {
    mouseX = 0;
    mouseY = 10;
    Distance = startDistance;
    desiredDistance = startDistance;
    preOccludedDistance = startDistance;
}

void TP_Camera::onAfterFrame() {
    // Cleared before the target check, so a frame without a target leaves an empty list and not
    // the passes of an earlier frame.
    m_passes.clear();
    if (!TargetLookAt.get()) return;
    HandlePlayerInput();
    int count = 1;
    bool occluded;
    // Each pass places the camera afresh from the Distance the previous one shortened. The loop
    // ends because CheckIfOccluded asks for another pass only while count is below
    // MaxOcclusionChecks.
    do {
        CalculateDesiredPosition();
        m_passes.push_back(Distance);
        occluded = CheckIfOccluded(count);
        ++count;
    } while (occluded);
    UpdatePosition();
}

Vec2 TP_Camera::turnAxes() {
    Input& in = world().input();
    if (in.pointerHeld(1)) {
        // Ending the drag here means a finger still down cannot resume later from an outdated
        // m_dragLast and make the view jump.
        m_dragging = false;
        return {in.axis("Mouse X"), in.axis("Mouse Y")};
    }
    if (!dragTurns) {
        m_dragging = false;
        return Vec2(0);
    }
    if (m_dragging) {
        Touch* t = in.touch(m_dragFinger);
        if (!t) {
            m_dragging = false;
            return Vec2(0);
        }
        // Movement is measured from the last frame's position, not from where the finger landed,
        // so a finger at rest turns nothing.
        Vec2 d = t->position - m_dragLast;
        m_dragLast = t->position;
        return d * Input::kMouseAxisPerUnit;
    }
    // A finger that went down this frame on the scene itself, where no interface element takes
    // it (the joystick, a button or a dialog's panel keep theirs), starts a turn.
    InterfaceSystem* ui = world().service<InterfaceSystem>();
    for (const Touch& t : in.touches()) {
        if (t.phase != Touch::Phase::Began) continue;
        if (ui && ui->hitTest(t.position).element) continue;
        m_dragging = true;
        m_dragFinger = t.id;
        m_dragLast = t.position;
        break;
    }
    return Vec2(0);
}

void TP_Camera::HandlePlayerInput() {
    Vec2 turn = turnAxes();
    mouseX += turn.x * X_MouseSensitivity;
    mouseY += turn.y * Y_MouseSensitivity;
    mouseY = Helper::ClamAngle(mouseY, Y_MinLimit, Y_MaxLimit);

    float w = world().input().axis("Mouse ScrollWheel");
    if (w < -0.1f || w > 0.1f) {
        // The step starts from the current Distance, not from desiredDistance: at 5, a wheel value
        // of 0.2 with sensitivity 5 asks for 4, if the limits allow it.
        desiredDistance = std::clamp(Distance - w * MouseWheelSensitivity, DistanceMin, DistanceMax);
        distanceSmooth = DistanceSmooth;
        // The player's choice also replaces the distance to return to; otherwise
        // ResetDesiredDistance could pull a zoomed-in camera back out.
        preOccludedDistance = desiredDistance;
    }
}

void TP_Camera::CalculateDesiredPosition() {
    ResetDesiredDistance();
    // After a step-in Distance already equals desiredDistance, so smoothing has no gap to close
    // and the search can go on inwards.
    Distance = smoothDamp(Distance, desiredDistance, velDistance, distanceSmooth, frameTime());
    desiredPosition = CalculatePosition(mouseY, mouseX, Distance);
}

// rotationX is the pitch and rotationY the yaw, which is why callers pass mouseY before mouseX.
// With both at 0 the camera sits distance units down the target's world z axis.
Vec3 TP_Camera::CalculatePosition(float rotationX, float rotationY, float distance) const {
    Quat rotation = quatFromEuler(Vec3(rotationX, rotationY, 0));
    return TargetLookAt.get()->position() + rotation * Vec3(0, 0, -distance);
}

bool TP_Camera::CheckIfOccluded(int count) {
    float nearest = CheckCameraPoints(TargetLookAt.get()->position(), desiredPosition);
    if (nearest == -1.0f) return false;
    bool again;
    if (count < MaxOcclusionChecks) {
        // Moves in by a fixed step, 5 to 4.5 for a step of 0.5, and never below 0.25. With
        // MaxOcclusionChecks at 10, passes 1 to 9 come here and the tenth takes the other branch.
        Distance = std::max(Distance - OcclusionDistanceStep, 0.25f);
        again = true;
    } else {
        // Steps have run out, so the measured hit decides: an obstacle at 1.2 with a near clip of
        // 0.3 gives 0.9.
        Distance = nearest - nearClipOfMain();
        again = false;
    }
    // Matching the target to the shortened distance stops the smoothing from pulling back out.
    // preOccludedDistance is left alone, as it remembers where to return.
    desiredDistance = Distance;
    distanceSmooth = DistanceResumeSmooth;
    return again;
}

// Restores the wanted distance only after testing the view from there, so the camera does not
// glide out into the obstacle that pushed it in.
void TP_Camera::ResetDesiredDistance() {
    if (desiredDistance >= preOccludedDistance) return;
    Vec3 pos = CalculatePosition(mouseY, mouseX, preOccludedDistance);
    float nearest = CheckCameraPoints(TargetLookAt.get()->position(), pos);
    // Corners lie farther from the target than the plane's centre, so a hit can be beyond the
    // distance itself; one at 5.1 does not block a return to 5.
    if (nearest == -1.0f || nearest > preOccludedDistance) desiredDistance = preOccludedDistance;
}

bool TP_Camera::castPastPlayer(const Vec3& from, const Vec3& to, float& distance) const {
    Vec3 span = to - from;
    float length = glm::length(span);
    // Equal end points have no direction, and dividing by the length would give NaN.
    if (length <= 0) return false;
    Vec3 dir = span / length;
    // A cast stops at the first collider; one of the player's own is looked through, so that a
    // wall behind the player's arms or a carried baby still counts.
    constexpr int kMaxLooks = 8;
    constexpr float kPastSurface = 0.01f;
    float travelled = 0;
    Vec3 start = from;
    for (int i = 0; i < kMaxLooks; ++i) {
        RaycastHit hit;
        if (!PhysicsWorld::lineCast(world(), start, to, hit)) return false;
        if (!hit.object || !hit.object->hasTag("Player")) {
            distance = travelled + hit.distance;
            return true;
        }
        // Restarting slightly past the surface keeps the next cast from meeting it again.
        // travelled keeps the result measured from the original start: a player hit at 0.3, then a
        // wall 1.0 further on, reports 1.31.
        travelled += hit.distance + kPastSurface;
        if (travelled >= length) return false;
        start = from + dir * travelled;
    }
    // After kMaxLooks hits on the player alone the line counts as clear.
    return false;
}

// Returns the shortest blocked distance over the four near-plane corners and a point just behind
// the camera, or -1 when nothing blocks. Callers may compare with -1 exactly because it is
// assigned, never computed.
float TP_Camera::CheckCameraPoints(const Vec3& from, const Vec3& to) {
    Helper::ClipPlanePoints points = Helper::ClipPlaneAtNear(world(), to);
    float nearest = -1.0f;
    const Vec3 targets[5] = {points.UpperLeft, points.LowerLeft, points.UpperRight,
                             points.LowerRight,
                             to - object().forward() * nearClipOfOwn()};
    for (const Vec3& t : targets) {
        float d;
        if (!castPastPlayer(from, t, d)) continue;
        if (nearest == -1.0f || d < nearest) nearest = d;
    }
    return nearest;
}

void TP_Camera::UpdatePosition() {
    float dt = frameTime();
    position.x = smoothDamp(position.x, desiredPosition.x, velX, X_Smooth, dt);
    position.y = smoothDamp(position.y, desiredPosition.y, velY, Y_Smooth, dt);
    // x and z share X_Smooth so that both horizontal axes ease alike, while height has its own
    // setting. Each axis keeps its own velocity between frames.
    position.z = smoothDamp(position.z, desiredPosition.z, velZ, X_Smooth, dt);
    object().setPosition(position);
    // Aiming comes after the move because the direction depends on the eased position, not on
    // desiredPosition.
    object().lookAt(TargetLookAt.get()->position());
}

float TP_Camera::nearClipOfMain() {
    Camera* cam = Camera::main(world());
    return cam ? cam->nearClip : 0.0f;
}

float TP_Camera::nearClipOfOwn() {
    if (Camera* own = object().find<Camera>()) return own->nearClip;
    return nearClipOfMain();
}

void TP_Camera::UseExistingOrCreateNewCamera(World& world) {
    SceneObject* camObject = nullptr;
    if (Camera* cam = Camera::main(world)) {
        camObject = &cam->object();
    } else {
        camObject = &world.createObject("Main Camera");
        camObject->add<Camera>();
        camObject->setTag("MainCamera");
    }
    camObject->add<TP_Camera>();
    auto* orbit = static_cast<TP_Camera*>(camObject->findByClassName("TP_Camera"));
    SceneObject* target = world.findByName("targetLookAt");
    if (!target) {
        target = &world.createObject("targetLookAt");
        target->setPosition(Vec3(0));
    }
    // The target must be set for the camera to act: without it onAfterFrame returns early.
    if (orbit) orbit->TargetLookAt = target->ref();
}

}  // namespace td
