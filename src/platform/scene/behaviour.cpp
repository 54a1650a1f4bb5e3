/*
 * Behaviours reach the world's clock, store and scheduler through here, so the component must be
 * attached before these calls are made.
 */
#include "platform/scene/behaviour.h"

#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace td {

// The world looks at the flag where it matters (start-up, frame steps, events).
void Behaviour::setEnabled(bool enabled) { m_enabled = enabled; }

bool Behaviour::isActiveAndEnabled() const { return m_enabled && object().activeInScene(); }

// The name is resolved now, not when the delay ends, so a misspelt one is logged at the call and
// nothing is queued. An operation that takes an argument is refused too.
void Behaviour::callLater(std::string_view op, float delay) {
    const OperationInfo* info = classInfo().findOperation(op);
    if (!info || info->arg != ArgKind::None) {
        Log::contentf("{}: {} has no operation '{}' without argument to call later",
                      object().path(), className(), op);
        return;
    }
    world().scheduler().callLater(*this, *info, delay);
}

void Behaviour::startRoutine(Routine routine) { world().scheduler().start(*this, std::move(routine)); }

const Clock& Behaviour::clock() const { return world().clock(); }
float Behaviour::frameTime() const { return world().clock().frameTime(); }
Store& Behaviour::store() const { return world().store(); }

}  // namespace td
