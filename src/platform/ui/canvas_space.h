// The mapping between the screen (window pixels, origin top left, +y down) and the canvas
// (canvas units, origin bottom left, +y up). The canvas scales to match the screen's height:
// it is always 1080 units high and as wide as the screen's aspect ratio makes it (1920 on a
// 16:9 screen, 2400 on a 20:9 phone, 1440 on a 4:3 tablet). One canvas unit is
// screenHeight / 1080 pixels in both directions, so nothing is stretched; elements anchored to
// the right edge stay at the right edge of a wider screen.
//
// The interface's hit tests, the input backend and the renderer all use these functions, so a
// finger lands on what is drawn under it.
#pragma once

#include "platform/base/math.h"

namespace td {

class World;

// Height of the canvas in canvas units, whatever the screen.
inline constexpr float kCanvasHeight = 1080.0f;

// Pixels per canvas unit for a screen of this size (pixels).
float canvasScale(const Vec2& screenSize);
// The canvas's visible width in canvas units (1080 x the screen's aspect ratio).
float canvasVisibleWidth(const Vec2& screenSize);
// (visible width, 1080).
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
// The canvas size of the world's interface: (visible width, 1080).
Vec2 canvasSizeOf(const World& world);

}  // namespace td
