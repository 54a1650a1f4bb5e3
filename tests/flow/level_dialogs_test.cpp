// The in-level dialogs' buttons: where each leads, the time scale it leaves, the pause flag, and
// the interstitials they offer.
#include "flow_fixture.h"

#include <functional>

using namespace td;
using td::test::FlowWorld;

namespace {

// Builds the one-level scene these tests share, then presses the buttons of the pause, complete
// and fail dialogs in it. A press takes effect in two stages: the handler sets the time scale and
// a pending load at once, and the next step carries the load out. The tests therefore look at
// pendingLoad right after a press and at sceneName or loadCount after a step.
// PauseMenuScript::isGamePaused is static, so it outlives any one FlowWorld and has to be reset
// when a level starts.
std::string scene() {
    return std::string(R"({ "objects": [ )") + test::kClickSound + R"(,
      { "name": "PauseDialog", "active": false },
      { "name": "Dialogs", "components": [
        { "class": "PauseMenuScript", "PauseDialog": "PauseDialog" },
        { "class": "GameCompleteScript" }, { "class": "GameFailScript" } ] } ] })";
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        content.addScene("Level1", scene());
        content.addScene("MainMenu", R"({ "objects": [] })");
    }
    // The step after the load lets the scripts start, which is where a stale pause flag is
    // cleared. A failed ASSERT here returns from this helper only, not from the calling test.
    void open(FlowWorld& f) {
        ASSERT_TRUE(f.load("Level1"));
        f.step();
    }
    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(Dialogs, PauseOffersAnAdThenStopsPlayAndResumeGoesOn) {
    FlowWorld f(content.dir());
    PauseMenuScript::isGamePaused = true;  // left over from a previous level
    open(f);
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    auto* pause = f.behaviour<PauseMenuScript>();
    pause->PauseButtonClicked();
    EXPECT_TRUE(PauseMenuScript::isGamePaused);
    EXPECT_TRUE(f.active("PauseDialog"));
    EXPECT_EQ(f.timeScale(), 0.0f);
    // The recorder notes the availability query with its answer and then the showing, so one
    // offered interstitial gives two entries.
    EXPECT_EQ(f.ads.names(), (std::vector<std::string>{"interstitialAvailable yes", "showInterstitial"}));
    pause->ResumeButtonClicked();
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    EXPECT_FALSE(f.active("PauseDialog"));
    EXPECT_EQ(f.timeScale(), 1.0f);
}

TEST_F(Dialogs, EveryButtonThatLeavesRestoresTimeAndLoads) {
    struct Case {
        const char* name;
        std::function<void(FlowWorld&)> press;
        const char* loads;  // nullptr: the running scene is reloaded
    };
    const Case cases[] = {
        {"pause restart", [](FlowWorld& f) { f.behaviour<PauseMenuScript>()->RestartButtonClicked(); }, nullptr},
        {"pause home", [](FlowWorld& f) { f.behaviour<PauseMenuScript>()->HomeButtonClicked(); }, "MainMenu"},
        {"complete home", [](FlowWorld& f) { f.behaviour<GameCompleteScript>()->HomeButtonClicked(); }, "MainMenu"},
        {"complete next", [](FlowWorld& f) { f.behaviour<GameCompleteScript>()->NextButtonClicked(); }, "Level1"},
        {"fail restart", [](FlowWorld& f) { f.behaviour<GameFailScript>()->RestartButtonClicked(); }, nullptr},
        {"fail home", [](FlowWorld& f) { f.behaviour<GameFailScript>()->HomeButtonClicked(); }, "MainMenu"},
    };
    for (const Case& c : cases) {
        FlowWorld f(content.dir());
        // From 4, the next button stores 5, which is still within the ten levels, so that row
        // expects "Level1" and not the menu.
        f.store().setInt("CurrentLevel", 4);
        open(f);
        // The row's name picks the set-up: rows starting with "pause" go through the real pause
        // button, which also sets isGamePaused, while the other dialogs only need time stopped.
        bool pauseDialog = std::string(c.name).rfind("pause", 0) == 0;
        if (pauseDialog)
            f.behaviour<PauseMenuScript>()->PauseButtonClicked();
        else
            f.world().clock().setTimeScale(0);  // as the end sequences leave it
        ASSERT_EQ(f.timeScale(), 0.0f);
        // Taken before the press, so that exactly one load can be counted; a restart ends in the
        // same scene name and could not be told from no load by name alone.
        int loads = f.world().loadCount();
        c.press(f);
        EXPECT_EQ(f.timeScale(), 1.0f) << c.name;
        if (pauseDialog) {
            EXPECT_FALSE(PauseMenuScript::isGamePaused) << c.name;
        }
        // The running scene is "Level1", so a restart row, with no name of its own, expects that.
        EXPECT_EQ(f.world().pendingLoad(), c.loads ? c.loads : "Level1") << c.name;
        f.step();
        EXPECT_EQ(f.world().loadCount(), loads + 1) << c.name;
        EXPECT_EQ(f.world().sceneName(), c.loads ? c.loads : "Level1") << c.name;
    }
}

TEST_F(Dialogs, NextLevelStoresTheNextNumberAndLeavesAfterTen) {
    struct Case {
        int stored;  // -1: absent
        int next;
        const char* loads;
    };
    // The stored number goes up by one and the new value decides: 9 gives 10 and plays on, 10
    // gives 11 and goes to the menu. An absent number counts as 0 here, so it ends as 1.
    const Case cases[] = {{9, 10, "Level1"}, {10, 11, "MainMenu"}, {1, 2, "Level1"}, {-1, 1, "Level1"}};
    for (const Case& c : cases) {
        FlowWorld f(content.dir());
        f.store().setInt("totalLevels", 1);  // not consulted
        if (c.stored >= 0) f.store().setInt("CurrentLevel", c.stored);
        open(f);
        f.world().clock().setTimeScale(0);
        f.behaviour<GameCompleteScript>()->NextButtonClicked();
        EXPECT_EQ(f.store().getInt("CurrentLevel"), c.next);
        EXPECT_EQ(f.world().pendingLoad(), c.loads) << c.stored;
        EXPECT_EQ(f.timeScale(), 1.0f);
    }
}

TEST_F(Dialogs, OnlyTheFailHomeButtonOffersAnInterstitial) {
    FlowWorld f(content.dir());
    open(f);
    f.behaviour<GameFailScript>()->RestartButtonClicked();
    f.step();
    f.behaviour<GameCompleteScript>()->HomeButtonClicked();
    f.step();
    // The home press before this left the empty "MainMenu" running, which holds none of the dialog
    // scripts, so the level must be loaded again.
    ASSERT_TRUE(f.load("Level1"));
    f.step();
    // With no stored level this leads to "Level1" again, which provides the GameFailScript for the
    // last press.
    f.behaviour<GameCompleteScript>()->NextButtonClicked();
    f.step();
    EXPECT_TRUE(f.ads.calls().empty());
    f.behaviour<GameFailScript>()->HomeButtonClicked();
    // Offered right before the load, which the ad does not hold up.
    EXPECT_EQ(f.ads.names(), (std::vector<std::string>{"interstitialAvailable yes", "showInterstitial"}));
    EXPECT_EQ(f.world().pendingLoad(), "MainMenu");
}

TEST_F(Dialogs, EmptyPauseDialogIsReported) {
    content.addScene("Bare", std::string(R"({ "objects": [ )") + test::kClickSound +
                                 R"(, { "name": "Menu", "components": [ { "class": "PauseMenuScript" } ] } ] })");
    log.expectContentError("Menu: PauseMenuScript.PauseDialog is empty");
    FlowWorld f(content.dir());
    ASSERT_TRUE(f.load("Bare"));
    f.step();
    f.behaviour<PauseMenuScript>()->PauseButtonClicked();
    EXPECT_EQ(f.timeScale(), 0.0f);
    EXPECT_TRUE(PauseMenuScript::isGamePaused);
    f.behaviour<PauseMenuScript>()->ResumeButtonClicked();
    EXPECT_EQ(f.timeScale(), 1.0f);
    // The total covers the load, the step and both presses. The missing dialog is only reported;
    // the time scale and the pause flag still change as they do with a dialog.
    EXPECT_EQ(log.contentErrors().size(), 2u);
}

}  // namespace
