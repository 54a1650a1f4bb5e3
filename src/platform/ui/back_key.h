// The back key (Escape on the desktop, the phone's back button) as the interface hands it out:
// at the input step of every frame in which it went down, the topmost shown element with a
// BackKey component takes it (ui_components.h) and the press is spent, so that what lies under
// that element (a dialog under the ad card, the main menu's own back-key check under a
// dialog) does not see it. With no such element shown the press goes on to the behaviours that
// read the key themselves (the main menu's exit prompt).
//
// "Topmost" is by drawing order, as for fingers: the canvases by sortOrder, and inside a canvas
// the later element in scene order, depth first.
#pragma once

#include "platform/scene/world.h"

#include <memory>

namespace td {

class BackKey;

// The BackKey that would take the back key now, or nullptr.
BackKey* topmostBackKey(World& world);

class BackKeySystem : public WorldSystem {
public:
    explicit BackKeySystem(World& world);
    ~BackKeySystem() override;
    BackKeySystem(const BackKeySystem&) = delete;
    BackKeySystem& operator=(const BackKeySystem&) = delete;

    void readInput(World& world) override;

private:
    World& m_world;
};

// Installs the back key's routing in the world; the owner removes it by destroying it, before
// the world. Install it after the systems that write the keys (the scenario script).
std::unique_ptr<BackKeySystem> installBackKey(World& world);

}  // namespace td
