// Support for the mission tests: a small level in the shape the house gives each level root
// (a mother with a capsule on the character mover, a checkpoint parent with its zones, a Level1
// list, the real MissionUI template's banner and fade image, one GameplayScript with its
// pictures, the joystick), with physics, so that zone entries come from the real physics step.
// The mother's parentCheckPoint names another object, which her start-up must replace.
#pragma once

#include "flow/flow.h"
#include "missions/missions.h"
#include "platform/anim/animation_controller.h"
#include "platform/physics/physics_world.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace td::test {

inline constexpr double kFrame = 1.0 / 60.0;

// The file's text, or "" with a test failure.
inline std::string readContentFile(const std::string& relative) {
    std::ifstream in(std::string(TD_SOURCE_CONTENT_DIR) + "/" + relative);
    if (!in) ADD_FAILURE() << "cannot read content/" << relative;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where zone i stands: in a row along x, 6 units apart, clear of one another.
inline float zoneX(int i) { return 6.0f * static_cast<float>(i + 1); }

struct MissionLevel {
    std::vector<std::string> chain;  // the zone tags, in child order
    int level1Entries = 12;          // size of the Level1 list
    std::string motherTag = "Player";
    bool pram = false;               // the mother has the child "baby trolly new 1"
    // Which Level1 entries start active: "even" (0, 2, 4, ...), "none" or "all".
    std::string level1Active = "even";
    std::string extraObjects;        // more objects at the top of the file (",{...}" each)
    std::string level1Components;    // the components of every Level1 entry ("" or "{...}, ...")

    static MissionLevel of(std::vector<std::string> tags) {
        MissionLevel m;
        m.chain = std::move(tags);
        return m;
    }
};

// The scene JSON of a level as described.
inline std::string missionScene(const MissionLevel& m) {
    std::string zones;
    for (std::size_t i = 0; i < m.chain.size(); ++i) {
        if (i) zones += ",\n";
        zones += fmt::format(
            R"({{ "name": "Zone{0}", "tag": "{1}", "layer": "Zones", "active": {2}, "position": [{3}, 1, 0],
          "components": [ {{ "class": "BoxCollider", "isTrigger": true, "size": [2, 2, 2] }} ] }})",
            i, m.chain[i], i == 0 ? "true" : "false", zoneX(static_cast<int>(i)));
    }
    std::string level1, objects;
    for (int i = 0; i < m.level1Entries; ++i) {
        level1 += fmt::format("{}\"Level/Objects/L{}\"", i ? ", " : "", i);
        const bool on = m.level1Active == "all" || (m.level1Active == "even" && i % 2 == 0);
        objects += fmt::format(R"({}{{ "name": "L{}", "active": {}, "components": [{}] }})",
                               i ? ", " : "", i, on ? "true" : "false", m.level1Components);
    }
    const std::string pram =
        m.pram ? R"(, "children": [ { "name": "baby trolly new 1" } ])" : "";
    return fmt::format(R"({{ "objects": [
  {{ "name": "Floor", "position": [0, -0.5, 0],
    "components": [ {{ "class": "BoxCollider", "size": [400, 1, 40] }} ] }},
  {{ "name": "UI", "children": [
    {{ "name": "Canvas", "components": [ {{ "class": "Canvas" }} ], "children": [
      {{ "name": "Joy", "components": [ {{ "class": "UiRect", "size": [300, 300] }},
          {{ "class": "OnScreenJoystick", "stick": "UI/Canvas/Joy/Stick" }} ],
        "children": [ {{ "name": "Stick", "components": [ {{ "class": "UiRect", "anchoredPosition": [0, 0] }} ] }} ] }},
      {{ "name": "CompleteImg", "active": false }},
      {{ "name": "FailImg", "active": false }},
      {{ "name": "Wait", "active": false }},
      {{ "name": "Complete", "active": false }},
      {{ "name": "Fail", "active": false }} ] }} ] }},
  {{ "name": "Game", "components": [
    {{ "class": "GameplayScript", "GameButtons": [], "GameCompleteDialog": "UI/Canvas/Complete",
      "GameFailDialog": "UI/Canvas/Fail", "LevelTime": 600, "completeimg": "UI/Canvas/CompleteImg",
      "failimg": "UI/Canvas/FailImg", "waitImg": "UI/Canvas/Wait" }} ] }},
  {{ "name": "Level", "children": [
    {{ "template": "MissionUI", "name": "MissionUI",
      "overrides": {{ "Canvas/InstructionDialog/Panel/OkButton": {{ "Button": {{ "onClick": [
        {{ "target": "Level/Mother", "class": "CheckPointScript", "operation": "okInstructionDialouge" }} ] }} }} }} }},
    {{ "name": "Mother", "tag": "{tag}", "position": [0, 0, 0],
      "components": [
        {{ "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] }},
        {{ "class": "CharacterMover", "readJoystick": true }},
        {{ "class": "AnimationController", "parameters": ["carry", "trollyWalk"] }},
        {{ "class": "CheckPointScript", "parentCheckPoint": "Level/Objects",
          "InstructionDialouge": "Level/MissionUI/Canvas/InstructionDialog",
          "instructionText": "Level/MissionUI/Canvas/InstructionDialog/Panel/InstructionText",
          "FadeImage": "Level/MissionUI/Canvas/FadeImage",
          "Level1": [{level1}] }} ]{pram} }},
    {{ "name": "checkPointParent", "children": [
{zones} ] }},
    {{ "name": "Objects", "children": [ {objects} ] }},
    {{ "name": "crySound", "components": [ {{ "class": "AudioSource", "clip": "babyCry", "loop": true, "playOnStart": true }} ] }},
    {{ "name": "motherPos", "position": [-5, 0, 3], "rotation": [0, 90, 0] }} ] }}{extra}
] }})",
                       fmt::arg("tag", m.motherTag), fmt::arg("level1", level1),
                       fmt::arg("pram", pram), fmt::arg("zones", zones),
                       fmt::arg("objects", objects), fmt::arg("extra", m.extraObjects));
}

// A loaded mission level with physics, stepped at 60 frames a second.
class MissionWorld {
public:
    MissionWorld(const MissionLevel& m, int currentLevel, ContentFixture& content,
                 const std::string& scene = "Mission") {
        content.addTemplate("MissionUI", readContentFile("templates/MissionUI.json"));
        content.addScene(scene, missionScene(m));
        tw = std::make_unique<TestWorld>(content.dir());
        physics = installPhysics(tw->world());
        tw->store().setInt(flow::kCurrentLevel, currentLevel);
        tw->world().clock().setTimeScale(1);
        loaded = tw->load(scene);
        EXPECT_TRUE(loaded);
    }

    World& world() { return tw->world(); }
    Store& store() { return tw->store(); }
    void step(int n = 1) { tw->step(n, kFrame); }
    double gameTime() { return tw->world().clock().time(); }
    SceneObject* at(const std::string& path) {
        SceneObject* o = tw->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    bool active(const std::string& path) {
        SceneObject* o = at(path);
        return o && o->activeInScene();
    }
    SceneObject& mother() { return *at("Level/Mother"); }
    CheckPointScript& sequencer() { return *mother().find<CheckPointScript>(); }
    bool anim(const std::string& parameter) {
        return mother().find<AnimationController>()->getBool(parameter);
    }
    Image& fadeImage() { return *at("Level/MissionUI/Canvas/FadeImage")->find<Image>(); }
    std::string instruction() {
        return at("Level/MissionUI/Canvas/InstructionDialog/Panel/InstructionText")
            ->find<TextLabel>()
            ->text;
    }
    bool dialogOpen() { return active("Level/MissionUI/Canvas/InstructionDialog"); }
    // The active Level1 entries, by index.
    std::vector<int> level1On() {
        std::vector<int> on;
        const auto& list = sequencer().Level1;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] && list[i]->activeSelf()) on.push_back(static_cast<int>(i));
        return on;
    }
    // Puts the mother into zone i; the physics step of the next frame reports the entry.
    void enterZone(int i) {
        mother().setPosition({zoneX(i), 0, 0});
        step();
    }
    // Takes her back to the start, out of every zone.
    void leave() {
        mother().setPosition({0, 0, 0});
        step();
    }

    std::unique_ptr<TestWorld> tw;
    std::unique_ptr<PhysicsWorld> physics;  // destroyed before the world
    bool loaded = false;
};

}  // namespace td::test
