/*
 * Runs a scene's physics on Bullet: it mirrors active components into collision objects, steps
 * them at a fixed rate and carries poses and events back to the scene. Each step first syncs
 * records with the components, then runs substeps in which movers sweep, vehicles drive and Bullet
 * simulates, and last writes poses back and delivers zone and contact events. Colliders are
 * tracked by serial numbers, which order the record list and the event pairs and let a stale
 * reference resolve to nothing. Static colliders are queued and join in batches, so whatever looks
 * at the world must flush that queue first. Role changes are only marked when components come and
 * go, and are settled at the next sync.
 */
#include "platform/physics/physics_world.h"

#include "platform/base/log.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle_drive.h"
#include "platform/render/camera.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"

#include <algorithm>
#include <cmath>

namespace td {

using namespace physics_detail;

namespace {

// Bullet pairs two objects only when each one's group is in the other's mask, so these masks must
// stay symmetrical. Static geometry has group 1 and mask 4 + 8 + 16 = 28, so two static objects
// never form a pair.
constexpr int kMaskStatic = kGroupMoving | kGroupMovingZone | kGroupQuery;
// Without kGroupQuery, a ray in that group fails against zones already at the broadphase; the cast
// callbacks leave the zone groups out of their own masks as well.
constexpr int kMaskStaticZone = kGroupMoving | kGroupMovingZone;
constexpr int kMaskMoving = kGroupStatic | kGroupStaticZone | kGroupMoving | kGroupMovingZone | kGroupQuery;
constexpr int kMaskMovingZone = kGroupStatic | kGroupStaticZone | kGroupMoving | kGroupMovingZone;
// Contact points nearer than this count as touching (world units).
constexpr float kTouchDistance = 0.005f;
// The longest cast, so that Bullet's ray stays precise.
constexpr float kMaxCastLength = 1e5f;

// For a pose without scale: Bullet transforms carry none, so scale is baked into the shapes and
// their offsets instead.
btTransform toTransform(const Vec3& position, const Quat& rotation) {
    return btTransform(toBt(rotation), toBt(position));
}

// Pairs that touch a zone are tested by the zone search, not by Bullet's narrow phase.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    // Skipping these pairs means they get no contact manifold here, so collectTouching reads solid
    // pairs only, while findEvents runs its own contactPairTest on the zone pairs.
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// A shape for one collider at a scale; the centre offset goes to `offset`.
std::unique_ptr<btCollisionShape> makeShape(const Collider& c, const Vec3& scale,
                                            std::unique_ptr<btTriangleMesh>& mesh,
                                            btTransform& offset) {
    // Sizes use the absolute scale, the offset the signed one. With centre (1, 0, 0) and scale
    // (-2, 1, 1) the shape is twice as wide and its centre lands at (-2, 0, 0), on the mirrored
    // side.
    const Vec3 s = glm::abs(scale);
    offset = btTransform(btQuaternion::getIdentity(), toBt(c.center * scale));
    switch (c.shape()) {
        case ColliderShape::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            // Bullet takes half extents. The floor of 0.001 keeps a flat box, such as a floor of
            // size (10, 0, 10), from having no thickness at all.
            Vec3 half = glm::max(glm::abs(box.size) * s * 0.5f, Vec3(1e-3f));
            return std::make_unique<btBoxShape>(toBt(half));
        }
        case ColliderShape::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            // Bullet spheres cannot be stretched, so the largest axis decides: radius 0.5 under
            // scale (1, 3, 2) becomes 1.5.
            float r = std::max(std::abs(sphere.radius) * std::max({s.x, s.y, s.z}), 1e-3f);
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            float r = std::max(std::abs(cap.radius) * std::max(s.x, s.z), 1e-3f);
            // The total height is never less than two radii, and btCapsuleShape wants only the
            // cylinder between the caps. Radius 0.5 and height 2 give a cylinder of 1; radius 0.5
            // and height 0.6 give 0, a plain ball.
            float h = std::max(std::abs(cap.height) * s.y, 2 * r);
            return std::make_unique<btCapsuleShape>(r, h - 2 * r);
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            // A null result means there is no shape. buildStandalone then leaves the record
            // without an object, and rebuildCompound skips the collider.
            if (m.triangles.empty() || !m.validate()) return nullptr;
            // The centre is added to each vertex below, so the offset has to go back to identity
            // or it would count twice.
            offset = btTransform::getIdentity();
            mesh = std::make_unique<btTriangleMesh>();
            for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
                auto v = [&](std::size_t k) { return toBt((m.vertices[m.triangles[i + k]] + c.center) * scale); };
                mesh->addTriangle(v(0), v(1), v(2), false);
            }
            // The shape keeps a plain pointer to the triangle data, which is why the mesh is
            // handed to the caller through `mesh` and has to live as long as the shape.
            return std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        }
    }
    return nullptr;
}

// The capsule sweeps of character movers: solid things only, past the mover's own parts.
struct SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
    // `self` is the mover's own capsule object, `ownerKey` the key shared by everything that moves
    // with it (0 for none), and `dir` the unit direction of the sweep. Normalising needs two
    // distinct points, which sweepShape ensures before it builds the callback.
    const PhysicsWorld::Impl* impl;
    const btCollisionObject* self;
    int ownerKey;
    btVector3 dir;
    SweepCallback(const PhysicsWorld::Impl* i, const btVector3& from, const btVector3& to,
                  const btCollisionObject* s, int key)
        : ClosestConvexResultCallback(from, to), impl(i), self(s), ownerKey(key),
          dir((to - from).normalized()) {
        m_collisionFilterGroup = kGroupMoving;
        m_collisionFilterMask = kGroupStatic | kGroupMoving;
    }
    // The group masks run first, then the finer tests: not the capsule itself, nothing without
    // contact response, and nothing with the mover's own key. Key 0 means unowned, so two unowned
    // objects are not taken for parts of one owner.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        return !(ownerKey != 0 && o->getUserIndex2() == ownerKey);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet may report the normal in the hit object's space; it has to be in world space
        // before it is compared with the sweep direction.
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces it slides along or moves away from do not stop it.
        if (n.dot(dir) > btScalar(-1e-4)) return m_closestHitFraction;
        // For a compound shape Bullet passes the child index in m_triangleIndex, which resolve
        // needs to tell which collider of a body was hit. Without shape info the index is -1, and
        // a hit on a body then resolves to nothing.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = impl->resolve(r.m_hitCollisionObject, child);
        // A collider just switched off can still be part of its body's compound until the next
        // sync rebuilds it, so the flag is read here too. Returning the current closest fraction
        // leaves the result as it was.
        if (!rec || !rec->collider->enabled) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// The deepest penetration of a mover's capsule into solid things.
struct PenetrationCallback : public btCollisionWorld::ContactResultCallback {
    // `deepest` starts at 0 and only goes down, since Bullet gives overlaps as negative distances.
    // `push` is the move that undoes the deepest single overlap, not the sum of them all.
    const btCollisionObject* self;
    int ownerKey;
    float deepest = 0;
    btVector3 push{0, 0, 0};
    PenetrationCallback(const btCollisionObject* s, int key) : self(s), ownerKey(key) {
        m_collisionFilterGroup = kGroupMoving;
        m_collisionFilterMask = kGroupStatic | kGroupMoving;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!o->hasContactResponse()) return false;
        return !(ownerKey != 0 && o->getUserIndex2() == ownerKey);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Points that merely touch or are apart (d >= 0) never replace the initial 0. With d =
        // -0.05 and the normal straight up, push becomes (0, 0.05, 0).
        float d = cp.getDistance();
        if (d >= deepest) return 0;
        deepest = d;
        // The normal on B points toward A.
        btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        push = n * -d;
        return 0;
    }
};

// Which parts of two objects really overlap (the zone search's exact test).
struct OverlapTest : public btCollisionWorld::ContactResultCallback {
    // `a` is the object whose child index goes first in each hit; findEvents relies on that order
    // when it resolves the two indices against its two objects.
    const btCollisionObject* a;
    std::vector<std::pair<int, int>> hits;
    explicit OverlapTest(const btCollisionObject* first) : a(first) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper*, int, int i1) override {
        if (cp.getDistance() >= 0) return 0;
        // Bullet may pass the two objects in either order, so the indices are swapped back when
        // the first wrapper is not `a`. Several contact points of the same two parts give one hit.
        std::pair<int, int> h = w0->getCollisionObject() == a ? std::pair{i0, i1} : std::pair{i1, i0};
        if (std::find(hits.begin(), hits.end(), h) == hits.end()) hits.push_back(h);
        return 0;
    }
};

// The closest-hit ray behind rayCast and lineCast. Apart from Bullet's hit data it keeps the
// collider that was hit, after checking the component's present state and layer.
struct CastCallback : public btCollisionWorld::ClosestRayResultCallback {
    const PhysicsWorld::Impl* impl;
    LayerMask mask;
    Collider* hitCollider = nullptr;
    CastCallback(const PhysicsWorld::Impl* i, const btVector3& from, const btVector3& to, LayerMask m)
        : ClosestRayResultCallback(from, to), impl(i), mask(m) {
        m_collisionFilterGroup = kGroupQuery;
        // Leaving both zone groups out of the mask rejects zones by group, before any shape is
        // tested.
        m_collisionFilterMask = kGroupStatic | kGroupMoving;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RayResultCallback::needsCollision(proxy)) return false;
        return static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = impl->resolve(r.m_collisionObject, child);
        if (!rec) return m_closestHitFraction;
        Collider* c = rec->collider;
        // The component's flags are read directly because Bullet's objects only catch up at the
        // next sync: a collider turned into a trigger or deactivated a moment ago must not be hit
        // now.
        if (!c->enabled || c->isTrigger || !c->object().activeInScene()) return m_closestHitFraction;
        if (!(mask & layerBit(c->object().layer()))) return m_closestHitFraction;
        // Set together with the base class's hit data, so that the collider, the point and the
        // normal all belong to the same, nearest accepted hit.
        hitCollider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// The result of one capsule sweep. `fraction` is the part of the way that is free, so the default
// of 1 with no hit means the whole way.
struct Sweep {
    bool hit = false;
    float fraction = 1;
    Vec3 normal{0};
};

Sweep sweepShape(const PhysicsWorld::Impl& impl, const btConvexShape* shape,
                 const btCollisionObject* self, int ownerKey, const Vec3& from, const Vec3& to) {
    Sweep s;
    // A move this short counts as free. It also keeps SweepCallback from normalising a direction
    // of no length.
    if (glm::length(to - from) < 1e-6f) return s;
    // Both ends use the identity rotation, so the shape is swept upright whatever way its object
    // is turned.
    btTransform a(btQuaternion::getIdentity(), toBt(from));
    btTransform b(btQuaternion::getIdentity(), toBt(to));
    SweepCallback cb(&impl, a.getOrigin(), b.getOrigin(), self, ownerKey);
    impl.dynamics->convexSweepTest(shape, a, b, cb, 0);
    if (cb.hasHit()) {
        s.hit = true;
        s.fraction = static_cast<float>(cb.m_closestHitFraction);
        Vec3 n = toVec(cb.m_hitNormalWorld);
        float len = glm::length(n);
        // If Bullet gives a normal of no length, straight up stands in for it, so that the caller
        // never divides by zero or slides along nothing.
        s.normal = len > 1e-6f ? n / len : Vec3(0, 1, 0);
    }
    return s;
}

// The solid ground straight below a point (for standing on edges).
struct GroundRay {
    bool hit = false;
    Vec3 normal{0};
};

// Casts a ray `length` units straight down from `from`, past the mover's own capsule and parts.
// stepMover uses the normal found here where the capsule's round foot rests on an edge and its
// sweep gives a slanted normal.
GroundRay groundBelow(const PhysicsWorld::Impl& impl, const btCollisionObject* self, int ownerKey,
                      const Vec3& from, float length) {
    struct Callback : public btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        int ownerKey;
        Callback(const btVector3& f, const btVector3& t, const btCollisionObject* s, int k)
            : ClosestRayResultCallback(f, t), self(s), ownerKey(k) {
            m_collisionFilterGroup = kGroupQuery;
            m_collisionFilterMask = kGroupStatic | kGroupMoving;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!RayResultCallback::needsCollision(proxy)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The ray starts inside the mover's capsule, so that object has to be left out by
            // pointer as well as by key.
            if (o == self || !o->hasContactResponse()) return false;
            return !(ownerKey != 0 && o->getUserIndex2() == ownerKey);
        }
    };
    btVector3 a = toBt(from), b = toBt(from - Vec3(0, length, 0));
    Callback cb(a, b, self, ownerKey);
    impl.dynamics->rayTest(a, b, cb);
    GroundRay g;
    if (cb.hasHit()) {
        g.hit = true;
        g.normal = toVec(cb.m_hitNormalWorld.normalized());
    }
    return g;
}

// The heading in degrees about the y axis, measured from +z toward +x: a facing of (0, 0, 1) gives
// 0 and (1, 0, 0) gives 90. stepMover takes its target angle with the same atan2 order, so the two
// can be subtracted.
float yawOf(const Quat& q) {
    Vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}

// Called when a collider takes the Excluded role, on joining or in recomputeRoles, and not at
// every sync, so the message does not repeat each frame.
void reportExcluded(const Collider& c) {
    Log::contentf("{}: a MeshCollider cannot be part of a RigidBody; it is left out", c.object().path());
}

}  // namespace

// --- Helpers shared by the physics files ----------------------------------------------------

namespace physics_detail {

// Climbs from the object to the root, applying each parent's scale, then rotation, then position.
// A child at (1, 0, 0) under a parent at (10, 0, 0) with scale 2 ends at (12, 0, 0) with scale 2.
// Scales are multiplied axis by axis, so no shear is represented.
Pose worldPose(const SceneObject& o) {
    Pose p;
    p.position = o.localPosition();
    p.rotation = o.localRotation();
    p.scale = o.localScale();
    for (const SceneObject* a = o.parent(); a; a = a->parent()) {
        p.position = a->localPosition() + a->localRotation() * (a->localScale() * p.position);
        p.rotation = a->localRotation() * p.rotation;
        p.scale = a->localScale() * p.scale;
    }
    return p;
}

// Collects every value makeShape reads from the collider, with the scale. A new shape property has
// to be added here, in sameShape and in makeShape together, or changing it would not rebuild the
// shape.
ShapeKey shapeKeyOf(const Collider& c, const Vec3& scale) {
    ShapeKey k;
    k.kind = static_cast<int>(c.shape());
    k.center = c.center;
    k.scale = scale;
    switch (c.shape()) {
        case ColliderShape::Box: k.a = static_cast<const BoxCollider&>(c).size; break;
        case ColliderShape::Sphere: k.a = Vec3(static_cast<const SphereCollider&>(c).radius, 0, 0); break;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.a = Vec3(cap.radius, cap.height, 0);
            break;
        }
        case ColliderShape::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            k.meshVersion = m.version();
            // Folds both list lengths into one number, so a change in length is noticed even
            // without markChanged: 4 vertices and 6 indices give 4000018. Edits that keep both
            // lengths show only through the version.
            k.meshSize = m.vertices.size() * 1000003u + m.triangles.size();
            break;
        }
    }
    return k;
}

// Compares exactly, without tolerance, as the key holds copies of the very same values. The casts
// rest on the key having been made from this same collider.
bool sameShape(const Collider& c, const ShapeKey& k, const Vec3& scale) {
    if (!(k.scale == scale) || !(k.center == c.center)) return false;
    switch (k.kind) {
        case static_cast<int>(ColliderShape::Box):
            return static_cast<const BoxCollider&>(c).size == k.a;
        case static_cast<int>(ColliderShape::Sphere):
            return static_cast<const SphereCollider&>(c).radius == k.a.x;
        case static_cast<int>(ColliderShape::Capsule): {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            return cap.radius == k.a.x && cap.height == k.a.y;
        }
        case static_cast<int>(ColliderShape::Mesh): {
            const auto& m = static_cast<const MeshCollider&>(c);
            return m.version() == k.meshVersion &&
                   m.vertices.size() * 1000003u + m.triangles.size() == k.meshSize;
        }
        // A fresh ShapeKey has kind -1 and ends up here, so it matches no collider and forces a
        // build.
        default:
            return false;
    }
}

// Takes the place of Bullet's own group and mask test, so that test has to be repeated here before
// the owner keys are compared. A pair refused here reaches neither the solver nor the zone search.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return !(a->getUserIndex2() != 0 && a->getUserIndex2() == b->getUserIndex2());
}

// Called by btRaycastVehicle for each wheel's suspension ray. A null return means the wheel
// touches nothing; otherwise the hit object is returned and `result` holds the point, the unit
// normal and the fraction of the ray used.
void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to,
                              btVehicleRaycasterResult& result) {
    struct Callback : public btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* chassis;
        int ownerKey;
        Callback(const btVector3& f, const btVector3& t, const btCollisionObject* c, int k)
            : ClosestRayResultCallback(f, t), chassis(c), ownerKey(k) {
            m_collisionFilterGroup = kGroupQuery;
            m_collisionFilterMask = kGroupStatic | kGroupMoving;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!RayResultCallback::needsCollision(proxy)) return false;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The wheel rays start at the vehicle itself, so the chassis and whatever shares its
            // owner key are passed over; otherwise a wheel could stand on its own car.
            if (o == chassis || !o->hasContactResponse()) return false;
            return !(ownerKey != 0 && o->getUserIndex2() == ownerKey);
        }
    };
    Callback cb(from, to, chassis, ownerKey);
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
}

}  // namespace physics_detail

// --- The world ---------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w, const PhysicsSettings& s) : world(w), settings(s) {
    // Written as a negated comparison so that NaN is caught along with zero and negative values. A
    // step of zero would leave the loop in stepPhysics making no progress through its time.
    if (!(settings.fixedStep > 0)) settings.fixedStep = 1.0f / 60;
    // With at least one substep allowed, a frame with enough time in it can always move on.
    settings.maxSubsteps = std::max(1, settings.maxSubsteps);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(&nearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                         solver.get(), config.get());
    dynamics->setGravity(toBt(settings.gravity));
    // Static objects' bounds are updated when they are moved, not every step.
    dynamics->setForceUpdateAllAabbs(false);
    // Bullet keeps only the pointer, so the filter has to outlive the pair cache; the destructor
    // resets the dynamics world and broadphase while this member still exists.
    dynamics->getPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorld::Impl::~Impl() {
    // Vehicle actions and collision objects leave the dynamics world before they are freed, since
    // it holds plain pointers to them. Vehicles go first because they refer to body records and
    // Bullet bodies.
    for (auto& v : vehicles) destroyVehicle(*v);
    for (auto& b : bodies) removeBodyFromWorld(*b);
    for (auto& c : colliders) removeFromWorld(*c);
    vehicles.clear();
    bodies.clear();
    colliders.clear();
    // The dynamics world points at the solver, broadphase, dispatcher and configuration, so it
    // goes before them, and the dispatcher goes before the configuration it was built from.
    dynamics.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
}

// Null when the serial is no longer registered. Pairs, compound members and queued statics all
// hold serials instead of pointers, so one that outlives its collider is harmless to look up.
ColliderRec* PhysicsWorld::Impl::find(std::uint64_t serial) const {
    auto it = colliderBySerial.find(serial);
    return it == colliderBySerial.end() ? nullptr : it->second;
}

// Turns a Bullet object and child index into a collider record. A standalone object holds its
// record directly and ignores the index, which may be a triangle number; a body maps the index
// through its member list.
ColliderRec* PhysicsWorld::Impl::resolve(const btCollisionObject* object, int childIndex) const {
    if (!object) return nullptr;
    if (object->getUserIndex() == kTagCollider)
        return static_cast<ColliderRec*>(object->getUserPointer());
    if (object->getUserIndex() == kTagBody) {
        auto* body = static_cast<BodyRec*>(object->getUserPointer());
        if (childIndex < 0 || childIndex >= static_cast<int>(body->members.size())) return nullptr;
        ColliderRec* rec = find(body->members[static_cast<std::size_t>(childIndex)]);
        // The compound may be older than the latest changes, so the collider must still be a
        // member of this very body. One that has moved on since the last rebuild gives null
        // instead of a wrong hit.
        return rec && rec->role == Role::Member && rec->body == body ? rec : nullptr;
    }
    return nullptr;
}


// The nearest object upward, starting with the collider's own, that has a RigidBody or
// CharacterMover decides the role. With none the collider is static; otherwise it moves with that
// owner and carries its key.
Role PhysicsWorld::Impl::roleOf(const Collider& c, std::uint64_t& ownerKey, BodyRec*& body) const {
    ownerKey = 0;
    body = nullptr;
    const SceneObject* owner = nullptr;
    for (const SceneObject* o = &c.object(); o && !owner; o = o->parent())
        if (o->find<RigidBody>() || o->find<CharacterMover>()) owner = o;
    if (!owner) return Role::Static;
    // The same table index that buildBody puts on the Bullet body. This match is what keeps a body
    // from colliding with the colliders on its children.
    ownerKey = owner->tableIndex();
    // Only a body on the collider's own object can take it in as a member. A solid collider on a
    // child of that body becomes a separate kinematic object that follows it.
    RigidBody* rb = owner == &c.object() ? owner->find<RigidBody>() : nullptr;
    // The record is null until addBody has run, so a collider that joins before its body is Moving
    // at first. addBody marks the roles dirty and the next sync turns it into a member.
    if (rb && !c.isTrigger && rb->physicsRecord()) {
        if (c.shape() == ColliderShape::Mesh) return Role::Excluded;
        body = rb->physicsRecord();
        return Role::Member;
    }
    return Role::Moving;
}

void PhysicsWorld::Impl::recomputeRoles() {
    for (auto& r : colliders) {
        ColliderRec& rec = *r;
        std::uint64_t key = 0;
        BodyRec* body = nullptr;
        // A trigger flag switched at run time changes the role too.
        Role role = roleOf(*rec.collider, key, body);
        // Nothing is rebuilt unless the role, owner, body or trigger flag differs, so one body
        // joining does not disturb unrelated colliders.
        if (role == rec.role && key == rec.ownerKey && body == rec.body &&
            rec.trigger == rec.collider->isTrigger)
            continue;
        // The body left behind has to rebuild its compound too, or it would keep the departed
        // shape.
        if (rec.role == Role::Member && rec.body) rec.body->membersDirty = true;
        // Has to run while rec.role is still the old one: removeFromWorld picks removeRigidBody or
        // removeCollisionObject by it.
        destroyStandalone(rec);
        if (role == Role::Excluded) reportExcluded(*rec.collider);
        rec.role = role;
        rec.ownerKey = key;
        rec.body = body;
        rec.childIndex = -1;
        rec.memberEnabled = false;
        // The empty key matches no shape, so nothing built for the former role can pass as
        // current.
        rec.built = ShapeKey{};
        rec.trigger = rec.collider->isTrigger;
        if (role == Role::Member) {
            body->membersDirty = true;
        } else if (role != Role::Excluded) {
            buildStandalone(rec, worldPose(rec.collider->object()));
            if (rec.collider->enabled) addToWorld(rec);
        }
    }
}

// Forgets a collider's pairs without reporting them, hence no exit events on leaving; if it comes
// back inside a zone, the pair counts as new. Erasing keeps the remaining order, which the
// searches in findEvents depend on.
void PhysicsWorld::Impl::dropPairs(std::uint64_t serial) {
    auto has = [serial](const PairKey& k) { return k.a == serial || k.b == serial; };
    std::erase_if(zonePairs, has);
    std::erase_if(contactPairs, has);
}

// Whether events for this collider may still be delivered. deliver asks before each pair, because
// an earlier handler may have disabled, deactivated or removed it.
bool PhysicsWorld::Impl::live(std::uint64_t serial) const {
    ColliderRec* rec = find(serial);
    return rec && rec->role != Role::Excluded && rec->collider->enabled &&
           rec->collider->object().activeInScene();
}

// --- Standalone colliders ------------------------------------------------------------------------

void PhysicsWorld::Impl::buildStandalone(ColliderRec& rec, const Pose& pose) {
    destroyStandalone(rec);
    const Collider& c = *rec.collider;
    // Key and pose are stored before the shape is tried. When makeShape gives nothing, as for an
    // invalid mesh, sync sees an unchanged key and does not try again until the collider changes.
    rec.built = shapeKeyOf(c, pose.scale);
    rec.trigger = c.isTrigger;
    rec.pose = pose;
    rec.shape = makeShape(c, pose.scale, rec.mesh, rec.shapeOffset);
    if (!rec.shape) return;
    // The offset is already scaled, so the object's rotation and position are all that remain to
    // be applied to it.
    btTransform xf = toTransform(pose.position, pose.rotation) * rec.shapeOffset;
    int flags = rec.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (rec.role == Role::Moving) {
        // Bullet reads a kinematic body's pose from its motion state at each step and works out
        // its velocity from the change, which lets moving colliders push bodies. Mass 0 makes it
        // immune to forces.
        rec.motion = std::make_unique<btDefaultMotionState>(xf);
        btRigidBody::btRigidBodyConstructionInfo info(0, rec.motion.get(), rec.shape.get());
        auto body = std::make_unique<btRigidBody>(info);
        body->setCollisionFlags(body->getCollisionFlags() | flags |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet skips sleeping kinematic bodies when it reads motion states, so this one must
        // never fall asleep.
        body->setActivationState(DISABLE_DEACTIVATION);
        rec.object = std::move(body);
    } else {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(rec.shape.get());
        object->setCollisionFlags(object->getCollisionFlags() | flags |
                                  btCollisionObject::CF_STATIC_OBJECT);
        object->setWorldTransform(xf);
        // Inactive objects are passed over by Bullet's bounds update, since updating all bounds is
        // turned off. placeStandalone refreshes the bounds of a moved static collider itself.
        object->setActivationState(ISLAND_SLEEPING);
        rec.object = std::move(object);
    }
    // The object points back at the record, so the record's address must not change; the list owns
    // records through unique_ptr and can shift its elements freely.
    rec.object->setUserPointer(&rec);
    rec.object->setUserIndex(kTagCollider);
    rec.object->setUserIndex2(static_cast<int>(rec.ownerKey));
}

void PhysicsWorld::Impl::destroyStandalone(ColliderRec& rec) {
    // Leaves the world first, then frees the object before the motion state, shape and mesh it
    // refers to. Works on a record that has no object as well.
    removeFromWorld(rec);
    rec.object.reset();
    rec.motion.reset();
    rec.shape.reset();
    rec.mesh.reset();
}

void PhysicsWorld::Impl::addToWorld(ColliderRec& rec) {
    // Repeated calls do nothing, so sync can call this for every enabled collider. A record whose
    // shape could not be built has no object and stays out.
    if (rec.inWorld || rec.pendingAdd || !rec.object) return;
    if (rec.role == Role::Moving) {
        dynamics->addRigidBody(static_cast<btRigidBody*>(rec.object.get()),
                               rec.trigger ? kGroupMovingZone : kGroupMoving,
                               rec.trigger ? kMaskMovingZone : kMaskMoving);
        rec.inWorld = true;
    } else {
        // Only the queue changes here. The collider is not in the broadphase and inWorld stays
        // false until flushPending has run.
        rec.pendingAdd = true;
        pendingStatics.push_back(rec.serial);
    }
}

void PhysicsWorld::Impl::flushPending() const {
    if (pendingStatics.empty()) return;
    std::vector<std::uint64_t> batch;
    // Emptied by the swap before the work begins, so the queue is ready for new entries. The
    // method is const, and the queue mutable, because const casts and debug views must flush too.
    batch.swap(pendingStatics);
    // Scattered, but the same order in every run: sorted by a mix of the serial's bits.
    auto mix = [](std::uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    };
    std::sort(batch.begin(), batch.end(),
              [&](std::uint64_t a, std::uint64_t b) { return mix(a) < mix(b); });
    std::size_t added = 0;
    for (std::uint64_t serial : batch) {
        // Looked up by serial because the record may be gone. A collider removed and added again
        // before the flush is queued twice; the first entry clears pendingAdd and the second is
        // skipped.
        ColliderRec* rec = find(serial);
        // Removed, switched off or rebuilt since it was queued: nothing to add.
        if (!rec || !rec->pendingAdd) continue;
        rec->pendingAdd = false;
        if (!rec->object || rec->inWorld) continue;
        dynamics->addCollisionObject(rec->object.get(),
                                     rec->trigger ? kGroupStaticZone : kGroupStatic,
                                     rec->trigger ? kMaskStaticZone : kMaskStatic);
        rec->inWorld = true;
        ++added;
    }
    // Rebuilds the tree that new objects go into, once for the batch. Smaller batches, up to 63
    // objects, go in without a rebuild, which would cost more than it helps when a single collider
    // appears.
    if (added >= 64) static_cast<btDbvtBroadphase*>(broadphase.get())->m_sets[0].optimizeTopDown();
}

void PhysicsWorld::Impl::removeFromWorld(ColliderRec& rec) {
    // Clearing the flag is enough to cancel a queued join; the serial may stay in the queue.
    rec.pendingAdd = false;  // a queued serial is skipped by the flush
    if (!rec.inWorld) return;
    // Moving colliders were added as rigid bodies, static ones as plain objects, and each must
    // leave the way it came. The role therefore must not change while inWorld is true.
    if (rec.role == Role::Moving)
        dynamics->removeRigidBody(static_cast<btRigidBody*>(rec.object.get()));
    else
        dynamics->removeCollisionObject(rec.object.get());
    rec.inWorld = false;
}

void PhysicsWorld::Impl::placeStandalone(ColliderRec& rec, const Pose& pose) {
    // The pose is kept even without an object, so that sync does not find the same difference at
    // every step.
    rec.pose = pose;
    if (!rec.object) return;
    btTransform xf = toTransform(pose.position, pose.rotation) * rec.shapeOffset;
    // Both are set: Bullet takes a kinematic body's pose from the motion state during the step,
    // while casts and sweeps before that step read the object's own transform.
    if (rec.motion) rec.motion->setWorldTransform(xf);
    rec.object->setWorldTransform(xf);
    // Moved static objects get their new bounds only through this call; without it, rays and pairs
    // would go on using the old place.
    if (rec.inWorld) dynamics->updateSingleAabb(rec.object.get());
}

// --- Bodies ---------------------------------------------------------------------------------------

void PhysicsWorld::Impl::buildBody(BodyRec& rec) {
    // Creates the Bullet body with an empty compound and puts it into the world through
    // applyBodyFlags. Its colliders are not gathered here; membersDirty makes the next sync do
    // that, once their roles are known.
    RigidBody& rb = *rec.rb;
    rec.pose = worldPose(rb.object());
    rec.builtScale = rec.pose.scale;
    btTransform xf = toTransform(rec.pose.position, rec.pose.rotation);
    rec.compound = std::make_unique<btCompoundShape>();
    rec.motion = std::make_unique<btDefaultMotionState>(xf);
    // A mass of 0 would mean an immovable body to Bullet, hence the floor of 0.0001. The inertia
    // of (1, 1, 1) lasts only until applyBodyFlags computes its own.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-4f), rec.motion.get(),
                                                  rec.compound.get(), btVector3(1, 1, 1));
    rec.body = std::make_unique<btRigidBody>(info);
    rec.body->setWorldTransform(xf);
    rec.body->setUserPointer(&rec);
    rec.body->setUserIndex(kTagBody);
    rec.body->setUserIndex2(static_cast<int>(rb.object().tableIndex()));
    rec.membersDirty = true;
    applyBodyFlags(rec);
    Vec3 v;
    // A velocity set before the body existed is applied now. takePendingVelocity runs for a
    // kinematic body as well, but the result is not used there.
    if (rb.takePendingVelocity(v) && !rb.isKinematic) rec.body->setLinearVelocity(toBt(v));
}

void PhysicsWorld::Impl::rebuildCompound(BodyRec& rec) {
    const bool wasIn = rec.inWorld;
    // The body leaves the world while its shape is exchanged, so that Bullet drops the pairs and
    // contacts that refer to the old children. applyBodyFlags puts it back.
    removeBodyFromWorld(rec);
    auto compound = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    rec.members.clear();
    rec.builtScale = worldPose(rec.rb->object()).scale;
    // The collider list is in serial order, so the children get the same order at every rebuild.
    for (auto& r : colliders) {
        ColliderRec& c = *r;
        if (c.role != Role::Member || c.body != &rec) continue;
        // State and key are stored for disabled members too; sync compares against them and
        // notices when one is switched on.
        c.memberEnabled = c.collider->enabled;
        c.built = shapeKeyOf(*c.collider, rec.builtScale);
        c.childIndex = -1;
        if (!c.collider->enabled) continue;
        std::unique_ptr<btTriangleMesh> unusedMesh;
        btTransform offset;
        auto shape = makeShape(*c.collider, rec.builtScale, unusedMesh, offset);
        // Skipping before anything is added keeps compound children, `members` and `shapes` in
        // step. They share one index, and resolve turns a child index from Bullet into a collider
        // through it.
        if (!shape) continue;
        compound->addChildShape(offset, shape.get());
        c.childIndex = static_cast<int>(rec.members.size());
        rec.members.push_back(c.serial);
        shapes.push_back(std::move(shape));
    }
    rec.body->setCollisionShape(compound.get());
    rec.compound = std::move(compound);  // the old shapes go after the body has the new one
    // The compound refers to its child shapes by plain pointer. The old ones are released only
    // now, after the old compound is gone.
    rec.childShapes = std::move(shapes);
    rec.membersDirty = false;
    rec.builtMass = -1;  // inertia follows the new shape
    applyBodyFlags(rec);
    if (wasIn && !rec.inWorld) addBodyToWorld(rec);
}

void PhysicsWorld::Impl::applyBodyFlags(BodyRec& rec) {
    RigidBody& rb = *rec.rb;
    btRigidBody& body = *rec.body;
    const bool kinematic = rb.isKinematic;
    const float mass = std::max(rb.mass, 1e-4f);
    // sync calls this for every body at every step, so an unchanged body that is in the world has
    // to return here. One outside it goes on, as the end of this method is what adds it.
    if (rec.builtKinematic == kinematic && rec.builtMass == mass &&
        rec.builtGravity == rb.useGravity && rec.builtFreeze == rb.freezeRotation &&
        rec.builtDrag == rb.drag && rec.builtAngularDrag == rb.angularDrag && rec.inWorld)
        return;
    // Bullet decides how to treat a body when it is added, from its mass, flags and gravity
    // setting, so these are changed outside the world and the body is added again.
    removeBodyFromWorld(rec);
    if (kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Mass 0 and no velocity: a kinematic body is moved by its object alone and must not drift
        // on with speed from its time as a dynamic one.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        // A kinematic body reads its pose from the motion state: start it where it stands.
        rec.motion->setWorldTransform(body.getWorldTransform());
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Used while the compound has no children, as right after buildBody: mass 10 gives 4 on
        // each axis. With children the real shape decides, and rebuildCompound resets builtMass so
        // that this is computed anew.
        btVector3 inertia(mass * 0.4f, mass * 0.4f, mass * 0.4f);
        if (rec.compound && rec.compound->getNumChildShapes() > 0)
            rec.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        // A vehicle must not fall asleep, since its wheels and engine act on the chassis in every
        // step; other bodies may rest when they are still.
        body.forceActivationState(rec.vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        body.activate(true);
    }
    if (rb.useGravity) {
        // Both the flag and the value matter: adding a body to the world gives it the world's
        // gravity unless the flag forbids it, so setting only zero would be undone by
        // addBodyToWorld below.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(toBt(settings.gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
    // The factor of 0 stops new turning from forces but leaves present spin alone, so that is
    // cleared separately.
    if (rb.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
    // Bullet's damping is a fraction of speed lost per second, so values are held in 0..1: a drag
    // of 3 acts as 1.
    body.setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    rec.builtKinematic = kinematic;
    rec.builtMass = mass;
    rec.builtGravity = rb.useGravity;
    rec.builtFreeze = rb.freezeRotation;
    rec.builtDrag = rb.drag;
    rec.builtAngularDrag = rb.angularDrag;
    addBodyToWorld(rec);
    // The vehicle's action applies forces to the chassis and so belongs in the world only while
    // the body is dynamic. The inWorld flag keeps it from being added or removed twice.
    if (rec.vehicle && rec.vehicle->vehicle) {
        if (kinematic && rec.vehicle->inWorld) {
            dynamics->removeAction(rec.vehicle->vehicle.get());
            rec.vehicle->inWorld = false;
        } else if (!kinematic && !rec.vehicle->inWorld) {
            dynamics->addAction(rec.vehicle->vehicle.get());
            rec.vehicle->inWorld = true;
        }
    }
}

void PhysicsWorld::Impl::addBodyToWorld(BodyRec& rec) {
    // Like removeBodyFromWorld this may be called in any state; the inWorld flag turns repeated
    // calls into nothing.
    if (rec.inWorld || !rec.body) return;
    dynamics->addRigidBody(rec.body.get(), kGroupMoving, kMaskMoving);
    rec.inWorld = true;
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyRec& rec) {
    if (!rec.inWorld) return;
    dynamics->removeRigidBody(rec.body.get());
    rec.inWorld = false;
}

void PhysicsWorld::Impl::destroyBody(BodyRec& rec) {
    // destroyVehicle unlinks the two records itself (rec.vehicle is empty after it).
    if (VehicleRec* vehicle = rec.vehicle) {
        // Only the Bullet side of the vehicle goes. Its record stays listed, and sync tries to
        // build it again once the object has a body.
        destroyVehicle(*vehicle);
        vehicle->body = nullptr;
        rec.vehicle = nullptr;
    }
    removeBodyFromWorld(rec);
    // Members must not keep a pointer to the freed record. Until their roles are recomputed, sync
    // and resolve pass over a member whose body is null.
    for (auto& c : colliders)
        if (c->body == &rec) c->body = nullptr;
    // The Bullet body goes first because it refers to the motion state and the compound, and the
    // compound goes before its child shapes.
    rec.body.reset();
    rec.motion.reset();
    rec.compound.reset();
    rec.childShapes.clear();
}

void PhysicsWorld::Impl::placeBody(BodyRec& rec, const Pose& pose) {
    // Used when game code has moved the object, so the body is put there at once. Its velocity is
    // left as it is.
    rec.pose = pose;
    btTransform xf = toTransform(pose.position, pose.rotation);
    rec.body->setWorldTransform(xf);
    rec.motion->setWorldTransform(xf);
    if (!rec.rb->isKinematic) {
        // A dynamic body jumps, so its interpolation pose must jump as well. For a kinematic body
        // the old one is kept: Bullet derives its velocity from the distance between the two, so a
        // moving platform can push things.
        rec.body->setInterpolationWorldTransform(xf);
        rec.body->activate(true);
    }
    if (rec.inWorld) dynamics->updateSingleAabb(rec.body.get());
}

// --- Vehicles --------------------------------------------------------------------------------------

void PhysicsWorld::Impl::buildVehicle(VehicleRec& vr) {
    // Builds Bullet's raycast vehicle on the body of the same object. sync calls it again at each
    // step until it succeeds, which covers a body that arrives later; `warned` keeps the error to
    // a single message.
    VehicleDrive& d = *vr.drive;
    RigidBody* rb = d.object().find<RigidBody>();
    BodyRec* br = rb ? rb->physicsRecord() : nullptr;
    if (!br || !br->body) {
        if (!vr.warned)
            Log::contentf("{}: VehicleDrive needs a RigidBody on the same object", d.object().path());
        vr.warned = true;
        return;
    }
    // Linked both ways: the body needs the vehicle to stay awake and to switch its action, and the
    // vehicle needs the body for driving and for its wheels' poses.
    vr.body = br;
    br->vehicle = &vr;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = d.suspensionStiffness;
    tuning.m_suspensionCompression = d.suspensionCompression;
    tuning.m_suspensionDamping = d.suspensionDamping;
    tuning.m_frictionSlip = d.frictionSlip;
    // Bullet wants this in centimetres. A rest length of 0.3 gives 60 cm, twice the rest length.
    tuning.m_maxSuspensionTravelCm = std::max(d.suspensionRestLength, 0.01f) * 200.0f;
    // The limit follows the weight to be carried: mass 1200 allows 120000 for each wheel.
    tuning.m_maxSuspensionForce = std::max(rb->mass, 1.0f) * 100.0f;
    vr.raycaster = std::make_unique<WheelRaycaster>();
    vr.raycaster->world = dynamics.get();
    vr.raycaster->chassis = br->body.get();
    vr.raycaster->ownerKey = br->body->getUserIndex2();
    vr.vehicle = std::make_unique<btRaycastVehicle>(tuning, br->body.get(), vr.raycaster.get());
    // Axis numbers for right, up and forward: x, y and z.
    vr.vehicle->setCoordinateSystem(0, 1, 2);
    vr.wheels.clear();
    const Pose chassis = worldPose(d.object());
    const Quat inv = glm::inverse(chassis.rotation);
    const float rest = std::max(d.suspensionRestLength, 0.0f);
    for (std::size_t i = 0; i < d.wheels.size(); ++i) {
        SceneObject* w = d.wheels[i].get();
        // An empty slot is skipped on both sides, so vr.wheels and Bullet's wheels share one
        // index, which can differ from the index in d.wheels.
        if (!w) {
            Log::contentf("{}: VehicleDrive wheel {} is empty", d.object().path(), i);
            continue;
        }
        Pose wp = worldPose(*w);
        WheelRest wr;
        wr.object = w->ref();
        // Taken from the pose at build time as the wheel's place at rest. Only the rotation is
        // undone: the distance stays in world units, as Bullet's body has no scale.
        wr.center = inv * (wp.position - chassis.position);
        wr.localRotation = inv * wp.rotation;
        // Counts slots in the component's own list, empty ones included: with steeredWheels at 2,
        // slots 0 and 1 steer.
        const bool front = static_cast<int>(i) < d.steeredWheels;
        // The suspension hangs down from its fixing point, so that point is put one rest length
        // above the wheel's centre. Centre height 0.4 and rest 0.3 fix it at 0.7, and at full rest
        // length the wheel is back at 0.4.
        btWheelInfo& info = vr.vehicle->addWheel(toBt(wr.center + Vec3(0, rest, 0)),
                                                 btVector3(0, -1, 0), btVector3(-1, 0, 0), rest,
                                                 std::max(d.wheelRadius, 0.01f), tuning, front);
        info.m_rollInfluence = d.rollInfluence;
        vr.wheels.push_back(wr);
    }
    vr.vehicle->resetSuspension();
    br->body->forceActivationState(DISABLE_DEACTIVATION);
    // A kinematic vehicle is built but its action stays out; applyBodyFlags adds it when the body
    // becomes dynamic.
    if (!rb->isKinematic) {
        dynamics->addAction(vr.vehicle.get());
        vr.inWorld = true;
    }
}

void PhysicsWorld::Impl::destroyVehicle(VehicleRec& vr) {
    // The world holds a plain pointer to the action, so it is removed before the vehicle is freed,
    // and the vehicle goes before the raycaster it uses. A second call finds everything empty and
    // does nothing.
    if (vr.inWorld) dynamics->removeAction(vr.vehicle.get());
    vr.inWorld = false;
    vr.vehicle.reset();
    vr.raycaster.reset();
    if (vr.body) vr.body->vehicle = nullptr;
    vr.body = nullptr;
}

void PhysicsWorld::Impl::driveVehicle(VehicleRec& vr) {
    if (!vr.vehicle || !vr.inWorld) return;
    VehicleDrive& d = *vr.drive;
    const int n = vr.vehicle->getNumWheels();
    // The wheels that do not steer are driven. If all of them steer, all are driven, so `driven`
    // is 0 below only for a vehicle without wheels, where the loops do not run.
    int driven = 0;
    for (int i = 0; i < n; ++i)
        if (!vr.vehicle->getWheelInfo(i).m_bIsFrontWheel) ++driven;
    const bool allDriven = driven == 0;
    if (allDriven) driven = n;
    // From km/h to units per second: 36 becomes 10.
    const float speed = static_cast<float>(vr.vehicle->getCurrentSpeedKmHour()) / 3.6f;
    float engine = d.throttleInput() * d.maxEngineForce;
    // Cuts the engine only when it pushes in the direction of travel. At the top speed forward,
    // reverse throttle still works, because then engine * speed is negative.
    if (d.maxSpeed > 0 && std::abs(speed) >= d.maxSpeed && engine * speed > 0) engine = 0;
    float brake = d.brakeInput() * d.maxBrakeForce;
    // With no throttle and no brake the vehicle is slowed by idleBrake, which is a force of its
    // own and not a share of maxBrakeForce.
    if (d.throttleInput() == 0 && d.brakeInput() == 0) brake = d.idleBrake;
    const float steer = glm::radians(d.steerInput() * d.maxSteerAngle);
    for (int i = 0; i < n; ++i) {
        const bool front = vr.vehicle->getWheelInfo(i).m_bIsFrontWheel;
        vr.vehicle->setSteeringValue(front ? steer : 0, i);
        // The total force is shared among the driven wheels: 3000 on a car with two steered and
        // two driven wheels gives 1500 to each driven one.
        vr.vehicle->applyEngineForce(allDriven || !front ? engine / static_cast<float>(driven) : 0, i);
        vr.vehicle->setBrake(brake, i);
    }
    if (!vr.body->body->isActive()) vr.body->body->activate(true);
}

void PhysicsWorld::Impl::updateWheels(VehicleRec& vr) {
    // Runs after writeBack, because the wheels are placed in world space: if they are children of
    // the chassis, moving it afterwards would carry them along a second time.
    if (!vr.vehicle || !vr.body) return;
    VehicleDrive& d = *vr.drive;
    const Quat chassis = toQuat(vr.body->body->getWorldTransform().getRotation());
    for (int i = 0; i < vr.vehicle->getNumWheels(); ++i) {
        SceneObject* w = vr.wheels[static_cast<std::size_t>(i)].object.get();
        // The reference is empty when the wheel object no longer exists; the Bullet wheel keeps
        // working without a visible one.
        if (!w) continue;
        vr.vehicle->updateWheelTransform(i, false);
        const btWheelInfo& info = vr.vehicle->getWheelInfo(i);
        // Built from right to left: the wheel's own rotation at rest, then the spin about the
        // axle, the steering about the up axis, and last the chassis.
        Quat r = chassis * glm::angleAxis(static_cast<float>(info.m_steering), kUp);
        if (d.spinWheels) r = r * glm::angleAxis(static_cast<float>(info.m_rotation), kRight);
        w->setPosition(toVec(info.m_worldTransform.getOrigin()));
        w->setRotation(r * vr.wheels[static_cast<std::size_t>(i)].localRotation);
    }
    // A kinematic (parked) vehicle stands: its drive is out of the world and reads 0.
    const float speed = vr.inWorld ? static_cast<float>(vr.vehicle->getCurrentSpeedKmHour()) / 3.6f : 0.0f;
    d.setMeasuredSpeed(speed);
    if (!d.speedKey.empty()) {
        // Rounded to hundredths, so 12.3456 is stored as 12.35. A small negative speed such as
        // -0.004 rounds to minus zero, which the comparison below turns into plain 0.
        float shown = std::round(speed * 100.0f) / 100.0f;
        world.store().setFloat(d.speedKey, shown == 0 ? 0.0f : shown);
    }
}

// --- The step ----------------------------------------------------------------------------------------

void PhysicsWorld::Impl::sync() {
    // Brings Bullet in line with the components, in an order that matters: roles first, then
    // standalone colliders, then bodies that gather their members, then vehicles that need those
    // bodies, and the queued statics last.
    if (rolesDirty) {
        rolesDirty = false;
        recomputeRoles();
    }
    for (auto& r : colliders) {
        ColliderRec& rec = *r;
        Collider& c = *rec.collider;
        if (rec.role == Role::Excluded) continue;
        if (rec.trigger != c.isTrigger) {
            rolesDirty = true;  // taken in below, after this pass
            continue;
        }
        if (rec.role == Role::Member) {
            // The body was destroyed and the roles are not yet recomputed, so there is nothing to
            // compare with.
            if (!rec.body) continue;
            // Compares with what the compound was built from, so a direct write to `enabled`, size
            // or centre is noticed without a call to setEnabled. The rebuild itself waits for the
            // body loop below.
            if (rec.memberEnabled != c.enabled ||
                (c.enabled && !sameShape(c, rec.built, rec.body->builtScale))) {
                rec.body->membersDirty = true;
                if (!c.enabled) dropPairs(rec.serial);
            }
            continue;
        }
        if (!c.enabled) {
            // Catches a collider whose flag was cleared directly. Its pairs go with it, so no exit
            // is reported for it.
            if (rec.inWorld || rec.pendingAdd) {
                removeFromWorld(rec);
                dropPairs(rec.serial);
            }
            continue;
        }
        const Pose pose = worldPose(c.object());
        if (!sameShape(c, rec.built, pose.scale))
            buildStandalone(rec, pose);
        else if (pose != rec.pose)
            placeStandalone(rec, pose);
        // Needed after a rebuild, which takes the old object out of the world; for a collider
        // already in, it does nothing.
        addToWorld(rec);
    }
    if (rolesDirty) {
        rolesDirty = false;
        recomputeRoles();
    }
    for (auto& b : bodies) {
        BodyRec& rec = *b;
        const Pose pose = worldPose(rec.rb->object());
        // The scale is baked into the child shapes, so a new scale means new shapes, not just a
        // new pose.
        if (pose.scale != rec.builtScale) rec.membersDirty = true;
        if (rec.membersDirty) rebuildCompound(rec);
        applyBodyFlags(rec);
        // rec.pose is what writeBack last recorded, so a difference here means that something
        // other than the simulation moved the object. Only then is the body put elsewhere.
        if (pose != rec.pose) placeBody(rec, pose);
    }
    for (auto& v : vehicles)
        if (!v->vehicle) buildVehicle(*v);
    // Comes last so that static colliders built or rebuilt above are in the broadphase for the
    // coming step.
    flushPending();
}

void PhysicsWorld::Impl::stepMover(MoverRec& mr, float h) {
    // Moves one character by one substep: read the input, leave overlaps, rise by a step, slide
    // along the way, then come down onto the ground. All sweeps use the capsule's centre `p`; only
    // the end converts it back to the object's position.
    CharacterMover& m = *mr.mover;
    SceneObject& o = m.object();
    auto* cap = o.find<CapsuleCollider>();
    ColliderRec* rec = cap ? cap->physicsRecord() : nullptr;
    if (!cap) {
        if (!mr.warned)
            Log::contentf("{}: CharacterMover needs a CapsuleCollider on the same object", o.path());
        mr.warned = true;
        return;
    }
    // The capsule must be a standalone kinematic object in the world. When it is disabled, or is
    // part of a rigid body, the mover stays where it is.
    if (!rec || rec->role != Role::Moving || !rec->object || !rec->inWorld) return;
    const auto* shape = static_cast<const btConvexShape*>(rec->shape.get());
    const btCollisionObject* self = rec->object.get();
    const int key = static_cast<int>(rec->ownerKey);
    auto sweep = [&](const Vec3& from, const Vec3& to) {
        return sweepShape(*this, shape, self, key, from, to);
    };

    const Pose pose = worldPose(o);
    const Vec3 offset = pose.rotation * (cap->center * pose.scale);
    Vec3 p = pose.position + offset;
    const Vec3 start = p;
    const float skin = std::max(m.skinWidth, 1e-4f);
    const float stepH = std::max(m.stepHeight, 0.0f);
    // Slopes are judged by the normal's y: a limit of 45 degrees gives 0.707, and flatter ground
    // has a larger y. The clamp below 90 keeps the cosine above 0, so a vertical wall never counts
    // as ground.
    const float cosSlope = std::cos(glm::radians(std::clamp(m.slopeLimit, 0.0f, 89.9f)));
    // From the centre to the foot, cap included: radius 0.5 and height 2 give 0.5 + 0.5 = 1.
    const float halfHeight = static_cast<float>(static_cast<const btCapsuleShape*>(shape)->getHalfHeight() +
                                                static_cast<const btCapsuleShape*>(shape)->getRadius());
    bool grounded = m.isGrounded();
    float vy = m.verticalSpeed();

    // The input, turned by the camera's view.
    Vec2 in = m.readJoystick ? OnScreenJoystick::axes() : m.moveInput();
    // A bad number would spread into the object's position and stay there, so it counts as no
    // input.
    if (!std::isfinite(in.x) || !std::isfinite(in.y)) in = Vec2(0);
    // Limits diagonal input: (1, 1) becomes about (0.71, 0.71), no faster than straight ahead,
    // while a half-pushed stick stays at half.
    if (glm::length(in) > 1) in = glm::normalize(in);
    // A pending move is a distance, so it is used whole in this substep, whereas input is
    // multiplied by speed and step time.
    Vec3 horizontal = m.takePendingMove();
    // The sum is finite only if all three parts are, so one test covers them.
    if (!std::isfinite(horizontal.x + horizontal.y + horizontal.z)) horizontal = Vec3(0);
    if (in != Vec2(0)) {
        Vec3 fwd = kForward, right = kRight;
        SceneObject* cam = m.camera.get();
        if (!cam) {
            // The main camera, looked up again only when the one found last is no longer it.
            SceneObject* last = mainCamera.get();
            if (!last || !last->activeInScene() || !last->hasTag("MainCamera")) {
                Camera* c = Camera::main(world);
                mainCamera = c ? c->object().ref() : ObjectRef();
            }
            cam = mainCamera.get();
        }
        if (cam) {
            Vec3 f = cam->forward();
            f.y = 0;
            // A camera looking straight down has no level forward direction. Its up vector then
            // points to the top of the screen, which is what "forward" means to the player.
            if (glm::length(f) < 1e-4f) {
                f = cam->up();
                f.y = 0;
            }
            // If neither vector has a level part, the default axes set above remain in use.
            if (glm::length(f) > 1e-4f) {
                fwd = glm::normalize(f);
                right = glm::cross(kUp, fwd);
            }
        }
        horizontal += (right * in.x + fwd * in.y) * (m.speed * h);
    }

    if (glm::length(horizontal) < 1e-7f && grounded) {
        // Standing: see only whether the ground is still there.
        Sweep g = sweep(p, p - Vec3(0, skin * 3 + 0.01f, 0));
        grounded = g.hit && g.normal.y >= cosSlope;
        m.setState(Vec3(0), grounded, 0);
        return;
    }

    // Out of anything that moved into the capsule.
    for (int i = 0; i < 4; ++i) {
        // The capsule is tried at `p` before the object itself is moved, and stays upright as in
        // the sweeps.
        rec->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(p)));
        PenetrationCallback pc(self, key);
        dynamics->contactTest(rec->object.get(), pc);
        // Overlaps shallower than 0.0001 are left. Each pass undoes only the deepest one, so a
        // corner between two walls takes several, four at most.
        if (pc.deepest > -1e-4f) break;
        p += toVec(pc.push);
    }

    if (grounded)
        vy = std::max(vy, 0.0f);
    else
        vy -= m.gravity * h;

    // 1. Up by a step, unless a ceiling is nearer.
    float up = 0;
    if (grounded && stepH > 0) {
        Sweep s = sweep(p, p + Vec3(0, stepH, 0));
        // Below a ceiling the rise ends one skin short of it: a step of 0.3 that is blocked
        // halfway with a skin of 0.01 rises 0.14.
        up = s.hit ? std::max(0.0f, stepH * s.fraction - skin) : stepH;
    }
    Vec3 q = p + Vec3(0, up, 0);

    // 2. Along the input, sliding along what it meets.
    auto slide = [&](Vec3 at, Vec3 d) {
        // Each pass moves up to the next surface and turns what is left along it. Four passes are
        // enough for a few walls in a row; motion still left after them is dropped, which keeps a
        // narrow corner from looping.
        for (int i = 0; i < 4; ++i) {
            float len = glm::length(d);
            if (len < 1e-6f) break;
            Sweep s = sweep(at, at + d);
            if (!s.hit) {
                at += d;
                break;
            }
            // Stops one skin before the surface, so that the next sweep does not start in contact.
            at += d / len * std::max(0.0f, len * s.fraction - skin);
            // Takes the part that points into the surface out of the rest. Moving by (1, 0, 1) and
            // stopped halfway at a wall with normal (-1, 0, 0), the rest (0.5, 0, 0.5) becomes (0,
            // 0, 0.5).
            Vec3 rest = d * (1 - s.fraction);
            d = rest - s.normal * glm::dot(rest, s.normal);
        }
        return at;
    };
    q = slide(q, horizontal);

    // 3. Down onto the ground: the step taken up, a step down, and the fall.
    const float fall = vy < 0 ? -vy * h : 0;
    // While grounded it looks one extra step further down, so that it stays on the ground when
    // walking down stairs or slopes instead of falling at each edge.
    const float snap = grounded ? stepH : 0;
    // With a step of 0.3 fully taken, a skin of 0.01 and no fall this is 0.3 + 0.3 + 0.01 = 0.61.
    const float down = up + snap + fall + skin;
    Sweep s = sweep(q, q - Vec3(0, down, 0));
    if (s.hit) {
        // Stops a skin above the surface; never negative, so a hit right at the start does not
        // lift the capsule.
        float d = std::max(0.0f, down * s.fraction - skin);
        p = q - Vec3(0, d, 0);
        // On an edge the rounded foot meets it at a slant: the capsule stands there when the
        // ground right below its middle is walkable and no more than a step below its foot.
        if (s.normal.y >= cosSlope ||
            [&] {
                // Starts at the capsule's centre, so the length is the distance to the foot plus
                // one step: 1 + 0.3 = 1.3 for a capsule 2 high.
                GroundRay g = groundBelow(*this, self, key, p, halfHeight + stepH);
                return g.hit && g.normal.y >= cosSlope;
            }()) {
            grounded = true;
            vy = 0;
        } else {
            // Too steep to stand on: slide down along it.
            grounded = false;
            // The unused part of the way down, turned along the slope. `slide` then keeps it from
            // passing through what lies below.
            Vec3 rest(0, -(down - d), 0);
            p = slide(p, rest - s.normal * glm::dot(rest, s.normal));
        }
    } else {
        // No ground within a step: it walked off an edge, or is falling.
        p = q - Vec3(0, up + fall, 0);
        grounded = false;
    }

    // Turn toward the walk, then put object and capsule at the new place.
    Quat rotation = pose.rotation;
    Vec3 flat(horizontal.x, 0, horizontal.z);
    if (m.turnToMove && glm::length(flat) > 1e-6f) {
        float current = yawOf(rotation);
        float target = glm::degrees(std::atan2(flat.x, flat.z));
        float delta = deltaAngle(current, target);
        // turnSpeed is in degrees per second: 360 at a step of 1/60 allows 6 degrees. Zero or less
        // turns to the target at once.
        if (m.turnSpeed > 0) delta = std::clamp(delta, -m.turnSpeed * h, m.turnSpeed * h);
        // Made from the heading alone, so any tilt the object had is dropped while it turns.
        rotation = glm::angleAxis(glm::radians(current + delta), kUp);
    }
    // The centre offset turns with the object, so it is computed again; with the old offset,
    // turning would shift the capsule away from the place the sweeps found.
    const Vec3 newOffset = rotation * (cap->center * pose.scale);
    o.setPosition(p - newOffset);
    if (rotation != pose.rotation) o.setRotation(rotation);
    // The kinematic body needs the new pose before Bullet steps. It also records that pose, so the
    // next sync sees no outside move.
    placeStandalone(*rec, worldPose(o));
    // The velocity is the way really covered, with walls, pushes and steps included, not the speed
    // asked for.
    m.setState((p - start) / h, grounded, vy);
}

void PhysicsWorld::Impl::collectTouching() {
    // Runs after each substep and adds to `touching`, so a contact that begins and ends within one
    // frame is still seen.
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        // One point stands for the whole manifold: the one with the smallest distance, that is the
        // deepest.
        int best = 0;
        for (int k = 1; k < np; ++k)
            if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
        const btManifoldPoint& pt = m->getContactPoint(best);
        // Bullet also keeps points that are still slightly apart; those beyond kTouchDistance are
        // not yet a touch.
        if (pt.getDistance() > kTouchDistance) continue;
        // The point's indices give the child of a compound, so the event names the exact collider
        // of a body.
        ColliderRec* ra = resolve(m->getBody0(), pt.m_index0);
        ColliderRec* rb = resolve(m->getBody1(), pt.m_index1);
        if (!ra || !rb || ra == rb) continue;
        ContactInfo info;
        info.point = toVec(pt.getPositionWorldOnB());
        Vec3 normalOnB = toVec(pt.m_normalWorldOnB);  // from body 1 toward body 0
        auto velocity = [](const btCollisionObject* o) {
            const btRigidBody* b = btRigidBody::upcast(o);
            return b ? toVec(b->getLinearVelocity()) : Vec3(0);
        };
        // The difference of the linear velocities after the substep; spin is not counted, and an
        // object that is not a rigid body counts as standing still.
        info.relativeSpeed = glm::length(velocity(m->getBody0()) - velocity(m->getBody1()));
        // The lower serial becomes `a`, so a pair has one key whatever order Bullet uses. The
        // normal must go on pointing toward `a`: with serials 7 and 3 the key is {3, 7} and the
        // normal is reversed.
        if (ra->serial < rb->serial) {
            info.key = {ra->serial, rb->serial};
            info.normalOnB = normalOnB;
        } else {
            info.key = {rb->serial, ra->serial};
            info.normalOnB = -normalOnB;
        }
        touching.push_back(info);
    }
}

void PhysicsWorld::Impl::writeBack() {
    // Parents first, so that a body on a child object is placed after the body it hangs from.
    std::vector<BodyRec*> order;
    for (auto& b : bodies)
        if (b->inWorld && !b->rb->isKinematic) order.push_back(b.get());
    if (order.size() > 1) {
        auto depth = [](const BodyRec* b) {
            int d = 0;
            for (const SceneObject* o = b->rb->object().parent(); o; o = o->parent()) ++d;
            return d;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](const BodyRec* a, const BodyRec* b) { return depth(a) < depth(b); });
    }
    for (BodyRec* b : order) {
        // A sleeping body is skipped only if its object is still where it was left. If a parent
        // has moved it, it is set back to where the simulation holds it.
        if (!b->body->isActive() && worldPose(b->rb->object()) == b->pose) continue;
        const btTransform& t = b->body->getWorldTransform();
        SceneObject& o = b->rb->object();
        o.setPosition(toVec(t.getOrigin()));
        o.setRotation(toQuat(t.getRotation()));
        // Read back from the object, not from Bullet, since rounding on the way through the
        // parents could differ. sync compares with exactly this value and would otherwise see a
        // move.
        b->pose = worldPose(o);
    }
}

void PhysicsWorld::Impl::findEvents(std::vector<PairKey>& exits, std::vector<PairKey>& enters,
                                    std::vector<ContactInfo>& contacts) {
    // Zones: the broad phase's pairs after the step, confirmed by an exact overlap test.
    std::vector<PairKey> now;
    bool anyZone = false;
    for (const auto& c : colliders)
        if (c->trigger && c->inWorld) {
            anyZone = true;
            break;
        }
    if (anyZone) {
        // Bounds and pairs from the step are out of date once the bodies have moved, so both are
        // refreshed before the search.
        dynamics->updateAabbs();
        dynamics->computeOverlappingPairs();
        btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            // Two solid objects are a matter for contacts, not zones.
            if (a->hasContactResponse() && b->hasContactResponse()) continue;
            OverlapTest test(a);
            dynamics->contactPairTest(a, b, test);
            for (const auto& [ia, ib] : test.hits) {
                ColliderRec* ra = resolve(a, ia);
                ColliderRec* rb = resolve(b, ib);
                // The flags may have changed since the Bullet objects were built, so both
                // colliders must be enabled now and, below, at least one must still be a trigger.
                if (!ra || !rb || ra == rb || !ra->collider->enabled || !rb->collider->enabled) continue;
                if (!ra->collider->isTrigger && !rb->collider->isTrigger) continue;
                now.push_back(ra->serial < rb->serial ? PairKey{ra->serial, rb->serial}
                                                      : PairKey{rb->serial, ra->serial});
            }
        }
        // set_difference needs sorted lists, and a pair must appear only once or it would be
        // reported again as an entry.
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
    }
    // Events are the differences between the last search and this one. With 1-5 and 2-5 before and
    // 2-5 and 3-5 now, 1-5 is an exit and 3-5 an entry; 2-5 gives nothing.
    std::set_difference(zonePairs.begin(), zonePairs.end(), now.begin(), now.end(),
                        std::back_inserter(exits));
    std::set_difference(now.begin(), now.end(), zonePairs.begin(), zonePairs.end(),
                        std::back_inserter(enters));
    zonePairs = std::move(now);

    // Contacts: solid pairs touching in any substep of this frame; new ones are events.
    std::stable_sort(touching.begin(), touching.end(),
                     [](const ContactInfo& x, const ContactInfo& y) { return x.key < y.key; });
    std::vector<PairKey> touchingNow;
    // The stable sort keeps substep order within a key, so the first entry of each pair is its
    // earliest touch in the frame, and that one supplies point and speed. Only pairs absent from
    // the previous stepped frame are new.
    for (const ContactInfo& t : touching) {
        if (!touchingNow.empty() && touchingNow.back() == t.key) continue;
        touchingNow.push_back(t.key);
        if (!std::binary_search(contactPairs.begin(), contactPairs.end(), t.key))
            contacts.push_back(t);
    }
    contactPairs = std::move(touchingNow);
    touching.clear();
}

void PhysicsWorld::Impl::deliver(const std::vector<PairKey>& exits,
                                 const std::vector<PairKey>& enters,
                                 const std::vector<ContactInfo>& contacts) {
    // Delivers one zone event to both sides. The lists were finished before the first handler
    // runs, so handlers may change the scene, but each pair has to be checked again just before it
    // is used.
    auto zone = [&](const PairKey& k, bool enter) {
        if (!live(k.a) || !live(k.b)) return;
        Collider* first = find(k.a)->collider;
        Collider* second = find(k.b)->collider;
        // The zone hears of it first; of two zones, the one numbered lower.
        if (!first->isTrigger && second->isTrigger) std::swap(first, second);
        ObjectRef firstObject = first->object().ref();
        ObjectRef secondObject = second->object().ref();
        SceneObject& f = first->object();
        SceneObject& s = second->object();
        if (enter)
            world.deliverZoneEnter(f, ZoneEvent{s, second, first});
        else
            world.deliverZoneExit(f, ZoneEvent{s, second, first});
        // The first handler may have destroyed either object; the references taken beforehand show
        // it, and the second side then hears nothing.
        if (!firstObject || !secondObject) return;
        if (enter)
            world.deliverZoneEnter(s, ZoneEvent{f, first, second});
        else
            world.deliverZoneExit(s, ZoneEvent{f, first, second});
    };
    // Exits come before entries, so an object going from one zone to another in a single frame
    // leaves the first before it enters the second.
    for (const PairKey& k : exits) zone(k, false);
    for (const PairKey& k : enters) zone(k, true);
    for (const ContactInfo& c : contacts) {
        if (!live(c.key.a) || !live(c.key.b)) continue;
        Collider* a = find(c.key.a)->collider;
        Collider* b = find(c.key.b)->collider;
        ObjectRef ao = a->object().ref();
        ObjectRef bo = b->object().ref();
        // Each side gets the other's object and collider, with a normal that points toward the
        // receiver: normalOnB for `a`, and its opposite for `b` below.
        ContactEvent ea{b->object(), b, a, c.point, c.normalOnB, c.relativeSpeed};
        world.deliverContact(a->object(), ea);
        if (!ao || !bo) continue;
        ContactEvent eb{a->object(), a, b, c.point, -c.normalOnB, c.relativeSpeed};
        world.deliverContact(b->object(), eb);
    }
}

bool PhysicsWorld::Impl::cast(const btVector3& from, const btVector3& to, RaycastHit& hit,
                              LayerMask mask) const {
    // A collider added a moment ago may still be queued, and the ray would pass through it.
    flushPending();
    CastCallback cb(this, from, to, mask);
    dynamics->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitCollider) return false;
    hit.point = toVec(cb.m_hitPointWorld);
    Vec3 n = toVec(cb.m_hitNormalWorld);
    hit.normal = glm::length(n) > 1e-6f ? glm::normalize(n) : Vec3(0);
    // The fraction is of the whole ray: 0.25 on a ray 20 long gives 5.
    hit.distance = static_cast<float>(cb.m_closestHitFraction * (to - from).length());
    hit.collider = cb.hitCollider;
    hit.object = &cb.hitCollider->object();
    // The body comes from the collider, so a hit on a child's collider still names the body it
    // moves with.
    hit.body = cb.hitCollider->attachedBody();
    return true;
}

// --- PhysicsWorld ------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world, const PhysicsSettings& settings)
    : m_impl(std::make_unique<Impl>(world, settings)) {
    // Registers as a system and as the world's physics service, then takes in what is already
    // active. The order of components on an object does not matter, as roles and vehicles are
    // settled at the first sync.
    world.addSystem(this);
    world.setService<PhysicsWorld>(this);
    // Components already active in the scene join now.
    world.visitActive([this](SceneObject& o) {
        for (const auto& c : o.components()) {
            if (auto* col = dynamic_cast<Collider*>(c.get())) addCollider(*col);
            if (auto* rb = dynamic_cast<RigidBody*>(c.get())) addBody(*rb);
            if (auto* m = dynamic_cast<CharacterMover*>(c.get())) addMover(*m);
            if (auto* v = dynamic_cast<VehicleDrive*>(c.get())) addVehicle(*v);
        }
        return true;
    });
}

PhysicsWorld::~PhysicsWorld() {
    // The scene world and the registered components must still exist here. Components get their
    // record pointers and flags cleared, so they do not point at records freed with the Impl right
    // after; the service is cleared only if it is still this one.
    World& w = m_impl->world;
    w.removeSystem(this);
    if (w.service<PhysicsWorld>() == this) w.setService<PhysicsWorld>(nullptr);
    for (auto& c : m_impl->colliders) c->collider->setPhysicsRecord(nullptr);
    for (auto& b : m_impl->bodies) b->rb->setPhysicsRecord(nullptr);
    for (auto& m : m_impl->movers) m->mover->registered = false;
    for (auto& v : m_impl->vehicles) v->drive->registered = false;
}

World& PhysicsWorld::world() const { return m_impl->world; }
const PhysicsSettings& PhysicsWorld::settings() const { return m_impl->settings; }

void PhysicsWorld::syncTransforms() { m_impl->sync(); }

void PhysicsWorld::stepPhysics(World&, float scaledDt) {
    Impl& I = *m_impl;
    // Runs even when no time passes, so that moves made during a pause are seen by casts.
    I.sync();
    if (!(scaledDt > 0) || !std::isfinite(scaledDt)) return;
    const double h = I.settings.fixedStep;
    I.accumulator += scaledDt;
    int n = 0;
    // The small tolerance keeps rounding from costing a substep when the time is a hair short of
    // one. With steps of 0.02 a frame of 0.05 runs two and keeps 0.01.
    while (I.accumulator >= h * (1 - 1e-4) && n < I.settings.maxSubsteps) {
        I.accumulator = std::max(0.0, I.accumulator - h);
        ++n;
        // Movers and vehicles act before Bullet steps, so that the capsules' new poses and the
        // wheel forces count in this same substep.
        for (std::size_t i = 0; i < I.movers.size(); ++i) I.stepMover(*I.movers[i], static_cast<float>(h));
        for (auto& v : I.vehicles) I.driveVehicle(*v);
        // With 0 as the maximum, Bullet makes a single step of exactly the time given and does no
        // accumulating of its own; that happens above.
        I.dynamics->stepSimulation(static_cast<btScalar>(h), 0, static_cast<btScalar>(h));
        I.collectTouching();
    }
    // Time beyond the substeps a frame may take is dropped, not carried into the next frames.
    if (n == I.settings.maxSubsteps) I.accumulator = std::min(I.accumulator, h * 0.5);
    I.substeps += n;
    // Without a substep nothing has moved, and the event lists stay as they are for the next frame
    // that steps.
    if (n == 0) return;
    I.writeBack();
    for (auto& v : I.vehicles) I.updateWheels(*v);
    std::vector<PairKey> exits, enters;
    std::vector<ContactInfo> contacts;
    I.findEvents(exits, enters, contacts);
    if (!exits.empty() || !enters.empty() || !contacts.empty()) I.deliver(exits, enters, contacts);
}

bool PhysicsWorld::rayCast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           RaycastHit& hit, LayerMask mask) const {
    float len = glm::length(direction);
    // The negated comparisons reject NaN as well as zero and negative values.
    if (!(len > 1e-9f) || !(maxDistance > 0) || !std::isfinite(len)) return false;
    // The direction need not have length 1; it is divided by its length, so maxDistance is in
    // world units.
    Vec3 to = origin + direction / len * std::min(maxDistance, kMaxCastLength);
    return m_impl->cast(toBt(origin), toBt(to), hit, mask);
}

bool PhysicsWorld::lineCast(const Vec3& from, const Vec3& to, RaycastHit& hit, LayerMask mask) const {
    float len = glm::length(to - from);
    if (!(len > 1e-9f) || !std::isfinite(len)) return false;
    return m_impl->cast(toBt(from), toBt(to), hit, mask);
}

bool PhysicsWorld::rayCast(const World& world, const Vec3& origin, const Vec3& direction,
                           float maxDistance, RaycastHit& hit, LayerMask mask) {
    // False when the scene has no physics world, so callers need no check of their own.
    const PhysicsWorld* p = of(world);
    return p && p->rayCast(origin, direction, maxDistance, hit, mask);
}

bool PhysicsWorld::lineCast(const World& world, const Vec3& from, const Vec3& to, RaycastHit& hit,
                            LayerMask mask) {
    const PhysicsWorld* p = of(world);
    return p && p->lineCast(from, to, hit, mask);
}

void PhysicsWorld::collectDebugView(DebugView& view) const {
    // Without the flush, colliders just queued would not have inWorld set and would be left out of
    // the picture.
    m_impl->flushPending();
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    for (const auto& r : m_impl->colliders) {
        const ColliderRec& rec = *r;
        const Collider& c = *rec.collider;
        // Standalone colliders count by inWorld, members by having a place in their body's
        // compound.
        if (!c.enabled || !(rec.inWorld || (rec.role == Role::Member && rec.childIndex >= 0))) continue;
        Vec4 colour = kDebugStatic;
        // The first match wins: a zone carried by a character is drawn as a zone, and a collider
        // that moves without a CharacterMover on its own object is drawn as a body.
        if (c.isTrigger)
            colour = kDebugZone;
        else if (c.object().find<CharacterMover>())
            colour = kDebugMover;
        else if (rec.role != Role::Static)
            colour = kDebugBody;
        const Pose pose = worldPose(c.object());
        const Vec3 s = glm::abs(pose.scale);
        const Vec3 at = pose.position + pose.rotation * (c.center * pose.scale);
        const Vec3 x = pose.rotation * kRight, y = pose.rotation * kUp, z = pose.rotation * kForward;
        switch (c.shape()) {
            case ColliderShape::Box:
                view.boxes.push_back({at, glm::abs(static_cast<const BoxCollider&>(c).size) * s * 0.5f,
                                      pose.rotation, colour});
                break;
            case ColliderShape::Sphere: {
                float radius = std::abs(static_cast<const SphereCollider&>(c).radius) * std::max({s.x, s.y, s.z});
                view.circle(at, x, y, radius, colour);
                view.circle(at, y, z, radius, colour);
                view.circle(at, z, x, radius, colour);
                break;
            }
            case ColliderShape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(c);
                float radius = std::abs(cap.radius) * std::max(s.x, s.z);
                // From the centre to the middle of a cap: height 2 and radius 0.5 give 0.5. At 0
                // both circles fall together, which is the ball that makeShape builds.
                float half = std::max(std::abs(cap.height) * s.y * 0.5f - radius, 0.0f);
                Vec3 top = at + y * half, bottom = at - y * half;
                view.circle(top, x, z, radius, colour);
                view.circle(bottom, x, z, radius, colour);
                for (const Vec3& side : {x, -x, z, -z}) view.line(top + side * radius, bottom + side * radius, colour);
                break;
            }
            case ColliderShape::Mesh: {
                // Both lists are reused for each mesh, and indices count from the start of
                // `vertices`, so they have to be emptied together.
                vertices.clear();
                indices.clear();
                c.appendWorldTriangles(vertices, indices);
                for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                    const Vec3& a = vertices[static_cast<std::size_t>(indices[i])];
                    const Vec3& b = vertices[static_cast<std::size_t>(indices[i + 1])];
                    const Vec3& d = vertices[static_cast<std::size_t>(indices[i + 2])];
                    view.line(a, b, colour);
                    view.line(b, d, colour);
                    view.line(d, a, colour);
                }
                break;
            }
        }
    }
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    // Flushed first, so that the count includes colliders waiting in the queue.
    m_impl->flushPending();
    for (const auto& c : m_impl->colliders)
        if (c->inWorld || (c->role == Role::Member && c->childIndex >= 0)) ++s.colliders;
    s.bodies = static_cast<int>(m_impl->bodies.size());
    s.zonePairs = static_cast<int>(m_impl->zonePairs.size());
    s.contactPairs = static_cast<int>(m_impl->contactPairs.size());
    s.substeps = m_impl->substeps;
    return s;
}

// --- Registration ------------------------------------------------------------------------------------

void PhysicsWorld::addCollider(Collider& c) {
    Impl& I = *m_impl;
    if (c.physicsRecord()) return;
    // A number is given once and kept when the collider leaves and returns, so event order does
    // not depend on how often it was switched. Bodies draw from the same counter, and 0 means none
    // yet.
    if (c.physicsSerial() == 0) c.setPhysicsSerial(I.nextSerial++);
    auto owned = std::make_unique<ColliderRec>();
    ColliderRec& rec = *owned;
    rec.collider = &c;
    rec.serial = c.physicsSerial();
    rec.trigger = c.isTrigger;
    rec.role = I.roleOf(c, rec.ownerKey, rec.body);
    c.setPhysicsRecord(&rec);
    I.colliderBySerial[rec.serial] = &rec;
    // A returning collider brings its old, lower number, so it is inserted in order and not
    // appended: 3 goes back between 2 and 4. rebuildCompound takes its child order from this list.
    auto at = std::upper_bound(I.colliders.begin(), I.colliders.end(), rec.serial,
                               [](std::uint64_t s, const std::unique_ptr<ColliderRec>& r) {
                                   return s < r->serial;
                               });
    I.colliders.insert(at, std::move(owned));
    if (rec.role == Role::Excluded) reportExcluded(c);
    if (rec.role == Role::Member) {
        // A member has no object of its own; it becomes solid when the next sync rebuilds the
        // body's compound.
        rec.body->membersDirty = true;
    } else if (rec.role != Role::Excluded) {
        I.buildStandalone(rec, worldPose(c.object()));
        if (c.enabled) I.addToWorld(rec);
    }
}

void PhysicsWorld::removeCollider(Collider& c) {
    Impl& I = *m_impl;
    ColliderRec* rec = c.physicsRecord();
    if (!rec) return;
    // The body's shape still contains this collider until the next sync; resolve finds no record
    // for its serial in the meantime, so hits on it are ignored.
    if (rec->role == Role::Member && rec->body) rec->body->membersDirty = true;
    // Has to come before the record is erased, as the dynamics world still points at the record's
    // object.
    I.destroyStandalone(*rec);
    I.dropPairs(rec->serial);
    I.colliderBySerial.erase(rec->serial);
    c.setPhysicsRecord(nullptr);
    std::erase_if(I.colliders, [rec](const std::unique_ptr<ColliderRec>& r) { return r.get() == rec; });
}

void PhysicsWorld::colliderEnabledChanged(Collider& c) {
    Impl& I = *m_impl;
    ColliderRec* rec = c.physicsRecord();
    if (!rec) return;
    // Done at once and not at the next sync, so that switching a collider off and on again between
    // two steps counts as a new entry into a zone.
    if (!c.enabled) I.dropPairs(rec->serial);
    if (rec->role == Role::Member) {
        // The compound changes only at the next sync. Until then the callbacks check `enabled`
        // themselves, so a disabled member is already out of casts.
        if (rec->body) rec->body->membersDirty = true;
        return;
    }
    if (rec->role == Role::Excluded) return;
    if (c.enabled) {
        const Pose pose = worldPose(c.object());
        // sync passes over disabled colliders, so shape and pose may be out of date by the time
        // one is switched on again.
        if (!(shapeKeyOf(c, pose.scale) == rec->built) || !rec->object)
            I.buildStandalone(*rec, pose);
        else
            I.placeStandalone(*rec, pose);
        I.addToWorld(*rec);
    } else {
        I.removeFromWorld(*rec);
    }
}

void PhysicsWorld::addBody(RigidBody& rb) {
    Impl& I = *m_impl;
    if (rb.physicsRecord()) return;
    if (rb.physicsSerial() == 0) rb.setPhysicsSerial(I.nextSerial++);
    auto rec = std::make_unique<BodyRec>();
    rec->rb = &rb;
    rec->serial = rb.physicsSerial();
    // Set before the next sync recomputes roles, because roleOf makes a collider a member only
    // when its body has a record.
    rb.setPhysicsRecord(rec.get());
    I.buildBody(*rec);
    I.bodies.push_back(std::move(rec));
    // Colliders on this object and its children may now belong to the body; marking them here lets
    // several components join before the roles are computed once.
    I.rolesDirty = true;
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    Impl& I = *m_impl;
    BodyRec* rec = rb.physicsRecord();
    if (!rec) return;
    // Clears every pointer to the record before it is erased below. The former members find a new
    // role at the next sync.
    I.destroyBody(*rec);
    rb.setPhysicsRecord(nullptr);
    std::erase_if(I.bodies, [rec](const std::unique_ptr<BodyRec>& b) { return b.get() == rec; });
    I.rolesDirty = true;
}

void PhysicsWorld::bodyChanged(RigidBody& rb) {
    if (BodyRec* rec = rb.physicsRecord()) m_impl->applyBodyFlags(*rec);
}

void PhysicsWorld::addMover(CharacterMover& m) {
    if (m.registered) return;
    auto rec = std::make_unique<MoverRec>();
    rec->mover = &m;
    m_impl->movers.push_back(std::move(rec));
    m.registered = true;
    // Static colliders on this object and its children become moving ones at the next sync, and
    // stepMover needs the capsule in that role.
    m_impl->rolesDirty = true;
}

void PhysicsWorld::removeMover(CharacterMover& m) {
    if (!m.registered) return;
    std::erase_if(m_impl->movers, [&m](const std::unique_ptr<MoverRec>& r) { return r->mover == &m; });
    m.registered = false;
    // Clears speed and ground contact, so that a mover that joins again does not continue an old
    // fall.
    m.setState(Vec3(0), false, 0);
    m_impl->rolesDirty = true;
}

void PhysicsWorld::addVehicle(VehicleDrive& d) {
    if (d.registered) return;
    // Only the record is made here; sync builds the vehicle, by which time the body on the same
    // object has had a chance to join.
    auto rec = std::make_unique<VehicleRec>();
    rec->drive = &d;
    m_impl->vehicles.push_back(std::move(rec));
    d.registered = true;
}

void PhysicsWorld::removeVehicle(VehicleDrive& d) {
    if (!d.registered) return;
    Impl& I = *m_impl;
    for (auto& v : I.vehicles)
        if (v->drive == &d) I.destroyVehicle(*v);
    std::erase_if(I.vehicles, [&d](const std::unique_ptr<VehicleRec>& r) { return r->drive == &d; });
    d.registered = false;
}

std::unique_ptr<PhysicsWorld> installPhysics(World& world, const PhysicsSettings& settings) {
    // The caller owns the result; letting it go takes physics out of the scene world again.
    return std::make_unique<PhysicsWorld>(world, settings);
}

}  // namespace td
