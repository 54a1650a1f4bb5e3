// The mapping between the screen (window pixels, origin top left, +y down) and the canvas
// (canvas units, origin bottom left, +y up). The interface is laid out for a 1920x1080 frame,
// and the canvas scales so that this frame always fits inside the window: one canvas unit is
// min(width / 1920, height / 1080) pixels in both directions, so nothing is stretched, and the
// canvas covers the whole window: 1080 units high and wider than 1920 on a wide screen (2400 on
// a 20:9 phone held sideways), 1920 units wide and taller than 1080 on a narrow or upright one
// (1440 high on a 4:3 tablet, 3413 on a 720x1280 phone held upright). Elements anchored to an
// edge stay at that edge; what is centred stays within the 1920x1080 frame in the middle.
//
// An overlay may keep a strip along the top or bottom edge for itself (the ad banner, which
// never goes away). Then the frame that must fit is 1920 wide and 1080 plus the strips high,
// and every canvas but the overlay's own lays its elements out in the area the strips leave
// free, as on a phone's safe area: what is anchored to the top edge sits under the strip, and
// the 1920x1080 frame still fits whole in the free area.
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

// The strips kept along the top and bottom edges, in canvas units (none by default). The ad
// service holds one as a world service while its banner shows.
class ScreenStrips {
public:
    float top = 0;
    float bottom = 0;
};

// Pixels per canvas unit for a screen of this size (pixels): the 1920x1080 frame and the strips
// fit inside it.
float canvasScale(const Vec2& screenSize, const ScreenStrips& strips = {});
// The canvas's size in canvas units: the screen's size over canvasScale, at least 1920 wide and
// 1080 plus the strips high.
Vec2 canvasSize(const Vec2& screenSize, const ScreenStrips& strips = {});
// The rectangle (x, y, width, height; canvas units) a canvas lays its elements out in: the
// whole canvas for one that draws over the strips (fullScreen), else what the strips leave.
Vec4 canvasArea(const Vec2& screenSize, const ScreenStrips& strips, bool fullScreen);
// A window position in pixels (origin top left, +y down) to canvas units.
Vec2 screenToCanvas(const Vec2& pixels, const Vec2& screenSize, const ScreenStrips& strips = {});
// A canvas position to window pixels (origin top left, +y down).
Vec2 canvasToScreen(const Vec2& canvas, const Vec2& screenSize, const ScreenStrips& strips = {});

// The screen a world's interface is shown on. The interface system holds one as a world
// service; the window sets its size at start and on every resize. Worlds without one (headless
// runs, most tests) use the 1920x1080 reference screen.
class CanvasScreen {
public:
    Vec2 sizePixels{1920, 1080};
};

// The screen size of the world's interface, or the reference 1920x1080.
Vec2 screenSizeOf(const World& world);
// The strips kept on the world's screen (none when no ScreenStrips service is set).
ScreenStrips stripsOf(const World& world);
// The canvas size of the world's interface.
Vec2 canvasSizeOf(const World& world);
// The area a canvas of the world lays its elements out in (see canvasArea).
Vec4 canvasAreaOf(const World& world, bool fullScreen);

}  // namespace td
