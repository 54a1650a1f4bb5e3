// The physics world of one World: Bullet behind the runtime's colliders, rigid bodies,
// character movers, vehicle drives and casts. Bullet's types stay inside src/platform/physics.
//
// Setting up: installPhysics(world) makes the physics world, registers it as a system of the
// frame and as the service world.service<PhysicsWorld>(), and takes in the components that
// are already active. It must be installed before the first scene load and destroyed before
// its World (keep it next to the World, declared after it).
//
// One physics step (frame step 3, stepPhysics with the scaled frame time):
// 1. colliders and bodies follow their objects: poses moved by game code since the last step,
//    changed sizes, enabled flags, kinematic switches are taken in;
// 2. fixed substeps of settings().fixedStep seconds (at most maxSubsteps a frame; leftover
//    time waits for the next frame): character movers and vehicle drives move, then Bullet
//    steps;
// 3. dynamic bodies write their poses back to their objects, wheels follow their springs,
//    vehicle drives write their speed to the saved progress;
// 4. zone entries and exits and first contacts are found and delivered to the behaviours of
//    both objects, exits first, then entries, then contacts; within each kind in the order of
//    the colliders' numbers (the order they first joined the world), so every run of the same
//    input gives the same order. An event whose collider was disabled or deactivated by an
//    earlier event of the same step is not delivered.
// With a frame time of 0 (play stopped) nothing moves and no event is found.
//
// Casts see the state of the last step plus what game code moved and syncTransforms() took
// in. They never hit trigger colliders; the default layer mask leaves out kLayerIgnoreCasts.
#pragma once

#include "platform/base/math.h"
#include "platform/physics/debug_view.h"
#include "platform/scene/scene_layers.h"
#include "platform/scene/world.h"

#include <cstdint>
#include <memory>

namespace td {

class Collider;
class RigidBody;
class CharacterMover;
class VehicleDrive;
class SceneObject;

// One bit per layer (0-31).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
inline constexpr LayerMask layerBit(int layer) { return LayerMask(1) << (layer & 31); }
inline constexpr LayerMask kDefaultCastMask = kAllLayers & ~layerBit(kLayerIgnoreCasts);

// The first thing a cast hit.
struct RaycastHit {
    Vec3 point{0};          // world position of the hit
    Vec3 normal{0};         // the surface's outward normal there, unit length
    float distance = 0;     // from the cast's start, world units
    Collider* collider = nullptr;
    SceneObject* object = nullptr;  // the collider's object
    RigidBody* body = nullptr;      // the rigid body it belongs to, if any
};

struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0};   // units per second squared
    float fixedStep = 1.0f / 60;  // seconds per substep
    int maxSubsteps = 4;          // per frame
};

class PhysicsWorld : public WorldSystem {
public:
    PhysicsWorld(World& world, const PhysicsSettings& settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world's physics, or nullptr when none was installed.
    static PhysicsWorld* of(const World& world) { return world.service<PhysicsWorld>(); }
    World& world() const;
    const PhysicsSettings& settings() const;

    void stepPhysics(World& world, float scaledDt) override;
    // Takes in what game code changed since the last step (poses, sizes, flags) without
    // stepping, so that casts see it.
    void syncTransforms();

    // The first hit along a ray from origin in direction (need not be unit length), at most
    // maxDistance long. False, with hit untouched, when nothing is hit.
    bool rayCast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 LayerMask mask = kDefaultCastMask) const;
    // The first hit on the segment from `from` to `to`; distance is measured from `from`.
    bool lineCast(const Vec3& from, const Vec3& to, RaycastHit& hit,
                  LayerMask mask = kDefaultCastMask) const;
    // The same through a world: false when the world has no physics.
    static bool rayCast(const World& world, const Vec3& origin, const Vec3& direction,
                        float maxDistance, RaycastHit& hit, LayerMask mask = kDefaultCastMask);
    static bool lineCast(const World& world, const Vec3& from, const Vec3& to, RaycastHit& hit,
                         LayerMask mask = kDefaultCastMask);

    // Appends the colliders (bodies, movers, zones, static geometry) as lines and boxes.
    void collectDebugView(DebugView& view) const;

    struct Stats {
        int colliders = 0;       // colliders in the world (enabled, active)
        int bodies = 0;          // rigid bodies
        int zonePairs = 0;       // colliders inside zones now
        int contactPairs = 0;    // solid pairs touching now
        long substeps = 0;       // substeps run since the start
    };
    Stats stats() const;

    // Called by the components as they become active or inactive in the scene, change or go.
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void colliderEnabledChanged(Collider& collider);
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    void bodyChanged(RigidBody& body);
    void addMover(CharacterMover& mover);
    void removeMover(CharacterMover& mover);
    void addVehicle(VehicleDrive& drive);
    void removeVehicle(VehicleDrive& drive);

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// Makes the physics world of `world` (see the top of this file). Keep the result alive for as
// long as the world runs; destroying it takes physics out of the world.
std::unique_ptr<PhysicsWorld> installPhysics(World& world, const PhysicsSettings& settings = {});

}  // namespace td
