/*
 * Passes a scene object's motion settings and requests on to its Bullet body. While a record with
 * a body exists, velocities are read from and written to Bullet directly; before that, a set
 * velocity waits in the component until it is taken. Activation and detaching add or remove the
 * body through the world's PhysicsWorld, and without one those calls do nothing.
 */
#include "platform/physics/rigid_body.h"

#include "platform/physics/physics_internal.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <fmt/format.h>

namespace td {

TD_REGISTER_CLASS(RigidBody, "RigidBody") {
    c.field("mass", &RigidBody::mass);
    c.field("isKinematic", &RigidBody::isKinematic);
    c.field("useGravity", &RigidBody::useGravity);
    c.field("freezeRotation", &RigidBody::freezeRotation);
    c.field("drag", &RigidBody::drag);
    c.field("angularDrag", &RigidBody::angularDrag);
}

void RigidBody::setKinematic(bool kinematic) {
    if (isKinematic == kinematic) return;
    // Set before bodyChanged, so the world finds the new value when it looks at this body.
    isKinematic = kinematic;
    if (PhysicsWorld* p = PhysicsWorld::of(world())) p->bodyChanged(*this);
}

Vec3 RigidBody::velocity() const {
    if (m_record && m_record->body) return physics_detail::toVec(m_record->body->getLinearVelocity());
    return m_hasPendingVelocity ? m_pendingVelocity : Vec3(0);
}

Vec3 RigidBody::angularVelocity() const {
    if (m_record && m_record->body) return physics_detail::toVec(m_record->body->getAngularVelocity());
    return Vec3(0);
}

void RigidBody::setVelocity(const Vec3& v) {
    if (m_record && m_record->body) {
        if (isKinematic) return;
        m_record->body->setLinearVelocity(physics_detail::toBt(v));
        // Bullet does not move a sleeping body, so without waking it the new velocity would have
        // no effect.
        m_record->body->activate(true);
        return;
    }
    m_pendingVelocity = v;
    m_hasPendingVelocity = true;
}

void RigidBody::addImpulse(const Vec3& impulse) {
    // Unlike a velocity, an impulse given before the body exists is dropped, not kept.
    if (!m_record || !m_record->body || isKinematic) return;
    // Velocity changes by impulse / mass: 6 on a mass of 2 adds 3 units per second.
    m_record->body->applyCentralImpulse(physics_detail::toBt(impulse));
    m_record->body->activate(true);
}

bool RigidBody::takePendingVelocity(Vec3& out) {
    // The flag, not the value, marks a waiting velocity, so a zero one counts too; out stays
    // untouched on false.
    if (!m_hasPendingVelocity) return false;
    out = m_pendingVelocity;
    m_hasPendingVelocity = false;
    return true;
}

void RigidBody::onActiveChanged(bool activeInScene) {
    PhysicsWorld* p = PhysicsWorld::of(world());
    if (!p) return;
    if (activeInScene)
        p->addBody(*this);
    else
        p->removeBody(*this);
}

void RigidBody::onDetach() {
    if (m_record)
        if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeBody(*this);
}

void RigidBody::checkContent(std::vector<std::string>& problems) const {
    // Written as a negation so that NaN is reported as well as 0 and negatives.
    if (!(mass > 0)) problems.push_back(fmt::format("RigidBody mass {} is not above 0", mass));
}

}  // namespace td
