// The trigger zones, entered through the real physics step: the finish zone's particles and its
// completion 2 s later (paid once when entered twice), the fail zones firing once and for
// "Vehicle" only, the door for the player only, and the loggers.
#include "mission_fixture.h"

using namespace td;
using td::test::MissionLevel;
using td::test::MissionWorld;

namespace {

// The zones stand on the row at x -20, -30, ...; a "Car" (a kinematic body tagged "Vehicle")
// and a "Walker" (a mover tagged "Untagged") can be put into them as the mother can.
const char* kZones = R"(,
  { "name": "Finish", "position": [-20, 1, 0], "layer": "Zones",
    "components": [ { "class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] },
                    { "class": "FinalPositionScript", "finishParticles": "Particles" } ] },
  { "name": "Particles", "active": false },
  { "name": "FailA", "position": [-30, 1, 0], "layer": "Zones",
    "components": [ { "class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] },
                    { "class": "failScriptCol" } ] },
  { "name": "FailB", "position": [-40, 1, 0], "layer": "Zones",
    "components": [ { "class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] },
                    { "class": "failScriptCol" } ] },
  { "name": "DoorZone", "position": [-50, 1, 0], "layer": "Zones",
    "components": [ { "class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] },
                    { "class": "doorAnimation", "door": "Door" } ] },
  { "name": "Door", "components": [ { "class": "AnimationController", "parameters": ["open", "close", "idle"] },
                                    { "class": "idleScript" } ] },
  { "name": "Logger", "position": [-60, 1, 0], "layer": "Zones",
    "components": [ { "class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] },
                    { "class": "checkCollider" }, { "class": "generalScript" } ] },
  { "name": "Car", "tag": "Vehicle", "position": [0, 0.5, 10],
    "components": [ { "class": "BoxCollider", "size": [1, 1, 1] },
                    { "class": "RigidBody", "isKinematic": true, "useGravity": false } ] },
  { "name": "Walker", "position": [0, 0, -10],
    "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                    { "class": "CharacterMover" } ] })";

class TriggerZones : public ::testing::Test {
protected:
    void open(int level = 4) {
        MissionLevel m = MissionLevel::of({"TakeBaby"});
        m.extraObjects = kZones;
        w = std::make_unique<MissionWorld>(m, level, content);
        ASSERT_TRUE(w->loaded);
        w->step(2);
    }
    // Puts the named object at x (on the zones' row) and steps a frame.
    void put(const std::string& name, float x) {
        SceneObject* o = w->at(name);
        const float y = name == "Car" ? 0.5f : 0.0f;
        o->setPosition({x, y, 0});
        w->step();
    }
    void away(const std::string& name) {
        w->at(name)->setPosition({0, name == "Car" ? 0.5f : 0.0f, name == "Car" ? 10.0f : -10.0f});
        w->step();
    }
    int count(const std::string& line) {
        const auto lines = log.gameLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool door(const std::string& p) { return w->at("Door")->find<AnimationController>()->getBool(p); }

    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<MissionWorld> w;
};

TEST_F(TriggerZones, TheFinishZoneShowsItsParticlesAndCompletesTwoSecondsLaterAndPaysOnce) {
    open(4);
    put("Walker", -20);  // not the player: nothing
    EXPECT_FALSE(w->active("Particles"));
    away("Walker");

    const double entry = w->gameTime();
    put("Level/Mother", -20);
    EXPECT_TRUE(w->active("Particles"));
    away("Level/Mother");
    w->at("Particles")->setActive(false);
    // Entered again 1 s after the first: particles again and a second completion call.
    while (w->gameTime() < entry + 1.0 - 1e-6) w->step();
    put("Level/Mother", -20);
    EXPECT_TRUE(w->active("Particles"));

    double completedAt = -1;
    while (w->gameTime() < entry + 5) {
        w->step();
        if (completedAt < 0 && GameplayScript::isGameComplete) completedAt = w->gameTime();
    }
    EXPECT_NEAR(completedAt - entry, 2.0, 1e-3 + test::kFrame);
    EXPECT_EQ(count("ShowGameComplete ignored: the level has already ended"), 1);
    EXPECT_EQ(w->store().getInt("UserCash"), 2000);  // level 4, paid once
    EXPECT_EQ(w->store().getInt("totalLevels", 1), 1);
}

TEST_F(TriggerZones, FailZonesFireOnceForAVehicleOnlyAcrossTwoZones) {
    failScriptCol::isFail = true;  // left over from a level before: the zones' start-up clears it
    open();
    EXPECT_FALSE(failScriptCol::isFail);
    put("Walker", -30);
    put("Level/Mother", -40);
    EXPECT_EQ(count("FailCollider"), 0);
    EXPECT_FALSE(GameplayScript::isGameComplete);

    put("Car", -30);
    EXPECT_EQ(count("FailCollider"), 1);
    EXPECT_TRUE(failScriptCol::isFail);
    EXPECT_TRUE(w->active("UI/Canvas/FailImg"));
    put("Car", -40);
    away("Car");
    put("Car", -30);
    EXPECT_EQ(count("FailCollider"), 1);
    EXPECT_EQ(count("ShowGameOver ignored: the level has already ended"), 0);
}

TEST_F(TriggerZones, TheDoorOpensAndClosesForThePlayerOnly) {
    open();
    put("Walker", -50);
    away("Walker");
    EXPECT_FALSE(door("open"));
    EXPECT_FALSE(door("close"));
    put("Level/Mother", -50);
    EXPECT_TRUE(door("open"));
    EXPECT_FALSE(door("close"));
    away("Level/Mother");
    EXPECT_FALSE(door("open"));
    EXPECT_TRUE(door("close"));

    std::vector<std::string> doorLines;
    for (const std::string& l : log.gameLines())
        if (l.rfind("enter", 0) == 0 || l.rfind("exit", 0) == 0) doorLines.push_back(l);
    const std::vector<std::string> expected = {"enter1", "exit1", "enter1", "enter", "exit1", "exit"};
    EXPECT_EQ(doorLines, expected);

    // idleTrue sets "idle" and nothing clears it.
    w->at("Door")->find<idleScript>()->idleTrue();
    w->step(3);
    EXPECT_TRUE(door("idle"));
}

TEST_F(TriggerZones, TheLoggersNameWhatEntersAndTheLevel) {
    open(7);
    EXPECT_EQ(count("Level in General: 7"), 2);  // the mother's sequencer and the generalScript
    put("Walker", -60);
    put("Level/Mother", -60);
    std::vector<std::string> lines;
    for (const std::string& l : log.gameLines())
        if (l == "Walker" || l == "Mother" || l == "out") lines.push_back(l);
    const std::vector<std::string> expected = {"Walker", "out", "Mother", "out"};
    EXPECT_EQ(lines, expected);
}

}  // namespace
