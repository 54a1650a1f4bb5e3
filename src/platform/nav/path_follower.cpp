/*
 * Spends each frame's travel distance along the waypoint list, carrying what is left over at a
 * waypoint into the next leg, so that corners cost no speed. m_next keeps the place in the path
 * across stops, m_finished marks a path walked to its end, and onFrame does nothing until
 * StartMoving has set m_moving.
 */
#include "platform/nav/path_follower.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <cmath>

namespace td {

TD_REGISTER_CLASS(PathFollower, "PathFollower") {
    c.field("waypoints", &PathFollower::waypoints);
    c.field("speed", &PathFollower::speed);
    c.field("loop", &PathFollower::loop);
    c.field("moveOnStart", &PathFollower::moveOnStart);
    c.field("faceMovement", &PathFollower::faceMovement);
    c.operation("StartMoving", &PathFollower::StartMoving);
    c.operation("StopMoving", &PathFollower::StopMoving);
}

void PathFollower::StartMoving() {
    if (waypoints.empty()) {
        Log::contentf("{}: PathFollower has no waypoints to move along", object().path());
        return;
    }
    // At the end of the path m_next still names the last waypoint, so m_finished is what sends a
    // new start back to the first. After StopMoving it is false and the walk resumes where it was.
    if (m_finished || m_next >= waypoints.size()) m_next = 0;
    m_finished = false;
    m_moving = true;
}

void PathFollower::StopMoving() { m_moving = false; }

void PathFollower::onStartup() {
    if (moveOnStart) StartMoving();
}

void PathFollower::onFrame() {
    if (!m_moving || waypoints.empty()) return;
    float left = speed * frameTime();
    // Negated so that a NaN distance returns too, like a zero frame time or a negative speed.
    if (!(left > 0)) return;
    SceneObject& self = object();
    m_reported.resize(waypoints.size(), false);
    // Every waypoint may be reached within one frame, but no more than one round of them, so
    // that waypoints on one spot cannot hold the frame.
    for (std::size_t visits = 0; visits <= waypoints.size() && left > 0 && m_moving; ++visits) {
        if (m_next >= waypoints.size()) m_next = 0;
        SceneObject* target = waypoints[m_next].get();
        if (!target) {
            if (!m_reported[m_next])
                Log::contentf("{}: PathFollower waypoint {} is empty", self.path(), m_next);
            m_reported[m_next] = true;
        } else {
            const Vec3 at = self.position();
            const Vec3 goal = target->position();
            const Vec3 d = goal - at;
            const float dist = glm::length(d);
            if (faceMovement && (d.x * d.x + d.z * d.z) > 1e-8f)
                self.setRotation(lookRotation(Vec3(d.x, 0, d.z)));
            if (dist > left) {
                // dist is greater than left, which is above 0, so this never divides by zero.
                self.setPosition(at + d / dist * left);
                return;
            }
            // With left at 0.5 and the waypoint 0.2 away, the object lands exactly on it and 0.3
            // goes to the next leg.
            self.setPosition(goal);
            left -= dist;
        }
        // On to the next waypoint.
        if (m_next + 1 < waypoints.size()) {
            ++m_next;
        } else if (loop) {
            m_next = 0;
        } else {
            m_moving = false;
            m_finished = true;
        }
    }
}

void PathFollower::checkContent(std::vector<std::string>& problems) const {
    if (waypoints.empty()) problems.push_back("PathFollower has no waypoints to move along");
    for (std::size_t i = 0; i < waypoints.size(); ++i)
        if (!waypoints[i]) problems.push_back(fmt::format("PathFollower waypoint {} is empty", i));
}

}  // namespace td
