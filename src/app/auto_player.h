// The built-in player (--autoplay[=LEVELS]): plays the game through its own screens as a
// person would, one level after another, from wherever the run starts.
//
// It presses every button with a finger: a press and release at the centre of the button's
// rectangle as drawn, through the interface's hit test, so a dialog or a lock over a button
// takes the tap instead. Buttons are found by what they are bound to (the operation, and for
// the level buttons the level), not by their names. In the menu it opens level selection and
// puts the rate prompt off ("later"); in level selection it taps the level's tile (a locked
// level is recorded as locked and skipped); in the level it reads the objective and taps OK,
// then walks the mother to the checkpoint that is shown (the active child of the level's
// "checkPointParent") along a navmesh path, by holding the on-screen joystick toward the next
// corner of the path as seen from the level's camera, never by moving her itself. It plans
// again when the checkpoint changes, every few seconds and when she stalls (stepping aside if
// she stays stuck), taps OK on the instruction dialog and closes ad cards. When the level ends
// it records the outcome and goes on with the complete dialog's next button (or home, when the
// next level is not the next one it was asked to play). It acts at a person's pace: a button
// is tapped 0.6 s of run time after it is first seen, and two taps are 0.4 s apart at least.
//
// At the end of the run the results are one line per level ("level 3, chain B: completed in
// 15.2 s of game time, cash 3000"), and the same as JSON for the run report.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/handle.h"
#include "platform/scene/world.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace td {
class Button;
class GameplayScript;
class OnScreenJoystick;
class CharacterMover;
class InterfaceSystem;
}  // namespace td

namespace td::app {

// Parses LEVELS: "" for 1 to 10, else a list of numbers and ranges ("1-3,5"), each 1 to 10.
// False with the reason in error.
bool parseAutoplayLevels(const std::string& text, std::vector<int>& out, std::string& error);

// What the player knows of a level's chain: the chain whose first step is the zone tag given
// ("checkBaby" -> 'A', ... "babyPickPointSleep" -> 'I'); '?' for another tag.
char chainOfFirstStep(std::string_view tag);

// The joystick axes that walk toward `direction` (a world direction; only x and z count) as
// the character mover turns its input by a camera whose forward is `cameraForward`: x along
// the camera's right, y along its forward flattened onto the ground. Zero for a zero direction.
Vec2 joystickToward(const Vec3& direction, const Vec3& cameraForward);

class AutoPlayer : public WorldSystem {
public:
    struct Result {
        int level = 0;
        char chain = '?';
        std::string outcome;  // "completed", "failed", "locked"
        double gameTime = 0;  // seconds of game time from OK to the level's end
        int cash = 0;         // "UserCash" when the level ended
        std::string line() const;
    };

    explicit AutoPlayer(std::vector<int> levels);
    void readInput(World& world) override;
    void onSceneLoaded(World& world) override;

    bool finished() const { return m_index >= m_levels.size(); }
    const std::vector<Result>& results() const { return m_results; }
    int completed() const { return m_completed; }
    std::size_t levelsAsked() const { return m_levels.size(); }
    // The results for the run report: [{level, chain, outcome, gameTime, cash}, ...].
    nlohmann::json reportJson() const;

private:
    // Taps the button bound to this class's operation (any class when cls is empty; with an
    // argument when arg >= 0), once it has been seen for a moment: true when it was tapped or
    // is about to be (m_seen is set while it waits); false when there is none to tap.
    bool tapBound(World& world, std::string_view op, std::string_view cls = {}, int arg = -1);
    bool tapObject(World& world, SceneObject& o);
    void record(World& world, const char* outcome);
    int level() const { return m_levels[m_index]; }
    void playLevel(World& world);
    void walk(World& world, SceneObject& mother, SceneObject& target);
    void stopWalking(World& world);

    std::vector<int> m_levels;
    std::size_t m_index = 0;
    std::vector<Result> m_results;
    int m_completed = 0;
    double m_nextAction = 0;
    bool m_levelPicked = false;
    ObjectRef m_seen;  // the button about to be tapped, once it has been seen for a moment

    // The level being played.
    Ref<GameplayScript> m_play;
    Ref<OnScreenJoystick> m_stick;
    ObjectRef m_checkpoints;
    ObjectRef m_target;
    std::vector<Vec3> m_path;
    std::size_t m_corner = 0;
    double m_planTime = -1;
    double m_stallCheck = 0;
    Vec3 m_stallFrom{0};
    int m_stalls = 0;
    double m_sidestepUntil = -1;
    Vec3 m_sidestep{0};
    bool m_holding = false;
    bool m_started = false;  // OK was pressed (the countdown runs)
    double m_startTime = 0;  // game time at OK
    double m_endTime = -1;   // game time when the level's end began
    char m_chain = '?';
};

}  // namespace td::app
