#include "platform/ui/canvas_space.h"

#include "platform/scene/world.h"

#include <algorithm>

namespace td {

namespace {
// A window can be reported as 0 pixels high while minimised: keep the maths finite.
Vec2 usable(const Vec2& s) { return {std::max(s.x, 1.0f), std::max(s.y, 1.0f)}; }
}  // namespace

float canvasScale(const Vec2& screenSize) {
    Vec2 s = usable(screenSize);
    return std::min(s.x / kCanvasWidth, s.y / kCanvasHeight);
}

Vec2 canvasSize(const Vec2& screenSize) {
    Vec2 s = usable(screenSize);
    float k = canvasScale(s);
    // The fitted axis is exact, whatever the rounding of the division.
    return {s.x / kCanvasWidth <= s.y / kCanvasHeight ? kCanvasWidth : s.x / k,
            s.y / kCanvasHeight <= s.x / kCanvasWidth ? kCanvasHeight : s.y / k};
}

Vec2 screenToCanvas(const Vec2& pixels, const Vec2& screenSize) {
    Vec2 s = usable(screenSize);
    float k = 1.0f / canvasScale(s);
    return {pixels.x * k, (s.y - pixels.y) * k};
}

Vec2 canvasToScreen(const Vec2& canvas, const Vec2& screenSize) {
    Vec2 s = usable(screenSize);
    float k = canvasScale(s);
    return {canvas.x * k, s.y - canvas.y * k};
}

Vec2 screenSizeOf(const World& world) {
    if (const CanvasScreen* screen = world.service<CanvasScreen>()) return screen->sizePixels;
    return {1920, 1080};
}

Vec2 canvasSizeOf(const World& world) { return canvasSize(screenSizeOf(world)); }

}  // namespace td
