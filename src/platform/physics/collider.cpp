/*
 * Registers the four collider shapes with their content fields, reports their coming, going and
 * switching to the physics world when there is one, and turns each shape into world-space
 * triangles. Box, sphere and capsule all pass through appendBox, so the round shapes come out as
 * boxes around them, while a mesh gives its own triangles. Each appendWorldTriangles adds to the
 * caller's lists without clearing them, so the geometry of many colliders can be gathered into one
 * pair.
 */
#include "platform/physics/collider.h"

#include "platform/base/log.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace td {

namespace {

template <typename T>
void colliderFields(ClassBuilder<T>& c) {
    c.template field<Vec3>("center", &T::center);
    c.template field<bool>("isTrigger", &T::isTrigger);
    c.template field<bool>("enabled", &T::enabled);
    c.template field<bool>("walkable", &T::walkable);
}

// The eight corners of a box around centre with half extents h, turned by the object.
void appendBox(const SceneObject& o, const Vec3& center, const Vec3& half,
               std::vector<Vec3>& vertices, std::vector<int>& indices) {
    // Taken before any corner is added: the new indices count from here, past the vertices of
    // earlier colliders.
    const int base = static_cast<int>(vertices.size());
    const Mat4 m = o.worldMatrix();
    for (int i = 0; i < 8; ++i) {
        // Bit set means the positive side: i = 5 (binary 101) is the corner at +x, -y, +z.
        Vec3 local = center + Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                   (i & 4) ? half.z : -half.z);
        vertices.push_back(Vec3(m * Vec4(local, 1)));
    }
    // Corner index bits: 1 = +x, 2 = +y, 4 = +z. Each face as two triangles wound so that
    // cross(b - a, c - a) points out of the box (in the object's own frame; a mirroring scale
    // would turn them inward, which no content uses).
    static constexpr std::array<std::array<int, 4>, 6> kFaces{{
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    }};
    for (const auto& f : kFaces) {
        // Splits the quad along its first and third corners: +y {2, 6, 7, 3} becomes 2, 6, 7 and
        // 2, 7, 3, which keeps the winding of both halves.
        for (int t : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(base + t);
    }
}

}  // namespace

TD_REGISTER_CLASS(BoxCollider, "BoxCollider") {
    colliderFields(c);
    c.field("size", &BoxCollider::size);
}

TD_REGISTER_CLASS(SphereCollider, "SphereCollider") {
    colliderFields(c);
    c.field("radius", &SphereCollider::radius);
}

TD_REGISTER_CLASS(CapsuleCollider, "CapsuleCollider") {
    colliderFields(c);
    c.field("radius", &CapsuleCollider::radius);
    c.field("height", &CapsuleCollider::height);
}

TD_REGISTER_CLASS(MeshCollider, "MeshCollider") {
    colliderFields(c);
    c.field("vertices", &MeshCollider::vertices);
    c.field("triangles", &MeshCollider::triangles);
}

void Collider::setEnabled(bool on) {
    // Setting the same value again does not reach the physics world. Writing the field directly
    // does not either, so running code should switch a collider through here.
    if (enabled == on) return;
    enabled = on;
    if (PhysicsWorld* p = PhysicsWorld::of(world())) p->colliderEnabledChanged(*this);
}

// The nearest body wins, starting with the collider's own object and going up through its parents;
// nullptr when there is none.
RigidBody* Collider::attachedBody() const {
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (RigidBody* rb = o->find<RigidBody>()) return rb;
    return nullptr;
}

// Unlike attachedBody, this also counts a CharacterMover on the object or a parent. The kind of
// body is not looked at, so even one that stays put makes the collider non-static.
bool Collider::isOnMovingBody() const {
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (o->find<RigidBody>() || o->find<CharacterMover>()) return true;
    return false;
}

bool Collider::isStaticGeometry() const {
    return enabled && !isTrigger && !isOnMovingBody();
}

void Collider::onActiveChanged(bool activeInScene) {
    PhysicsWorld* p = PhysicsWorld::of(world());
    if (!p) return;
    if (activeInScene)
        p->addCollider(*this);
    else
        p->removeCollider(*this);
}

void Collider::onDetach() {
    // No record means there is nothing to take out, so the world is not even looked up.
    if (m_record)
        if (PhysicsWorld* p = PhysicsWorld::of(world())) p->removeCollider(*this);
}

void BoxCollider::appendWorldTriangles(std::vector<Vec3>& vertices,
                                       std::vector<int>& indices) const {
    // A negative size still gives a proper box here, since mirrored half extents would turn the
    // faces inward; checkContent is what reports it.
    appendBox(object(), center, glm::abs(size) * 0.5f, vertices, indices);
}

void SphereCollider::appendWorldTriangles(std::vector<Vec3>& vertices,
                                          std::vector<int>& indices) const {
    // In the object's frame a sphere of the largest scale is a box of that radius, scaled
    // back by the object's own scale when the box is placed.
    Vec3 s = glm::abs(object().lossyScale());
    float r = std::abs(radius) * std::max({s.x, s.y, s.z});
    // The world matrix multiplies the scale back in, so it is divided out first. Radius 0.5 under
    // scale (1, 2, 1) gives r = 1 and half (1, 0.5, 1), which is placed as a box reaching 1 each
    // way. The floor of 1e-6 avoids dividing by zero on a flattened axis.
    Vec3 half = r / glm::max(s, Vec3(1e-6f));
    appendBox(object(), center, half, vertices, indices);
}

void CapsuleCollider::appendWorldTriangles(std::vector<Vec3>& vertices,
                                           std::vector<int>& indices) const {
    Vec3 s = glm::abs(object().lossyScale());
    float r = std::abs(radius) * std::max(s.x, s.z);
    // The height includes both round ends, so it is never less than the diameter: radius 0.5 and
    // height 1.8 under scale (2, 1, 1) give r = 1 and h = 2, not 1.8.
    float h = std::max(std::abs(height) * s.y, 2 * r);
    Vec3 half = Vec3(r, h * 0.5f, r) / glm::max(s, Vec3(1e-6f));
    appendBox(object(), center, half, vertices, indices);
}

void MeshCollider::appendWorldTriangles(std::vector<Vec3>& out, std::vector<int>& indices) const {
    // A faulty mesh adds nothing at all, so the lists never receive an index without its vertex.
    if (!validate()) return;
    const int base = static_cast<int>(out.size());
    const Mat4 m = object().worldMatrix();
    for (const Vec3& v : vertices) out.push_back(Vec3(m * Vec4(v + center, 1)));
    // The mesh's indices count from its own first vertex: with 8 vertices already in the list,
    // index 2 becomes 10.
    for (int i : triangles) indices.push_back(base + i);
}

// Describes the first fault found, or returns an empty string for a usable mesh; one with no
// triangles passes. validate() logs the text at run time, and checkContent() hands it to the
// content check instead.
std::string MeshCollider::problem() const {
    if (triangles.size() % 3 != 0)
        return fmt::format("MeshCollider has {} triangle indices, not a multiple of 3",
                           triangles.size());
    // The negative test comes first because the cast to an unsigned type would turn -1 into a huge
    // number and lose its meaning.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || static_cast<std::size_t>(triangles[i]) >= vertices.size())
            return fmt::format("MeshCollider triangle index {} (entry {}) is past the {} vertices",
                               triangles[i], i, vertices.size());
    return {};
}

bool MeshCollider::validate() const {
    std::string why = problem();
    if (why.empty()) return true;
    Log::contentf("{}: {}", object().path(), why);
    return false;
}

void MeshCollider::checkContent(std::vector<std::string>& problems) const {
    if (std::string why = problem(); !why.empty()) problems.push_back(std::move(why));
}

void BoxCollider::checkContent(std::vector<std::string>& problems) const {
    if (size.x < 0 || size.y < 0 || size.z < 0)
        problems.push_back(fmt::format("BoxCollider size [{}, {}, {}] is negative", size.x, size.y,
                                       size.z));
}

void SphereCollider::checkContent(std::vector<std::string>& problems) const {
    if (radius < 0) problems.push_back(fmt::format("SphereCollider radius {} is negative", radius));
}

void CapsuleCollider::checkContent(std::vector<std::string>& problems) const {
    if (radius < 0 || height < 0)
        problems.push_back(fmt::format("CapsuleCollider radius {} or height {} is negative", radius,
                                       height));
}

}  // namespace td
