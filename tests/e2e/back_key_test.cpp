// The back key (Escape, the phone's back) on every screen, through the real scenes, headless:
// the ad card takes it first, in a level it opens the pause dialog and in the pause dialog it
// resumes, on the complete and fail dialogs it goes home, level selection and the garage go
// back to the menu (the garage's open dialog answered first), and the main menu keeps its exit
// prompt.
#include "flow_game.h"

#include "platform/ads/local_ad_service.h"
#include "platform/ui/back_key.h"
#include "support/test_world.h"

#include <string>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

class BackKeyOnScreens : public ::testing::Test {
protected:
    SaveFile save;
    test::LogCapture log;
};

TEST_F(BackKeyOnScreens, BothLevelSelectionsGoBackToTheMenu) {
    for (const char* scene : {"LevelSelection", "LevelSelection11"}) {
        SCOPED_TRACE(scene);
        FlowGame g(save, scene);
        g.step(2);
        g.pressBack();
        g.step();
        EXPECT_EQ(g.scene(), "MainMenu");
        EXPECT_FLOAT_EQ(g.timeScale(), 1);
    }
}

TEST_F(BackKeyOnScreens, TheGarageAnswersItsOpenDialogNoFirstAndThenGoesBackToTheMenu) {
    save.setInt("UserCash", 5000);
    FlowGame g(save, "Garage");
    g.step(2);
    g.click("RightButton");  // bus 2, 2000
    g.step();
    // The buy dialog: back is its "no", nothing bought, the garage stays.
    g.click("Buy");
    g.step();
    ASSERT_TRUE(g.active("BuyDialog"));
    g.pressBack();
    g.step();
    EXPECT_FALSE(g.active("BuyDialog"));
    EXPECT_EQ(g.scene(), "Garage");
    EXPECT_EQ(g.store().getInt("UserCash"), 5000);
    EXPECT_EQ(g.store().getInt("Bus2Status", -1), -1);
    // Too little cash: back is the dialog's OK.
    g.store().setInt("UserCash", 100);
    g.click("Buy");
    g.step();
    ASSERT_TRUE(g.active("NotEnoughCashDialog"));
    g.pressBack();
    g.step();
    EXPECT_FALSE(g.active("NotEnoughCashDialog"));
    EXPECT_EQ(g.scene(), "Garage");
    // No dialog open: back to the menu, as the screen's back button.
    g.pressBack();
    g.step();
    EXPECT_EQ(g.scene(), "MainMenu");
}

TEST_F(BackKeyOnScreens, TheMainMenuKeepsItsExitPromptAndNoKeyReachesItFromBehindAScreen) {
    FlowGame g(save);
    g.step(2);
    EXPECT_EQ(topmostBackKey(g.world()), nullptr);  // the menu reads the key itself
    g.pressBack();
    EXPECT_TRUE(g.active("ExitDialog"));
    EXPECT_FALSE(g.active("MainMenuButtons"));
    EXPECT_FALSE(g.world().quitRequested());
    g.click("NoButton");
    EXPECT_TRUE(g.active("MainMenuButtons"));
}

TEST_F(BackKeyOnScreens, InALevelItPausesAndResumesFromTheObjectiveCardOnAndHoldsTheClock) {
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    g.step(2);
    ASSERT_TRUE(g.active("ObjectiveDialog"));
    // On the objective card: the pause dialog over it; back again resumes, the card stays.
    g.pressBack();
    EXPECT_TRUE(g.active("PauseDialog"));
    EXPECT_TRUE(PauseMenuScript::isGamePaused);
    EXPECT_FLOAT_EQ(g.timeScale(), 0);
    g.pressBack();
    EXPECT_FALSE(g.active("PauseDialog"));
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    EXPECT_FLOAT_EQ(g.timeScale(), 1);
    EXPECT_TRUE(g.active("ObjectiveDialog"));
    // In play: the pause dialog holds the countdown, and resuming goes on from it.
    g.pressOk();
    g.run(1.0);
    g.pressBack();
    ASSERT_TRUE(g.active("PauseDialog"));
    std::string held = g.text("TimeText");
    g.run(2.0);
    EXPECT_EQ(g.text("TimeText"), held);
    g.pressBack();
    EXPECT_FALSE(g.active("PauseDialog"));
    EXPECT_EQ(g.scene(), "Level1");
}

TEST_F(BackKeyOnScreens, TheCompleteAndFailDialogsGoHome) {
    save.setInt("CurrentLevel", 1);
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "fail");
        FlowGame g(save, "Level1");
        g.step(2);
        g.pressOk();
        g.step();
        if (complete) {
            g.completeLevel();
        } else {
            g.gameplay()->ShowGameOver();
            ASSERT_TRUE(g.runUntil([&] { return g.active("GameFailDialog"); }, 5));
        }
        EXPECT_FLOAT_EQ(g.timeScale(), 0);
        g.pressBack();
        g.step();
        EXPECT_EQ(g.scene(), "MainMenu");
        EXPECT_FLOAT_EQ(g.timeScale(), 1);
    }
}

TEST_F(BackKeyOnScreens, DuringTheEndPictureTheKeyReachesNothing) {
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    g.step(2);
    g.pressOk();
    g.step();
    g.gameplay()->ShowGameOver();
    g.step();
    ASSERT_TRUE(g.active("FailImage"));
    g.pressBack();
    g.step();
    EXPECT_FALSE(g.active("PauseDialog"));
    EXPECT_EQ(g.scene(), "Level1");
}

// The game's own ad service, whose card is drawn over every screen.
class WithTheAdCard : public ::testing::Test {
protected:
    void start(const std::string& scene) {
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.savePath = save.path();
        o.fixedDt = 1.0 / 60;
        std::string error;
        int code = 0;
        ASSERT_TRUE(session.start(o, error, code)) << error;
        session.frame(1.0 / 60);
        ads = dynamic_cast<LocalAdService*>(session.world().service<AdService>());
        ASSERT_NE(ads, nullptr);
        ads->initialise();
    }
    void pressBack() {
        Input& in = session.world().input();
        in.setKey(Key::Escape, true);
        session.frame(1.0 / 60);
        in.setKey(Key::Escape, false);
        session.frame(1.0 / 60);
    }
    bool active(const char* name) {
        bool found = false;
        session.world().visitAll([&](SceneObject& o) {
            if (o.name() == name) found = found || o.activeInScene();
        });
        return found;
    }
    void TearDown() override { session.finish(); }

    SaveFile save;
    test::LogCapture log;
    app::GameSession session;
    LocalAdService* ads = nullptr;
};

TEST_F(WithTheAdCard, TheCardOverTheMenuTakesTheKeyAndTheExitPromptStaysShut) {
    start("MainMenu");
    ads->showInterstitial();
    ASSERT_TRUE(ads->interstitialShowing());
    pressBack();
    EXPECT_FALSE(ads->interstitialShowing());
    EXPECT_FALSE(active("ExitDialog"));
    EXPECT_TRUE(active("MainMenuButtons"));
    pressBack();
    EXPECT_TRUE(active("ExitDialog"));
}

TEST_F(WithTheAdCard, TheCardOverThePauseDialogClosesFirstAndTheDialogStays) {
    save.setInt("CurrentLevel", 1);
    start("Level1");
    // The pause button offers an interstitial before it opens the dialog (every second offer
    // is taken, by the settings): the card over the pause dialog.
    pressBack();
    ASSERT_TRUE(active("PauseDialog"));
    if (!ads->interstitialShowing()) ads->showInterstitial();
    ASSERT_TRUE(ads->interstitialShowing());
    pressBack();
    EXPECT_FALSE(ads->interstitialShowing());
    EXPECT_TRUE(active("PauseDialog"));
    EXPECT_FLOAT_EQ(session.world().clock().timeScale(), 0);
    pressBack();
    EXPECT_FALSE(active("PauseDialog"));
    EXPECT_FLOAT_EQ(session.world().clock().timeScale(), 1);
}

}  // namespace
