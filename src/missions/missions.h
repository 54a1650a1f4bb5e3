// Missions: the mission sequencer on the mother (CheckPointScript), the table of mission steps it
// runs by zone tag (mission_steps.cpp), the typewriter text (TextTyper) and the small trigger
// zones of the levels (FinalPositionScript, failScriptCol, doorAnimation, idleScript,
// checkCollider, generalScript).
//
// Class names, fields and operations bear the spellings the content and the delayed calls use
// (misspellings included); every class registers itself under its own name beside its
// definition. Everything runs on the one main thread. Timed steps are delayed calls by name of
// the same object and timed routines; both count game time, so a time scale of 0 holds them,
// and neither is ever cancelled.
//
// Missing scene content (an empty reference, a name not found, a list too short, an advance past
// the last checkpoint) is logged as a content error naming the object, the step and the level;
// the step carries on with its other actions.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui_components.h"

#include <string>
#include <string_view>
#include <vector>

namespace td {

class AnimationController;

namespace missions {

// Tags and names the missions recognise.
inline constexpr std::string_view kPlayerTag = "Player";
inline constexpr std::string_view kVehicleTag = "Vehicle";
inline constexpr std::string_view kCheckPointParent = "checkPointParent";
inline constexpr std::string_view kCarry = "carry";            // the mother's carrying pose
inline constexpr std::string_view kTrollyWalk = "trollyWalk";  // walking behind the pram
inline constexpr std::string_view kPramChild = "baby trolly new 1";
inline constexpr std::string_view kCrySoundObject = "crySound";
inline constexpr std::string_view kCamPosObject = "CamPos";
inline constexpr std::string_view kMotherObject = "mother";
inline constexpr std::string_view kMotherPosObject = "motherPos";

// The fade: a step's fade-in goes to alpha 1 over 1.5 s; once the image is more than 0.9 opaque
// each fade-in step starts a 2 s fade-out to 0, and the first fade-out step that reads an alpha
// below 0.1 disables the image.
inline constexpr float kFadeInSeconds = 1.5f;
inline constexpr float kFadeOutSeconds = 2.0f;
inline constexpr float kFadeOutFromAlpha = 0.9f;
inline constexpr float kFadeHiddenBelowAlpha = 0.1f;

// One action of a mission step, in the wording of the step table (mission_steps.cpp).
struct StepAction {
    enum class Kind {
        Log,            // log `text`
        Show,           // log `text`, activate the instruction dialog, set its text to `text2`
        SetText,        // set the instruction text to `text2` without opening the dialog
        OpenDialog,     // activate the instruction dialog
        Advance,        // close the zone, counter + 1, activate checkpoint child `counter`
        CloseZone,      // deactivate the zone's object
        Fade,           // enable the fade image and fade in to 1 over 1.5 s
        JoystickReset,  // both joystick axes 0, the stick back at its place
        Carry,          // "carry" := `on`
        Level1,         // Level1[index] := `on`
        Level1InLevel,  // in level `level` only: Level1[index] := `on`
        After,          // schedule the operation `text` after `seconds`
        CompleteNow,    // ShowGameComplete on the scene's GameplayScript
        StopCryInLevel, // in level `level` only: stop the audio on "crySound"
        PramOff,        // deactivate the mother's child "baby trolly new 1"
        MotherToPos,    // the mother to the position, then the rotation, of "motherPos"
        MotherOff,      // deactivate the mother's own object
    };
    Kind kind;
    std::string_view text{};
    std::string_view text2{};
    int index = 0;
    bool on = false;
    float seconds = 0;
    int level = 0;
};

// One mission step: the zone tag that runs it and its actions in order.
struct MissionStep {
    std::string_view tag;
    std::vector<StepAction> actions;
};

// The 31 steps, in the order the dispatch tests them.
const std::vector<MissionStep>& missionSteps();
// The step for a zone tag, or nullptr when the tag names no step.
const MissionStep* findMissionStep(std::string_view tag);

// UTF-16 text units of UTF-8 text. Malformed bytes become U+FFFD; a surrogate written in UTF-8
// on its own (the three-byte form a lone half of a pair takes) is read back as that half, so
// text cut between the halves of a pair round-trips.
std::u16string toUtf16(std::string_view utf8);
// UTF-8 of UTF-16 units; a pair becomes its character, a lone half its three-byte form.
std::string toUtf8(std::u16string_view utf16);

}  // namespace missions

// --- Mission sequencer -------------------------------------------------------------------------

// The behaviour on the mother (tag "Player"): puts her into the level's starting pose, runs the
// mission step of every checkpoint zone she enters, and owns the steps' building blocks (the
// instruction dialog, the advance to the next checkpoint, the black fade, the switchable level
// objects Level1 and the delayed level end).
class CheckPointScript : public Behaviour {
public:
    ObjectRef parentCheckPoint;     // set to "checkPointParent" at start-up
    static int counter;             // class-wide: the checkpoint child shown now
    ObjectRef InstructionDialouge;  // the instruction dialog panel
    Ref<TextLabel> instructionText; // its instruction line
    Ref<Image> FadeImage;           // full-screen black fade; enabled only while it shows
    std::vector<ObjectRef> Level1;  // the level's switchable objects (indices 0 to 11)

    void onCreate() override;
    void onStartup() override;
    void onZoneEnter(const ZoneEvent& e) override;

    // Button and animation-event handlers, and operations scheduled by name.
    void okInstructionDialouge();
    void demoLEVELOK();
    void fadeIn();
    void fadeOut();
    void levelComp();
    void instructionDialouge();
    void level4LastScene();
    void level5Start();

    // Runs the step for the zone object's tag (the dispatch of one zone entry).
    void dispatch(SceneObject& zone);

    int levelAtCreation() const { return currentLevel; }

private:
    // The fade routines: from the image's alpha now to aValue over t seconds of game time.
    Routine fadeInRoutine(float aValue, float t, Ref<Image> img);
    Routine fadeOutRoutine(float aValue, float t, Ref<Image> img);
    // Both: the fade-in starts fade-outs above 0.9, the fade-out hides the image below 0.1.
    Routine fadeRoutine(float aValue, float t, Ref<Image> img, bool fadingIn);

    void runAction(const missions::StepAction& a, SceneObject& zone, std::string_view step);
    void setLevelObject(int index, bool on, std::string_view where);
    void setCarry(bool on);
    AnimationController* animator();
    void showDialog(bool on, std::string_view where);
    void setInstructionText(std::string_view text, std::string_view where);
    void disableFadeImage(std::string_view where);
    void completeLevel(std::string_view where);
    // " (step "X" in level N)" or " (in NAME, level N)", for content errors.
    std::string context(std::string_view where) const;

    int currentLevel = 0;
    std::string m_step;  // the step running now, for content errors
};

// --- Typewriter text -----------------------------------------------------------------------------

// On a text label: at start-up takes the label's text, clears the label and types the text back
// in one UTF-16 unit at a time, letterPause seconds of game time apart; when it is all shown it
// activates tapButton. The n-th unit shows (n - 1) pauses after start-up and tapButton n pauses
// after it, each on the first frame at or past its time; at most one unit a frame, so that below
// one frame a pause the typing falls behind rather than skipping a unit.
class TextTyper : public Behaviour {
public:
    float letterPause = 0.02f;  // seconds
    std::string typeSound1;     // declared; nothing plays it
    std::string typeSound2;     // declared; nothing plays it
    ObjectRef tapButton;        // activated when the typing is finished

    void onStartup() override;
    bool finished() const { return m_finished; }

private:
    Routine TypeText();
    void CallKKK();

    std::string message;
    Ref<TextLabel> textComp;
    bool m_finished = false;
};

// --- Trigger zones -------------------------------------------------------------------------------

// Finish zone: the player entering it shows the finish particles and completes the level 2 s
// later (every entry schedules another completion; the level ends once).
class FinalPositionScript : public Behaviour {
public:
    ObjectRef finishParticles;

    void onZoneEnter(const ZoneEvent& e) override;
    void CompCall();
};

// Fail zone: the first vehicle to enter any fail zone fails the level.
class failScriptCol : public Behaviour {
public:
    static bool isFail;  // class-wide: a fail zone has failed the level

    void onStartup() override;
    void onZoneEnter(const ZoneEvent& e) override;
};

// Door zone: the door's "open" while the player stands in it, "close" when the player leaves.
class doorAnimation : public Behaviour {
public:
    ObjectRef door;

    void onZoneEnter(const ZoneEvent& e) override;
    void onZoneExit(const ZoneEvent& e) override;

private:
    void setDoor(bool open);
};

// Sets "idle" on its own object's animation controller when an event or a control calls it.
class idleScript : public Behaviour {
public:
    void idleTrue();
};

// Logs the name of every object that enters its zone.
class checkCollider : public Behaviour {
public:
    void onZoneEnter(const ZoneEvent& e) override;
};

// Logs the level at creation and "out" on every entry into its zone.
class generalScript : public Behaviour {
public:
    ObjectRef objectiveDialouge;             // declared; nothing uses it
    ObjectRef Controls;                      // declared; nothing uses it
    std::vector<ObjectRef> allCameras;       // declared; nothing uses it
    std::vector<ObjectRef> camPosition;      // declared; nothing uses it
    std::vector<ObjectRef> level1CheckPoint; // declared; nothing uses it

    void onCreate() override;
    void onZoneEnter(const ZoneEvent& e) override;
    int levelAtCreation() const { return currentLevel; }

private:
    int currentLevel = 0;
};

}  // namespace td
