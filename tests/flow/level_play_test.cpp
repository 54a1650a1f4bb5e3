// Level play: the start gate, the countdown and its display, the complete and fail sequences
// with their timings, the reward and unlock, a level ending once, and the in-level buttons.
#include "flow_fixture.h"

#include "platform/audio/audio_source.h"

#include <fmt/format.h>

#include <functional>

using namespace td;
using td::test::FlowWorld;

namespace {

// Plays a level from the objective dialog's OK button to its end, in scenes generated here with a
// chosen time limit and list of control objects. OK starts GameplayScript's countdown, which runs
// on game time and ends in ShowGameOver, while ShowGameComplete is called by the tests themselves.
// Either call starts a timed sequence of picture, wait image, ad and dialog that leaves time
// stopped. Some state, such as isGameStarted, isGameComplete and the joystick axes, is static and
// shared between worlds. Scripts must be looked up again after a reload.
std::string playScene(float levelTime, const std::string& gameButtons = R"(["UI/Pause", "UI/Joy"])") {
    return fmt::format(R"({{ "objects": [
  {{ "name": "UI", "children": [
    {{ "name": "Pause" }},
    {{ "name": "Joy", "components": [ {{ "class": "UiRect", "size": [300, 300] }},
        {{ "class": "OnScreenJoystick", "stick": "UI/Joy/Stick" }} ],
      "children": [ {{ "name": "Stick", "components": [ {{ "class": "UiRect", "anchoredPosition": [4, 6] }} ] }} ] }},
    {{ "name": "Time", "components": [ {{ "class": "TextLabel", "text": "as placed" }} ] }},
    {{ "name": "Reward", "components": [ {{ "class": "TextLabel", "text": "reward" }} ] }},
    {{ "name": "Objective" }},
    {{ "name": "PauseDialog", "active": false }},
    {{ "name": "OwnPause", "active": false }},
    {{ "name": "CompleteImg", "active": false }},
    {{ "name": "FailImg", "active": false }},
    {{ "name": "Wait", "active": false }},
    {{ "name": "Complete", "active": false }},
    {{ "name": "Fail", "active": false }} ] }},
  {kClick},
  {{ "name": "Game", "components": [
    {{ "class": "GameplayScript", "GameButtons": {buttons}, "GameCompleteDialog": "UI/Complete",
      "GameFailDialog": "UI/Fail", "RewardText": "UI/Reward", "pausedialouge": "UI/OwnPause",
      "TimeText": "UI/Time", "LevelTime": {time}, "completeimg": "UI/CompleteImg",
      "failimg": "UI/FailImg", "waitImg": "UI/Wait" }},
    {{ "class": "ObjectiveDialogScript", "ObjectiveDialog": "UI/Objective" }},
    {{ "class": "PauseMenuScript", "PauseDialog": "UI/PauseDialog" }} ] }}
] }})",
                       fmt::arg("kClick", test::kClickSound), fmt::arg("buttons", gameButtons),
                       fmt::arg("time", levelTime));
}

class LevelPlay : public ::testing::Test {
protected:
    void SetUp() override {
        content.addScene("MainMenu", R"({ "objects": [] })");
        // 125.7 s is long enough that the time does not run out in tests that are not about it,
        // and it shows as "2 : 05", which exercises both the truncation and the padding.
        content.addScene("Play", playScene(125.7f));
    }
    // Loads the scene and runs its start-up steps.
    void open(FlowWorld& f, const std::string& scene = "Play") {
        // ASSERT leaves only this helper on failure; the test that called it carries on.
        ASSERT_TRUE(f.load(scene));
        f.step();
    }
    // Opens the start gate: until this is pressed the controls are hidden and the countdown does
    // not move.
    void pressOk(FlowWorld& f) { f.behaviour<ObjectiveDialogScript>()->OkButtonClicked(); }
    std::string timeText(FlowWorld& f) { return f.at("UI/Time")->find<TextLabel>()->text; }
    // Steps until pred holds; the game time since `from`, or -1 after `limit` seconds.
    double gameTimeUntil(FlowWorld& f, double from, const std::function<bool()>& pred,
                         double limit = 10) {
        // The bound is a number of frames, about 600 for 10 s, not game time, so the loop ends
        // even when the time scale is 0. The condition is tested after each step, so one that
        // already holds still costs a frame.
        for (int i = 0; i < static_cast<int>(limit / test::kFrame); ++i) {
            f.step();
            if (pred()) return f.world().clock().time() - from;
        }
        // No elapsed time is negative, so a timeout fails any comparison with an expected time.
        return -1;
    }

    test::ContentFixture content;
    test::LogCapture log;
};

TEST(ToMinuteSeconds, FormatsTruncatedMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Fractions are dropped before the split: 125.7 becomes 125, which is 2 minutes and 5 seconds,
    // and 59.9 stays at 59 instead of rounding up to a minute. Minutes are not wrapped into hours,
    // so 3725 gives 62. For -75.5 the parts are -1 and -15, and -15, being below 10, still gets
    // the leading 0.
    const Case cases[] = {{125.7f, "2 : 05"}, {59.9f, "0 : 59"}, {600.0f, "10 : 00"},
                          {60.0f, "1 : 00"},  {9.99f, "0 : 09"}, {10.0f, "0 : 10"},
                          {3725.0f, "62 : 05"}, {0.0f, "0 : 00"}, {-0.01f, "0 : 00"},
                          // The remainder takes the sign of the time, and is not padded past 9.
                          {-75.5f, "-1 : 0-15"}};
    for (const Case& c : cases) EXPECT_EQ(GameplayScript::ToMinuteSeconds(c.seconds), c.shown) << c.seconds;
}

TEST_F(LevelPlay, CreationReadsTheLevelAndLogsIt) {
    FlowWorld f(content.dir());
    f.store().setInt("CurrentLevel", 7);
    // No step follows, so the level number and both log lines have to come from creating the scene
    // and not from its first frame.
    ASSERT_TRUE(f.load("Play"));
    EXPECT_EQ(log.gameLines(), (std::vector<std::string>{"Level in GamePlay: 7", "Level: 7"}));
    EXPECT_EQ(f.behaviour<GameplayScript>()->levelAtCreation(), 7);
}

TEST_F(LevelPlay, ControlsStayHiddenAndTheClockIdleUntilOk) {
    FlowWorld f(content.dir());
    // An odd scale set before loading shows that starting the level puts it back to 1.
    f.world().clock().setTimeScale(0.5f);
    open(f);
    EXPECT_EQ(f.timeScale(), 1.0f);
    EXPECT_FALSE(GameplayScript::isGameStarted);
    EXPECT_FALSE(f.active("UI/Pause"));
    EXPECT_FALSE(f.active("UI/Joy"));
    // Half a second of game time passes at scale 1, so it is the closed start gate that holds the
    // countdown, not a stopped clock.
    f.step(30);
    // The label keeps the text from the scene because the display is written only once the
    // countdown runs.
    EXPECT_EQ(timeText(f), "as placed");
    EXPECT_FLOAT_EQ(f.behaviour<GameplayScript>()->timeLeft(), 125.7f);

    pressOk(f);
    EXPECT_TRUE(GameplayScript::isGameStarted);
    EXPECT_TRUE(f.active("UI/Pause"));
    EXPECT_TRUE(f.active("UI/Joy"));
    EXPECT_FALSE(f.active("UI/Objective"));
    f.step();
    EXPECT_EQ(timeText(f), "2 : 05");
    // One frame takes 1/60 s, leaving about 125.683, which still shows as "2 : 05". The tolerance
    // allows for float rounding and is far smaller than a frame.
    EXPECT_NEAR(f.behaviour<GameplayScript>()->timeLeft(), 125.7 - test::kFrame, 1e-4);
}

TEST_F(LevelPlay, CountdownHoldsWhilePausedEitherWay) {
    FlowWorld f(content.dir());
    open(f);
    pressOk(f);
    // A second of play first, so that the held value differs from the starting one.
    f.step(60);
    GameplayScript* g = f.behaviour<GameplayScript>();
    float before = g->timeLeft();
    std::string shown = timeText(f);

    PauseMenuScript* pause = f.behaviour<PauseMenuScript>();
    pause->PauseButtonClicked();
    EXPECT_TRUE(PauseMenuScript::isGamePaused);
    EXPECT_TRUE(f.active("UI/PauseDialog"));
    f.step(120);
    // Exact equality is intended: not even one frame may be taken off while paused.
    EXPECT_EQ(g->timeLeft(), before);
    EXPECT_EQ(timeText(f), shown);
    pause->ResumeButtonClicked();
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    EXPECT_FALSE(f.active("UI/PauseDialog"));
    f.step();
    EXPECT_NEAR(g->timeLeft(), before - test::kFrame, 1e-4);

    // The level's own pause dialog only stops time.
    before = g->timeLeft();
    // This pause does not set isGamePaused, so the countdown holds here only because frames at
    // time scale 0 add no game time.
    g->pausebuttonclicked();
    EXPECT_TRUE(f.active("UI/OwnPause"));
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    f.step(60);
    EXPECT_EQ(g->timeLeft(), before);
    g->ResumeButtonClicked();
    EXPECT_FALSE(f.active("UI/OwnPause"));
    EXPECT_EQ(f.timeScale(), 1.0f);
}

TEST_F(LevelPlay, FailsOnTheFrameAfterTheTimeRunsOutAndNotWhilePaused) {
    // At 1/60 s a frame, 0.04 falls to about 0.023, 0.007 and then -0.01, so the third frame is
    // the one that passes zero.
    content.addScene("Short", playScene(0.04f));
    FlowWorld f(content.dir());
    open(f, "Short");
    pressOk(f);
    GameplayScript* g = f.behaviour<GameplayScript>();
    // The cap of 10 frames keeps a countdown that never moves from looping forever.
    int frames = 0;
    while (g->timeLeft() > 0 && frames < 10) f.step(), ++frames;
    ASSERT_EQ(frames, 3);
    // The frame that reached 0 only counted and displayed it.
    EXPECT_EQ(timeText(f), "0 : 00");
    EXPECT_FALSE(GameplayScript::isGameComplete);
    EXPECT_FALSE(f.active("UI/FailImg"));

    // Pauses in the gap between the time running out and the failure. The five frames must not
    // fail the level although no time is left; the first frame after resuming does.
    f.behaviour<PauseMenuScript>()->PauseButtonClicked();
    f.step(5);
    EXPECT_FALSE(f.active("UI/FailImg"));
    f.behaviour<PauseMenuScript>()->ResumeButtonClicked();
    f.step();
    EXPECT_TRUE(GameplayScript::isGameComplete);
    EXPECT_TRUE(f.active("UI/FailImg"));
}

TEST_F(LevelPlay, NoTimeLimitFailsOnTheFirstFrameAfterOk) {
    content.addScene("Zero", playScene(0.0f));
    FlowWorld f(content.dir());
    open(f, "Zero");
    // The time left is 0 from the beginning, yet nothing fails before OK, because the start gate
    // also covers the time-out check.
    f.step(10);
    EXPECT_FALSE(f.active("UI/FailImg"));
    pressOk(f);
    // One frame is enough here, since the check finds the time already used up and no counting
    // frame has to come first.
    f.step();
    EXPECT_TRUE(f.active("UI/FailImg"));
}

TEST_F(LevelPlay, CompleteSequenceTimingsAdAndDialog) {
    FlowWorld f(content.dir());
    f.store().setInt("CurrentLevel", 2);
    open(f);
    pressOk(f);
    f.step(10);
    // The axis and the stick are moved off their rest values so that the reset at the end of the
    // sequence can be seen. The scene places the stick at (4, 6).
    OnScreenJoystick::horizontal = 0.5f;
    f.at("UI/Joy/Stick")->find<UiRect>()->anchoredPosition = {50, 50};
    // All times are measured from here in game time, so the later waits give totals since the
    // start of the sequence and not the gaps between its stages.
    double t0 = f.world().clock().time();
    f.behaviour<GameplayScript>()->ShowGameComplete();
    EXPECT_TRUE(GameplayScript::isGameComplete);
    EXPECT_TRUE(f.active("UI/CompleteImg"));
    EXPECT_FALSE(f.active("UI/Pause"));

    // The stages fall at 1.5, 2.2 and 3.9 s, which are 90, 132 and 234 frames. A tolerance of 1 ms
    // is much less than a frame of about 16.7 ms, so a stage that is one frame early or late
    // fails.
    EXPECT_NEAR(gameTimeUntil(f, t0, [&] { return f.active("UI/Wait"); }), 1.5, 1e-3);
    EXPECT_FALSE(f.active("UI/CompleteImg"));
    double dialogAt = gameTimeUntil(f, t0, [&] { return f.active("UI/Complete"); });
    EXPECT_NEAR(dialogAt, 3.9, 1e-3);
    EXPECT_FALSE(f.active("UI/Wait"));
    // Time stops once the dialog is up, so whichever button leaves it has to set the scale back to
    // 1.
    EXPECT_EQ(f.timeScale(), 0.0f);
    // The joystick is reset by the last step.
    EXPECT_EQ(OnScreenJoystick::horizontal, 0.0f);
    EXPECT_EQ(f.at("UI/Joy/Stick")->find<UiRect>()->anchoredPosition, Vec2(4, 6));

    auto asked = f.ads.callsOf("interstitialAvailable yes");
    ASSERT_EQ(asked.size(), 1u);
    // The ad came before the dialog that was just waited for, so its moment is read from the game
    // time recorded with the call.
    EXPECT_NEAR(asked[0].gameTime - t0, 2.2, 1e-3);
    EXPECT_EQ(f.ads.names(), (std::vector<std::string>{"interstitialAvailable yes", "showInterstitial"}));
    EXPECT_FALSE(f.active("UI/Fail"));
}

TEST_F(LevelPlay, FailSequenceTimingsAndJoystickResetFirst) {
    FlowWorld f(content.dir());
    f.ads.interstitials = AdAvailability::never();
    open(f);
    pressOk(f);
    f.step(10);
    OnScreenJoystick::vertical = -0.7f;
    double t0 = f.world().clock().time();
    f.behaviour<GameplayScript>()->ShowGameOver();
    // Checked before any step: failing resets the joystick within the call, while completing
    // leaves that to the end of the sequence.
    EXPECT_EQ(OnScreenJoystick::vertical, 0.0f);
    EXPECT_TRUE(f.active("UI/FailImg"));
    EXPECT_FALSE(f.active("UI/Joy"));
    EXPECT_NEAR(gameTimeUntil(f, t0, [&] { return f.active("UI/Wait"); }), 1.5, 1e-3);
    EXPECT_NEAR(gameTimeUntil(f, t0, [&] { return f.active("UI/Fail"); }), 3.9, 1e-3);
    EXPECT_EQ(f.timeScale(), 0.0f);
    // Asked at 2.2 s; with no interstitial available, none is shown and the timing holds.
    EXPECT_EQ(f.ads.names(), std::vector<std::string>{"interstitialAvailable no"});
    EXPECT_NEAR(f.ads.calls()[0].gameTime - t0, 2.2, 1e-3);
}

TEST_F(LevelPlay, PausingDuringTheSequenceHoldsIt) {
    FlowWorld f(content.dir());
    open(f);
    pressOk(f);
    double t0 = f.world().clock().time();
    f.behaviour<GameplayScript>()->ShowGameComplete();
    f.step(30);
    f.behaviour<GameplayScript>()->pausebuttonclicked();
    // run counts run time, which goes on at scale 0. Were the sequence timed by it, the picture
    // would have gone after 1.5 s, well inside these 10 s.
    f.run(10);
    EXPECT_TRUE(f.active("UI/CompleteImg"));
    f.behaviour<GameplayScript>()->ResumeButtonClicked();
    // Game time stood still, so the dialog still comes 3.9 s of game time after the start.
    EXPECT_NEAR(gameTimeUntil(f, t0, [&] { return f.active("UI/Complete"); }), 3.9, 1e-3);
}

TEST_F(LevelPlay, RewardAndUnlockAreWrittenAtOnce) {
    struct Case {
        int level, total, cashBefore;
        int cashAfter, totalAfter;
    };
    // The pay is 500 times the level played, added to the cash already there: level 4 turns 100
    // into 100 + 2000 = 2100. The highest level goes up by one only when the level played equals
    // it, so 3 of 5 leaves 5 and 10 of 10 gives 11.
    const Case cases[] = {
        {3, 5, 0, 1500, 5},      // a replay below the highest level pays, unlocks nothing
        {4, 4, 100, 2100, 5},    // the highest level unlocks the next
        {10, 10, 7, 5007, 11},   // level 10 as the highest stores 11
        {1, 1, 0, 500, 2},
    };
    for (const Case& c : cases) {
        FlowWorld f(content.dir());
        f.store().setInt("CurrentLevel", c.level);
        f.store().setInt("totalLevels", c.total);
        f.store().setInt("UserCash", c.cashBefore);
        open(f);
        // No step follows, so the store has to be written inside this call. A player who leaves
        // during the sequence keeps the reward.
        f.behaviour<GameplayScript>()->ShowGameComplete();
        // Before the level-complete picture has gone.
        EXPECT_TRUE(f.active("UI/CompleteImg"));
        EXPECT_EQ(f.store().getInt("UserCash"), c.cashAfter) << "level " << c.level;
        EXPECT_EQ(f.store().getInt("totalLevels"), c.totalAfter) << "level " << c.level;
    }
}

TEST_F(LevelPlay, FreshSaveCompletionUsesTheDefaults) {
    FlowWorld f(content.dir());
    open(f);
    f.behaviour<GameplayScript>()->ShowGameComplete();
    // "CurrentLevel" absent reads as 1 here and "totalLevels" as 1: level 1 pays and unlocks 2.
    EXPECT_EQ(f.store().getInt("UserCash"), 500);
    EXPECT_EQ(f.store().getInt("totalLevels"), 2);
}

TEST_F(LevelPlay, ALevelEndsOnce) {
    FlowWorld f(content.dir());
    f.store().setInt("CurrentLevel", 3);
    f.store().setInt("totalLevels", 3);
    open(f);
    pressOk(f);
    GameplayScript* g = f.behaviour<GameplayScript>();
    g->ShowGameComplete();
    // A second completion in the same frame; if it counted, the cash would reach 3000 instead of
    // the 1500 that level 3 pays.
    g->ShowGameComplete();
    f.step(30);
    // Half a second into the complete sequence, a failure must neither replace it nor add its own
    // picture.
    g->ShowGameOver();
    // Longer than the 3.9 s a sequence takes, so a second one started by the extra calls would
    // have reached its dialog by now.
    f.run(6);
    EXPECT_EQ(f.store().getInt("UserCash"), 1500);
    EXPECT_EQ(f.store().getInt("totalLevels"), 4);
    EXPECT_TRUE(f.active("UI/Complete"));
    EXPECT_FALSE(f.active("UI/Fail"));
    EXPECT_FALSE(f.active("UI/FailImg"));
    EXPECT_TRUE(log.contains("ShowGameComplete ignored: the level has already ended"));
    EXPECT_TRUE(log.contains("ShowGameOver ignored: the level has already ended"));
    EXPECT_EQ(f.ads.callsOf("showInterstitial").size(), 1u);

    // A restart is a new play: it may end again.
    g->RestartButtonClicked();
    // The first step carries out the reload that the button asked for, and the second gives the
    // new scene a frame to run.
    f.step(2);
    // Looked up afresh, because g belongs to the scene that the restart replaced.
    f.behaviour<GameplayScript>()->ShowGameOver();
    EXPECT_TRUE(f.active("UI/FailImg"));
}

TEST_F(LevelPlay, TheCountdownAfterCompletionDoesNotFail) {
    content.addScene("Short", playScene(0.1f));
    FlowWorld f(content.dir());
    open(f, "Short");
    pressOk(f);
    f.behaviour<GameplayScript>()->ShowGameComplete();
    // Twenty frames are about 0.33 s, well past the 0.1 s limit but short of the 1.5 s at which
    // the picture changes.
    f.step(20);
    EXPECT_LE(f.behaviour<GameplayScript>()->timeLeft(), 0.0f);
    EXPECT_FALSE(f.active("UI/FailImg"));
    // The countdown itself goes on below zero after completion. That the log lacks this line shows
    // the time-out does not even call ShowGameOver, rather than calling it and being turned away.
    EXPECT_FALSE(log.contains("ShowGameOver ignored"));
}

TEST_F(LevelPlay, ButtonsLeaveAtTimeScaleOne) {
    FlowWorld f(content.dir());
    open(f);
    GameplayScript* g = f.behaviour<GameplayScript>();
    // Pausing first brings the scale to 0, so the 1 seen after the press is the button's doing.
    g->pausebuttonclicked();
    g->HomeButtonClicked();
    EXPECT_EQ(f.timeScale(), 1.0f);
    EXPECT_EQ(f.world().pendingLoad(), "MainMenu");
    f.step();
    EXPECT_EQ(f.world().sceneName(), "MainMenu");

    open(f);
    f.behaviour<GameplayScript>()->pausebuttonclicked();
    // The reloaded scene has the same name, so only the load count shows that a restart took
    // place.
    int loads = f.world().loadCount();
    f.behaviour<GameplayScript>()->RestartButtonClicked();
    EXPECT_EQ(f.timeScale(), 1.0f);
    f.step();
    EXPECT_EQ(f.world().loadCount(), loads + 1);
    EXPECT_EQ(f.world().sceneName(), "Play");
}

TEST_F(LevelPlay, SoundButtonsSetTheListenerVolume) {
    FlowWorld f(content.dir());
    open(f);
    // Off comes before on, which also leaves the shared listener volume at 1 for the tests that
    // follow.
    f.behaviour<GameplayScript>()->SoundOff();
    EXPECT_EQ(AudioSource::listenerVolume(), 0.0f);
    f.behaviour<GameplayScript>()->SoundOn();
    EXPECT_EQ(AudioSource::listenerVolume(), 1.0f);
    EXPECT_FALSE(f.store().has("SoundOn"));
}

TEST_F(LevelPlay, NoControlsListMakesHidingAndShowingDoNothing) {
    content.addScene("Bare", playScene(30, "[]"));
    FlowWorld f(content.dir());
    open(f, "Bare");
    pressOk(f);
    EXPECT_TRUE(GameplayScript::isGameStarted);
    EXPECT_TRUE(f.active("UI/Pause"));  // not in the list, so never touched
}

TEST_F(LevelPlay, MissingContentIsReportedByName) {
    // One empty and one valid entry in the control list, with the dialogs, pictures and time label
    // left out, show that each gap is reported under its object and field while play goes on.
    content.addScene("Broken", R"({ "objects": [
      { "name": "Game", "components": [
        { "class": "GameplayScript", "GameButtons": [null, "Pad"], "LevelTime": 5 },
        { "class": "ObjectiveDialogScript" } ] },
      { "name": "Pad" } ] })");
    log.expectContentError("Game: GameplayScript.GameButtons[0] is empty");
    log.expectContentError("Game: GameplayScript.TimeText is empty");
    log.expectContentError("Game: GameplayScript.completeimg is empty");
    log.expectContentError("Game: GameplayScript.waitImg is empty");
    log.expectContentError("Game: GameplayScript.GameCompleteDialog is empty");
    log.expectContentError("Game: ObjectiveDialogScript.ObjectiveDialog is empty");
    log.expectContentError("for the click sound");
    FlowWorld f(content.dir());
    open(f, "Broken");
    f.behaviour<ObjectiveDialogScript>()->OkButtonClicked();
    EXPECT_TRUE(f.active("Pad"));  // the entries that are there are still shown
    f.step(5);
    f.behaviour<GameplayScript>()->ShowGameComplete();
    // The sequence needs 3.9 s. Its pictures and dialog are missing, yet it must still run to the
    // end and stop time.
    f.run(4.5);
    EXPECT_EQ(f.timeScale(), 0.0f);
    // The missing label is reported once, not every frame.
    int reports = 0;
    // The comparison is worked out first and added as 0 or 1, so this counts the matching errors.
    for (const std::string& e : log.contentErrors()) reports += e.find("TimeText is empty") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(LevelPlay, ObjectiveDialogWithoutGameplayIsReported) {
    content.addScene("Lonely", R"({ "objects": [
      { "name": "Dialog", "components": [ { "class": "ObjectiveDialogScript", "ObjectiveDialog": "Dialog" } ] } ] })");
    // The same text is reported twice, once at start-up and once when OK looks for the script; the
    // total at the end counts both.
    log.expectContentError("Dialog: ObjectiveDialogScript found no active GameplayScript");
    log.expectContentError("for the click sound");
    FlowWorld f(content.dir());
    open(f, "Lonely");
    f.behaviour<ObjectiveDialogScript>()->OkButtonClicked();
    EXPECT_FALSE(f.active("Dialog"));
    EXPECT_EQ(log.contentErrors().size(), 3u);  // start-up, OK's lookup, the click sound
}

}  // namespace
