// The real level scene "Level1": the house and the ten levels' content, headless and
// in-process. Each level's mother, its checkpoint chain in order, a navmesh path through every
// checkpoint, its time limit and objective; walls that stop the mover.
#include "app/auto_player.h"
#include "flow/level_content.h"
#include "flow_game.h"
#include "missions/missions.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/character_mover.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

struct LevelChain {
    int level;
    char chain;
    std::vector<std::string> tags;
    std::size_t entries;             // Level1 entries its steps switch (the highest index + 1)
    std::vector<const char*> named;  // objects its steps find by name
};

const std::vector<LevelChain>& chains() {
    static const std::vector<LevelChain> kChains = {
        {1, 'A', {"checkBaby", "feederPoint", "finalPoint"}, 3, {}},
        {2, 'A', {"checkBaby", "feederPoint", "finalPoint"}, 2, {"crySound"}},
        {3, 'B', {"TakeplayArea", "leavePoint", "TakeplayArea1", "leavePoint1"}, 6, {}},
        {4, 'C', {"TakeBaby", "cribPoint", "TakeBaby1", "cribPoint1"}, 6, {}},
        {5, 'D', {"trollyWalk"}, 6, {"CamPos", "mother"}},
        {6, 'E', {"returnPark", "babyPick", "bathPoint", "babyPick1", "bathPoint1"}, 12, {}},
        {7, 'F', {"BathToKitchen", "babyKitchen", "BathToKitchen1", "babyKitchen1"}, 9, {}},
        {8, 'G', {"MickFriend", "boySleepPoint"}, 5, {}},
        {9, 'H', {"talkToHusband", "twoFeeder", "babyDrink"}, 9, {}},
        {10, 'I', {"babyPickPointSleep", "babydropPointSleep", "babyPickPointSleep1",
                   "babydropPointSleep1", "Level10Final"},
         9, {"motherPos"}},
    };
    return kChains;
}

float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class LevelContent : public ::testing::Test {
protected:
    test::LogCapture log;  // content errors fail the test
};

TEST_F(LevelContent, EachLevelHasItsMotherChainObjectiveAndAWalkablePathThroughItsCheckpoints) {
    for (const LevelChain& c : chains()) {
        SCOPED_TRACE(fmt::format("level {}", c.level));
        SaveFile save;
        save.setInt("CurrentLevel", c.level);
        FlowGame g(save, "Level1");
        g.step();
        World& w = g.world();
        // Only this level's content is active.
        for (int other = 1; other <= 10; ++other)
            EXPECT_EQ(g.active(fmt::format("Levels/Level {}", other)), other == c.level);

        SceneObject* mother = w.findByTag("Player");
        ASSERT_NE(mother, nullptr);
        EXPECT_EQ(mother->path(), fmt::format("Levels/Level {}/Mother", c.level));
        EXPECT_NE(mother->find<CharacterMover>(), nullptr);
        bool pram = c.level == 5 || c.level == 6;
        EXPECT_EQ(mother->findChild("baby trolly new 1") != nullptr, pram);

        // The sequencer's level objects: as many as its steps switch, none empty.
        CheckPointScript* seq = mother->find<CheckPointScript>();
        ASSERT_NE(seq, nullptr);
        EXPECT_EQ(seq->Level1.size(), c.entries);
        for (std::size_t i = 0; i < seq->Level1.size(); ++i)
            EXPECT_NE(seq->Level1[i].get(), nullptr) << "Level1[" << i << "]";
        EXPECT_NE(seq->InstructionDialouge.get(), nullptr);
        EXPECT_NE(seq->instructionText.get(), nullptr);
        EXPECT_NE(seq->FadeImage.get(), nullptr);
        for (const char* name : c.named) EXPECT_NE(w.findByName(name), nullptr) << name;

        SceneObject* parent = w.findByName("checkPointParent");
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(parent->childCount(), c.tags.size());
        for (std::size_t i = 0; i < c.tags.size(); ++i) {
            EXPECT_EQ(parent->child(i)->tag(), c.tags[i]) << "checkpoint " << i;
            EXPECT_EQ(parent->child(i)->activeSelf(), i == 0) << "checkpoint " << i;
        }
        EXPECT_EQ(app::chainOfFirstStep(c.tags.front()), c.chain);
        EXPECT_EQ(shownCheckpoint(parent), parent->child(0));

        // A path over the navmesh from where she starts through every checkpoint in order.
        NavSystem* nav = NavSystem::of(w);
        ASSERT_NE(nav, nullptr);
        ASSERT_TRUE(nav->hasNavMesh());
        Vec3 from = mother->position();
        float walk = 0;
        for (std::size_t i = 0; i < c.tags.size(); ++i) {
            Vec3 to = parent->child(i)->position();
            std::vector<Vec3> path;
            EXPECT_EQ(nav->findPath(from, to, path), PathStatus::Complete) << "to checkpoint " << i;
            ASSERT_FALSE(path.empty());
            EXPECT_LT(flat(path.back(), to), 0.5f) << "checkpoint " << i << " is off the navmesh";
            for (std::size_t k = 1; k < path.size(); ++k) walk += flat(path[k - 1], path[k]);
            from = to;
        }
        // Its own time and objective: room for a person at an easy pace.
        GameplayScript* play = g.gameplay();
        ASSERT_NE(play, nullptr);
        EXPECT_GE(play->LevelTime, 60.0f);
        EXPECT_GE(play->LevelTime, walk / 4.2f * 2) << "the walk is " << walk << " units";
        // The level's own objective, typed into the objective dialog.
        SceneObject* root = w.findPath(fmt::format("Levels/Level {}", c.level));
        LevelBrief* brief = root ? root->find<LevelBrief>() : nullptr;
        ASSERT_NE(brief, nullptr);
        EXPECT_GT(brief->objective.size(), 30u) << brief->objective;
        EXPECT_TRUE(g.runUntil([&] { return g.text("ObjectiveText") == brief->objective; }, 5))
            << g.text("ObjectiveText");
        EXPECT_EQ(g.text("LevelUI/Canvas/ObjectiveDialog/Panel/Header/Title"), fmt::format("Level {}", c.level));
    }
}

// The committed scene is what its generator writes.
TEST_F(LevelContent, TheSceneIsWhatItsGeneratorWrites) {
    const char* content = std::getenv("TWINDAYS_CONTENT");
    ASSERT_NE(content, nullptr);
    std::filesystem::path script =
        std::filesystem::path(content) / ".." / "scripts" / "content" / "make_level1.py";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    std::string cmd = "python3 '" + script.string() + "' --check 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[512];
    while (pipe && fgets(buf, sizeof buf, pipe.get())) out += buf;
    int rc = pclose(pipe.release());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
}

// A level left idle fails when its time runs out; the fail dialog's restart plays it again from
// checkpoint 0, and the built-in player then completes it.
TEST_F(LevelContent, AnIdleLevelFailsAndItsRestartStartsTheChainOver) {
    SaveFile save;
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    g.step();
    float limit = g.gameplay()->LevelTime;
    {
        // The player walks to the first checkpoint, then leaves the level idle.
        // On her way into the nursery its door swings open for her, and shuts behind her.
        SceneObject* door = g.world().findPath("House/Doors/NurseryDoor");
        ASSERT_NE(door, nullptr);
        float widest = 0;
        app::AutoPlayer player({1});
        g.world().addSystem(&player);
        ASSERT_TRUE(g.runUntil([&] {
            widest = std::max(widest, std::abs(deltaAngle(0, door->localEuler().y)));
            return CheckPointScript::counter == 1;
        }, 30));
        g.world().removeSystem(&player);
        EXPECT_GT(widest, 60.0f) << "the nursery door never opened";
        g.run(2);
        EXPECT_LT(std::abs(deltaAngle(0, door->localEuler().y)), 5.0f) << "it stayed open";
    }
    if (InterfaceSystem* ui = g.world().service<InterfaceSystem>()) ui->releaseJoystick();
    double started = g.gameTime();
    ASSERT_TRUE(g.runUntil([&] { return g.active("GameFailDialog"); }, limit + 10));
    EXPECT_LE(g.gameTime() - started, limit + 3.9 + 0.1);
    EXPECT_EQ(g.store().getInt("UserCash"), 0);

    // The restart is tapped as a finger taps it: nothing over the fail dialog takes the tap.
    std::string reached = g.tap("FailRestartButton");
    EXPECT_NE(reached.find("FailRestartButton"), std::string::npos) << reached;
    g.step();
    EXPECT_FALSE(g.active("GameFailDialog"));
    EXPECT_EQ(g.world().clock().timeScale(), 1.0f);
    EXPECT_EQ(CheckPointScript::counter, 0);
    SceneObject* parent = g.world().findByName("checkPointParent");
    ASSERT_NE(parent, nullptr);
    for (std::size_t i = 0; i < parent->childCount(); ++i)
        EXPECT_EQ(parent->child(i)->activeSelf(), i == 0) << "checkpoint " << i;
    EXPECT_TRUE(g.active("Levels/Level 1/Level Objects/FeederOnCounter"));
    EXPECT_FALSE(g.active("Levels/Level 1/Mother/FeederInHand"));

    app::AutoPlayer player({1});
    g.world().addSystem(&player);
    ASSERT_TRUE(g.runUntil([&] { return !player.results().empty(); }, 60));
    g.world().removeSystem(&player);
    EXPECT_EQ(player.results()[0].outcome, "completed");
    EXPECT_EQ(g.store().getInt("UserCash"), 500);
    EXPECT_EQ(g.store().getInt("totalLevels"), 2);
}

// Guidance: only the checkpoint shown now is drawn, its floating arrow bobs, and the small arrow
// over the mother points to it across the ground all the way through the level, and is hidden
// once no checkpoint is shown.
TEST_F(LevelContent, TheArrowOverTheMotherPointsToTheCheckpointShownNow) {
    SaveFile save;
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    g.step();
    SceneObject* mother = g.world().findByTag("Player");
    ASSERT_NE(mother, nullptr);
    SceneObject* arrow = mother->findChild("GuideArrow");
    ASSERT_NE(arrow, nullptr);
    CheckpointGuide* guide = arrow->find<CheckpointGuide>();
    ASSERT_NE(guide, nullptr);
    SceneObject* parent = g.world().findByName("checkPointParent");
    ASSERT_NE(parent, nullptr);

    app::AutoPlayer player({1});
    g.world().addSystem(&player);
    int checkedFrames = 0, shownBefore = -1;
    std::set<int> pointedTo;
    float lowest = 1e9f, highest = -1e9f;
    ASSERT_TRUE(g.runUntil([&] {
        SceneObject* shown = shownCheckpoint(parent);
        int active = 0;
        for (SceneObject* c : parent->children()) active += c->activeSelf() ? 1 : 0;
        EXPECT_LE(active, 1) << "more than one checkpoint drawn";
        if (shown) {
            int index = 0;
            while (parent->child(index) != shown) ++index;
            if (index != shownBefore) {
                shownBefore = index;
                lowest = 1e9f;
                highest = -1e9f;
            }
            if (SceneObject* marker = shown->findChild("MarkerArrow")) {
                lowest = std::min(lowest, marker->position().y);
                highest = std::max(highest, marker->position().y);
            }
            Vec3 d = shown->position() - arrow->position();
            float away = std::hypot(d.x, d.z);
            // Checked from the frame after the guide's own (it turns in its frame step).
            if (away > guide->hideWithin + 0.5f && g.world().clock().timeScale() > 0) {
                EXPECT_TRUE(guide->showing());
                Vec3 f = arrow->forward();
                float along = (f.x * d.x + f.z * d.z) / (std::hypot(f.x, f.z) * away);
                EXPECT_GT(along, 0.98f) << "checkpoint " << index;
                ++checkedFrames;
                pointedTo.insert(index);
            }
            if (highest - lowest > 0.3f) pointedTo.insert(100 + index);  // its arrow bobbed
        }
        return !player.results().empty();
    }, 60));
    g.world().removeSystem(&player);
    EXPECT_EQ(player.results()[0].outcome, "completed");
    EXPECT_GT(checkedFrames, 60);
    // Each of the three checkpoints was pointed to, and the floating arrow over each bobbed.
    EXPECT_EQ(pointedTo, (std::set<int>{0, 1, 2, 100, 101, 102}));
    EXPECT_EQ(shownCheckpoint(parent), nullptr);
    EXPECT_FALSE(guide->showing()) << "the arrow stayed with no checkpoint shown";
}

// Walls are solid for the mover: held toward the house's west wall from the hall, the mother
// stops at it.
TEST_F(LevelContent, WallsStopTheMother) {
    SaveFile save;
    save.setInt("CurrentLevel", 1);
    FlowGame g(save, "Level1");
    g.step();
    ASSERT_TRUE(g.runUntil([&] { return g.find("OkButton") != nullptr; }, 5));
    g.click("OkButton");
    g.step();
    SceneObject* mother = g.world().findByTag("Player");
    ASSERT_NE(mother, nullptr);
    SceneObject* camera = g.world().findByTag("MainCamera");
    ASSERT_NE(camera, nullptr);
    OnScreenJoystick* stick = g.world().findByClass<OnScreenJoystick>();
    ASSERT_NE(stick, nullptr);
    for (int i = 0; i < 6 * 60; ++i) {
        stick->setAxes(app::joystickToward(Vec3(-1, 0, 0), camera->forward()));
        g.step();
    }
    Vec3 p = mother->position();
    EXPECT_GT(p.x, -11.9f + 0.25f) << "she went through the west wall";
    EXPECT_LT(p.x, -10.5f) << "she did not reach the west wall";
    EXPECT_NEAR(p.z, 8.2f, 0.6f);
    OnScreenJoystick::resetAll();
}

}  // namespace
