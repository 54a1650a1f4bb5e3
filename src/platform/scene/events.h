// Trigger-zone and contact events, as the physics step delivers them to behaviours.
// The references are valid only during the call.
#pragma once

#include "platform/base/math.h"

namespace td {

class SceneObject;
class Component;

// One object's collider entered or left another's trigger zone. Both objects' behaviours get
// the event, each seeing the other object.
struct ZoneEvent {
    SceneObject& other;
    Component* otherCollider = nullptr;  // the collider of the other object
    Component* ownCollider = nullptr;    // the collider of this object that took part
};

// Two solid bodies touched (the first frame of a touch).
struct ContactEvent {
    SceneObject& other;
    Component* otherCollider = nullptr;
    Component* ownCollider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};  // from the other object toward this one
    float relativeSpeed = 0;
};

}  // namespace td
