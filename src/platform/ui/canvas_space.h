// The mapping between the screen (window pixels, origin top left, +y down) and the canvas
// (canvas units, origin bottom left, +y up). The interface is laid out for a 1920x1080 frame,
// and the canvas scales so that this frame always fits inside the window: one canvas unit is
// min(width / 1920, height / 1080) pixels in both directions, so nothing is stretched, and the
// canvas covers the whole window: 1080 units high and wider than 1920 on a wide screen (2400 on
// a 20:9 phone held sideways), 1920 units wide and taller than 1080 on a narrow or upright one
// (1440 high on a 4:3 tablet, 3413 on a 720x1280 phone held upright). Elements anchored to an
// edge stay at that edge; what is centred stays within the 1920x1080 frame in the middle.
//
// The interface's hit tests, the input backend and the renderer all use these functions, so a
// finger lands on what is drawn under it.
#pragma once

#include "platform/base/math.h"

namespace td {

class World;

// The frame the interface is laid out for, in canvas units.
inline constexpr float kCanvasWidth = 1920.0f;
inline constexpr float kCanvasHeight = 1080.0f;

// Pixels per canvas unit for a screen of this size (pixels).
float canvasScale(const Vec2& screenSize);
// The canvas's size in canvas units: the screen's size over canvasScale, at least 1920x1080.
Vec2 canvasSize(const Vec2& screenSize);
// A window position in pixels (origin top left, +y down) to canvas units.
Vec2 screenToCanvas(const Vec2& pixels, const Vec2& screenSize);
// A canvas position to window pixels (origin top left, +y down).
Vec2 canvasToScreen(const Vec2& canvas, const Vec2& screenSize);

// The screen a world's interface is shown on. The interface system holds one as a world
// service; the window sets its size at start and on every resize. Worlds without one (headless
// runs, most tests) use the 1920x1080 reference screen.
class CanvasScreen {
public:
    Vec2 sizePixels{1920, 1080};
};

// The screen size of the world's interface, or the reference 1920x1080.
Vec2 screenSizeOf(const World& world);
// The canvas size of the world's interface.
Vec2 canvasSizeOf(const World& world);

}  // namespace td
