/*
 * Start-up launches two independent timers: a routine for the numbered lines and a delayed call
 * for the last one. The delayed call finds Final by its registered name, so the two strings must
 * match.
 */
#include "platform/scene/debug_log.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/clock.h"

#include <fmt/format.h>

namespace td {

TD_REGISTER_CLASS(DebugLog, "DebugLog") {
    c.field("text", &DebugLog::text);
    c.field("interval", &DebugLog::interval);
    c.field("count", &DebugLog::count);
    c.field("finalDelay", &DebugLog::finalDelay);
    c.operation("Final", &DebugLog::Final);
}

void DebugLog::onCreate() { Log::game(fmt::format("{} created: {}", object().name(), text)); }

void DebugLog::onStartup() {
    Log::game(fmt::format("{} started: {}", object().name(), text));
    if (count > 0) startRoutine(ticks());
    if (finalDelay > 0) callLater("Final", finalDelay);
}

void DebugLog::Final() {
    Log::game(fmt::format("{} final at {:.3f}: {}", object().name(), clock().time(), text));
}

Routine DebugLog::ticks() {
    for (int i = 1; i <= count; ++i) {
        // The wait comes before the line: with interval 1 and count 3, lines follow about 1, 2 and
        // 3 seconds after start-up.
        co_await waitSeconds(interval);
        Log::game(fmt::format("{} {} {} at {:.3f}", object().name(), text, i, clock().time()));
    }
}

}  // namespace td
