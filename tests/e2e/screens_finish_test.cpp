// The finish of the real screens: the rate prompt's stars answer a tap, a locked level tile
// shows only its lock, the level's timer panel lies clear of every dialog on any window shape,
// the fail dialog's buttons are the same size, and the please-wait spinners turn.
#include "flow_game.h"

#include "platform/ui/canvas_space.h"
#include "platform/ui/ui_behaviours.h"
#include "support/test_world.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

// Drives real scenes through FlowGame and checks what a player would see: colours, active objects,
// rectangles on the canvas and draw order. Each test fills the save first, since the game is built
// from it, then steps a little before looking up objects by path. The helpers below turn a path
// into a colour and two rectangles into an overlap answer.
class ScreensFinish : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so values set here do not carry over. As a
    // member, the save also outlives the FlowGame local to the test body.
    SaveFile save;
    test::LogCapture log;
};

// A missing object or image gives negative channels instead of a null dereference, so the caller's
// comparison fails and the test goes on.
Colour colourOf(FlowGame& g, const std::string& path) {
    SceneObject* o = g.world().findPath(path);
    return o && o->find<Image>() ? o->find<Image>()->colour : Colour{-1, -1, -1, -1};
}

TEST_F(ScreensFinish, TheRatePromptsStarsLightUpToTheOneTappedAndThenRate) {
    save.setInt("ShowRateDialog", 3);
    FlowGame g(save);
    g.step(2);
    ASSERT_TRUE(g.active("RateUsDialog"));
    StarRating* rating = g.world().findByClass<StarRating>();
    ASSERT_NE(rating, nullptr);
    const std::string star = "Canvas/RateUsDialog/Panel/Star";
    // Shown unlit.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(colourOf(g, star + std::to_string(i)), rating->unlitColour);
    // Tapping the third star must light stars 1 to 3 at once and leave 4 and 5 unlit.
    g.click("Star3");
    EXPECT_EQ(rating->lit(), 3);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(colourOf(g, star + std::to_string(i)), i <= 3 ? rating->litColour : rating->unlitColour)
            << i;
    // A moment later the tap acts as "rate now": rated, the store link opened, the prompt shut.
    g.run(0.2);
    // The prompt is still open 0.2 seconds after the tap, so the lit stars can be seen, and is
    // shut by 0.5 seconds.
    EXPECT_TRUE(g.active("RateUsDialog"));
    g.run(0.3);
    EXPECT_FALSE(g.active("RateUsDialog"));
    EXPECT_TRUE(g.active("MainMenuButtons"));
    EXPECT_EQ(g.store().getInt("AlreadyRated"), 1);
    // Comparing the whole list means the link is opened exactly once and no other device call is
    // recorded.
    EXPECT_EQ(g.device()->calls(),
              std::vector<std::string>{"open market://details?id=com.orrindale.twindays"});
}

// With totalLevels at 3, levels 1 to 3 are open and 4 to 10 are locked. Both selection scenes must
// agree, though one keeps each lock inside its button and the other keeps the locks in a separate
// group.
TEST_F(ScreensFinish, ALockedTileShowsOnlyItsLock) {
    save.setInt("totalLevels", 3);
    for (const char* scene : {"LevelSelection", "LevelSelection11"}) {
        SCOPED_TRACE(scene);
        FlowGame g(save, scene);
        g.step(2);
        int locked = 0;
        for (int level = 1; level <= 10; ++level) {
            SceneObject* button = g.world().findPath(fmt::format("Canvas/Levels/Level{}Button", level));
            ASSERT_NE(button, nullptr);
            SceneObject* lock = std::string(scene) == "LevelSelection"
                                    ? button->findChild("Lock")
                                    : g.world().findPath(fmt::format("Canvas/Locks/Lock{}", level));
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->activeInScene(), level > 3) << level;
            if (!lock->activeInScene()) continue;
            ++locked;
            // An opaque cover over the whole tile...
            Image* cover = lock->find<Image>();
            ASSERT_NE(cover, nullptr);
            EXPECT_TRUE(cover->enabled);
            EXPECT_FLOAT_EQ(cover->colour.a, 1.0f) << level;
            Vec4 tile = button->find<UiRect>()->canvasRect();
            Vec4 over = lock->find<UiRect>()->canvasRect();
            // All four components, position and size, may differ by at most half a canvas unit.
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(over[k], tile[k], 0.5f) << level;
            // ... drawn after the tile's number, caption and stars.
            if (lock->parent() == button)
                EXPECT_EQ(button->children().back(), lock) << level;
            else {
                // The covers' group comes after the buttons' group under the same canvas.
                const auto& under = button->parent()->parent()->children();
                // Position among the canvas's children; a later sibling is drawn over an earlier
                // one.
                auto at = [&](SceneObject* o) { return std::find(under.begin(), under.end(), o) - under.begin(); };
                EXPECT_GT(at(lock->parent()), at(button->parent())) << level;
            }
        }
        // Ten levels less three open ones. The count shows that the cover checks really ran for
        // each locked tile.
        EXPECT_EQ(locked, 7);
    }
}

// Rectangles are x, y, width, height. The comparisons are strict, so touching edges do not count:
// one spanning 0 to 10 and another starting at 10 fail 10 < 10 and are apart.
bool overlap(const Vec4& a, const Vec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// Panels are measured whether or not their dialogs are open, so none has to be shown first.
TEST_F(ScreensFinish, NoDialogOfTheLevelReachesTheTimerPanelOnAnyWindowShape) {
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    g.step(2);
    SceneObject* timer = g.world().findPath("LevelUI/Canvas/HUD/TimerPanel");
    ASSERT_NE(timer, nullptr);
    const char* panels[] = {"ObjectiveDialog/Panel", "PauseDialog/Panel", "GameCompleteDialog/Panel",
                            "GameFailDialog/Panel",  "WaitImage/Panel",   "CompleteImage",
                            "FailImage",             "GamePauseDialog/Panel"};
    CanvasScreen screen;
    // The world is given a pointer to this local, so changing sizePixels in the loop reshapes the
    // window without registering it again. No frame is stepped between the change and the
    // measurements.
    g.world().setService<CanvasScreen>(&screen);
    for (Vec2 shape : {Vec2(1280, 720), Vec2(800, 600), Vec2(720, 1280), Vec2(2560, 1080)}) {
        screen.sizePixels = shape;
        Vec4 t = timer->find<UiRect>()->canvasRect();
        for (const char* p : panels) {
            SceneObject* panel = g.world().findPath(std::string("LevelUI/Canvas/") + p);
            ASSERT_NE(panel, nullptr) << p;
            EXPECT_FALSE(overlap(panel->find<UiRect>()->canvasRect(), t))
                << p << " at " << shape.x << "x" << shape.y;
        }
    }
    // The screen is declared after the game and so is destroyed before it; clearing the service
    // keeps the world from holding a dangling pointer during its own teardown.
    g.world().setService<CanvasScreen>(nullptr);
    // The fail dialog's two buttons are the same size.
    Vec2 home = g.world().findPath("LevelUI/Canvas/GameFailDialog/Panel/FailHomeButton")->find<UiRect>()->size;
    Vec2 retry = g.world().findPath("LevelUI/Canvas/GameFailDialog/Panel/FailRestartButton")->find<UiRect>()->size;
    EXPECT_EQ(home, retry);
}

// The spinner must not depend on scaled game time: at time scale 0 that stands still, yet six
// frames have to turn it by more than 10 degrees.
TEST_F(ScreensFinish, ThePleaseWaitSpinnerTurnsWhileTimeStandsStill) {
    FlowGame g(save, "LevelSelection");
    g.step(2);
    g.click("Level1Button");
    g.step();
    SceneObject* spinner = g.world().findPath("Canvas/Pleasewait/Panel/Spinner");
    ASSERT_NE(spinner, nullptr);
    ASSERT_TRUE(spinner->activeInScene());
    ASSERT_NE(spinner->find<Spinner>(), nullptr);
    // Taken after the tap has shown the panel and before time is stopped, so the difference covers
    // only the six frozen frames.
    float before = spinner->localEuler().z;
    g.world().clock().setTimeScale(0);
    g.step(6);
    EXPECT_GT(std::abs(spinner->localEuler().z - before), 10.0f);
}

}  // namespace
