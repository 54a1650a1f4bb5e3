// Any window shape: every button shown on the real screens lies inside the window at 1280x720,
// 800x600, 720x1280 and 2560x1080 (the 1920x1080 frame fits inside the window, the canvas
// covers it).
#include "flow_game.h"

#include "platform/ui/canvas_space.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <string>
#include <vector>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

// The buttons shown now whose rectangle is not wholly inside the canvas (the window), with
// where they are; and how many were checked.
std::vector<std::string> buttonsOutside(World& world, int& checked) {
    std::vector<std::string> out;
    Vec2 canvas = canvasSizeOf(world);
    world.visitActive([&](SceneObject& o) {
        if (!o.find<Button>() || !o.find<UiRect>()) return true;
        Image* image = o.find<Image>();
        if (image && !image->enabled) return true;
        ++checked;
        Vec4 r = o.find<UiRect>()->canvasRect();
        const float slack = 0.5f;
        if (r.x < -slack || r.y < -slack || r.x + r.z > canvas.x + slack ||
            r.y + r.w > canvas.y + slack)
            out.push_back(fmt::format("{} at ({:.0f}, {:.0f}) {:.0f}x{:.0f} in {:.0f}x{:.0f}",
                                      o.path(), r.x, r.y, r.z, r.w, canvas.x, canvas.y));
        return true;
    });
    return out;
}

struct Shape {
    int w, h;
};

class CanvasFit : public ::testing::TestWithParam<Shape> {
protected:
    void check(FlowGame& g, const std::string& what) {
        SCOPED_TRACE(what);
        int checked = 0;
        std::vector<std::string> outside = buttonsOutside(g.world(), checked);
        EXPECT_GT(checked, 0) << "no button shown";
        EXPECT_TRUE(outside.empty()) << fmt::format("{}", fmt::join(outside, "\n"));
    }
    void onScreen(FlowGame& g) {
        screen.sizePixels = Vec2(GetParam().w, GetParam().h);
        g.world().setService<CanvasScreen>(&screen);
    }

    SaveFile save;
    test::LogCapture log;
    CanvasScreen screen;
};

TEST_P(CanvasFit, EveryShownButtonLiesInsideTheWindow) {
    {
        FlowGame g(save);
        onScreen(g);
        g.step(2);
        check(g, "main menu");
        g.pressBack();
        check(g, "exit prompt");
        g.click("NoButton");
        g.world().findPath("Canvas/RateUsDialog")->setActive(true);
        check(g, "rate prompt");
        g.world().setService<CanvasScreen>(nullptr);
    }
    for (const char* scene : {"LevelSelection", "LevelSelection11"}) {
        FlowGame g(save, scene);
        onScreen(g);
        g.step(2);
        check(g, scene);
        g.world().setService<CanvasScreen>(nullptr);
    }
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    onScreen(g);
    g.step(2);
    // The card's OK shows once its text is typed in.
    ASSERT_TRUE(g.runUntil([&] { return g.find("OkButton") != nullptr; }, 5));
    check(g, "objective card");
    g.pressOk();
    g.step();
    check(g, "in play");
    g.pressBack();
    check(g, "pause dialog");
    g.pressBack();
    g.completeLevel();
    check(g, "complete dialog");
    g.world().setService<CanvasScreen>(nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, CanvasFit,
                         ::testing::Values(Shape{1280, 720}, Shape{800, 600}, Shape{720, 1280},
                                           Shape{2560, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return fmt::format("{}x{}", i.param.w, i.param.h);
                         });

}  // namespace
