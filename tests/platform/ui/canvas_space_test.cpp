// The screen-to-canvas mapping: the 1920x1080 frame fits inside the screen, and the canvas
// covers the screen at that scale.
#include "platform/ui/canvas_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// With a strip kept along an edge (the ad banner's 96 units), the 1920x1080 frame fits whole
// in the area the strip leaves, which ends at the strip; a full-screen canvas keeps it all,
// and a pixel still maps back to itself.
TEST(CanvasSpace, TheFrameFitsInTheAreaAStripLeaves) {
    struct StripCase {
        Vec2 screen;
        ScreenStrips strips;
        Vec4 area;  // x, y, width, height
    };
    const StripCase cases[] = {
        {{1920, 1080}, {96, 0}, {0, 0, 2090.667f, 1080}},  // 16:9: height-fitted, and wider
        {{1280, 720}, {96, 0}, {0, 0, 2090.667f, 1080}},
        {{1280, 720}, {0, 96}, {0, 96, 2090.667f, 1080}},  // the strip at the bottom
        {{2560, 1080}, {96, 0}, {0, 0, 2787.556f, 1080}},
        {{800, 600}, {96, 0}, {0, 0, 1920, 1344}},  // width-fitted: only the height shrinks
        {{720, 1280}, {96, 0}, {0, 0, 1920, 3317.333f}},
        {{1280, 720}, {0, 0}, {0, 0, 1920, 1080}},  // no strip: the whole canvas
        {{1280, 720}, {-50, 0}, {0, 0, 1920, 1080}},  // a strip below 0 counts as none
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " strips "
                                        << c.strips.top << "/" << c.strips.bottom);
        Vec4 area = canvasArea(c.screen, c.strips, false);
        EXPECT_NEAR(area.x, c.area.x, 0.1);
        EXPECT_NEAR(area.y, c.area.y, 0.1);
        EXPECT_NEAR(area.z, c.area.z, 0.1);
        EXPECT_NEAR(area.w, c.area.w, 0.1);
        EXPECT_GE(area.z, 1920.0f);
        EXPECT_GE(area.w, 1080.0f - 1e-3f);
        Vec2 size = canvasSize(c.screen, c.strips);
        Vec4 full = canvasArea(c.screen, c.strips, true);
        EXPECT_EQ(full, Vec4(0, 0, size.x, size.y));
        // The area and the strips make up the canvas.
        EXPECT_NEAR(area.y + area.w + std::max(c.strips.top, 0.0f), size.y, 1e-2);
        // The canvas still covers the screen: its corner maps to the window's.
        Vec2 corner = canvasToScreen(Vec2(size.x, size.y), c.screen, c.strips);
        EXPECT_NEAR(corner.x, c.screen.x, 1e-2);
        EXPECT_NEAR(corner.y, 0, 1e-2);
        Vec2 p{c.screen.x * 0.3f, c.screen.y * 0.8f};
        Vec2 back = canvasToScreen(screenToCanvas(p, c.screen, c.strips), c.screen, c.strips);
        EXPECT_NEAR(back.x, p.x, 1e-2);
        EXPECT_NEAR(back.y, p.y, 1e-2);
    }
}

TEST(CanvasSpace, AMinimisedWindowOfNoSizeStaysFinite) {
    Vec2 c = screenToCanvas(Vec2(10, 10), Vec2(0, 0));
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    Vec2 size = canvasSize(Vec2(0, 0));
    EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
}

}  // namespace
