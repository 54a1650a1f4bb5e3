// What the debug overlay shows: the physical world's picture (colliders, zones, the navmesh),
// as lines and boxes in world units. Any part of the platform may add to it through the
// world service DebugOverlay while the overlay is on; the renderer draws it over the scene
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
