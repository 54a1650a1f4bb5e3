// Behaviours: components with a lifecycle, the game's code attached to scene objects.
//
// What the runtime calls, per behaviour (world.h lists the whole frame):
// 1. onCreate(), the creation step: once, the first time its object is active in the scene.
//    At a scene load every object active at that moment gets it, in file order, depth first,
//    and all creation steps of the load run before any start-up step. A template copy gets it
//    during the copy.
// 2. onStartup(), the start-up step: once, before the first frame step in which the behaviour
//    is active and enabled.
// 3. onFrame() every frame while active and enabled; onAfterFrame() after all frame steps.
// 4. onZoneEnter/onZoneExit/onContact: delivered to active behaviours of both objects.
// Delayed calls and routines are made here and run by the world's scheduler.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/events.h"
#include "platform/time/routine.h"

#include <string_view>

namespace td {

class Clock;
class Store;

class Behaviour : public Component {
public:
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Sets the flag without telling anyone (content loading, before the object is placed).
    void setEnabledQuiet(bool enabled) { m_enabled = enabled; }
    // Active in the scene and enabled.
    bool isActiveAndEnabled() const;

    virtual void onCreate() {}
    virtual void onStartup() {}
    virtual void onFrame() {}
    virtual void onAfterFrame() {}
    virtual void onZoneEnter(const ZoneEvent&) {}
    virtual void onZoneExit(const ZoneEvent&) {}
    virtual void onContact(const ContactEvent&) {}

    bool created() const { return m_created; }
    bool started() const { return m_started; }

protected:
    // Calls the no-argument operation named op of this behaviour's class after delay seconds
    // of game time. Never cancelled; runs even while the object is inactive; dropped when the
    // object is destroyed. An unknown operation is logged as a content error.
    void callLater(std::string_view op, float delay);
    // Starts a timed routine; its first step runs now.
    void startRoutine(Routine routine);

    // Shorthands to the world's services.
    const Clock& clock() const;
    float frameTime() const;
    Store& store() const;

private:
    friend class World;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_inStartQueue = false;
};

}  // namespace td
