// The screen-to-canvas mapping: the canvas is 1080 high and as wide as the screen's aspect.
#include "platform/ui/canvas_space.h"

#include <gtest/gtest.h>

using namespace td;

namespace {

struct MapCase {
    Vec2 screen;
    Vec2 pixel;
    Vec2 canvas;
    float visibleWidth;
};

TEST(CanvasSpace, ScreenPixelsMapToCanvasUnits) {
    const MapCase cases[] = {
        {{1920, 1080}, {960, 540}, {960, 540}, 1920},
        {{1280, 720}, {640, 360}, {960, 540}, 1920},  // same aspect, smaller: scaled
        {{1280, 720}, {0, 0}, {0, 1080}, 1920},       // top left of the window: top of the canvas
        {{1280, 720}, {1280, 720}, {1920, 0}, 1920},  // bottom right
        {{2400, 1080}, {2400, 0}, {2400, 1080}, 2400},  // a 20:9 phone: a wider canvas
        {{1024, 768}, {512, 384}, {720, 540}, 1440},    // 4:3: a narrower one
        {{3200, 1440}, {100, 1340}, {75, 75}, 2400},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " at " << c.pixel.x
                                        << "," << c.pixel.y);
        Vec2 got = screenToCanvas(c.pixel, c.screen);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-3);
        EXPECT_NEAR(got.y, c.canvas.y, 1e-3);
        EXPECT_NEAR(canvasVisibleWidth(c.screen), c.visibleWidth, 1e-3);
        EXPECT_NEAR(canvasSize(c.screen).y, 1080, 1e-6);
        Vec2 back = canvasToScreen(got, c.screen);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-3);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-3);
        EXPECT_NEAR(canvasScale(c.screen), c.screen.y / 1080.0f, 1e-6);
    }
}

TEST(CanvasSpace, AMinimisedWindowOfNoSizeStaysFinite) {
    Vec2 c = screenToCanvas(Vec2(10, 10), Vec2(0, 0));
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    EXPECT_TRUE(std::isfinite(canvasVisibleWidth(Vec2(0, 0))));
}

}  // namespace
