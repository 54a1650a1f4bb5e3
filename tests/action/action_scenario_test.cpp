// The shooting and chase levels played through the real executable by scenario scripts (in
// tests/e2e/scripts/): the controls a player uses, from the main menu to the level's end.
#include "garage/scenario_run.h"

#include <gtest/gtest.h>

namespace {

// A save with the first four bus levels open, as after the first three house levels.
class ActionScenario : public ::testing::Test {
protected:
    void SetUp() override { run.setInt("totalLevels", 4); }
    void expectClean() {
        EXPECT_EQ(run.output.find("[content]"), std::string::npos) << run.output;
    }
    td::test::ScenarioRun run;
};

TEST_F(ActionScenario, TwoGuardsDownAndOneMoreShotCompleteTheShootingLevel) {
    EXPECT_TRUE(run.run("shooting_level.txt")) << run.output;
    expectClean();
    std::string log = run.log();
    EXPECT_NE(log.find("\tGuard1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tGuard2\n"), std::string::npos) << log;
    EXPECT_EQ(run.savedInt("UserCash"), 1500);
}

TEST_F(ActionScenario, ARunnerTimingTheHammersReachesTheBusStop) {
    EXPECT_TRUE(run.run("chase_level.txt")) << run.output;
    expectClean();
    EXPECT_EQ(run.log().find("Destination reached"), std::string::npos);
    EXPECT_EQ(run.savedInt("UserCash"), 2000);
}

TEST_F(ActionScenario, ARunnerStruckByTheHammerFailsTheChase) {
    EXPECT_TRUE(run.run("chase_hammer.txt")) << run.output;
    expectClean();
    EXPECT_EQ(run.savedInt("UserCash"), -1);
    EXPECT_EQ(run.savedInt("totalLevels"), 4);
}

TEST_F(ActionScenario, TheSameChaseGivesTheSameLogTwice) {
    ASSERT_TRUE(run.run("chase_level.txt")) << run.output;
    std::string first = run.log();
    td::test::ScenarioRun again;
    again.setInt("totalLevels", 4);
    ASSERT_TRUE(again.run("chase_level.txt")) << again.output;
    EXPECT_EQ(first, again.log());
}

}  // namespace
