// DebugLog: a behaviour for content authors that writes game log lines, to see when its
// object is created, started and how the clock runs: `text` at the creation step, again at
// start-up, then every `interval` seconds of game time (by a timed routine) up to `count`
// times, and a last line through a delayed call after `finalDelay` seconds.
#pragma once

#include "platform/scene/behaviour.h"

#include <string>

namespace td {

class DebugLog : public Behaviour {
public:
    std::string text = "tick";
    float interval = 1.0f;
    int count = 3;
    float finalDelay = 0.0f;  // 0: no final line

    void onCreate() override;
    void onStartup() override;
    void Final();

private:
    Routine ticks();
};

}  // namespace td
