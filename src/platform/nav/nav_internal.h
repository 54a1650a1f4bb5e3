// Inside the navigation system: the navmesh, its query, the crowd, and the agents' records.
// Included only by the .cpp files of src/platform/nav.
#pragma once

#include "platform/nav/nav_system.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

namespace td::nav_detail {

struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

struct AgentRec {
    NavAgent* agent = nullptr;
    int index = -1;        // in the crowd; -1 while not on a navmesh
    Vec3 feet{0};          // where the agent last put its object's feet
    bool requested = false;  // the crowd has a move target for the destination
    bool arrived = false;
    float arrivedRemaining = 0;
    bool warned = false;
    // What the crowd was given.
    float speed = -1, acceleration = -1, radius = -1, height = -1;
    bool avoidance = true;
    // remainingDistance(), computed once a step when asked.
    mutable long remainingStep = -1;
    mutable float remaining = 0;
};

// What a navmesh is built from: triangles in world units with Recast area ids.
struct BuildInput {
    std::vector<float> vertices;  // x, y, z each
    std::vector<int> triangles;   // three vertex indices each
    std::vector<unsigned char> areas;  // one per triangle
};

// FNV-1a over the input and the settings that shape the navmesh.
std::uint64_t hashInput(const BuildInput& input, const NavSettings& settings);
// Builds Detour navmesh data (allocated with dtAlloc) with Recast; false when there is no
// walkable ground. error says why a build failed.
bool buildNavMeshData(const BuildInput& input, const NavSettings& settings, unsigned char*& data,
                      int& size, std::string& error);
// The cache file of a hash in dir.
std::string cachePath(const std::string& dir, std::uint64_t hash);
// Reads navmesh data for hash from the cache (allocated with dtAlloc); false when there is no
// usable file (a damaged one is reported and ignored).
bool readCache(const std::string& dir, std::uint64_t hash, unsigned char*& data, int& size);
// Writes it (through a temporary file, so that a reader never sees half a file).
bool writeCache(const std::string& dir, std::uint64_t hash, const unsigned char* data, int size,
                std::string& error);

}  // namespace td::nav_detail

namespace td {

struct NavSystem::Impl {
    Impl(World& w, const NavSettings& s) : world(w), settings(s) {}

    World& world;
    NavSettings settings;
    std::unique_ptr<dtNavMesh, nav_detail::MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, nav_detail::QueryDeleter> query;
    std::unique_ptr<dtCrowd, nav_detail::CrowdDeleter> crowd;
    dtQueryFilter filter;
    std::vector<std::unique_ptr<nav_detail::AgentRec>> agents;
    int builds = 0;
    int cacheLoads = 0;
    std::uint64_t hash = 0;
    long step = 0;

    void gather(nav_detail::BuildInput& input) const;
    bool useMesh(unsigned char* data, int size);
    bool makeCrowd();
    void place(nav_detail::AgentRec& a);
    void unplace(nav_detail::AgentRec& a);
    bool request(nav_detail::AgentRec& a, bool same);
    void stop(nav_detail::AgentRec& a);
    void syncParams(nav_detail::AgentRec& a);
    float pathRemaining(const nav_detail::AgentRec& a) const;
    float remaining(const nav_detail::AgentRec& a) const;
    bool nearest(const Vec3& at, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out) const;
};

}  // namespace td
