// The look-at cameras and the dummy gun of the view switch.
#include "camera/camera.h"

#include "platform/base/log.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace td {

// Registers three behaviours under the names content uses, with the fields and operations it can
// reach by name. The two look-at classes read their target's position after the frame and rotate
// their own object toward it, while aimScript only switches one object's active state.
TD_REGISTER_CLASS(SmoothLookAt1, "SmoothLookAt1") {
    c.field("target", &SmoothLookAt1::target);
    c.field("damping", &SmoothLookAt1::damping);
}

TD_REGISTER_CLASS(SmoothLookAt, "SmoothLookAt") {
    c.field("target", &SmoothLookAt::target);
    c.field("damping", &SmoothLookAt::damping);
    c.field("smooth", &SmoothLookAt::smooth);
}

TD_REGISTER_CLASS(aimScript, "aimScript") {
    c.field("dummyGun", &aimScript::dummyGun);
    c.operation("changeCamToFPS", &aimScript::changeCamToFPS);
    // changeCamToFPS schedules this operation by its string, so the two spellings have to match.
    c.operation("gunActive", &aimScript::gunActive);
    c.operation("changeCamToTPS", &aimScript::changeCamToTPS);
}

void SmoothLookAt1::onStartup() {
    // Physics no longer turns the object; the look-at sets its rotation itself.
    if (RigidBody* body = object().find<RigidBody>()) {
        body->freezeRotation = true;
        if (PhysicsWorld* physics = PhysicsWorld::of(world())) physics->bodyChanged(*body);
    }
}

void SmoothLookAt1::onAfterFrame() {
    SceneObject* t = target.get();
    if (!t) return;
    Vec3 direction = t->position() - object().position();
    Quat wanted = lookRotation(direction, kUp);
    // The step is a share of the angle still left: at 60 frames a second and damping 6 it is 6/60
    // = 0.1, so the turn slows as it nears the target. A frame time of 0 leaves the rotation as it
    // is.
    object().setRotation(slerp(object().rotation(), wanted, frameTime() * damping));
}

void SmoothLookAt::onCreate() { _myTransform = object().ref(); }

void SmoothLookAt::onAfterFrame() {
    SceneObject* t = target.get();
    SceneObject* self = _myTransform.get();
    // Without a target the object keeps its last rotation.
    if (!t || !self) return;
    Vec3 direction = t->position() - self->position();
    if (smooth) {
        Quat wanted = lookRotation(direction, kUp);
        self->setRotation(slerp(self->rotation(), wanted, frameTime() * damping));
    } else {
        float len = glm::length(direction);
        if (len <= 0) return;  // standing on the target: no direction to turn from
        // Turns local -Z onto the direction: with the target 4 units along +X, direction / len is
        // (1, 0, 0), so +Z ends up facing -X. No up vector goes in, unlike the smooth branch.
        self->setRotation(fromToRotation(Vec3(0, 0, -1), direction / len));
    }
}

namespace {

// An empty dummyGun is only logged, with the object's path, so callers need no check of their own.
void showGun(const aimScript& aim, bool shown) {
    if (SceneObject* gun = aim.dummyGun.get())
        gun->setActive(shown);
    else
        Log::contentf("{}: aimScript.dummyGun is empty", aim.object().path());
}

}  // namespace

void aimScript::onStartup() { showGun(*this, false); }

void aimScript::changeCamToFPS() { callLater("gunActive", 0.4f); }

void aimScript::gunActive() { showGun(*this, true); }

void aimScript::changeCamToTPS() { showGun(*this, false); }

}  // namespace td
