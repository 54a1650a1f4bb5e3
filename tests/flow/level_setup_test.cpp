// Level set-up: only the chosen level's content active, the sky of each level, the copy of
// "Orrindale", an out-of-range level; and the one object kept across scene loads.
#include "flow_fixture.h"

#include "platform/render/material.h"

#include <fmt/format.h>

using namespace td;
using td::test::FlowWorld;

namespace {

// Two sky materials that the tests tell apart by name. Levels 1 and 10 use the first, levels 2 to
// 9 the second.
const char* kSkies = R"({ "materials": [
  { "name": "SkyboxProcedural 1", "kind": "sky", "skyTop": "#ff0000" },
  { "name": "Sunny2 Skybox 1", "kind": "sky", "skyTop": "#00ff00" } ] })";

// A level scene with `levels` roots; some are stored inactive and some active, on purpose.
std::string levelScene(int levels) {
    // `roots` collects the level objects and `refs` the paths to them. Both are built in the same
    // order, so entry i - 1 of the manager's list is level i.
    std::string roots, refs;
    for (int i = 1; i <= levels; ++i) {
        // Odd levels are stored active and even ones inactive. With ten levels five start active,
        // so exactly one is left only if the set-up both switches levels on and switches others
        // off.
        roots += fmt::format(R"({}{{ "name": "L{}", "active": {} }})", i > 1 ? ", " : "", i,
                             i % 2 ? "true" : "false");
        refs += fmt::format(R"({}"Levels/L{}")", i > 1 ? ", " : "", i);
    }
    // Doubled braces are fmt's escape for a literal brace; the single pairs take `roots` and
    // `refs`. The level objects sit under a parent, hence paths such as "Levels/L3".
    return fmt::format(R"({{ "objects": [
      {{ "name": "Levels", "children": [ {} ] }},
      {{ "name": "Manager", "components": [ {{ "class": "levelManager", "Levels": [ {} ] }} ] }},
      {{ "name": "Probe", "components": [ {{ "class": "Recorder" }} ] }} ] }})",
                       roots, refs);
}

// The music loops and starts by itself, so a test can check after a scene load that the same
// source is still playing.
const char* kOrrindale = R"({ "object": { "name": "Orrindale",
  "components": [ { "class": "MyVellumSingleton" } ],
  "children": [ { "name": "Music", "components": [ { "class": "AudioSource", "clip": "music", "loop": true, "music": true, "playOnStart": true } ] } ] } })";

// Each test gets fresh content and a fresh log. A test can add its own content over that of SetUp,
// as long as it does so before the world loads it.
class LevelSetup : public ::testing::Test {
protected:
    void SetUp() override {
        content.addMaterials("skies", kSkies);
        content.addTemplate("Orrindale", kOrrindale);
        content.addScene("Level", levelScene(10));
        content.addScene("Other", R"({ "objects": [ { "name": "Nothing" } ] })");
        // The recorder's list is reached through a static call and outlives the fixture. Entries
        // from an earlier test would break the exact comparison in SetUpIsDoneBeforeAnyStartUp.
        test::Recorder::calls().clear();
    }
    // Gives the number of the active level if there is exactly one, otherwise minus the number of
    // active ones: 0 for none, -2 for two. A wrong count therefore never equals a valid level
    // number.
    int activeLevel(FlowWorld& f, int count = 10) {
        int found = 0, n = 0;
        for (int i = 1; i <= count; ++i)
            if (f.active(fmt::format("Levels/L{}", i))) found = i, ++n;
        return n == 1 ? found : -n;
    }
    // Counts the root objects of that name, leaving out those already marked for destruction. This
    // lets a test check the count straight after a load, before a step has removed the marked
    // ones.
    int orrindaleCopies(FlowWorld& f) {
        int n = 0;
        for (SceneObject* r : f.world().roots()) n += r->name() == "Orrindale" && !r->destroyRequested();
        return n;
    }

    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(LevelSetup, ShowsOnlyTheChosenLevelWithItsSky) {
    for (int level = 1; level <= 10; ++level) {
        FlowWorld f(content.dir());
        // The level has to be stored before the load, because the set-up reads it while the scene
        // is being created.
        f.store().setInt("CurrentLevel", level);
        ASSERT_TRUE(f.load("Level"));
        EXPECT_EQ(activeLevel(f), level);
        const Material* sky = f.world().sceneSettings().sky;
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->name, level == 1 || level == 10 ? "SkyboxProcedural 1" : "Sunny2 Skybox 1")
            << "level " << level;
    }
    // The log belongs to the fixture and so spans all ten worlds; its last game line comes from
    // the last pass.
    EXPECT_EQ(log.gameLines().back(), "Level: 10");
}

TEST_F(LevelSetup, SetUpIsDoneBeforeAnyStartUp) {
    FlowWorld f(content.dir());
    f.store().setInt("CurrentLevel", 4);
    // There is deliberately no step after this load: a step would run the start-ups, and the
    // checks below are about the state before them.
    ASSERT_TRUE(f.load("Level"));
    // Creation steps only so far: the level is set and Orrindale copied before any start-up.
    EXPECT_EQ(test::Recorder::calls(), std::vector<std::string>{"Probe:create"});
    // L4 is stored inactive, so the set-up must have switched it on.
    EXPECT_EQ(activeLevel(f), 4);
    EXPECT_EQ(orrindaleCopies(f), 1);
    EXPECT_EQ(f.find("L2"), nullptr);  // lookups by name find only the active level
    EXPECT_NE(f.find("L4"), nullptr);
}

TEST_F(LevelSetup, LevelOutsideTheListShowsLevelOne) {
    // 0 and 11 lie just outside the two ends of the ten-level list, and -3 covers negative values.
    for (int stored : {0, 11, -3}) {
        FlowWorld f(content.dir());
        f.store().setInt("CurrentLevel", stored);
        log.expectContentError(fmt::format("\"CurrentLevel\" {} is outside 1 to 10", stored));
        ASSERT_TRUE(f.load("Level"));
        EXPECT_EQ(activeLevel(f), 1) << stored;
        EXPECT_EQ(f.world().sceneSettings().sky->name, "SkyboxProcedural 1");
    }
    // An absent key reads as 0, which is outside too.
    FlowWorld f(content.dir());
    ASSERT_TRUE(f.load("Level"));
    EXPECT_EQ(activeLevel(f), 1);
    // One error for each of the three stored values and one for the absent key, added up over four
    // worlds in the shared log.
    EXPECT_EQ(log.contentErrors().size(), 4u);
}

TEST_F(LevelSetup, MissingOrWrongSkyLeavesNone) {
    // Takes the place of the materials from SetUp. Level 1 now asks for a name that does not
    // exist, and level 5 for one that exists but is of the wrong kind.
    content.addMaterials("skies", R"({ "materials": [
      { "name": "Evening", "kind": "sky" },
      { "name": "Sunny2 Skybox 1", "kind": "surface" } ] })");
    // The scene as stored has a sky; the set-up must not leave it in place.
    std::string scene = levelScene(10);
    // Only the opening brace is replaced, by a brace and a "settings" entry, so the rest of the
    // scene text follows on and stays valid JSON.
    scene.replace(scene.find("{ \"objects\""), 1, R"({ "settings": { "sky": "Evening" },)");
    content.addScene("Level", scene);
    log.expectContentError("no sky material \"SkyboxProcedural 1\"");
    log.expectContentError("\"Sunny2 Skybox 1\" is not a sky material");
    FlowWorld f(content.dir());
    for (int level : {1, 5}) {
        f.store().setInt("CurrentLevel", level);
        ASSERT_TRUE(f.load("Level"));
        EXPECT_EQ(f.world().sceneSettings().sky, nullptr) << "level " << level;
        // A failed sky does not stop the choice of level.
        EXPECT_EQ(activeLevel(f), level);
    }
}

TEST_F(LevelSetup, MissingTemplateAndShortListAreReportedAndTheRestRuns) {
    test::ContentFixture bare;
    bare.addMaterials("skies", kSkies);
    bare.addScene("Level", R"({ "objects": [
      { "name": "Levels", "children": [ { "name": "L1" }, { "name": "L2" } ] },
      { "name": "Manager", "components": [ { "class": "levelManager", "Levels": ["Levels/L1", null, "Levels/L2"] } ] } ] })");
    log.expectContentError("unknown template 'Orrindale'");
    log.expectContentError("Manager: levelManager.Levels[1] is empty");
    log.expectContentError("\"CurrentLevel\" 4 is outside 1 to 3");
    FlowWorld f(bare.dir());
    f.store().setInt("CurrentLevel", 3);
    ASSERT_TRUE(f.load("Level"));
    EXPECT_TRUE(f.active("Levels/L2"));
    EXPECT_FALSE(f.active("Levels/L1"));
    EXPECT_EQ(f.world().sceneSettings().sky->name, "Sunny2 Skybox 1");
    // Each load turns every level off first, which reports the empty entry once, and copies
    // the missing template once; the reports are counted after each load, since the same
    // message comes from two places.
    const std::string empty = "Manager: levelManager.Levels[1] is empty";
    EXPECT_EQ(log.contentErrorCount(empty), 1);
    EXPECT_EQ(log.contentErrorCount("unknown template 'Orrindale'"), 1);
    f.store().setInt("CurrentLevel", 2);  // its entry is empty: reported again when shown
    ASSERT_TRUE(f.load("Level"));
    EXPECT_EQ(log.contentErrorCount(empty), 3);
    EXPECT_FALSE(f.active("Levels/L1"));
    EXPECT_FALSE(f.active("Levels/L2"));
    f.store().setInt("CurrentLevel", 4);
    ASSERT_TRUE(f.load("Level"));
    EXPECT_TRUE(f.active("Levels/L1"));
    EXPECT_EQ(log.contentErrorCount(empty), 4);
    EXPECT_EQ(log.contentErrorCount("unknown template 'Orrindale'"), 3);
    EXPECT_EQ(log.contentErrorCount("is outside 1 to 3"), 1);
}

TEST_F(LevelSetup, TheFirstOrrindaleSurvivesLoadsAndLaterCopiesRemoveThemselves) {
    FlowWorld f(content.dir());
    f.store().setInt("CurrentLevel", 2);
    ASSERT_TRUE(f.load("Level"));
    f.step();
    MyVellumSingleton* first = MyVellumSingleton::Instance();
    ASSERT_NE(first, nullptr);
    // This pointer and `music` below are used again after scene loads, which works only because
    // the object is kept. Neither may be used once `kept` has been destroyed.
    SceneObject* kept = &first->object();
    EXPECT_TRUE(kept->keptAcrossLoads());
    auto* music = kept->findChild("Music")->find<AudioSource>();
    ASSERT_TRUE(music->isPlaying());

    // "Other" has no level manager, so this load makes no new copy and shows survival alone.
    ASSERT_TRUE(f.load("Other"));
    f.step();
    EXPECT_EQ(MyVellumSingleton::Instance(), first);
    EXPECT_EQ(orrindaleCopies(f), 1);
    EXPECT_TRUE(music->isPlaying());  // the music plays on across the load

    // A new copy in a reloaded level destroys its own object at once.
    ASSERT_TRUE(f.load("Level"));
    EXPECT_EQ(orrindaleCopies(f), 1);
    f.step();
    EXPECT_EQ(MyVellumSingleton::Instance(), first);
    int objectsNamedOrrindale = 0;
    // Unlike orrindaleCopies, this visits every object and ignores destruction marks, so it shows
    // that the step really removed the later copy.
    f.world().visitAll([&](SceneObject& o) { objectsNamedOrrindale += o.name() == "Orrindale"; });
    EXPECT_EQ(objectsNamedOrrindale, 1);

    // Once the survivor is gone, the next copy takes its place.
    f.world().destroy(*kept);
    f.step();
    EXPECT_EQ(MyVellumSingleton::Instance(), nullptr);
    // Made directly, without a scene load. The copy has to register itself during creation, as the
    // checks below run before any step.
    SceneObject* copy = f.world().instantiate("Orrindale");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&MyVellumSingleton::Instance()->object(), copy);
    EXPECT_TRUE(copy->keptAcrossLoads());
}

TEST_F(LevelSetup, ButtonClickPlaysTheClickSound) {
    content.addScene("WithClick", std::string(R"({ "objects": [ )") + test::kClickSound +
                                      R"(, { "name": "Manager", "components": [ { "class": "levelManager", "Levels": [] } ] } ] })");
    // An empty list gives the range 1 to 0, so every level number is outside it, even 1.
    log.expectContentError("outside 1 to 0");
    FlowWorld f(content.dir());
    f.store().setInt("CurrentLevel", 1);
    ASSERT_TRUE(f.load("WithClick"));
    auto* click = f.find("buttonclick")->find<AudioSource>();
    // Silent before the call, so the check after it shows that buttonClick started the sound.
    EXPECT_FALSE(click->isPlaying());
    f.behaviour<levelManager>()->buttonClick();
    EXPECT_TRUE(click->isPlaying());
}

}  // namespace
