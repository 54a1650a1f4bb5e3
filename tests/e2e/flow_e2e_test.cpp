// The game flow through the real scenes, headless and in-process: saved progress, locks, the
// reward and unlock, the next-level button, the countdown, the end sequences' timings, the rate
// and exit prompts, the time scale after every dialog button, and where ads are called.
#include "flow_game.h"

#include "support/test_world.h"

#include <fmt/format.h>

#include <functional>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

// These tests play the game through its real scenes: a FlowGame starts from a SaveFile, frames are
// stepped, buttons are pressed by name, and the scene, store, clock and recorded ad calls are read
// back. Saved values are set either in the save before the game starts or in its store while it
// runs. A button writes the store at once, but a scene it asks for is there only after a later
// frame, so the tests step between a click and a look at the new scene. Games started in turn on
// one save see what the earlier ones left.
std::string lockPath(int level) { return fmt::format("Canvas/Levels/Level{}Button/Lock", level); }

// One character per level in order, 'L' where the lock shows and 'o' where it does not, so
// "oLLLLLLLLL" means only level 1 is open. The paths fit the LevelSelection scene;
// LevelSelection11 keeps its locks under Canvas/Locks.
std::string lockPattern(FlowGame& g) {
    std::string out;
    for (int i = 1; i <= 10; ++i) out += g.active(lockPath(i)) ? 'L' : 'o';
    return out;
}

class FlowEndToEnd : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so progress carries over between games within
    // a test but not from one test to the next.
    SaveFile save;
    test::LogCapture log;
};

TEST_F(FlowEndToEnd, AFreshSaveShowsOnlyLevelOneUnlocked) {
    FlowGame g(save);
    ASSERT_TRUE(g.started);
    g.step();
    EXPECT_EQ(g.scene(), "MainMenu");
    EXPECT_FALSE(g.active("RateUsDialog"));
    g.click("PlayButton");
    g.step();
    ASSERT_EQ(g.scene(), "LevelSelection");
    g.step();
    EXPECT_EQ(lockPattern(g), "oLLLLLLLLL");
    // The key must be absent, not just low: showing the locks may not write a default into the
    // save.
    EXPECT_FALSE(g.store().has("totalLevels"));
}

// On a fresh save a tap on each locked tile, by a finger and by a scripted tap (the scenario
// scripts' and the built-in player's), reaches the lock over it and starts nothing; the open
// tile's tap still starts level 1. Both level selections.
TEST_F(FlowEndToEnd, ATapOnALockedTileReachesItsLockAndStartsNothing) {
    for (const char* selection : {"LevelSelection", "LevelSelection11"}) {
        SCOPED_TRACE(selection);
        // Each selection needs its own save, because the round ends by starting level 1, which
        // stores "CurrentLevel"; on a shared save the second round would find that key already
        // there.
        SaveFile fresh;
        FlowGame g(fresh, selection);
        g.step(2);
        InterfaceSystem* ui = g.world().service<InterfaceSystem>();
        ASSERT_NE(ui, nullptr);
        const std::size_t adCalls = g.ads.calls().size();
        for (int level = 2; level <= 10; ++level) {
            SCOPED_TRACE(level);
            std::string tile = fmt::format("Canvas/Levels/Level{}Button", level);
            std::string reached = g.tap(tile);
            EXPECT_NE(reached, tile) << "the finger reached the tile under the lock";
            EXPECT_NE(reached.find("Lock"), std::string::npos) << reached;
            SceneObject* button = g.find(tile);
            ASSERT_NE(button, nullptr);
            // A true result says only that a tap was made, not that the tile received it; where it
            // landed is read from lastTapTarget below.
            ASSERT_TRUE(ui->click(*button));
            g.step(2);
            EXPECT_NE(ui->lastTapTarget(), button->path());
        }
        // An open tile starts its level after a delay, so an immediate check could miss a wrong
        // start. Three seconds outlast that delay.
        g.run(3);
        EXPECT_EQ(g.scene(), selection);
        EXPECT_FALSE(g.store().has("CurrentLevel"));
        EXPECT_EQ(g.ads.calls().size(), adCalls) << "a locked tile offered an ad";

        EXPECT_EQ(g.tap("Canvas/Levels/Level1Button"), "Canvas/Levels/Level1Button");
        EXPECT_EQ(g.store().getInt("CurrentLevel"), 1);
    }
}

TEST_F(FlowEndToEnd, CompletingLevelThreeTwiceBelowTheHighestPaysTwiceAndUnlocksNothing) {
    FlowGame g(save);
    // Level 5 is the highest unlocked, so finishing level 3 must leave this value alone. The
    // reward is 500 times the level and is paid again on a replay: 1500 after the first round,
    // 3000 after the second.
    g.store().setInt("totalLevels", 5);
    g.step();
    for (int round = 1; round <= 2; ++round) {
        // A failed ASSERT inside a helper only returns from that helper; this wrapper makes the
        // test stop too instead of going on in the wrong scene.
        ASSERT_NO_FATAL_FAILURE(g.playLevel(3));
        EXPECT_EQ(g.store().getInt("CurrentLevel"), 3);
        EXPECT_TRUE(g.active("Levels/Level 3"));
        ASSERT_NO_FATAL_FAILURE(g.completeLevel());
        EXPECT_EQ(g.store().getInt("UserCash"), 1500 * round);
        EXPECT_EQ(g.store().getInt("totalLevels"), 5);
        g.click("CompleteHomeButton");
        g.step();
        ASSERT_EQ(g.scene(), "MainMenu");
    }
}

// With "CurrentLevel" out of range the level scene shows level 1; completing it pays and
// unlocks for level 1, the level played, and next leads to level 2.
TEST_F(FlowEndToEnd, AnOutOfRangeLevelShowsLevelOneAndIsPaidAsLevelOne) {
    // One value just above the range, one just below it and one negative.
    for (int stored : {11, 0, -4}) {
        SCOPED_TRACE(stored);
        SaveFile fresh;
        fresh.setInt("CurrentLevel", stored);
        // The expected error is registered before the game starts, since the stored level is read
        // during start-up.
        log.expectContentError(fmt::format("\"CurrentLevel\" {} is outside 1 to 10", stored));
        FlowGame g(fresh, "Level1");
        g.step();
        EXPECT_TRUE(g.active("Levels/Level 1"));
        // The button cannot be found until the objective card has typed its text, so the click has
        // to wait for it.
        ASSERT_TRUE(g.runUntil([&] { return g.find("OkButton") != nullptr; }, 5));
        g.click("OkButton");
        g.step();
        ASSERT_NO_FATAL_FAILURE(g.completeLevel());
        EXPECT_EQ(g.store().getInt("UserCash"), 500);
        EXPECT_EQ(g.store().getInt("totalLevels"), 2);
        g.click("NextButton");
        g.step();
        // Next counts from the level played, not from the stored number: with 11 stored, counting
        // from the store would give 12 instead of 2.
        EXPECT_EQ(g.store().getInt("CurrentLevel"), 2);
        EXPECT_EQ(g.scene(), "Level1");
        EXPECT_TRUE(g.active("Levels/Level 2"));
    }
}

TEST_F(FlowEndToEnd, CompletingLevelTenAsTheHighestUnlocksAllTenButtons) {
    {
        // The inner scope ends the first game before the second one opens the same save.
        FlowGame g(save);
        g.store().setInt("totalLevels", 10);
        g.step();
        ASSERT_NO_FATAL_FAILURE(g.playLevel(10));
        ASSERT_NO_FATAL_FAILURE(g.completeLevel());
        // Finishing the highest level raises the value by one even on the last level, so 11 stands
        // for all ten being open.
        EXPECT_EQ(g.store().getInt("totalLevels"), 11);
        EXPECT_EQ(g.store().getInt("UserCash"), 5000);
    }
    // After a restart of the application, from the saved file.
    FlowGame g(save);
    g.step();
    g.click("PlayButton");
    g.step(2);
    EXPECT_EQ(lockPattern(g), "oooooooooo");
}

TEST_F(FlowEndToEnd, NextOnLevelNineLoadsLevelTenAndOnLevelTenTheMenu) {
    FlowGame g(save);
    g.store().setInt("totalLevels", 9);
    g.step();
    ASSERT_NO_FATAL_FAILURE(g.playLevel(9));
    ASSERT_NO_FATAL_FAILURE(g.completeLevel());
    g.click("NextButton");
    // The new level is stored by the click itself, while the scene changes only with the next
    // step.
    EXPECT_EQ(g.store().getInt("CurrentLevel"), 10);
    g.step();
    EXPECT_EQ(g.scene(), "Level1");
    EXPECT_TRUE(g.active("Levels/Level 10"));
    EXPECT_FALSE(g.active("Levels/Level 9"));
    EXPECT_EQ(g.timeScale(), 1.0f);
    g.step();
    g.pressOk();
    ASSERT_NO_FATAL_FAILURE(g.completeLevel());
    g.click("NextButton");
    // The number still goes up after level ten, but 11 has no level to show, so the menu is loaded
    // instead.
    EXPECT_EQ(g.store().getInt("CurrentLevel"), 11);
    g.step();
    EXPECT_EQ(g.scene(), "MainMenu");
    // Two completions in one game, each at the highest level, take this from 9 to 10 and then to
    // 11.
    EXPECT_EQ(g.store().getInt("totalLevels"), 11);
}

TEST_F(FlowEndToEnd, TheCountdownShowsMinutesHoldsWhilePausedAndFailsAfterZero) {
    save.setInt("CurrentLevel", 2);
    {
        FlowGame g(save, "Level1");
        // Before the level's start-up copies its time limit.
        g.gameplay()->LevelTime = 125.7f;
        g.step();
        // Until OK the display shows what the scene gives it: the level's own time, which the
        // level's brief wrote there (the template's "2 : 00" never shows).
        EXPECT_EQ(g.text("TimeText"), "1 : 00");
        g.pressOk();
        g.step();
        // Whole minutes and whole seconds are shown and the fraction is dropped: just under 125.7
        // s is 2 minutes and 5.7 s, so "2 : 05".
        EXPECT_EQ(g.text("TimeText"), "2 : 05");
        g.run(1);
        std::string shown = g.text("TimeText");
        float left = g.gameplay()->timeLeft();
        g.click("PauseButton");
        g.run(3);
        EXPECT_EQ(g.text("TimeText"), shown);
        // The display alone could hide a slow drift within one second, so the time left is
        // compared exactly as well.
        EXPECT_EQ(g.gameplay()->timeLeft(), left);
        g.click("ResumeButton");
        g.step();
        EXPECT_LT(g.gameplay()->timeLeft(), left);
    }

    // Near the end: the frame that reaches 0 shows "0 : 00", the next one fails the level.
    FlowGame h(save, "Level1");
    // This has to be set before the first step, because start-up takes its copy of the limit then.
    h.gameplay()->LevelTime = 0.05f;
    h.step();
    h.pressOk();
    // runUntil stops on the very frame that reaches zero, which lets the display be checked before
    // the level fails one step later.
    ASSERT_TRUE(h.runUntil([&] { return h.gameplay()->timeLeft() <= 0; }, 1));
    EXPECT_EQ(h.text("TimeText"), "0 : 00");
    EXPECT_FALSE(h.active("FailImage"));
    h.step();
    EXPECT_TRUE(h.active("FailImage"));
}

TEST_F(FlowEndToEnd, DialogsComeAtThreePointNineSecondsWithTheAdOfferedAtTwoPointTwo) {
    save.setInt("CurrentLevel", 1);
    for (bool complete : {true, false}) {
        FlowGame g(save, "Level1");
        g.step();
        g.pressOk();
        g.run(0.5);
        // Earlier ad calls are dropped so that the list checked below holds only those of the end
        // sequence.
        g.ads.clear();
        // Both delays are measured from here in game time: the ad is asked for at 2.2 s and the
        // dialog follows 1.7 s later, at 3.9 s.
        double t0 = g.gameTime();
        if (complete)
            g.gameplay()->ShowGameComplete();
        else
            g.gameplay()->ShowGameOver();
        const char* dialog = complete ? "GameCompleteDialog" : "GameFailDialog";
        ASSERT_TRUE(g.runUntil([&] { return g.active(dialog); }, 5));
        EXPECT_NEAR(g.gameTime() - t0, 3.9, 1e-3) << dialog;
        EXPECT_EQ(g.timeScale(), 0.0f);
        ASSERT_EQ(g.ads.names(), (std::vector<std::string>{"interstitialAvailable yes", "showInterstitial"}));
        EXPECT_NEAR(g.ads.calls()[0].gameTime - t0, 2.2, 1e-3);
        // The two endings share their timing, so the test also makes sure that the other ending's
        // dialog stayed shut.
        EXPECT_FALSE(g.active(complete ? "GameFailDialog" : "GameCompleteDialog"));
    }
}

TEST_F(FlowEndToEnd, TheRatePromptComesOnTheThirdAndSixthOpeningAndNeverAfterRating) {
    FlowGame g(save);
    std::vector<int> shownOn;
    for (int opening = 1; opening <= 9; ++opening) {
        g.step();
        ASSERT_EQ(g.scene(), "MainMenu");
        if (g.active("RateUsDialog")) {
            shownOn.push_back(opening);
            EXPECT_FALSE(g.active("MainMenuButtons"));
            // "Later" on the third opening lets the prompt return on the sixth, where "like" ends
            // it. Nine openings are played so that the ninth, the next multiple of three, shows it
            // staying away.
            g.click(opening == 3 ? "LaterButton" : "LikeButton");
        }
        // Leave and come back: level selection's back button returns to the menu.
        g.click("PlayButton");
        g.step();
        g.click("BackButton");
        g.step();
    }
    EXPECT_EQ(shownOn, (std::vector<int>{3, 6}));
    EXPECT_EQ(g.store().getInt("AlreadyRated"), 1);
    // The counter starts at 1 and goes up with each opening, also after rating: nine openings
    // leave 10, where stopping at the rating would have left a lower number.
    EXPECT_EQ(g.store().getInt("ShowRateDialog"), 10);
    EXPECT_EQ(g.device()->calls(),
              std::vector<std::string>{"open market://details?id=com.orrindale.twindays"});
}

TEST_F(FlowEndToEnd, TheBackKeyOpensTheExitPromptAndYesQuits) {
    FlowGame g(save);
    g.step(5);
    EXPECT_FALSE(g.active("ExitDialog"));
    g.pressBack();
    EXPECT_TRUE(g.active("ExitDialog"));
    EXPECT_FALSE(g.active("MainMenuButtons"));
    g.click("NoButton");
    EXPECT_TRUE(g.active("MainMenuButtons"));
    g.click("QuitButton");
    g.click("YesButton");
    EXPECT_TRUE(g.world().quitRequested());
    // A quit request is only recorded here and the game runs on, so the test can close the prompt
    // and press another button.
    g.click("NoButton");
    g.click("MoreAppsButton");
    // The list holds the whole test's device calls in order, so it also shows that the earlier
    // "no" asked for nothing.
    EXPECT_EQ(g.device()->calls(), (std::vector<std::string>{
                                       "quit", "open market://search?q=pub:Orrindale%20Games"}));
}

TEST_F(FlowEndToEnd, EveryDialogButtonThatLeavesSetsTheTimeScaleBackToOne) {
    // There are two pause dialogs: Pause is opened by the pause button, OwnPause by the gameplay
    // script's own method, and each has its own set of buttons.
    enum class Open { Pause, OwnPause, Complete, Fail };
    struct Case {
        Open open;
        const char* button;
        const char* scene;  // where the button leads
    };
    const Case cases[] = {
        {Open::Pause, "ResumeButton", "Level1"},       {Open::Pause, "RestartButton", "Level1"},
        {Open::Pause, "HomeButton", "MainMenu"},       {Open::OwnPause, "GameResumeButton", "Level1"},
        {Open::OwnPause, "GameRestartButton", "Level1"}, {Open::OwnPause, "GameHomeButton", "MainMenu"},
        {Open::Complete, "NextButton", "Level1"},      {Open::Complete, "CompleteHomeButton", "MainMenu"},
        {Open::Fail, "FailRestartButton", "Level1"},   {Open::Fail, "FailHomeButton", "MainMenu"},
    };
    for (const Case& c : cases) {
        // Stored anew for each case, because the next button writes the following level: after
        // that case the save holds 5.
        save.setInt("CurrentLevel", 4);
        FlowGame g(save, "Level1");
        g.step();
        g.pressOk();
        g.step();
        switch (c.open) {
            case Open::Pause: g.click("PauseButton"); break;
            case Open::OwnPause: g.gameplay()->pausebuttonclicked(); break;
            case Open::Complete: ASSERT_NO_FATAL_FAILURE(g.completeLevel()); break;
            case Open::Fail:
                g.gameplay()->ShowGameOver();
                ASSERT_TRUE(g.runUntil([&] { return g.active("GameFailDialog"); }, 5));
                break;
        }
        // The clock must really be stopped first, or finding it at 1 after the click would prove
        // nothing.
        ASSERT_EQ(g.timeScale(), 0.0f) << c.button;
        // Restart and resume both end in Level1, so the scene's name cannot tell them apart. The
        // load count can: a restart adds one load, a resume none.
        int loads = g.world().loadCount();
        g.click(c.button);
        g.step();
        EXPECT_EQ(g.timeScale(), 1.0f) << c.button;
        EXPECT_EQ(g.scene(), c.scene) << c.button;
        bool leaves = std::string(c.button).find("Resume") == std::string::npos;
        EXPECT_EQ(g.world().loadCount(), loads + (leaves ? 1 : 0)) << c.button;
        // This flag is static and outlives the scene and the game, so a button that left it set
        // would carry the pause into the next level.
        EXPECT_FALSE(PauseMenuScript::isGamePaused) << c.button;
    }
}

TEST_F(FlowEndToEnd, InterstitialsAndTheBannerAreCalledWhereTheGameOffersThem) {
    FlowGame g(save);
    g.step();
    // Returns the calls since the last take, each with the scene it came from, and empties the
    // record, so every check covers only the steps just before it.
    auto take = [&] {
        std::vector<std::string> out;
        for (const auto& c : g.ads.calls()) out.push_back(c.scene + ": " + c.what);
        g.ads.clear();
        return out;
    };
    using V = std::vector<std::string>;
    // The extra parentheses are needed because the macro would otherwise split the braced list at
    // its commas.
    EXPECT_EQ(take(), (V{"MainMenu: initialise", "MainMenu: showBanner top standard"}));
    g.click("PlayButton");
    EXPECT_EQ(take(), (V{"MainMenu: interstitialAvailable yes", "MainMenu: showInterstitial"}));
    g.step();
    // Level 2 is still locked on this fresh save, yet the level starts: this helper presses the
    // button itself and does not go through the lock as a tap does.
    g.click("Level2Button");
    // The two runs bracket the delay: nothing after 0.6 s, both calls by 0.8 s.
    g.run(0.6);
    EXPECT_EQ(take(), V{});
    g.run(0.2);
    EXPECT_EQ(take(), (V{"LevelSelection: interstitialAvailable yes", "LevelSelection: showInterstitial"}));
    ASSERT_TRUE(g.runUntil([&] { return g.scene() == "Level1"; }, 2));
    g.step();
    g.pressOk();
    g.click("PauseButton");
    EXPECT_EQ(take(), (V{"Level1: interstitialAvailable yes", "Level1: showInterstitial"}));
    g.click("ResumeButton");
    ASSERT_NO_FATAL_FAILURE(g.completeLevel());
    EXPECT_EQ(take(), (V{"Level1: interstitialAvailable yes", "Level1: showInterstitial"}));
    g.click("NextButton");
    g.step(2);
    g.pressOk();
    EXPECT_EQ(take(), V{});  // the complete dialog's buttons offer none
    g.gameplay()->ShowGameOver();
    ASSERT_TRUE(g.runUntil([&] { return g.active("GameFailDialog"); }, 5));
    EXPECT_EQ(take(), (V{"Level1: interstitialAvailable yes", "Level1: showInterstitial"}));
    g.click("FailRestartButton");
    g.step(2);
    EXPECT_EQ(take(), V{});  // nor does the fail dialog's restart
    g.pressOk();
    g.gameplay()->ShowGameOver();
    ASSERT_TRUE(g.runUntil([&] { return g.active("GameFailDialog"); }, 5));
    // The fail dialog's own ad calls are thrown away here, leaving only those of the home button
    // for the next check.
    take();
    g.click("FailHomeButton");
    EXPECT_EQ(take(), (V{"Level1: interstitialAvailable yes", "Level1: showInterstitial"}));
    g.step(2);
    EXPECT_EQ(take(), (V{"MainMenu: initialise", "MainMenu: showBanner top standard"}));
}

TEST_F(FlowEndToEnd, TheSecondLevelSelectionOffersTheAdAtOnceAndItsBackButtonGoesHome) {
    // With two levels open, lock 2 is gone and lock 3 still shows, which checks the border between
    // open and locked.
    save.setInt("totalLevels", 2);
    {
        FlowGame g(save, "LevelSelection11");
        g.step();
        EXPECT_EQ(g.active("Canvas/Locks/Lock2"), false);
        EXPECT_EQ(g.active("Canvas/Locks/Lock3"), true);
        g.click("Level1Button");
        EXPECT_EQ(g.store().getInt("CurrentLevel"), 1);
        // No frame has run since the click, so the ad was offered by the click itself, unlike the
        // first selection, where it comes after a delay.
        EXPECT_EQ(g.ads.names(), (std::vector<std::string>{"interstitialAvailable yes", "showInterstitial"}));
        double t0 = g.gameTime();
        ASSERT_TRUE(g.runUntil([&] { return g.scene() == "GamePlayVask"; }, 2));
        EXPECT_NEAR(g.gameTime() - t0, 0.8, 1e-3);
        EXPECT_TRUE(g.active("Levels/Drive 1"));
    }

    FlowGame h(save, "LevelSelection11");
    h.step();
    h.click("BackButton");
    h.step();
    EXPECT_EQ(h.scene(), "MainMenu");
}

TEST_F(FlowEndToEnd, TheMusicAndTheAdOverlayPlayOnAcrossScenes) {
    // The game's own services this time: the overlay is the local ad service's.
    app::GameSession s;
    // A session is started directly because FlowGame puts a recording ad service in place, which
    // has no overlay to look for.
    app::Options o;
    o.headless = true;
    o.savePath = save.path();
    std::string error;
    int code = 0;
    ASSERT_TRUE(s.start(o, error, code)) << error;
    s.frame(1.0 / 60);
    World& w = s.world();
    SceneObject* orrindale = w.findByName("Orrindale");
    ASSERT_NE(orrindale, nullptr);
    AudioSource* music = orrindale->findChild("Music")->find<AudioSource>();
    ASSERT_TRUE(music->isPlaying());
    ASSERT_NE(w.findByName("AdBanner"), nullptr);
    w.requestLoad("LevelSelection");
    s.frame(1.0 / 60);
    s.frame(1.0 / 60);
    // Comparing the pointers shows that the same object lived through the load; a new one of the
    // same name would have started its music over.
    EXPECT_EQ(w.findByName("Orrindale"), orrindale);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NE(w.findByName("AdBanner"), nullptr);
    s.finish();
}

}  // namespace
