/*
 * Turns the scene's static colliders into a navmesh and moves agents over it with a Detour crowd.
 * rebuild takes the agents out of the crowd, gathers triangles, gets a mesh for them and puts the
 * agents back; stepPhysics then passes changes made by game code to the crowd, updates it, and
 * writes positions and headings back to the objects. The shared state lives in Impl, where query
 * and crowd depend on the mesh and an agent's index is valid only in the crowd that gave it. Path
 * queries use the mesh and query alone and need no agents.
 */
#include "platform/nav/nav_system.h"

#include "platform/base/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/path_follower.h"
#include "platform/physics/collider.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

namespace td {

using namespace nav_detail;

namespace {

constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 128;
// An agent this near its destination has arrived, whatever its stopping distance.
constexpr float kArriveDistance = 0.05f;
// How far the ends of paths and destinations are looked for on the navmesh.
constexpr float kSearchAcross = 2.0f;
constexpr float kSearchUp = 4.0f;
// A destination moved less than this drags the path's end along (world units).
constexpr float kDragDistance = 1.0f;

// True for objects that navigation moves (their colliders are no obstacles).
bool movedByNavigation(const SceneObject& o) {
    // Looks up through the parents too, because a collider on a child moves along with an agent
    // above it. Baking such a collider in would leave an obstacle where the agent happened to
    // stand at build time.
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->find<NavAgent>() || p->find<PathFollower>()) return true;
    return false;
}

float pathLength(const Vec3& from, const float* corners, int n) {
    float sum = 0;
    Vec3 at = from;
    for (int i = 0; i < n; ++i) {
        Vec3 c(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
        sum += glm::length(c - at);
        at = c;
    }
    return sum;
}

}  // namespace

// --- Building -----------------------------------------------------------------------------------------

void NavSystem::Impl::gather(BuildInput& in) const {
    // Slopes are compared as cosines: a limit of 45 degrees gives 0.707, so a triangle whose unit
    // normal has a y of 0.8 (about 37 degrees) is ground and one with 0.6 is not.
    const float cosSlope = std::cos(glm::radians(std::clamp(settings.agentMaxSlope, 0.0f, 90.0f)));
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    world.visitActive([&](SceneObject& o) {
        bool moved = false, checked = false;
        for (const auto& comp : o.components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || !c->isStaticGeometry()) continue;
            if (!checked) {
                moved = movedByNavigation(o);
                checked = true;
            }
            if (moved) continue;
            vertices.clear();
            indices.clear();
            c->appendWorldTriangles(vertices, indices);
            // Each collider's indices count from its own first vertex, so base must be taken
            // before its vertices are added. With 8 vertices already in, index 2 becomes 10.
            const int base = static_cast<int>(in.vertices.size() / 3);
            for (const Vec3& v : vertices) in.vertices.insert(in.vertices.end(), {v.x, v.y, v.z});
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                const Vec3& a = vertices[static_cast<std::size_t>(indices[i])];
                const Vec3& b = vertices[static_cast<std::size_t>(indices[i + 1])];
                const Vec3& d = vertices[static_cast<std::size_t>(indices[i + 2])];
                Vec3 n = glm::cross(b - a, d - a);
                float len = glm::length(n);
                // Either winding: a floor is ground whichever way its triangles turn.
                bool ground = c->walkable && len > 1e-12f && std::abs(n.y) / len >= cosSlope;
                in.triangles.insert(in.triangles.end(),
                                    {base + indices[i], base + indices[i + 1], base + indices[i + 2]});
                // Steep, degenerate and unwalkable triangles are kept with the null area, so they
                // still act as walls and obstacles. There must be exactly one area per triangle,
                // since Recast reads the two arrays side by side.
                in.areas.push_back(ground ? RC_WALKABLE_AREA : RC_NULL_AREA);
            }
        }
        return true;
    });
}

// Takes over data whatever the outcome, so callers must neither free nor use it afterwards. Null
// data just clears the present mesh. Crowd and query hold pointers to the mesh and therefore go
// first.
bool NavSystem::Impl::useMesh(unsigned char* data, int size) {
    crowd.reset();
    query.reset();
    mesh.reset();
    if (!data) return false;
    mesh.reset(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        // A failed init has not taken the data, so it is freed here. After a successful one the
        // mesh owns it through DT_TILE_FREE_DATA, and resetting the mesh in the next failure
        // branch is enough.
        dtFree(data);
        mesh.reset();
        return false;
    }
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), 4096)) || !makeCrowd()) {
        crowd.reset();
        query.reset();
        mesh.reset();
        return false;
    }
    return true;
}

bool NavSystem::Impl::makeCrowd() {
    crowd.reset(dtAllocCrowd());
    if (!crowd || !crowd->init(std::max(settings.maxAgents, 1),
                               std::max(settings.agentRadius * 3, 2.0f), mesh.get())) {
        crowd.reset();
        return false;
    }
    // Low-cost avoidance: enough for a few pursuers, cheap for many.
    dtObstacleAvoidanceParams low = *crowd->getObstacleAvoidanceParams(0);
    low.velBias = 0.5f;
    low.adaptiveDivs = 5;
    low.adaptiveRings = 2;
    low.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &low);
    return true;
}

// Tries the cheapest source first: the present mesh if the hash is unchanged, then the cache, then
// a full build. When none yields a mesh, the hash goes to 0 and the agents stay unplaced until a
// later rebuild.
void NavSystem::rebuild() {
    Impl& I = *m_impl;
    // Must come before the crowd is replaced, while the indices still belong to it.
    for (auto& a : I.agents) I.unplace(*a);
    BuildInput input;
    I.gather(input);
    bool anyGround = std::find(input.areas.begin(), input.areas.end(), RC_WALKABLE_AREA) != input.areas.end();
    if (!anyGround) {
        I.useMesh(nullptr, 0);
        I.hash = 0;
        return;
    }
    const std::uint64_t hash = hashInput(input, I.settings);
    if (!(hash == I.hash && I.mesh)) {
        unsigned char* data = nullptr;
        int size = 0;
        bool fromCache = !I.settings.cacheDir.empty() && readCache(I.settings.cacheDir, hash, data, size);
        if (fromCache && !I.useMesh(data, size)) {
            Log::warnf("navmesh cache {}: unreadable navmesh; building it again",
                       cachePath(I.settings.cacheDir, hash));
            fromCache = false;
        }
        if (fromCache) {
            ++I.cacheLoads;
        } else {
            std::string error;
            if (!buildNavMeshData(input, I.settings, data, size, error)) {
                if (!error.empty()) Log::warnf("navmesh of '{}': {}", I.world.sceneName(), error);
                I.useMesh(nullptr, 0);
                I.hash = 0;
                return;
            }
            ++I.builds;
            if (!I.settings.cacheDir.empty()) {
                std::string werr;
                // Written before useMesh, which takes over data and may free it. A failed write is
                // only logged, since the mesh in memory is usable without it.
                if (!writeCache(I.settings.cacheDir, hash, data, size, werr))
                    Log::warnf("navmesh cache: {}", werr);
            }
            if (!I.useMesh(data, size)) {
                Log::warnf("navmesh of '{}': Detour could not use the built navmesh", I.world.sceneName());
                I.hash = 0;
                return;
            }
        }
        I.hash = hash;
    } else {
        // The same navmesh: only the crowd starts afresh.
        I.makeCrowd();
    }
    for (auto& a : I.agents) I.place(*a);
}

// --- Agents -------------------------------------------------------------------------------------------

bool NavSystem::Impl::nearest(const Vec3& at, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out) const {
    ref = 0;
    if (!query) return false;
    float p[3] = {at.x, at.y, at.z};
    float e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    float n[3];
    // Detour reports success with ref 0 when the box holds no polygon, so both are tested. out
    // changes only on success.
    if (dtStatusFailed(query->findNearestPoly(p, e, &filter, &ref, n)) || !ref) return false;
    out = Vec3(n[0], n[1], n[2]);
    return true;
}

// Adds the agent to the crowd at the nearest point of the navmesh and moves its object there. Does
// nothing if the agent is already placed or there is no crowd. On failure index stays -1, and
// stepPhysics skips the agent rather than trying again.
void NavSystem::Impl::place(AgentRec& a) {
    if (a.index >= 0 || !crowd) return;
    NavAgent& agent = *a.agent;
    SceneObject& o = agent.object();
    Vec3 feet = o.position() - Vec3(0, agent.baseOffset, 0);
    dtPolyRef ref;
    Vec3 on;
    const float* ext = crowd->getQueryHalfExtents();
    if (!nearest(feet, Vec3(ext[0], ext[1], ext[2]), ref, on)) {
        if (!a.warned)
            Log::contentf("{}: NavAgent is not near the navigation mesh", o.path());
        a.warned = true;
        return;
    }
    dtCrowdAgentParams p{};
    p.radius = std::max(agent.radius, 0.01f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    p.maxSpeed = std::max(agent.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    (agent.avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION : 0);
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    float pos[3] = {on.x, on.y, on.z};
    a.index = crowd->addAgent(pos, &p);
    if (a.index < 0) {
        Log::contentf("{}: NavAgent finds no room: more than {} agents", o.path(), settings.maxAgents);
        return;
    }
    // These are the agent's raw values, not the clamped ones above, because syncParams compares
    // them with the raw fields. If the clamp of a negative speed were stored, it would look
    // changed at every step.
    a.speed = agent.speed;
    a.acceleration = agent.acceleration;
    a.radius = agent.radius;
    a.height = agent.height;
    a.avoidance = agent.avoidance;
    // Has to match the position given to the object below, or stepPhysics would take the snap onto
    // the navmesh for a move by game code and place the agent again.
    a.feet = on;
    a.requested = false;
    a.arrived = false;
    a.remainingStep = -1;
    o.setPosition(on + Vec3(0, agent.baseOffset, 0));
    if (agent.hasDestination() && !agent.isStopped()) request(a, false);
}

void NavSystem::Impl::unplace(AgentRec& a) {
    if (a.index >= 0 && crowd) crowd->removeAgent(a.index);
    a.index = -1;
    a.requested = false;
    a.arrived = false;
    a.agent->setMeasured(Vec3(0));
}

// Gives the crowd the agent's destination. With same set, a path under way or an arrival is left
// alone. True also covers a stopped agent, for which nothing is requested; false means that the
// agent is not placed, no navmesh is near the target, or the crowd refused.
bool NavSystem::Impl::request(AgentRec& a, bool same) {
    if (a.index < 0 || !crowd) return false;
    if (same && (a.requested || a.arrived)) return true;
    if (a.agent->isStopped()) return true;
    const Vec3 target = a.agent->destination();
    float pos[3] = {target.x, target.y, target.z};
    // A destination that moved a little (a pursuer after its target) drags the end of the
    // path along the navmesh instead of searching a new one every frame.
    dtCrowdAgent* ag = crowd->getEditableAgent(a.index);
    // The distance is taken from the end as last dragged, so a target moving 0.2 per call can be
    // followed without a new search even when it goes far in total. Partial paths are left out
    // because their end is not at the target.
    if (a.requested && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->partial &&
        dtVdist2D(ag->targetPos, pos) < kDragDistance &&
        ag->corridor.moveTargetPosition(pos, query.get(), &filter)) {
        // Where the navmesh stops it short (the target just off the mesh, by a wall), the end
        // stays at the edge, at most an agent's radius away.
        const float* end = ag->corridor.getTarget();
        // With an agentRadius of 0.5 the end may lie up to 0.55 from the target. A larger gap
        // means the drag got stuck, for instance behind a wall, and a new path is requested below.
        if (dtVdist2D(end, pos) <= settings.agentRadius + 0.05f && std::abs(end[1] - pos[1]) < kSearchUp) {
            dtVcopy(ag->targetPos, end);
            ag->targetRef = ag->corridor.getLastPoly();
            a.remainingStep = -1;
            return true;
        }
    }
    dtPolyRef ref;
    Vec3 on;
    // The small box is tried first; only if it holds no navmesh does the search widen to 2 units
    // across and 4 up and down. If that fails too, the agent stops where it is.
    if (!nearest(target, Vec3(0.5f, 2.0f, 0.5f), ref, on) &&
        !nearest(target, Vec3(kSearchAcross, kSearchUp, kSearchAcross), ref, on)) {
        stop(a);
        return false;
    }
    pos[0] = on.x;
    pos[1] = on.y;
    pos[2] = on.z;
    if (!crowd->requestMoveTarget(a.index, ref, pos)) return false;
    a.requested = true;
    a.arrived = false;
    a.remainingStep = -1;
    return true;
}

void NavSystem::Impl::stop(AgentRec& a) {
    a.requested = false;
    a.agent->setMeasured(Vec3(0));
    if (a.index < 0 || !crowd) return;
    crowd->resetMoveTarget(a.index);
    dtCrowdAgent* ag = crowd->getEditableAgent(a.index);
    // Without clearing these the crowd would slow the agent only as fast as its acceleration
    // allows, and it would glide on past the stop.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

// Needs a placed agent. stepPhysics calls it before the crowd update, so fields changed by game
// code take effect in the same step; the comparison leaves the crowd alone when nothing differs.
void NavSystem::Impl::syncParams(AgentRec& a) {
    const NavAgent& agent = *a.agent;
    if (a.speed == agent.speed && a.acceleration == agent.acceleration && a.radius == agent.radius &&
        a.height == agent.height && a.avoidance == agent.avoidance)
        return;
    dtCrowdAgentParams p = crowd->getAgent(a.index)->params;
    p.radius = std::max(agent.radius, 0.01f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    p.maxSpeed = std::max(agent.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    (agent.avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION : 0);
    crowd->updateAgentParameters(a.index, &p);
    a.speed = agent.speed;
    a.acceleration = agent.acceleration;
    a.radius = agent.radius;
    a.height = agent.height;
    a.avoidance = agent.avoidance;
}

float NavSystem::Impl::pathRemaining(const AgentRec& a) const {
    const dtCrowdAgent* ag = crowd->getAgent(a.index);
    const dtPathCorridor& c = ag->corridor;
    if (c.getPathCount() == 0) return 0;
    float corners[kMaxCorners * 3];
    int n = 0;
    if (dtStatusFailed(query->findStraightPath(c.getPos(), c.getTarget(), c.getPath(), c.getPathCount(),
                                               corners, nullptr, nullptr, &n, kMaxCorners)))
        return glm::length(Vec3(c.getTarget()[0], c.getTarget()[1], c.getTarget()[2]) -
                           Vec3(ag->npos[0], ag->npos[1], ag->npos[2]));
    Vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
    float sum = pathLength(at, corners, n);
    if (n == kMaxCorners) {
        // More corners than asked for: the rest as the crow flies.
        Vec3 last(corners[(n - 1) * 3], corners[(n - 1) * 3 + 1], corners[(n - 1) * 3 + 2]);
        sum += glm::length(Vec3(c.getTarget()[0], c.getTarget()[1], c.getTarget()[2]) - last);
    }
    return sum;
}

// Gives 0 without a destination, a crowd place or a live request, and the distance kept at arrival
// once arrived. While the path is still being searched it is the straight line to the destination;
// after that the path is measured at most once a step.
float NavSystem::Impl::remaining(const AgentRec& a) const {
    const NavAgent& agent = *a.agent;
    if (!agent.hasDestination() || a.index < 0 || !crowd) return 0;
    if (a.arrived) return a.arrivedRemaining;
    if (!a.requested) return 0;
    const dtCrowdAgent* ag = crowd->getAgent(a.index);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED || ag->targetState == DT_CROWDAGENT_TARGET_NONE)
            return 0;
        return glm::length(agent.destination() - a.feet);
    }
    if (a.remainingStep != step) {
        a.remaining = pathRemaining(a);
        a.remainingStep = step;
    }
    return a.remaining;
}

void NavSystem::addAgent(NavAgent& agent) {
    Impl& I = *m_impl;
    if (agent.navRecord()) return;
    auto rec = std::make_unique<AgentRec>();
    rec->agent = &agent;
    // The agent keeps this raw pointer. It stays valid when the vector grows, because only the
    // unique_ptr is moved and not the record.
    agent.setNavRecord(rec.get());
    AgentRec& a = *rec;
    I.agents.push_back(std::move(rec));
    I.place(a);
}

void NavSystem::removeAgent(NavAgent& agent) {
    Impl& I = *m_impl;
    AgentRec* rec = agent.navRecord();
    if (!rec) return;
    // Gives up the crowd slot while the record still exists. It also writes to the agent, which
    // must therefore still be alive.
    I.unplace(*rec);
    agent.setNavRecord(nullptr);
    std::erase_if(I.agents, [rec](const std::unique_ptr<AgentRec>& a) { return a.get() == rec; });
}

// --- The step -----------------------------------------------------------------------------------------

void NavSystem::stepPhysics(World&, float dt) {
    Impl& I = *m_impl;
    if (!I.crowd || !(dt > 0) || !std::isfinite(dt)) return;
    ++I.step;
    for (auto& r : I.agents) {
        AgentRec& a = *r;
        if (a.index < 0) continue;
        // Moved by game code: put the agent where its object now stands.
        Vec3 feet = a.agent->object().position() - Vec3(0, a.agent->baseOffset, 0);
        // The tolerance absorbs rounding in the stored position. A larger gap, which a changed
        // baseOffset causes too, takes the agent out and puts it back, and that requests its
        // destination anew unless it is stopped.
        if (glm::length(feet - a.feet) > 1e-3f) {
            I.unplace(a);
            I.place(a);
            if (a.index < 0) continue;
        }
        I.syncParams(a);
    }
    I.crowd->update(dt, nullptr);
    for (auto& r : I.agents) {
        AgentRec& a = *r;
        if (a.index < 0) continue;
        NavAgent& agent = *a.agent;
        const dtCrowdAgent* ag = I.crowd->getAgent(a.index);
        if (!ag->active) continue;
        if (a.requested && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            // The crowd's next corners give a lower bound of the path still to walk; only
            // near the end is the whole path measured.
            const float arrive = std::max(agent.stoppingDistance, kArriveDistance);
            bool endInSight = ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
            float r = pathLength(Vec3(ag->npos[0], ag->npos[1], ag->npos[2]), ag->cornerVerts, ag->ncorners);
            if (endInSight || r <= arrive) {
                r = I.pathRemaining(a);
                a.remaining = r;
                a.remainingStep = I.step;
            }
            // With a stoppingDistance of 0 the limit is still 0.05. stop clears requested, so the
            // velocity below is already 0 in the step of arrival, and arrivedRemaining keeps the
            // distance because the crowd's target is gone.
            if (r <= arrive) {
                I.stop(a);
                a.arrived = true;
                a.arrivedRemaining = r;
            }
        } else if (a.requested && ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            I.stop(a);
        }
        Vec3 vel = a.requested ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0);
        agent.setMeasured(vel);
        SceneObject& o = agent.object();
        // Idle agents are written back too, since others can push them aside. feet must be the
        // very value the object gets, or the next step would see a move by game code.
        a.feet = Vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
        o.setPosition(a.feet + Vec3(0, agent.baseOffset, 0));
        Vec3 flat(vel.x, 0, vel.z);
        if (agent.updateRotation && glm::length(flat) > 0.01f) {
            Vec3 f = o.rotation() * kForward;
            // Headings are degrees from +z towards +x, so a velocity of (1, 0, 1) gives 45. With
            // an angularSpeed of 120 and a dt of 0.02 the turn is limited to 2.4 degrees; zero or
            // less turns at once.
            float current = glm::degrees(std::atan2(f.x, f.z));
            float target = glm::degrees(std::atan2(flat.x, flat.z));
            float delta = deltaAngle(current, target);
            if (agent.angularSpeed > 0) {
                float most = agent.angularSpeed * dt;
                delta = std::clamp(delta, -most, most);
            }
            o.setRotation(glm::angleAxis(glm::radians(current + delta), kUp));
        }
    }
}

// --- NavSystem ----------------------------------------------------------------------------------------

NavSystem::NavSystem(World& world, const NavSettings& settings)
    : m_impl(std::make_unique<Impl>(world, settings)) {
    // Matches the flag that buildNavMeshData gives to walkable polygons.
    m_impl->filter.setIncludeFlags(1);
    m_impl->filter.setExcludeFlags(0);
    world.addSystem(this);
    world.setService<NavSystem>(this);
    // Picks up agents that were there before the system. No crowd exists yet, so addAgent only
    // records them and rebuild places them.
    world.visitActive([this](SceneObject& o) {
        for (const auto& c : o.components())
            if (auto* a = dynamic_cast<NavAgent*>(c.get())) addAgent(*a);
        return true;
    });
    // Installed into a running scene: its navmesh now.
    if (!world.roots().empty()) rebuild();
}

NavSystem::~NavSystem() {
    World& w = m_impl->world;
    w.removeSystem(this);
    if (w.service<NavSystem>() == this) w.setService<NavSystem>(nullptr);
    // An agent can outlive the system, and addAgent of a later one would ignore it if it still had
    // a record.
    for (auto& a : m_impl->agents) a->agent->setNavRecord(nullptr);
    m_impl->agents.clear();
    m_impl->crowd.reset();
    m_impl->query.reset();
    m_impl->mesh.reset();
}

const NavSettings& NavSystem::settings() const { return m_impl->settings; }
void NavSystem::setCacheDir(const std::string& dir) { m_impl->settings.cacheDir = dir; }
void NavSystem::onSceneLoaded(World&) { rebuild(); }
bool NavSystem::hasNavMesh() const { return m_impl->mesh != nullptr; }
int NavSystem::buildCount() const { return m_impl->builds; }
int NavSystem::cacheLoads() const { return m_impl->cacheLoads; }
std::uint64_t NavSystem::inputHash() const { return m_impl->hash; }

bool NavSystem::nearestPoint(const Vec3& at, Vec3& out, const Vec3& halfExtents) const {
    dtPolyRef ref;
    return m_impl->nearest(at, halfExtents, ref, out);
}

// Both ends are first moved to the nearest navmesh point, so points starts there and not at from.
// On NoPath points is empty, whatever it held before.
PathStatus NavSystem::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& points) const {
    const Impl& I = *m_impl;
    points.clear();
    if (!I.query) return PathStatus::NoPath;
    const Vec3 ext(kSearchAcross, kSearchUp, kSearchAcross);
    dtPolyRef startRef, endRef;
    Vec3 start, end;
    if (!I.nearest(from, ext, startRef, start) || !I.nearest(to, ext, endRef, end)) return PathStatus::NoPath;
    dtPolyRef path[kMaxPathPolys];
    int n = 0;
    float s[3] = {start.x, start.y, start.z};
    float e[3] = {end.x, end.y, end.z};
    dtStatus status = I.query->findPath(startRef, endRef, s, e, &I.filter, path, &n, kMaxPathPolys);
    if (dtStatusFailed(status) || n == 0) return PathStatus::NoPath;
    // Detour sets the detail bit when the target cannot be reached. Comparing the last polygon
    // also catches a path cut off at kMaxPathPolys.
    const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || path[n - 1] != endRef;
    if (partial) {
        // The reachable point nearest the target, on the last polygon of the path.
        float closest[3];
        if (dtStatusSucceed(I.query->closestPointOnPoly(path[n - 1], e, closest, nullptr)))
            dtVcopy(e, closest);
    }
    float corners[kMaxCorners * 3];
    int nc = 0;
    if (dtStatusFailed(I.query->findStraightPath(s, e, path, n, corners, nullptr, nullptr, &nc, kMaxCorners)) ||
        nc == 0)
        return PathStatus::NoPath;
    points.reserve(static_cast<std::size_t>(nc));
    for (int i = 0; i < nc; ++i) points.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    return partial ? PathStatus::Partial : PathStatus::Complete;
}

void NavSystem::collectDebugView(DebugView& view) const {
    const Impl& I = *m_impl;
    if (!I.mesh) return;
    const dtNavMesh& mesh = *I.mesh;
    const Vec3 lift(0, 0.05f, 0);
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            for (int j = 0; j < poly.vertCount; ++j) {
                const float* a = &tile->verts[poly.verts[j] * 3];
                // The modulo joins the last vertex to the first and closes the outline.
                const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
                view.line(Vec3(a[0], a[1], a[2]) + lift, Vec3(b[0], b[1], b[2]) + lift, kDebugNavMesh);
            }
        }
    }
    if (!I.crowd) return;
    for (const auto& a : I.agents) {
        if (a->index < 0 || !a->requested) continue;
        const dtCrowdAgent* ag = I.crowd->getAgent(a->index);
        Vec3 at(ag->npos[0], ag->npos[1], ag->npos[2]);
        for (int i = 0; i < ag->ncorners; ++i) {
            Vec3 c(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
            view.line(at + lift, c + lift, kDebugPath);
            at = c;
        }
    }
}

std::unique_ptr<NavSystem> installNavigation(World& world, const NavSettings& settings) {
    return std::make_unique<NavSystem>(world, settings);
}

}  // namespace td
