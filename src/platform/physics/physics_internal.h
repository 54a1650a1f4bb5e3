// Inside the physics world: the records that tie the runtime's components to Bullet's objects.
// Included only by the .cpp files of src/platform/physics.
//
// Every Bullet collision object carries, as its user pointer, the record it belongs to and, as
// user index, what kind of record that is (kTagCollider or kTagBody); its second user index is
// an owner key: objects with the same non-zero key never collide (a body and the colliders of
// its children), so that a vehicle does not hit its own parts.
#pragma once

#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace td {
class Collider;
class RigidBody;
class CharacterMover;
class VehicleDrive;
}  // namespace td

namespace td::physics_detail {

// Broadphase groups: static geometry and zones never meet each other; casts are a group of
// their own that zones leave out.
enum Group : int {
    kGroupStatic = 1,
    kGroupStaticZone = 2,
    kGroupMoving = 4,
    kGroupMovingZone = 8,
    kGroupQuery = 16,
};

enum Tag : int { kTagCollider = 1, kTagBody = 2 };

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A world pose: position, rotation and the scale it carries (the product of the local scales).
struct Pose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    bool operator==(const Pose& o) const {
        return position == o.position && rotation == o.rotation && scale == o.scale;
    }
    bool operator!=(const Pose& o) const { return !(*this == o); }
};

// The pose of an object, from its own and its parents' local values.
Pose worldPose(const SceneObject& object);

// What a shape was built from; a change rebuilds it.
struct ShapeKey {
    int kind = -1;
    Vec3 a{0};        // box size, or (radius, height, 0)
    Vec3 center{0};
    Vec3 scale{1};
    std::uint32_t meshVersion = 0;
    std::size_t meshSize = 0;
    bool operator==(const ShapeKey& o) const {
        return kind == o.kind && a == o.a && center == o.center && scale == o.scale &&
               meshVersion == o.meshVersion && meshSize == o.meshSize;
    }
};

ShapeKey shapeKeyOf(const Collider& collider, const Vec3& scale);
// The same as shapeKeyOf(collider, scale) == key, without building a key (once a step for
// every collider).
bool sameShape(const Collider& collider, const ShapeKey& key, const Vec3& scale);

struct BodyRec;

enum class Role { Static, Moving, Member, Excluded };

struct ColliderRec {
    Collider* collider = nullptr;
    std::uint64_t serial = 0;
    Role role = Role::Static;
    bool trigger = false;
    std::uint64_t ownerKey = 0;  // the body it moves with (Moving), or 0
    BodyRec* body = nullptr;     // Member: the body it is part of
    int childIndex = -1;         // Member: its index in the body's compound shape

    // Standalone collision object (Static and Moving).
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCollisionObject> object;  // a kinematic btRigidBody when Moving
    bool inWorld = false;
    bool pendingAdd = false;     // Static: waiting to join the broadphase with its batch
    bool memberEnabled = false;  // Member: enabled when the body's shape was built
    ShapeKey built;
    Pose pose;
    btTransform shapeOffset = btTransform::getIdentity();  // centre offset, scaled
};

struct VehicleRec;

struct BodyRec {
    RigidBody* rb = nullptr;
    std::uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::vector<std::uint64_t> members;  // collider serials by compound child index
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    bool membersDirty = true;
    // What the Bullet body was set up with.
    float builtMass = -1;
    bool builtKinematic = false;
    bool builtGravity = true;
    bool builtFreeze = false;
    float builtDrag = -1;
    float builtAngularDrag = -1;
    Vec3 builtScale{1};
    Pose pose;  // the object's pose as last synced or written back
    VehicleRec* vehicle = nullptr;
};

struct MoverRec {
    CharacterMover* mover = nullptr;
    bool warned = false;
};

// Casts the wheels' rays for a vehicle, past its own parts and zones.
struct WheelRaycaster : public btVehicleRaycaster {
    const btDynamicsWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    int ownerKey = 0;
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;
};

struct WheelRest {
    ObjectRef object;
    Vec3 center{0};            // wheel centre at rest, in the vehicle's space
    Quat localRotation{1, 0, 0, 0};  // the wheel object's rotation relative to the vehicle
};

struct VehicleRec {
    VehicleDrive* drive = nullptr;
    BodyRec* body = nullptr;
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<WheelRest> wheels;
    bool inWorld = false;
    bool warned = false;
};

struct PairKey {
    std::uint64_t a = 0;  // the lower collider number
    std::uint64_t b = 0;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};

struct ContactInfo {
    PairKey key;
    Vec3 point{0};
    Vec3 normalOnB{0};  // points from the collider numbered b toward the one numbered a
    float relativeSpeed = 0;
};

struct OverlapFilter : public btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace td::physics_detail

namespace td {

struct PhysicsWorld::Impl {
    explicit Impl(World& w, const PhysicsSettings& s);
    ~Impl();

    World& world;
    PhysicsSettings settings;

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    physics_detail::OverlapFilter filter;

    std::uint64_t nextSerial = 1;
    std::vector<std::unique_ptr<physics_detail::ColliderRec>> colliders;
    std::unordered_map<std::uint64_t, physics_detail::ColliderRec*> colliderBySerial;
    std::vector<std::unique_ptr<physics_detail::BodyRec>> bodies;
    std::vector<std::unique_ptr<physics_detail::MoverRec>> movers;
    std::vector<std::unique_ptr<physics_detail::VehicleRec>> vehicles;
    bool rolesDirty = false;
    double accumulator = 0;
    ObjectRef mainCamera;  // the main camera found last, for movers that turn by it
    long substeps = 0;

    std::vector<physics_detail::PairKey> zonePairs;     // sorted
    std::vector<physics_detail::PairKey> contactPairs;  // sorted
    std::vector<physics_detail::ContactInfo> touching;  // found during this frame's substeps

    // --- records ---
    physics_detail::ColliderRec* find(std::uint64_t serial) const;
    physics_detail::ColliderRec* resolve(const btCollisionObject* object, int childIndex) const;
    physics_detail::Role roleOf(const Collider& c, std::uint64_t& ownerKey,
                                physics_detail::BodyRec*& body) const;
    void recomputeRoles();
    void dropPairs(std::uint64_t serial);

    // --- standalone colliders ---
    void buildStandalone(physics_detail::ColliderRec& rec, const physics_detail::Pose& pose);
    void destroyStandalone(physics_detail::ColliderRec& rec);
    void addToWorld(physics_detail::ColliderRec& rec);
    void removeFromWorld(physics_detail::ColliderRec& rec);
    void placeStandalone(physics_detail::ColliderRec& rec, const physics_detail::Pose& pose);
    // Static colliders join the broadphase in batches: those added since the last flush join
    // before anything looks at the world (a step, a cast, a debug view), in a scattered order
    // and with the broadphase's tree rebuilt once, so that loading a scene of n static
    // colliders costs about n log n rather than n squared (one by one, in the order of the
    // scene, the tree grows into a list).
    void flushPending() const;
    mutable std::vector<std::uint64_t> pendingStatics;  // serials, in the order added

    // --- bodies ---
    void buildBody(physics_detail::BodyRec& rec);
    void rebuildCompound(physics_detail::BodyRec& rec);
    void applyBodyFlags(physics_detail::BodyRec& rec);
    void addBodyToWorld(physics_detail::BodyRec& rec);
    void removeBodyFromWorld(physics_detail::BodyRec& rec);
    void destroyBody(physics_detail::BodyRec& rec);
    void placeBody(physics_detail::BodyRec& rec, const physics_detail::Pose& pose);

    // --- vehicles ---
    void buildVehicle(physics_detail::VehicleRec& rec);
    void destroyVehicle(physics_detail::VehicleRec& rec);
    void driveVehicle(physics_detail::VehicleRec& rec);
    void updateWheels(physics_detail::VehicleRec& rec);

    // --- the step ---
    void sync();
    void stepMover(physics_detail::MoverRec& rec, float h);
    void collectTouching();
    void writeBack();
    void findEvents(std::vector<physics_detail::PairKey>& exits,
                    std::vector<physics_detail::PairKey>& enters,
                    std::vector<physics_detail::ContactInfo>& contacts);
    void deliver(const std::vector<physics_detail::PairKey>& exits,
                 const std::vector<physics_detail::PairKey>& enters,
                 const std::vector<physics_detail::ContactInfo>& contacts);
    bool live(std::uint64_t serial) const;

    bool cast(const btVector3& from, const btVector3& to, RaycastHit& hit, LayerMask mask) const;
};

}  // namespace td
