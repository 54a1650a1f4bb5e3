// The in-level dialogs' buttons: pause, complete and fail. The complete and fail dialogs are
// opened by the end sequences of level play, which leave the time scale at 0; each of their
// buttons puts it back to 1 before it leaves the level.
#include "flow/flow.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <cstdint>

namespace td {

// Turns the clicks on the in-level dialogs into time scale changes and scene requests. Every
// button handler plays the click sound, and those that resume or leave the level set the time
// scale to 1. Pausing also keeps a flag, isGamePaused, which the button handlers change and the
// show and hide operations do not. The complete dialog moves the stored level on before it asks
// for a scene, since the level set-up reads that number when the scene is created.
TD_REGISTER_CLASS(PauseMenuScript, "PauseMenuScript") {
    c.loadsScene(flow::kMainMenuScene);
    c.field("PauseDialog", &PauseMenuScript::PauseDialog);
    c.operation("ShowPauseDailog", &PauseMenuScript::ShowPauseDailog);
    c.operation("HidePauseDialog", &PauseMenuScript::HidePauseDialog);
    c.operation("PauseButtonClicked", &PauseMenuScript::PauseButtonClicked);
    c.operation("ResumeButtonClicked", &PauseMenuScript::ResumeButtonClicked);
    c.operation("RestartButtonClicked", &PauseMenuScript::RestartButtonClicked);
    c.operation("HomeButtonClicked", &PauseMenuScript::HomeButtonClicked);
}

TD_REGISTER_CLASS(GameCompleteScript, "GameCompleteScript") {
    c.loadsScene(flow::kLevelScene);
    c.loadsScene(flow::kMainMenuScene);
    c.operation("NextButtonClicked", &GameCompleteScript::NextButtonClicked);
    c.operation("HomeButtonClicked", &GameCompleteScript::HomeButtonClicked);
}

TD_REGISTER_CLASS(GameFailScript, "GameFailScript") {
    c.loadsScene(flow::kMainMenuScene);
    c.operation("RestartButtonClicked", &GameFailScript::RestartButtonClicked);
    c.operation("HomeButtonClicked", &GameFailScript::HomeButtonClicked);
}

// Static, so the value outlasts the script's object. Start-up and the resume, restart and home
// buttons clear it, which keeps a pause from carrying over into the next level.
bool PauseMenuScript::isGamePaused = false;

// --- Pause -------------------------------------------------------------------------------------

void PauseMenuScript::onStartup() { isGamePaused = false; }

// Stops time and shows the dialog without setting isGamePaused; PauseButtonClicked sets the flag
// before it calls this.
void PauseMenuScript::ShowPauseDailog() {
    flow::setActiveRef(PauseDialog, true, *this, "PauseDialog");
    flow::setTimeScale(world(), 0);
}

void PauseMenuScript::HidePauseDialog() {
    flow::setActiveRef(PauseDialog, false, *this, "PauseDialog");
    flow::setTimeScale(world(), 1);
}

void PauseMenuScript::PauseButtonClicked() {
    flow::playClickSound(world());
    // The interstitial is offered before the flag is set and the time scale drops to 0.
    flow::offerInterstitial(world());
    isGamePaused = true;
    ShowPauseDailog();
}

void PauseMenuScript::ResumeButtonClicked() {
    flow::setTimeScale(world(), 1);
    flow::playClickSound(world());
    isGamePaused = false;
    HidePauseDialog();
}

void PauseMenuScript::RestartButtonClicked() {
    flow::playClickSound(world());
    isGamePaused = false;
    flow::setTimeScale(world(), 1);
    world().requestReload();
}

void PauseMenuScript::HomeButtonClicked() {
    flow::playClickSound(world());
    isGamePaused = false;
    flow::setTimeScale(world(), 1);
    world().requestLoad(flow::kMainMenuScene);
}

// --- Complete ----------------------------------------------------------------------------------

void GameCompleteScript::NextButtonClicked() {
    flow::playClickSound(world());
    flow::setTimeScale(world(), 1);
    // Goes by the level shown, not just the stored number: if a stored 14 made the set-up show
    // level 1, the next level is 2.
    std::int32_t current = levelManager::levelPlayed(world(), 0);
    // The largest value stays as it is, because adding 1 to it would overflow.
    std::int32_t next = current == INT32_MAX ? current : current + 1;
    store().setInt(flow::kCurrentLevel, next);
    // After level 10 the next number is 11, above the level count, so the player goes to the main
    // menu; after level 9 it is 10 and the level scene loads again.
    world().requestLoad(next > flow::kLevelCount ? flow::kMainMenuScene : flow::kLevelScene);
}

void GameCompleteScript::HomeButtonClicked() {
    flow::playClickSound(world());
    flow::setTimeScale(world(), 1);
    world().requestLoad(flow::kMainMenuScene);
}

// --- Fail --------------------------------------------------------------------------------------

void GameFailScript::RestartButtonClicked() {
    flow::setTimeScale(world(), 1);
    flow::playClickSound(world());
    // The stored level is not touched here, so the set-up reads the same number again after the
    // reload.
    world().requestReload();
}

void GameFailScript::HomeButtonClicked() {
    flow::playClickSound(world());
    flow::setTimeScale(world(), 1);
    // Leaving after a failure offers an interstitial; the home button of the complete dialog does
    // not.
    flow::offerInterstitial(world());
    world().requestLoad(flow::kMainMenuScene);
}

}  // namespace td
