// The mission sequencer: creation and start-up, a chain walked through the real physics step
// with its log lines in order, the instruction banner of the MissionUI template and its OK
// button, and the mother without the tag "Player".
#include "mission_fixture.h"

#include "platform/ui/ui_components.h"

#include <algorithm>

using namespace td;
using td::test::MissionLevel;
using td::test::MissionWorld;

namespace {

class Sequencer : public ::testing::Test {
protected:
    test::ContentFixture content;
    test::LogCapture log;
};

// The game lines from the first "outCheck" on.
std::vector<std::string> stepLines(const test::LogCapture& log) {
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
        ASSERT_TRUE(m.active(fmt::format("Level/checkPointParent/Zone{}", i))) << i;
        m.enterZone(i);
        EXPECT_FALSE(m.active(fmt::format("Level/checkPointParent/Zone{}", i))) << i;
        EXPECT_EQ(CheckPointScript::counter, i + 1);
        m.leave();
    }
    EXPECT_TRUE(m.anim("carry"));  // "TakeBaby1" picked the second baby up

    const double entry = m.gameTime();
    m.enterZone(3);
    EXPECT_FALSE(m.anim("carry"));
    EXPECT_FALSE(m.active("Level/checkPointParent/Zone3"));
    EXPECT_EQ(CheckPointScript::counter, 3);  // the last step does not advance
    double completedAt = -1;
    for (int i = 0; i < 200 && completedAt < 0; ++i) {
        m.step();
        if (GameplayScript::isGameComplete) completedAt = m.gameTime();
    }
    EXPECT_NEAR(completedAt - entry, 1.5, 1e-3 + test::kFrame);
    EXPECT_FALSE(m.fadeImage().enabled);  // levelComp hid it
    EXPECT_EQ(m.store().getInt("UserCash"), 1500);

    const std::vector<std::string> expected = {
        "outCheck", "TakeBaby", "outCheck", "cribPoint", "outCheck", "TakeBaby1",
        "outCheck", "cribPoint1"};
    std::vector<std::string> lines = stepLines(log);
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
    EXPECT_EQ(stepLines(log), std::vector<std::string>{"outCheck"});
    EXPECT_TRUE(m.active("Level/checkPointParent/Zone0"));
    EXPECT_EQ(CheckPointScript::counter, 0);
    EXPECT_FALSE(m.dialogOpen());
}

}  // namespace
