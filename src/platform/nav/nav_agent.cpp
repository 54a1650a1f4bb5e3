/*
 * Keeps what the game asks of the agent (the destination and the stopped flag) in the component,
 * and passes it to the navigation system by way of the agent's record. Without a system or a
 * record the requests are still stored, while the path queries answer false or 0. Becoming active
 * adds the agent to the system; becoming inactive or being detached removes it.
 */
#include "platform/nav/nav_agent.h"

#include "platform/nav/nav_internal.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <cmath>

namespace td {

TD_REGISTER_CLASS(NavAgent, "NavAgent") {
    c.field("speed", &NavAgent::speed);
    c.field("acceleration", &NavAgent::acceleration);
    c.field("angularSpeed", &NavAgent::angularSpeed);
    c.field("stoppingDistance", &NavAgent::stoppingDistance);
    c.field("radius", &NavAgent::radius);
    c.field("height", &NavAgent::height);
    c.field("baseOffset", &NavAgent::baseOffset);
    c.field("updateRotation", &NavAgent::updateRotation);
    c.field("avoidance", &NavAgent::avoidance);
}

namespace {
// Not null only when both the system and the agent's record exist, so callers that have checked
// the result may use m_record directly.
NavSystem::Impl* navOf(const NavAgent& a) {
    NavSystem* nav = NavSystem::of(a.world());
    return nav && a.navRecord() ? &nav->impl() : nullptr;
}
}  // namespace

bool NavAgent::setDestination(const Vec3& target) {
    // A NaN or infinite target is refused before anything is stored, so the earlier destination
    // stays in force.
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
    // Compared before m_destination is overwritten. After resetPath even the same point counts as
    // new, because m_hasDestination is false.
    const bool same = m_hasDestination && glm::length(target - m_destination) <= 1e-3f;
    m_destination = target;
    m_hasDestination = true;
    NavSystem::Impl* nav = navOf(*this);
    return nav && nav->request(*m_record, same);
}

void NavAgent::resetPath() {
    m_hasDestination = false;
    if (NavSystem::Impl* nav = navOf(*this)) {
        nav->stop(*m_record);
        // Cleared because hasPath() answers true for an arrived agent.
        m_record->arrived = false;
    }
    m_velocity = Vec3(0);
}

void NavAgent::setStopped(bool stopped) {
    if (m_stopped == stopped) return;
    m_stopped = stopped;
    NavSystem::Impl* nav = navOf(*this);
    if (!nav) return;
    if (stopped)
        nav->stop(*m_record);
    else if (m_hasDestination)
        nav->request(*m_record, false);
}

float NavAgent::remainingDistance() const {
    NavSystem::Impl* nav = navOf(*this);
    return nav ? nav->remaining(*m_record) : 0.0f;
}

bool NavAgent::pathPending() const {
    NavSystem::Impl* nav = navOf(*this);
    // A negative index means the agent has no place in the crowd, so this is tested before
    // getAgent is called with it.
    if (!nav || m_record->index < 0 || !m_record->requested || !nav->crowd) return false;
    unsigned char state = nav->crowd->getAgent(m_record->index)->targetState;
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavAgent::hasPath() const {
    NavSystem::Impl* nav = navOf(*this);
    if (!nav || m_record->index < 0 || !nav->crowd) return false;
    if (m_record->arrived) return true;
    return m_record->requested &&
           nav->crowd->getAgent(m_record->index)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavAgent::isOnNavMesh() const { return navOf(*this) && m_record->index >= 0; }

void NavAgent::warp(const Vec3& position) {
    object().setPosition(position);
    if (NavSystem::Impl* nav = navOf(*this)) {
        nav->unplace(*m_record);
        nav->place(*m_record);
    }
}

void NavAgent::onActiveChanged(bool activeInScene) {
    NavSystem* nav = NavSystem::of(world());
    if (!nav) return;
    if (activeInScene)
        nav->addAgent(*this);
    else
        nav->removeAgent(*this);
}

void NavAgent::onDetach() {
    if (m_record)
        if (NavSystem* nav = NavSystem::of(world())) nav->removeAgent(*this);
}

}  // namespace td
