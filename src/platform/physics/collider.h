// Colliders: the shapes scene objects have in the physical world. A collider is a component
// with a shape (box, sphere, capsule, or a triangle mesh for static level geometry), a
// centre offset in the object's own units, a trigger flag and an enabled flag; it follows
// its object's transform and active state and takes its tag and layer from the object.
//
// What a collider is, by what it sits on:
// - with a RigidBody on the same object: part of that body (solid colliders only);
// - with a RigidBody on a parent, or a CharacterMover on the same object or a parent: a
//   moving collider that follows its object every physics step (and never collides with the
//   body or mover it moves with);
// - otherwise: static (level geometry, zones). Static colliders may still be moved by game
//   code; the physics world picks the new pose up at its next step.
// A trigger collider is a zone: nothing collides with it and casts never hit it; it reports
// entries and exits of colliders that move (moving colliders and rigid bodies), and a moving
// zone also those of static colliders.
//
// A collider joins the physics world when its object becomes active in the scene and leaves
// it when the object becomes inactive, when it is disabled and when it is destroyed. Leaving
// gives no exit events; joining inside a zone gives an entry at the next step.
//
// Navigation: a static, solid collider marked `walkable` is ground the navmesh is built on;
// every other static solid collider is an obstacle in it (see nav/nav_system.h).
#pragma once

#include "platform/base/math.h"
#include "platform/scene/component.h"

#include <cstdint>
#include <vector>

namespace td {

namespace physics_detail {
struct ColliderRec;
}

class RigidBody;

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    Vec3 center{0};         // offset of the shape from the object's origin, in object units
    bool isTrigger = false;
    bool enabled = true;
    bool walkable = false;  // static ground that the navmesh is built on

    bool isEnabled() const { return enabled; }
    // Takes effect at once: a disabled collider is out of casts and events from this call on.
    void setEnabled(bool on);

    virtual ColliderShape shape() const = 0;

    // The collider's surface as world-space triangles appended to vertices/indices (three
    // indices a triangle, counted from the start of vertices). Faces point outward: the face
    // normal is cross(b - a, c - a). Spheres and capsules give their bounding box.
    virtual void appendWorldTriangles(std::vector<Vec3>& vertices,
                                      std::vector<int>& indices) const = 0;

    // The rigid body this collider moves with: on its own object or the nearest parent that
    // has one; nullptr when there is none.
    RigidBody* attachedBody() const;
    // True when a rigid body or a character mover moves this collider.
    bool isOnMovingBody() const;
    // Solid, enabled, not moving: level geometry.
    bool isStaticGeometry() const;

    void onActiveChanged(bool activeInScene) override;
    void onDetach() override;

    // Internal to the physics world: its record of this collider, and the collider's number
    // (given when it first joins; events are ordered by it).
    physics_detail::ColliderRec* physicsRecord() const { return m_record; }
    void setPhysicsRecord(physics_detail::ColliderRec* record) { m_record = record; }
    std::uint64_t physicsSerial() const { return m_serial; }
    void setPhysicsSerial(std::uint64_t serial) { m_serial = serial; }

private:
    physics_detail::ColliderRec* m_record = nullptr;
    std::uint64_t m_serial = 0;
};

// A box of `size` (object units) centred on `center`.
class BoxCollider : public Collider {
public:
    Vec3 size{1};
    void checkContent(std::vector<std::string>& problems) const override;
    ColliderShape shape() const override { return ColliderShape::Box; }
    void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
};

// A sphere; under a non-uniform scale its radius is scaled by the largest axis.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    void checkContent(std::vector<std::string>& problems) const override;
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
};

// An upright capsule along the object's y axis: `height` is the whole length, caps included
// (at least 2 x radius); the radius is scaled by the larger of the x and z scales.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    void checkContent(std::vector<std::string>& problems) const override;
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
};

// Static level geometry as triangles: `vertices` in object units (offset by `center`) and
// `triangles`, three vertex indices each. Only for static colliders; on a rigid body it is
// left out (a content error says so). Changing the lists after the collider joined the world
// needs markChanged().
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    ColliderShape shape() const override { return ColliderShape::Mesh; }
    void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;
    void markChanged() { ++m_version; }
    std::uint32_t version() const { return m_version; }
    // False, with a content error naming the object, when an index is out of range or the
    // list is not a whole number of triangles.
    bool validate() const;
    // What validate() would report, or empty.
    std::string problem() const;
    void checkContent(std::vector<std::string>& problems) const override;

private:
    std::uint32_t m_version = 0;
};

}  // namespace td
