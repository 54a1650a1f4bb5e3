#include "platform/ui/canvas_space.h"

#include "platform/scene/world.h"

#include <algorithm>

namespace td {

namespace {
// A window can be reported as 0 pixels high while minimised: keep the maths finite.
Vec2 usable(const Vec2& s) { return {std::max(s.x, 1.0f), std::max(s.y, 1.0f)}; }
// The height the screen must hold: the frame and the strips (a strip is never negative).
float frameHeight(const ScreenStrips& strips) {
    return kCanvasHeight + std::max(strips.top, 0.0f) + std::max(strips.bottom, 0.0f);
}
}  // namespace

float canvasScale(const Vec2& screenSize, const ScreenStrips& strips) {
    Vec2 s = usable(screenSize);
    return std::min(s.x / kCanvasWidth, s.y / frameHeight(strips));
}

Vec2 canvasSize(const Vec2& screenSize, const ScreenStrips& strips) {
    Vec2 s = usable(screenSize);
    float h = frameHeight(strips);
    float k = canvasScale(s, strips);
    // The fitted axis is exact, whatever the rounding of the division.
    return {s.x / kCanvasWidth <= s.y / h ? kCanvasWidth : s.x / k,
            s.y / h <= s.x / kCanvasWidth ? h : s.y / k};
}

Vec4 canvasArea(const Vec2& screenSize, const ScreenStrips& strips, bool fullScreen) {
    Vec2 size = canvasSize(screenSize, strips);
    if (fullScreen) return {0, 0, size.x, size.y};
    float top = std::max(strips.top, 0.0f), bottom = std::max(strips.bottom, 0.0f);
    return {0, bottom, size.x, size.y - top - bottom};
}

Vec2 screenToCanvas(const Vec2& pixels, const Vec2& screenSize, const ScreenStrips& strips) {
    Vec2 s = usable(screenSize);
    float k = 1.0f / canvasScale(s, strips);
    return {pixels.x * k, (s.y - pixels.y) * k};
}

Vec2 canvasToScreen(const Vec2& canvas, const Vec2& screenSize, const ScreenStrips& strips) {
    Vec2 s = usable(screenSize);
    float k = canvasScale(s, strips);
    return {canvas.x * k, s.y - canvas.y * k};
}

Vec2 screenSizeOf(const World& world) {
    if (const CanvasScreen* screen = world.service<CanvasScreen>()) return screen->sizePixels;
    return {1920, 1080};
}

ScreenStrips stripsOf(const World& world) {
    if (const ScreenStrips* strips = world.service<ScreenStrips>()) return *strips;
    return {};
}

Vec2 canvasSizeOf(const World& world) { return canvasSize(screenSizeOf(world), stripsOf(world)); }

Vec4 canvasAreaOf(const World& world, bool fullScreen) {
    return canvasArea(screenSizeOf(world), stripsOf(world), fullScreen);
}

}  // namespace td
