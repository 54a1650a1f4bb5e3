/*
 * Registers the mover's tunable fields and ties its membership in the physics world to its
 * object's active state. Without a physics world both callbacks do nothing.
 */
#include "platform/physics/character_mover.h"

#include "platform/physics/physics_world.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace td {

TD_REGISTER_CLASS(CharacterMover, "CharacterMover") {
    c.field("speed", &CharacterMover::speed);
    c.field("gravity", &CharacterMover::gravity);
    c.field("stepHeight", &CharacterMover::stepHeight);
    c.field("slopeLimit", &CharacterMover::slopeLimit);
    c.field("skinWidth", &CharacterMover::skinWidth);
    c.field("turnToMove", &CharacterMover::turnToMove);
    c.field("turnSpeed", &CharacterMover::turnSpeed);
    c.field("readJoystick", &CharacterMover::readJoystick);
    c.field("camera", &CharacterMover::camera);
}

void CharacterMover::onActiveChanged(bool activeInScene) {
    PhysicsWorld* p = PhysicsWorld::of(world());
    if (!p) return;
    if (activeInScene)
        p->addMover(*this);
    else
        p->removeMover(*this);
}

void CharacterMover::onDetach() {
    // A mover that is not marked as registered has nothing to take back, so the physics world is
    // not even looked up.
    if (registered)
        if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeMover(*this);
}

}  // namespace td
