/*
 * Keeps named booleans together with the game time at which each last changed, so that readers can
 * tell both the state and its age.
 */
#include "platform/anim/animation_controller.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace td {

TD_REGISTER_CLASS(AnimationController, "AnimationController") {
    c.field("parameters", &AnimationController::parameters);
}

void AnimationController::onAttached() {
    // emplace leaves an existing value alone, so a parameter set before this point keeps it.
    for (const std::string& p : parameters) m_values.emplace(p, false);
}

void AnimationController::setBool(const std::string& name, bool value) {
    // Reports an undeclared name but stores it all the same, so the message comes once per name.
    // With no declared parameters, any name is accepted.
    if (!parameters.empty() && !m_values.contains(name))
        Log::contentf("{}: AnimationController has no parameter '{}'", object().path(), name);
    auto [it, inserted] = m_values.try_emplace(name, value);
    // Setting the same value again keeps the old time, so repeated calls do not make a change look
    // recent.
    if (inserted || it->second != value) {
        it->second = value;
        m_changedAt[name] = world().clock().time();
    }
}

bool AnimationController::getBool(const std::string& name) const {
    auto it = m_values.find(name);
    return it != m_values.end() && it->second;
}

double AnimationController::changedAt(const std::string& name) const {
    auto it = m_changedAt.find(name);
    // A time far in the past stands for no recorded change.
    return it == m_changedAt.end() ? -1e9 : it->second;
}

}  // namespace td
