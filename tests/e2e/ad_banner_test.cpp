// The game's own banner, shown at the top by the main menu and never hidden, keeps its strip
// of the screen in every scene after the menu: as drawn (the renderer's layout), the timer panel
// and the pause button of a house level and of a bus level lie inside the window and clear of
// the strip, a finger on the drawn pause button opens the pause dialog, and no button of the
// level selections, the garage or the pause dialog sits under the strip. Four window shapes.
#include "flow_game.h"

#include "platform/ads/local_ad_service.h"
#include "platform/render/ui_layout.h"
#include "platform/ui/canvas_space.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

struct Shape {
    int w, h;
};

// A rectangle in window pixels, origin bottom left: x, y, width, height.
Vec4 boundsOf(const render::UiQuad& q) {
    Vec2 lo = glm::min(glm::min(q.corner[0], q.corner[1]), glm::min(q.corner[2], q.corner[3]));
    Vec2 hi = glm::max(glm::max(q.corner[0], q.corner[1]), glm::max(q.corner[2], q.corner[3]));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool overlap(const Vec4& a, const Vec4& b) {
    const float e = 0.5f;  // a shared edge is not an overlap
    return a.x + e < b.x + b.z && b.x + e < a.x + a.z && a.y + e < b.y + b.w && b.y + e < a.y + a.w;
}

std::string str(const Vec4& r) {
    return fmt::format("({:.1f}, {:.1f}) {:.1f}x{:.1f}", r.x, r.y, r.z, r.w);
}

class BannerStrip : public ::testing::TestWithParam<Shape> {
protected:
    BannerStrip() : layout(atlas) {
        std::string error;
        EXPECT_TRUE(atlas.loadFont(render::FontFace::Regular, render::kRegularFontPath, error)) << error;
        EXPECT_TRUE(atlas.loadFont(render::FontFace::Bold, render::kBoldFontPath, error)) << error;
    }

    Vec2 screen() const { return Vec2(GetParam().w, GetParam().h); }

    // From the main menu, with the game's own ads, on the window shape: the banner shows.
    void startAtTheMenu(FlowGame& g) {
        ASSERT_TRUE(g.started);
        CanvasScreen* s = g.world().service<CanvasScreen>();
        ASSERT_NE(s, nullptr);
        s->sizePixels = screen();
        g.step(2);
        ads = dynamic_cast<LocalAdService*>(g.world().service<AdService>());
        ASSERT_NE(ads, nullptr);
        ASSERT_TRUE(ads->bannerShowing());
    }

    // The rectangle drawn for the object's own image (its last quad: a raised button's shadow
    // comes first), in window pixels; nothing when nothing is drawn for it.
    std::optional<Vec4> drawn(FlowGame& g, const std::string& name) {
        SceneObject* o = g.find(name);
        if (!o) return std::nullopt;
        std::vector<render::UiQuad> quads;
        layout.build(g.world(), screen(), quads);
        std::optional<Vec4> found;
        for (const render::UiQuad& q : quads)
            if (q.source == o && !q.coverage) found = boundsOf(q);
        return found;
    }

    // The timer panel and the pause button inside the window and clear of the banner; then a
    // finger on the pause button as drawn opens the pause dialog.
    void checkTheLevel(FlowGame& g) {
        std::optional<Vec4> banner = drawn(g, "AdBanner");
        ASSERT_TRUE(banner.has_value()) << "no banner drawn in " << g.scene();
        // The strip runs across the top of the window.
        EXPECT_NEAR(banner->x, 0, 0.5);
        EXPECT_NEAR(banner->z, screen().x, 0.5);
        EXPECT_NEAR(banner->y + banner->w, screen().y, 0.5);
        for (const char* name : {"TimerPanel", "PauseButton"}) {
            SCOPED_TRACE(name);
            std::optional<Vec4> r = drawn(g, name);
            ASSERT_TRUE(r.has_value()) << name << " is not drawn in " << g.scene();
            EXPECT_FALSE(overlap(*r, *banner)) << str(*r) << " under the banner " << str(*banner);
            EXPECT_GE(r->x, -0.5f);
            EXPECT_GE(r->y, -0.5f);
            EXPECT_LE(r->x + r->z, screen().x + 0.5f);
            EXPECT_LE(r->y + r->w, banner->y + 0.5f) << str(*r);
        }
        // The card (offered on the way in) closes on its own; it would take the finger.
        ASSERT_TRUE(g.runUntil([&] { return !ads->interstitialShowing(); }, 8));
        std::optional<Vec4> pause = drawn(g, "PauseButton");
        ASSERT_TRUE(pause.has_value());
        // The middle of what is drawn, as the window reports a finger there (origin top left).
        Vec2 pixel{pause->x + pause->z * 0.5f, screen().y - (pause->y + pause->w * 0.5f)};
        Vec2 at = screenToCanvas(pixel, screen(), stripsOf(g.world()));
        std::string pausePath = g.find("PauseButton")->path();
        EXPECT_EQ(g.fingerTap(at), pausePath);
        g.step();
        EXPECT_TRUE(g.active("PauseDialog") || g.active("GamePauseDialog"))
            << "the tap on the pause button opened no dialog in " << g.scene();
        checkButtonsClear(g, g.scene() + " paused");
    }

    // Every button shown lies inside the window and clear of the banner (as laid out for hit
    // tests), and the area left to the screen still holds the whole 1920x1080 frame.
    void checkButtonsClear(FlowGame& g, const std::string& what) {
        SCOPED_TRACE(what);
        SceneObject* strip = g.find("AdBanner");
        ASSERT_NE(strip, nullptr);
        Vec4 banner = strip->find<UiRect>()->canvasRect();
        Vec2 canvas = canvasSizeOf(g.world());
        Vec4 area = canvasAreaOf(g.world(), false);
        EXPECT_GE(area.z, 1920.0f);
        EXPECT_GE(area.w, 1080.0f - 1e-3f);
        std::vector<std::string> wrong;
        int checked = 0;
        g.world().visitActive([&](SceneObject& o) {
            if (!o.find<Button>() || !o.find<UiRect>()) return true;
            if (o.isDescendantOf(ads->overlay())) return true;
            Image* image = o.find<Image>();
            if (image && !image->enabled) return true;
            ++checked;
            Vec4 r = o.find<UiRect>()->canvasRect();
            bool outside = r.x < -0.5f || r.y < -0.5f || r.x + r.z > canvas.x + 0.5f ||
                           r.y + r.w > canvas.y + 0.5f;
            if (outside || overlap(r, banner))
                wrong.push_back(fmt::format("{} at {}", o.path(), str(r)));
            return true;
        });
        EXPECT_GT(checked, 0) << "no button shown";
        EXPECT_TRUE(wrong.empty()) << "outside the window or under the banner " << str(banner)
                                   << ":\n" << fmt::format("{}", fmt::join(wrong, "\n"));
    }

    render::UiAtlas atlas;
    render::UiLayout layout;
    SaveFile save;
    test::LogCapture log;
    LocalAdService* ads = nullptr;
};

TEST_P(BannerStrip, TheHouseLevelFromTheMenuKeepsItsTimerAndPauseButtonClear) {
    FlowGame g(save, "MainMenu", true);
    startAtTheMenu(g);
    checkButtonsClear(g, "main menu");
    g.click("PlayButton");
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "LevelSelection"; }, 3));
    g.step();
    checkButtonsClear(g, "level selection");
    g.click("Level1Button");
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "Level1"; }, 3));
    g.pressOk();
    g.step();
    checkTheLevel(g);
}

TEST_P(BannerStrip, TheBusLevelFromTheMenuKeepsItsTimerAndPauseButtonClear) {
    FlowGame g(save, "MainMenu", true);
    startAtTheMenu(g);
    g.click("GarageButton");
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "Garage"; }, 3));
    g.step(2);
    checkButtonsClear(g, "garage");
    g.click("BackButton");
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "MainMenu"; }, 3));
    g.step();
    g.click("DriveButton");
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "LevelSelection11"; }, 3));
    g.step();
    checkButtonsClear(g, "bus level selection");
    g.click("Level1Button");
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "GamePlayVask"; }, 3));
    g.pressOk();
    g.step();
    checkTheLevel(g);
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, BannerStrip,
                         ::testing::Values(Shape{1280, 720}, Shape{800, 600}, Shape{720, 1280},
                                           Shape{2560, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return fmt::format("{}x{}", i.param.w, i.param.h);
                         });

}  // namespace
