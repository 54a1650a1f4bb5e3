// The screen-to-canvas mapping: the 1920x1080 frame fits inside the screen, and the canvas
// covers the screen at that scale.
#include "platform/ui/canvas_space.h"

#include <gtest/gtest.h>

using namespace td;

namespace {

struct MapCase {
    Vec2 screen;
    Vec2 pixel;
    Vec2 canvas;
    Vec2 canvasSize;
};

TEST(CanvasSpace, ScreenPixelsMapToCanvasUnits) {
    const MapCase cases[] = {
        {{1920, 1080}, {960, 540}, {960, 540}, {1920, 1080}},
        {{1280, 720}, {640, 360}, {960, 540}, {1920, 1080}},  // same aspect, smaller: scaled
        {{1280, 720}, {0, 0}, {0, 1080}, {1920, 1080}},       // top left: top of the canvas
        {{1280, 720}, {1280, 720}, {1920, 0}, {1920, 1080}},  // bottom right
        {{2400, 1080}, {2400, 0}, {2400, 1080}, {2400, 1080}},  // a 20:9 phone: wider
        {{2560, 1080}, {1280, 540}, {1280, 540}, {2560, 1080}},  // an ultra-wide monitor
        {{1024, 768}, {512, 384}, {960, 720}, {1920, 1440}},  // 4:3: as wide, and taller
        {{800, 600}, {0, 600}, {0, 0}, {1920, 1440}},
        {{720, 1280}, {360, 640}, {960, 1706.667f}, {1920, 3413.333f}},  // upright phone
        {{3200, 1440}, {100, 1340}, {75, 75}, {2400, 1080}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " at " << c.pixel.x
                                        << "," << c.pixel.y);
        Vec2 got = screenToCanvas(c.pixel, c.screen);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-2);
        EXPECT_NEAR(got.y, c.canvas.y, 1e-2);
        Vec2 size = canvasSize(c.screen);
        EXPECT_NEAR(size.x, c.canvasSize.x, 1e-2);
        EXPECT_NEAR(size.y, c.canvasSize.y, 1e-2);
        // The 1920x1080 frame always fits, and one axis is exactly fitted.
        EXPECT_GE(size.x, 1920.0f);
        EXPECT_GE(size.y, 1080.0f);
        EXPECT_TRUE(size.x == 1920.0f || size.y == 1080.0f);
        Vec2 back = canvasToScreen(got, c.screen);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-2);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-2);
        EXPECT_NEAR(canvasScale(c.screen), std::min(c.screen.x / 1920.0f, c.screen.y / 1080.0f), 1e-6);
    }
}

TEST(CanvasSpace, AMinimisedWindowOfNoSizeStaysFinite) {
    Vec2 c = screenToCanvas(Vec2(10, 10), Vec2(0, 0));
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    Vec2 size = canvasSize(Vec2(0, 0));
    EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
}

}  // namespace
