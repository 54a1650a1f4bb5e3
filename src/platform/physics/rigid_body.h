// Rigid bodies: a scene object moved by the physics world. The body is made of the solid
// colliders on its own object (their centres relative to the object's origin, which is the
// centre of mass); colliders on its children move with it.
//
// Dynamic (isKinematic false): gravity, contacts and velocity move it, and after each physics
// step the world writes its pose back to the object. When game code moves the object (or one
// of its parents) between steps, the body is put at the new pose and keeps its velocity.
// Kinematic (isKinematic true): it follows its object's transform, pushes dynamic bodies and
// is not moved by anything else. The flag can be switched at run time (setKinematic): a body
// switched to kinematic stops where it is, with no velocity.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/component.h"

#include <cstdint>

namespace td {

namespace physics_detail {
struct BodyRec;
}

class RigidBody : public Component {
public:
    float mass = 1.0f;          // kilograms (any unit, used consistently); > 0
    void checkContent(std::vector<std::string>& problems) const override;
    bool isKinematic = false;
    bool useGravity = true;
    bool freezeRotation = false;  // contacts do not turn it
    float drag = 0.0f;          // linear damping, 0..1
    float angularDrag = 0.05f;  // angular damping, 0..1

    // Switches between dynamic and kinematic now.
    void setKinematic(bool kinematic);
    bool kinematic() const { return isKinematic; }

    // Linear velocity in world units per second (zero while kinematic and still, and before
    // the body is in a physics world). A velocity set before the body joins is applied then.
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    // Angular velocity, radians per second about each world axis.
    Vec3 angularVelocity() const;
    // An instant change of momentum (mass x velocity) through the centre of mass.
    void addImpulse(const Vec3& impulse);

    void onActiveChanged(bool activeInScene) override;
    void onDetach() override;

    // Internal to the physics world.
    physics_detail::BodyRec* physicsRecord() const { return m_record; }
    void setPhysicsRecord(physics_detail::BodyRec* record) { m_record = record; }
    std::uint64_t physicsSerial() const { return m_serial; }
    void setPhysicsSerial(std::uint64_t serial) { m_serial = serial; }
    bool takePendingVelocity(Vec3& out);

private:
    physics_detail::BodyRec* m_record = nullptr;
    std::uint64_t m_serial = 0;
    Vec3 m_pendingVelocity{0};
    bool m_hasPendingVelocity = false;
};

}  // namespace td
