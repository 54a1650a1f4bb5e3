// The path follower: moves its object along a list of waypoint objects at a set speed, in
// straight lines from one waypoint's position to the next, during its frame step and with
// the scaled frame time (it stands still while play is stopped).
//
// "StartMoving" starts (or resumes) the walk toward the next waypoint; after the last one it
// goes on to the first when `loop` is on, and otherwise stops there, so that the next
// "StartMoving" walks the path again from the first waypoint. "StopMoving" stops it where it
// is. With `moveOnStart` it starts at its start-up step. An empty waypoint is a content error
// (named once) and is passed over.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"

#include <cstddef>
#include <vector>

namespace td {

class PathFollower : public Behaviour {
public:
    std::vector<ObjectRef> waypoints;
    float speed = 2.0f;        // world units per second
    bool loop = false;
    bool moveOnStart = false;
    bool faceMovement = true;  // turns the object (about the up axis) toward where it goes

    void StartMoving();
    void StopMoving();
    bool isMoving() const { return m_moving; }
    // The waypoint it is walking toward.
    std::size_t nextWaypoint() const { return m_next; }

    void onStartup() override;
    void onFrame() override;
    void checkContent(std::vector<std::string>& problems) const override;

private:
    bool m_moving = false;
    bool m_finished = false;
    std::size_t m_next = 0;
    std::vector<bool> m_reported;  // empty waypoints already named in the log
};

}  // namespace td
