// The mission sequencer: creation and start-up, a chain walked through the real physics step
// with its log lines in order, the instruction banner of the MissionUI template and its OK
// button, "babyDrink" restarting an entry, and the mother without the tag "Player".
#include "mission_fixture.h"

#include "platform/scene/registry.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

#include <algorithm>

using namespace td;
using td::test::MissionLevel;
using td::test::MissionWorld;

namespace {

// Records every change of its object's active state, as "on" and "off".
class ActiveRecorder : public Behaviour {
public:
    // Holds the changes oldest first and is never cleared here, so a test that wants only one
    // step's changes has to empty it before entering the zone.
    std::vector<std::string> changes;
    void onActiveChanged(bool activeInScene) override {
        changes.push_back(activeInScene ? "on" : "off");
    }
};

// The name given here is the one a level's JSON uses under "class", which is how level1Components
// below puts a recorder on the Level1 entries.
TD_REGISTER_CLASS(ActiveRecorder, "ActiveRecorder") {}

// GoogleTest makes a new fixture for each test, so the log starts empty each time. It is already
// capturing when the test body builds its MissionWorld, so lines logged during loading count too.
class Sequencer : public ::testing::Test {
protected:
    test::ContentFixture content;
    test::LogCapture log;
};

// The game lines from the first "outCheck" on.
std::vector<std::string> stepLines(const test::LogCapture& log) {
    // With no "outCheck" in the log, find gives end() and the result is an empty list, which a
    // caller sees as a plain mismatch.
    std::vector<std::string> lines = log.gameLines();
    auto first = std::find(lines.begin(), lines.end(), "outCheck");
    return {first, lines.end()};
}

TEST_F(Sequencer, ChainCRunsItsStepsInOrderAndCompletesOnceAfterOnePointFiveSeconds) {
    MissionWorld m(MissionLevel::of({"TakeBaby", "cribPoint", "TakeBaby1", "cribPoint1"}), 3, content);
    ASSERT_TRUE(m.loaded);
    m.step(5);
    EXPECT_TRUE(log.contains("Level in General: 3"));
    EXPECT_EQ(CheckPointScript::counter, 0);
    EXPECT_FALSE(m.anim("carry"));

    for (int i = 0; i < 3; ++i) {
        // From Zone1 on, this also shows that the step before switched its successor on, as each
        // step turns its own zone off and the next one on.
        ASSERT_TRUE(m.active(fmt::format("Level/checkPointParent/Zone{}", i))) << i;
        m.enterZone(i);
        EXPECT_FALSE(m.active(fmt::format("Level/checkPointParent/Zone{}", i))) << i;
        EXPECT_EQ(CheckPointScript::counter, i + 1);
        m.leave();
    }
    EXPECT_TRUE(m.anim("carry"));  // "TakeBaby1" picked the second baby up

    // Read before the zone is entered, so game time spent inside enterZone is part of the measured
    // span. That is why the tolerance below has a whole frame added to it.
    const double entry = m.gameTime();
    m.enterZone(3);
    EXPECT_FALSE(m.anim("carry"));
    EXPECT_FALSE(m.active("Level/checkPointParent/Zone3"));
    EXPECT_EQ(CheckPointScript::counter, 3);  // the last step does not advance
    // The value -1 means "not completed yet". The loop gives up after 200 steps, well past the
    // roughly 90 frames that 1.5 s takes at 60 a second, and a level that never completes then
    // fails the time check instead of hanging.
    double completedAt = -1;
    for (int i = 0; i < 200 && completedAt < 0; ++i) {
        m.step();
        if (GameplayScript::isGameComplete) completedAt = m.gameTime();
    }
    EXPECT_NEAR(completedAt - entry, 1.5, 1e-3 + test::kFrame);
    EXPECT_FALSE(m.fadeImage().enabled);  // levelComp hid it
    EXPECT_EQ(m.store().getInt("UserCash"), 1500);

    // Each zone gives two lines, "outCheck" and then the step's tag, so four zones make eight.
    const std::vector<std::string> expected = {
        "outCheck", "TakeBaby", "outCheck", "cribPoint", "outCheck", "TakeBaby1",
        "outCheck", "cribPoint1"};
    std::vector<std::string> lines = stepLines(log);
    // Lines after the eighth are ignored. The min keeps resize from padding a short list with
    // empty strings, so a missing line shows up as missing.
    lines.resize(std::min(lines.size(), expected.size()));
    EXPECT_EQ(lines, expected);
}

TEST_F(Sequencer, TheBannerShowsTheInstructionAndItsOkButtonClosesIt) {
    MissionWorld m(MissionLevel::of({"checkBaby", "feederPoint", "finalPoint"}), 1, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    EXPECT_TRUE(m.anim("carry"));  // level 1 starts carrying
    EXPECT_FALSE(m.dialogOpen());
    m.enterZone(0);
    EXPECT_TRUE(m.dialogOpen());
    EXPECT_EQ(m.instruction(), "Babies are hungry go and get feeder from kitchen");
    // Pressing the component runs what the template and level bind to the button, not the script's
    // method directly. No hit test takes part here; the last test covers that.
    m.at("Level/MissionUI/Canvas/InstructionDialog/Panel/OkButton")->find<Button>()->press();
    EXPECT_FALSE(m.dialogOpen());
}

TEST_F(Sequencer, AMotherWithoutThePlayerTagRunsNoStep) {
    MissionLevel level = MissionLevel::of({"checkBaby", "feederPoint", "finalPoint"});
    level.motherTag = "Untagged";
    MissionWorld m(level, 1, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    m.enterZone(0);
    // "outCheck" alone proves that the zone was entered and that the tag check comes after this
    // line. An empty list would mean that the mother never reached the zone.
    EXPECT_EQ(stepLines(log), std::vector<std::string>{"outCheck"});
    EXPECT_TRUE(m.active("Level/checkPointParent/Zone0"));
    EXPECT_EQ(CheckPointScript::counter, 0);
    EXPECT_FALSE(m.dialogOpen());
}

TEST_F(Sequencer, CreationResetsTheChainAndStartUpSetsOnlyTheLevelsPose) {
    for (int level = 0; level <= 10; ++level) {
        SCOPED_TRACE(level);
        CheckPointScript::counter = 7;  // left over from a level before
        test::ContentFixture c;
        MissionWorld m(MissionLevel::of({"TakeBaby"}), level, c);
        ASSERT_TRUE(m.loaded);
        // Checked before the first step, because the reset belongs to creation and not to
        // start-up. The counter is static and outlives a level, so without the reset the 7 would
        // carry over into the new chain.
        EXPECT_EQ(CheckPointScript::counter, 0);
        EXPECT_EQ(m.sequencer().levelAtCreation(), level);
        m.step();
        // Only level 1 starts with "carry" and only levels 5 and 6 with "trollyWalk"; level 0, for
        // example, has neither.
        EXPECT_EQ(m.anim("carry"), level == 1);
        EXPECT_EQ(m.anim("trollyWalk"), level == 5 || level == 6);
        EXPECT_EQ(m.sequencer().parentCheckPoint.get(), m.at("Level/checkPointParent"));
    }
    EXPECT_TRUE(log.contains("Level in General: 0"));
    EXPECT_TRUE(log.contains("Level in General: 10"));
}

TEST_F(Sequencer, AnAdvancePastTheLastChildIsAContentErrorAndTheStepStillRuns) {
    // "checkBaby" advances, but the parent has no child 1.
    log.expectContentError("has no checkpoint child 1 (1 children) (step \"checkBaby\" in level 3)");
    MissionWorld m(MissionLevel::of({"checkBaby"}), 3, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    OnScreenJoystick::horizontal = 1;
    m.enterZone(0);
    // The expected error is still counted, so this also rules out a second one.
    EXPECT_EQ(log.contentErrors().size(), 1u);
    EXPECT_FALSE(m.active("Level/checkPointParent/Zone0"));
    // The counter moves to 1 although the only valid child index is 0: the failed lookup does not
    // hold it back.
    EXPECT_EQ(CheckPointScript::counter, 1);
    EXPECT_TRUE(m.dialogOpen());
    EXPECT_EQ(OnScreenJoystick::horizontal, 0) << "the reset after the advance ran";
}

TEST_F(Sequencer, ALevel1IndexPastTheListIsAContentErrorAndTheStepsOtherActionsRun) {
    // "leavePoint": Level1[4] on and Level1[0] off, with a list of 3.
    log.expectContentError(
        "Level1[4] is past the end of the list (3 entries) (step \"leavePoint\" in level 3)");
    MissionLevel level = MissionLevel::of({"leavePoint", "TakeplayArea1"});
    // Three entries make 0 to 2 the valid indexes, so of the step's two switches Level1[4] fails
    // and Level1[0] works.
    level.level1Entries = 3;
    MissionWorld m(level, 3, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    // Level 3 starts without "carry", so it is set by hand; otherwise the check that the step
    // clears it would pass without the step doing anything.
    m.mother().find<AnimationController>()->setBool("carry", true);
    m.enterZone(0);
    EXPECT_EQ(log.contentErrors().size(), 1u);
    EXPECT_FALSE(m.anim("carry"));
    // Entry 2 was on from the start and the step does not name it, so it stays.
    EXPECT_EQ(m.level1On(), std::vector<int>{2});  // entry 0 went off
    EXPECT_EQ(CheckPointScript::counter, 1);
    EXPECT_TRUE(m.active("Level/checkPointParent/Zone1"));
    EXPECT_EQ(m.instruction(), "go for second baby");
}

TEST_F(Sequencer, TheLastScenesLeaveExactlyTheirEntriesOn) {
    // Starting from "none" shows that the right entries are switched on, and from "all" that the
    // others are switched off; "even" mixes the two.
    for (const char* start : {"none", "all", "even"}) {
        SCOPED_TRACE(start);
        test::ContentFixture c;
        MissionLevel level = MissionLevel::of({"TakeBaby"});
        level.level1Active = start;
        MissionWorld m(level, 4, c);
        ASSERT_TRUE(m.loaded);
        m.step();
        m.fadeImage().enabled = true;
        m.sequencer().level4LastScene();
        EXPECT_EQ(m.level1On(), (std::vector<int>{1, 5}));
        EXPECT_FALSE(m.fadeImage().enabled);
        // Runs on the state level4LastScene has just left, so entries 1 and 5 must go off as well
        // as 0, 2, 3 and 4 come on.
        m.sequencer().level5Start();
        EXPECT_EQ(m.level1On(), (std::vector<int>{0, 2, 3, 4}));
    }
}

TEST_F(Sequencer, BabyDrinkRestartsLevel1EightAndSwitchesTheOthersOnce) {
    MissionLevel level = MissionLevel::of({"babyDrink"});
    level.level1Active = "all";
    level.level1Components = R"({ "class": "ActiveRecorder" })";
    MissionWorld m(level, 9, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // clear() below would leave the recorder's own list untouched.
    auto changes = [&m](int i) -> std::vector<std::string>& {
        return m.sequencer().Level1[static_cast<std::size_t>(i)]->find<ActiveRecorder>()->changes;
    };
    // Drops what loading and start-up recorded, so that the lists hold the step's changes alone.
    for (int i = 0; i < 12; ++i) changes(i).clear();
    m.enterZone(0);
    using Changes = std::vector<std::string>;
    // Entry 8 is on before and after, so its final state would look the same had the step skipped
    // it; only the recorded pair shows the restart.
    EXPECT_EQ(changes(8), (Changes{"off", "on"})) << "entry 8 off and at once on again";
    for (int i : {0, 1, 6, 7}) EXPECT_EQ(changes(i), Changes{"off"}) << i;
    for (int i : {2, 3, 4, 5, 9, 10, 11}) EXPECT_EQ(changes(i), Changes{}) << i;
}

TEST_F(Sequencer, ReturnParkSetsTheTextAndOpensTheBannerOnePointFiveSecondsLater) {
    MissionLevel level = MissionLevel::of({"returnPark", "babyPick"});
    level.pram = true;
    level.level1Active = "none";
    MissionWorld m(level, 5, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    m.enterZone(0);
    const double entry = m.gameTime();
    EXPECT_FALSE(m.dialogOpen());
    // The text is already written at the entry while the banner is still closed; only the opening
    // is delayed.
    EXPECT_EQ(m.instruction(), "Take Babies to washroom for bath");
    EXPECT_TRUE(m.fadeImage().enabled);
    EXPECT_TRUE(m.anim("trollyWalk"));
    while (!m.dialogOpen() && m.gameTime() < entry + 3) m.step();
    // The entry time was read after enterZone this time, so no extra frame is allowed for.
    EXPECT_NEAR(m.gameTime() - entry, 1.5, 1e-3);
    EXPECT_FALSE(m.anim("trollyWalk"));
    EXPECT_FALSE(m.fadeImage().enabled) << "cut short";
    EXPECT_EQ(m.level1On(), std::vector<int>{2});

    // With the banner still open from an earlier step, the new text shows at once.
    test::ContentFixture c;
    MissionWorld n(level, 5, c, "Again");
    ASSERT_TRUE(n.loaded);
    n.step();
    // Opens the banner through the script's own reference, before the step runs, so the step meets
    // it already open.
    n.sequencer().InstructionDialouge->setActive(true);
    n.enterZone(0);
    EXPECT_TRUE(n.dialogOpen());
    EXPECT_EQ(n.instruction(), "Take Babies to washroom for bath");
}

TEST_F(Sequencer, DemoLevelOkPutsTheFirstEntryAtTheCameraPlaceAndStartsTheMotherWalking) {
    MissionLevel level = MissionLevel::of({"TakeBaby"});
    // The text starts with a comma because it is spliced in after the level's own objects in the
    // JSON list. The "mother" added here is a separate object from the "Level/Mother" that carries
    // the sequencer.
    level.extraObjects = R"(,
  { "name": "CamPos", "position": [3, 4, 5], "rotation": [0, 45, 0] },
  { "name": "mother", "components": [ { "class": "PathFollower", "waypoints": ["Way"], "speed": 1 } ] },
  { "name": "Way", "position": [0, 0, 10] })";
    MissionWorld m(level, 2, content);
    ASSERT_TRUE(m.loaded);
    m.step();
    m.sequencer().demoLEVELOK();
    SceneObject* first = m.sequencer().Level1[0].get();
    EXPECT_NEAR(glm::length(first->position() - Vec3(3, 4, 5)), 0, 1e-4);
    EXPECT_NEAR(first->euler().y, 45, 1e-2);
    m.step(30);
    // Thirty steps are about half a second, so at speed 1 she gets about 0.5 along z towards
    // "Way"; the bound of 0.3 leaves room for a late start.
    EXPECT_GT(m.at("mother")->position().z, 0.3f);
}

TEST_F(Sequencer, TheBannersOkTakesAFingerAndTheBannerLeavesTheJoystickAndPauseFree) {
    content.addTemplate("LevelUI", test::readContentFile("templates/LevelUI.json"));
    content.addTemplate("MissionUI", test::readContentFile("templates/MissionUI.json"));
    // The objective dialog of LevelUI is switched off and the instruction banner on, so the banner
    // is the only dialog showing when the hits are tested.
    content.addScene("UI", R"({ "objects": [
  { "template": "LevelUI", "name": "LevelUI", "overrides": { "Canvas/ObjectiveDialog": { "active": false } } },
  { "name": "Level", "children": [
    { "template": "MissionUI", "name": "MissionUI",
      "overrides": { "Canvas/InstructionDialog": { "active": true },
                     "Canvas/InstructionDialog/Panel/OkButton": { "Button": { "onClick": [
        { "target": "Level/Mother", "class": "CheckPointScript", "operation": "okInstructionDialouge" } ] } } } },
    { "name": "Mother", "tag": "Player", "components": [
      { "class": "AnimationController", "parameters": ["carry", "trollyWalk"] },
      { "class": "CheckPointScript", "InstructionDialouge": "Level/MissionUI/Canvas/InstructionDialog",
        "instructionText": "Level/MissionUI/Canvas/InstructionDialog/Panel/InstructionText",
        "FadeImage": "Level/MissionUI/Canvas/FadeImage" } ] },
    { "name": "checkPointParent" } ] } ] })");
    test::TestWorld tw(content.dir());
    auto ui = installInterface(tw.world());
    ASSERT_TRUE(tw.load("UI"));
    tw.step();
    // Shown for the game: the controls on, the fade over the whole screen.
    tw.world().findPath("LevelUI")->find<GameplayScript>()->ShowGameButtons();
    tw.world().findPath("Level/MissionUI/Canvas/FadeImage")->find<Image>()->enabled = true;
    for (const char* name : {"Joystick", "PauseButton", "OkButton"}) {
        SceneObject* o = tw.world().findByName(name);
        ASSERT_NE(o, nullptr) << name;
        // The handler must be the control itself. If the full-screen fade or the banner took the
        // finger, another object or none would be found here.
        EXPECT_EQ(ui->hitTest(o->find<UiRect>()->canvasCentre()).handler, o) << name;
    }
    EXPECT_TRUE(ui->click("OkButton"));
    tw.step(2);
    // Asks for the dialog's own flag, so an inactive parent could not make this pass; the click
    // has to have reached okInstructionDialouge through the onClick binding.
    EXPECT_FALSE(tw.world().findPath("Level/MissionUI/Canvas/InstructionDialog")->activeSelf());
}

}  // namespace
