// The debug overlay: its on/off state and a picture of lines and boxes in world units. While
// it is shown the renderer asks the physics world and the navigation system for their
// pictures (colliders, zones, the navmesh, agents' paths) each drawn frame; anything else may
// add to `view` through the world service DebugOverlay. The renderer draws it over the scene
// and clears it after each drawn frame.
#pragma once

#include "platform/physics/debug_view.h"

namespace td {

class DebugOverlay {
public:
    // On while the player has the overlay shown (F3 toggles it).
    bool shown = false;
    // Lines and boxes to draw this frame; cleared after drawing.
    DebugView view;
};

}  // namespace td
