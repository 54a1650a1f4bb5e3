// Bus levels 5 to 10 of "GamePlayVask": each tile of the second level selection loads its own
// level (its root alone active, its own objective, no content error), and scenario scripts in
// tests/e2e/scripts/ play each level through the real controls from the main menu to its end.
#include "action/action.h"
#include "e2e/flow_game.h"
#include "garage/scenario_run.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace td;

namespace {

const std::vector<std::string> kRoots = {"Drive 1",  "Parking 2",  "Shooting 3",    "Chase 4",
                                         "Drive 5",  "Parking 6",  "Shooting 7",    "Chase 8",
                                         "Night Drive 9", "Final 10"};

TEST(BusLevels, EachTileFromFiveToTenLoadsItsOwnLevel) {
    test::LogCapture log;  // a content error fails the test
    std::set<std::string> objectives;
    for (int level = 5; level <= 10; ++level) {
        SCOPED_TRACE(fmt::format("level {}", level));
        test::SaveFile save;
        save.setInt("totalLevels", 11);
        test::FlowGame g(save, "LevelSelection11");
        g.step();
        g.click(fmt::format("Level{}Button", level));
        ASSERT_TRUE(g.runUntil([&] { return g.scene() == "GamePlayVask"; }, 3));
        g.step();
        EXPECT_EQ(g.store().getInt("CurrentLevel"), level);
        for (int other = 1; other <= 10; ++other)
            EXPECT_EQ(g.active("Levels/" + kRoots[other - 1]), other == level) << kRoots[other - 1];
        // Its own objective, typed into the dialog.
        LevelObjectiveScript* objective = g.world().findByClass<LevelObjectiveScript>();
        ASSERT_NE(objective, nullptr);
        EXPECT_EQ(objective->object().path(), fmt::format("Levels/{}/Objective", kRoots[level - 1]));
        EXPECT_TRUE(objectives.insert(objective->text).second) << objective->text;
        ASSERT_TRUE(g.runUntil([&] { return g.find("OkButton") != nullptr; }, 12));
        SceneObject* text = g.find("LevelUI/Canvas/ObjectiveDialog/Panel/ObjectiveText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->find<TextLabel>()->text, objective->text);
        // While the objective shows, the countdown already reads the levels' 150 s.
        EXPECT_EQ(g.text("TimeText"), "2 : 30");
        // The dusk, the yard's haze and the night light their levels; the others keep the day.
        bool lit = level == 7 || level == 8 || level == 9;
        EXPECT_EQ(g.world().findByClass<LevelLightingScript>() != nullptr, lit);
        if (level == 9) {
            EXPECT_LT(g.world().sceneSettings().ambient.r, 0.25f);
        }
    }
    EXPECT_EQ(log.contentErrorCount(), 0);
}

// The chase levels' crash cameras keep turning toward the runner while they wait, so that a
// strike anywhere along the lane opens on the runner; the first chase's wall cameras follow them.
TEST(BusLevels, TheChasesCrashCamerasWatchTheRunner) {
    test::LogCapture log;
    for (int level : {4, 8}) {
        SCOPED_TRACE(fmt::format("level {}", level));
        test::SaveFile save;
        save.setInt("totalLevels", 11);
        test::FlowGame g(save, "LevelSelection11");
        g.step();
        g.click(fmt::format("Level{}Button", level));
        ASSERT_TRUE(g.runUntil([&] { return g.scene() == "GamePlayVask"; }, 3));
        const std::string root = "Levels/" + kRoots[level - 1];
        SceneObject* torso = g.find(root + "/Runner/Body/Torso");
        ASSERT_NE(torso, nullptr);
        g.run(2);
        for (int k = 1; k <= (level == 4 ? 2 : 4); ++k) {
            SceneObject* cam = g.find(fmt::format("{}/Hazards/Hammer{}/CrashCam", root, k));
            ASSERT_NE(cam, nullptr) << k;
            Vec3 to = glm::normalize(torso->position() - cam->position());
            EXPECT_GT(glm::dot(glm::normalize(cam->forward()), to), 0.99f) << "Hammer" << k;
        }
        // The wall cameras along the first chase's lane turn their heads after the runner too.
        for (int k = 0; level == 4 && k < 3; ++k) {
            SceneObject* head = g.find(fmt::format("{}/Depot/SecurityCam{}/Head", root, k));
            ASSERT_NE(head, nullptr) << k;
            Vec3 to = glm::normalize(torso->position() - head->position());
            EXPECT_GT(glm::dot(glm::normalize(head->forward()), to), 0.99f) << "SecurityCam" << k;
        }
    }
    EXPECT_EQ(log.contentErrorCount(), 0);
}

// A save with levels 1 to `open` open; each scenario plays the last of them, so that its
// completion opens the next.
struct Scenario {
    const char* script;
    int level;
    int open;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.script; }

class BusLevelScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(BusLevelScenario, ThePlayerCompletesTheLevelThroughItsControls) {
    const Scenario& s = GetParam();
    test::ScenarioRun run;
    run.setInt("totalLevels", s.open);
    EXPECT_TRUE(run.run(s.script)) << run.output;
    EXPECT_EQ(run.output.find("[content]"), std::string::npos) << run.output;
    std::string log = run.log();
    EXPECT_EQ(log.find("FailCollider"), std::string::npos) << log;
    EXPECT_EQ(log.find("Destination reached"), std::string::npos) << log;
    EXPECT_EQ(run.savedInt("CurrentLevel"), s.level);
    EXPECT_EQ(run.savedInt("UserCash"), s.level * 500);
    EXPECT_EQ(run.savedInt("totalLevels"), s.open + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, BusLevelScenario,
                         ::testing::Values(Scenario{"bus_drive_hills.txt", 5, 5},
                                           Scenario{"bus_parking_depot.txt", 6, 6},
                                           Scenario{"bus_shooting_docks.txt", 7, 7},
                                           Scenario{"bus_chase_yard.txt", 8, 8},
                                           Scenario{"bus_night_drive.txt", 9, 9},
                                           Scenario{"bus_final_course.txt", 10, 10}),
                         [](const auto& info) { return fmt::format("Level{}", info.param.level); });

// A hammer of the final course strikes a bus that comes at the wrong moment: the level fails
// once (the bus knocked onto the grass afterwards changes nothing), with no pay.
TEST(BusLevels, AHammerStrikingTheBusFailsTheFinalCourseOnce) {
    test::ScenarioRun run;
    run.setInt("totalLevels", 10);
    EXPECT_TRUE(run.run("bus_final_hammer.txt")) << run.output;
    EXPECT_EQ(run.output.find("[content]"), std::string::npos) << run.output;
    EXPECT_EQ(run.savedInt("UserCash"), -1);
    EXPECT_EQ(run.savedInt("totalLevels"), 10);
}

}  // namespace
