// Navigation: a navmesh of the running scene built with Recast, paths and agents on Detour.
// Recast's and Detour's types stay inside src/platform/nav.
//
// Setting up: installNavigation(world, settings) makes the system, registers it as a system of
// the frame and as world.service<NavSystem>(), and takes in the agents already active. Install
// it before the first scene load and before the physics world (so that agents move before the
// physics step looks at their colliders); destroy it before its World.
//
// The navmesh. When a scene has loaded (after its creation steps), the system gathers the
// static, solid, enabled colliders of the active objects (see collider.h): the faces of those
// marked `walkable` that are no steeper than settings().agentMaxSlope are ground; everything
// else of them is an obstacle. Colliders on objects with a NavAgent or a PathFollower are left
// out (they move). The navmesh is built for an agent of settings().agentRadius and agentHeight.
// The input is hashed (geometry and settings); with a cache folder set, the built navmesh is
// kept there as HASH.navmesh and a later load with the same hash reads it instead of building,
// in this process or the next. A scene without walkable colliders has no navmesh. The navmesh
// does not follow colliders that move or change after the load; rebuild() builds it again.
//
// Agents (nav_agent.h) move every physics step (frame step 3) with the scaled frame time.
#pragma once

#include "platform/base/math.h"
#include "platform/physics/debug_view.h"
#include "platform/scene/world.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace td {

class NavAgent;

struct NavSettings {
    std::string cacheDir;        // where built navmeshes are kept; empty: no cache
    float cellSize = 0.2f;       // voxel size across, world units [> 0]
    float cellHeight = 0.1f;     // voxel size up, world units [> 0]
    float agentRadius = 0.4f;    // how far the mesh keeps from walls, world units
    float agentHeight = 1.8f;    // headroom needed, world units
    float agentMaxClimb = 0.4f;  // highest step, world units
    float agentMaxSlope = 45.0f; // steepest walkable ground, degrees
    int maxAgents = 64;          // agents that can move at once
};

enum class PathStatus {
    NoPath,    // no navmesh, or an end is not near it
    Partial,   // the target cannot be reached; the path ends at the nearest reachable point
    Complete,  // the path reaches the target (its nearest point on the navmesh)
};

class NavSystem : public WorldSystem {
public:
    NavSystem(World& world, const NavSettings& settings = {});
    ~NavSystem() override;
    NavSystem(const NavSystem&) = delete;
    NavSystem& operator=(const NavSystem&) = delete;

    // The world's navigation, or nullptr when none was installed.
    static NavSystem* of(const World& world) { return world.service<NavSystem>(); }
    const NavSettings& settings() const;
    // Used from the next build on.
    void setCacheDir(const std::string& dir);

    void onSceneLoaded(World& world) override;
    void stepPhysics(World& world, float scaledDt) override;

    // Builds the navmesh of what is active now (or reads it from the cache) and puts every
    // agent on it again.
    void rebuild();
    bool hasNavMesh() const;

    // A path over the navmesh from `from` to `to` (each taken to the nearest navmesh point
    // within 2 units across and 4 up or down), as corner points from start to end, both
    // included. points is cleared first; it stays empty with NoPath.
    PathStatus findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& points) const;
    // The nearest navmesh point to `at` within halfExtents; false when there is none.
    bool nearestPoint(const Vec3& at, Vec3& out, const Vec3& halfExtents = Vec3(2, 4, 2)) const;

    // Appends the navmesh's polygon edges and the agents' paths as lines.
    void collectDebugView(DebugView& view) const;

    // Navmeshes built with Recast, and read from the cache, since this system was made.
    int buildCount() const;
    int cacheLoads() const;
    // The hash of the last navmesh's input (0 before the first build).
    std::uint64_t inputHash() const;

    // Called by agents as they become active or inactive in the scene.
    void addAgent(NavAgent& agent);
    void removeAgent(NavAgent& agent);

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// Makes the navigation system of `world` (see the top of this file).
std::unique_ptr<NavSystem> installNavigation(World& world, const NavSettings& settings = {});

}  // namespace td
