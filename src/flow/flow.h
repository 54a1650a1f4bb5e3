// Game flow and progress: the saved-progress keys, the scene and resource names, the class-wide
// fields of flow's behaviour classes, and the classes themselves: level play (GameplayScript,
// ObjectiveDialogScript), level set-up (levelManager, MyVellumSingleton), the in-level dialogs
// (PauseMenuScript, GameCompleteScript, GameFailScript), the main menu (MainMenuScriptNew) and
// level selection (LevelSelectionScript, LevelSelectionScript11).
//
// Class names, fields and operations bear the spellings the content and the delayed calls use
// (misspellings included); every class registers itself under its own name beside its
// definition. Operations run on the one main thread. Timed steps are delayed calls by name of
// the same object; they count game time, so a time scale of 0 holds them, and they are never
// cancelled.
//
// Missing scene content (an empty reference, a name not found, a list too short) is logged as a
// content error naming the object and what was missing; the operation carries on with the rest.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui_components.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace td {

struct Material;
class World;
class DeviceService;

// --- Saved progress: the keys of the persistent store -----------------------------------------
//
// | key              | type  | default when read                    | meaning                    |
// | "UserCash"       | int32 | 0                                    | in-game cash               |
// | "CurrentLevel"   | int32 | 0; 1 in the completion step          | level being played, 1..11  |
// | "totalLevels"    | int32 | 1                                    | highest unlocked, 1..11    |
// | "SelectedBus"    | int32 | 0                                    | bus chosen, 1..4           |
// | "Bus<n>Status"   | int32 | 0                                    | 1 once bus n is bought     |
// | "ShowRateDialog" | int32 | 1                                    | opening count of the menu  |
// | "AlreadyRated"   | int32 | 0                                    | 1 once the player rated    |
// | "BusSpeed"       | float | 0.0                                  | speedometer value          |
namespace flow {

inline constexpr std::string_view kUserCash = "UserCash";
inline constexpr std::string_view kCurrentLevel = "CurrentLevel";
inline constexpr std::string_view kTotalLevels = "totalLevels";
inline constexpr std::string_view kSelectedBus = "SelectedBus";
inline constexpr std::string_view kShowRateDialog = "ShowRateDialog";
inline constexpr std::string_view kAlreadyRated = "AlreadyRated";
inline constexpr std::string_view kBusSpeed = "BusSpeed";
// "Bus" + n + "Status", n in decimal ("Bus2Status").
std::string busStatusKey(int n);

// Cash paid for completing a level: this times the level number.
inline constexpr int kRewardPerLevel = 500;
// Number of levels; "CurrentLevel" past it returns to the main menu.
inline constexpr int kLevelCount = 10;

// --- Scenes and resources loaded by name -------------------------------------------------------
inline constexpr std::string_view kMainMenuScene = "MainMenu";
inline constexpr std::string_view kLevelSelectionScene = "LevelSelection";
inline constexpr std::string_view kLevelScene = "Level1";
inline constexpr std::string_view kVaskLevelScene = "GamePlayVask";
inline constexpr std::string_view kOrrindaleTemplate = "Orrindale";
inline constexpr std::string_view kMorningSky = "SkyboxProcedural 1";  // levels 1 and 10
inline constexpr std::string_view kSunnySky = "Sunny2 Skybox 1";       // levels 2 to 9

// Scene objects found by name.
inline constexpr std::string_view kClickSoundObject = "buttonclick";
inline constexpr std::string_view kLoadingObject = "Loading";

// --- Shared steps ------------------------------------------------------------------------------

// The click sound: plays the audio source of the active object named "buttonclick", found at
// each press; a content error when there is none.
void playClickSound(World& world);
// The loading picture: enables the image on the object named "Loading" (its active flag is not
// touched), with a caption label on the same object if it has one.
void showLoadingPicture(World& world);
// Asks the advertising service for an interstitial and shows one only when it says yes; never
// waits. Nothing without a service.
void offerInterstitial(World& world);
// The global time scale (0 stops play in dialogs, 1 plays).
void setTimeScale(World& world, float scale);
// The on-screen joystick reset: both axes 0, the stick image back at its starting place.
void resetJoystick();
// Sets the active flag of a referenced object; an empty reference is a content error naming
// the owner and the field ("Canvas/Menu: MainMenuScriptNew.RateUsDialog is empty").
void setActiveRef(const ObjectRef& ref, bool active, const Behaviour& owner,
                  std::string_view field);
// The same for every entry of a list, first to last; an empty entry names its index.
void setActiveEach(const std::vector<ObjectRef>& list, bool active, const Behaviour& owner,
                   std::string_view field);

}  // namespace flow

class generalScript;

// --- Level play --------------------------------------------------------------------------------

// Runs the play of one level: hides the controls until the objective is read, counts the
// level's time down, and ends the level in the complete or the fail sequence. A level scene
// holds exactly one; callers find it by class.
//
// A level ends once: the first of ShowGameComplete and ShowGameOver in a play starts its
// sequence, later calls of either are ignored with a log line, so the reward is paid once and
// only one dialog shows.
class GameplayScript : public Behaviour {
public:
    std::vector<ObjectRef> GameButtons;  // in-level controls, shown only while playing
    static bool isGameStarted;           // class-wide: the objective's OK was pressed
    static bool isGameComplete;          // class-wide: an end sequence has begun
    ObjectRef GameCompleteDialog;
    ObjectRef GameFailDialog;
    Ref<TextLabel> RewardText;  // shows what the scene gives it
    ObjectRef pausedialouge;    // this class's own pause dialog
    Ref<TextLabel> TimeText;    // the countdown display
    float LevelTime = 0;        // seconds
    ObjectRef completeimg;
    ObjectRef failimg;
    ObjectRef waitImg;
    static Ref<generalScript> General;  // class-wide; nothing sets or reads it

    void onCreate() override;
    void onStartup() override;
    void onFrame() override;  // the countdown

    void HideGameButtons();
    void ShowGameButtons();
    void ShowGameComplete();
    void ShowGameOver();
    // Seconds as "M : SS": truncated toward zero, minutes unpadded (125.7 -> "2 : 05").
    static std::string ToMinuteSeconds(float time);

    // Steps 2 to 4 of the complete sequence (delayed calls by name).
    void WaitImgFunComp();
    void ShowAdComplete();
    void completeDialouge();
    // Steps 2 to 4 of the fail sequence.
    void WaitImgFunFail();
    void ShowAdFail();
    void failDialouge();

    // Button handlers.
    void pausebuttonclicked();
    void ResumeButtonClicked();
    void RestartButtonClicked();
    void HomeButtonClicked();
    void SoundOn();
    void SoundOff();

    // Seconds left, and the level read at creation (for tests and reports).
    float timeLeft() const { return currentTime; }
    int levelAtCreation() const { return currentLevel; }

private:
    void endSequenceIgnored(std::string_view which);

    float currentTime = 0;
    int currentLevel = 0;
    bool m_levelEnded = false;
    bool m_reportedNoTimeText = false;
};

// Owns the objective dialog; its OK button is the start gate of the level.
class ObjectiveDialogScript : public Behaviour {
public:
    ObjectRef ObjectiveDialog;

    void onStartup() override;
    void ShowObjectiveDialog();
    void HideObjectiveDialog();
    void OkButtonClicked();
};

// The scene's one GameplayScript, or nullptr with a content error naming the asker.
GameplayScript* findGameplay(World& world, const Behaviour& asker);

// --- Level set-up --------------------------------------------------------------------------------

// Prepares the level scene when it is created: a copy of "Orrindale", only the content of level
// "CurrentLevel" active, and the sky of that level. A "CurrentLevel" outside 1 to the number of
// Levels is a content error, and level 1 is shown.
class levelManager : public Behaviour {
public:
    std::vector<ObjectRef> Levels;  // entry L - 1 is the root of level L's content
    static int levelNo;             // class-wide; nothing sets or reads it
    const Material* morning = nullptr;
    const Material* night = nullptr;

    void onCreate() override;
    void onStartup() override {}
    void buttonClick();

    // The level whose content the set-up showed (1 when "CurrentLevel" was out of range); 0
    // before the set-up ran.
    int shownLevel() const { return m_shownLevel; }
    // The level being played in the running scene: its levelManager's shown level, else the
    // stored "CurrentLevel" (read with `fallback` as its default).
    static std::int32_t levelPlayed(World& world, std::int32_t fallback);

private:
    int m_shownLevel = 0;
};

// Keeps one object alive across scene loads: the first instance survives, any later one
// destroys its own object at creation. A destroyed instance counts as none.
class MyVellumSingleton : public Behaviour {
public:
    static MyVellumSingleton* Instance();
    void onCreate() override;

private:
    static Ref<MyVellumSingleton> instance;
};

// --- In-level dialogs ----------------------------------------------------------------------------

class PauseMenuScript : public Behaviour {
public:
    ObjectRef PauseDialog;
    static bool isGamePaused;  // class-wide: true while the pause dialog is open

    void onStartup() override;
    void ShowPauseDailog();
    void HidePauseDialog();
    void PauseButtonClicked();
    void ResumeButtonClicked();
    void RestartButtonClicked();
    void HomeButtonClicked();

private:
    bool isplayeractive = false;
};

class GameCompleteScript : public Behaviour {
public:
    void NextButtonClicked();
    void HomeButtonClicked();
};

class GameFailScript : public Behaviour {
public:
    void RestartButtonClicked();
    void HomeButtonClicked();
};

// --- Main menu ----------------------------------------------------------------------------------

class MainMenuScriptNew : public Behaviour {
public:
    ObjectRef MainMenuButtons;
    ObjectRef RateUsDialog;
    ObjectRef ExitDialog;

    void onCreate() override;
    void onStartup() override;
    void onFrame() override;  // the back key opens the exit prompt

    void ShowRateDialog();
    void ShowExitDialog();
    void PlayButtonClicked();
    void QuitButtonClicked();
    void YesButtonClicked();
    void NoButtonClicked();
    void LikeButtonClicked();
    void LaterButtonClicked();
    void MoreAppsButtonClicked();

private:
    // The device service that opens store links; nullptr (with a warning) when there is none.
    DeviceService* storeLinks() const;
};

// --- Level selection ----------------------------------------------------------------------------

// Ten level buttons with lock covers; a press stores the level, shows the please-wait picture,
// offers an interstitial at 0.7 s and loads "Level1" 1.5 s after the press.
class LevelSelectionScript : public Behaviour {
public:
    std::vector<ObjectRef> locks;  // entry i covers the button of level i + 1
    ObjectRef Pleasewait;

    void onStartup() override;
    void LevelButtonClicked(int level);  // zero-based button index
    void BackButtonClicked();
    void LoadAd();
    void showLoading();
    void LoadLevel();

    int chosenLevel() const { return currentLevel; }

private:
    int currentLevel = 0;
};

// The variant that finds its lock covers as the first ten children of LocksParent, offers the
// interstitial at the press and loads "GamePlayVask" 0.8 s later. Its back button returns to
// the main menu.
class LevelSelectionScript11 : public Behaviour {
public:
    ObjectRef LocksParent;
    std::vector<ObjectRef> locks;  // ten slots, filled from LocksParent at start-up

    void onStartup() override;
    void LevelButtonClicked(int level);
    void BackButtonClicked();
    void showLoading();
    void LoadLevel();

    int chosenLevel() const { return currentlevel; }

private:
    int selectedLevel = 0;
    int currentlevel = 0;
};

}  // namespace td
