// A navigation agent: walks its object over the navmesh to a destination, around obstacles
// and other agents, at up to `speed` units per second. The object's position is the agent's
// feet (plus `baseOffset` up); the agent writes it every physics step, and turns the object
// toward where it walks when `updateRotation` is on. Moving the object from game code puts the
// agent at the new place (a warp).
//
// The destination is taken to the nearest navmesh point. On arrival (the remaining distance
// at most `stoppingDistance`, or 0.05 units) the agent stops: its velocity is then exactly
// zero and remainingDistance() keeps the distance it stopped at. Setting the same destination
// again (within 0.001 units) changes nothing; a new one starts a new path.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/component.h"

namespace td {

namespace nav_detail {
struct AgentRec;
}

class NavAgent : public Component {
public:
    float speed = 3.5f;            // world units per second [>= 0]
    float acceleration = 8.0f;     // units per second squared
    float angularSpeed = 360.0f;   // degrees per second the object turns
    float stoppingDistance = 0.0f; // stops this near the destination, world units
    float radius = 0.4f;           // for keeping clear of other agents
    float height = 1.8f;
    float baseOffset = 0.0f;       // the object's height above the agent's feet
    bool updateRotation = true;
    bool avoidance = true;         // steers around other agents

    // Sends the agent to target. False when there is no navmesh near the agent or the target
    // (the destination is still kept, and sought when the agent is placed on a navmesh).
    bool setDestination(const Vec3& target);
    Vec3 destination() const { return m_destination; }
    bool hasDestination() const { return m_hasDestination; }
    // Drops the destination; the agent stops.
    void resetPath();
    // Stops (true) and resumes (false) the walk to the destination.
    void setStopped(bool stopped);
    bool isStopped() const { return m_stopped; }
    void setSpeed(float s) { speed = s; }

    // World units per second; zero while stopped, arrived, or off the navmesh.
    Vec3 velocity() const { return m_velocity; }
    // The length of the path still to walk, world units: along the path's corners; the
    // straight-line distance while a new path is still being looked for; 0 with no destination.
    float remainingDistance() const;
    // True from a new destination until the agent has a path for it.
    bool pathPending() const;
    bool hasPath() const;
    bool isOnNavMesh() const;
    // Puts the agent at position (on the nearest navmesh point) at once.
    void warp(const Vec3& position);

    void onActiveChanged(bool activeInScene) override;
    void onDetach() override;

    // Internal to the navigation system.
    nav_detail::AgentRec* navRecord() const { return m_record; }
    void setNavRecord(nav_detail::AgentRec* r) { m_record = r; }
    void setMeasured(const Vec3& velocity) { m_velocity = velocity; }

private:
    nav_detail::AgentRec* m_record = nullptr;
    Vec3 m_destination{0};
    bool m_hasDestination = false;
    bool m_stopped = false;
    Vec3 m_velocity{0};
};

}  // namespace td
