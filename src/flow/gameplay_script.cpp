// Level play: the start gate, the countdown, the complete and fail sequences with the reward and
// the unlock, the in-level buttons; and the objective dialog.
#include "flow/flow.h"

#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace td {

// Runs a level from the objective's OK press to its closing dialog. OkButtonClicked raises the
// class-wide isGameStarted, which lets onFrame count currentTime down and call ShowGameOver when
// it runs out; ShowGameComplete is the other ending, which pays the reward and may unlock a level.
// Either one starts a chain in which each step books the next by name. Only the last step stops
// time, since the delays count game time and would otherwise never elapse.
TD_REGISTER_CLASS(GameplayScript, "GameplayScript") {
    // The scene that HomeButtonClicked requests.
    c.loadsScene(flow::kMainMenuScene);
    c.field("GameButtons", &GameplayScript::GameButtons);
    c.field("GameCompleteDialog", &GameplayScript::GameCompleteDialog);
    c.field("GameFailDialog", &GameplayScript::GameFailDialog);
    c.field("RewardText", &GameplayScript::RewardText);
    c.field("pausedialouge", &GameplayScript::pausedialouge);
    c.field("TimeText", &GameplayScript::TimeText);
    c.field("LevelTime", &GameplayScript::LevelTime);
    c.field("completeimg", &GameplayScript::completeimg);
    c.field("failimg", &GameplayScript::failimg);
    c.field("waitImg", &GameplayScript::waitImg);
    c.operation("HideGameButtons", &GameplayScript::HideGameButtons);
    c.operation("ShowGameButtons", &GameplayScript::ShowGameButtons);
    c.operation("ShowGameComplete", &GameplayScript::ShowGameComplete);
    c.operation("ShowGameOver", &GameplayScript::ShowGameOver);
    // The step names here have to match the strings given to callLater, which finds its operation
    // by name.
    c.operation("WaitImgFunComp", &GameplayScript::WaitImgFunComp);
    c.operation("ShowAdComplete", &GameplayScript::ShowAdComplete);
    c.operation("completeDialouge", &GameplayScript::completeDialouge);
    c.operation("WaitImgFunFail", &GameplayScript::WaitImgFunFail);
    c.operation("ShowAdFail", &GameplayScript::ShowAdFail);
    c.operation("failDialouge", &GameplayScript::failDialouge);
    c.operation("pausebuttonclicked", &GameplayScript::pausebuttonclicked);
    c.operation("ResumeButtonClicked", &GameplayScript::ResumeButtonClicked);
    c.operation("RestartButtonClicked", &GameplayScript::RestartButtonClicked);
    c.operation("HomeButtonClicked", &GameplayScript::HomeButtonClicked);
    c.operation("SoundOn", &GameplayScript::SoundOn);
    c.operation("SoundOff", &GameplayScript::SoundOff);
}

TD_REGISTER_CLASS(ObjectiveDialogScript, "ObjectiveDialogScript") {
    c.field("ObjectiveDialog", &ObjectiveDialogScript::ObjectiveDialog);
    c.operation("ShowObjectiveDialog", &ObjectiveDialogScript::ShowObjectiveDialog);
    c.operation("HideObjectiveDialog", &ObjectiveDialogScript::HideObjectiveDialog);
    c.operation("OkButtonClicked", &ObjectiveDialogScript::OkButtonClicked);
}

// Being static, these outlive the scene and its objects, so onStartup has to lower them for each
// new play.
bool GameplayScript::isGameStarted = false;
bool GameplayScript::isGameComplete = false;
Ref<generalScript> GameplayScript::General;

namespace {
// Adds to a 32-bit value without overflowing: cash has no upper bound in play, but the store
// keeps 32 bits.
std::int32_t addClamped(std::int32_t a, std::int64_t b) {
    using Limits = std::numeric_limits<std::int32_t>;
    // The sum is made in 64 bits and only then held to the 32-bit range: 2147483000 plus 5000 is
    // stored as 2147483647 and does not wrap to a negative amount.
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > Limits::max()) return Limits::max();
    if (sum < Limits::min()) return Limits::min();
    return static_cast<std::int32_t>(sum);
}
}  // namespace

// --- Lifecycle ---------------------------------------------------------------------------------

void GameplayScript::onCreate() {
    // Kept for the log and levelAtCreation; the reward uses levelManager::levelPlayed, which
    // prefers the level actually shown.
    currentLevel = store().getInt(flow::kCurrentLevel, 0);
    Log::game(fmt::format("Level in GamePlay: {}", currentLevel));
    Log::game(fmt::format("Level: {}", currentLevel));
}

void GameplayScript::onStartup() {
    // The scale is global and an end or pause dialog sets it to 0, so each play starts by putting
    // it back.
    flow::setTimeScale(world(), 1);
    isGameStarted = false;
    isGameComplete = false;
    m_levelEnded = false;
    // ObjectiveDialogScript::onStartup hides them too, so the controls are hidden whichever of the
    // two starts first.
    HideGameButtons();
    currentTime = LevelTime;
}

void GameplayScript::onFrame() {
    // Until OK is pressed no time is taken off, however long the objective is read.
    if (!isGameStarted) return;
    if (currentTime > 0 && !PauseMenuScript::isGamePaused) {
        currentTime -= frameTime();
        if (TextLabel* t = TimeText.get()) {
            t->text = ToMinuteSeconds(currentTime);
        } else if (!m_reportedNoTimeText) {
            m_reportedNoTimeText = true;
            Log::contentf("{}: GameplayScript.TimeText is empty", object().path());
        }
        // The frame that crosses zero still returns here, so the label is updated before the level
        // fails: 0.01 s left and a 0.016 s frame show "0 : 00", and the next frame calls
        // ShowGameOver.
        return;
    }
    // The clock keeps running while the complete sequence plays; isGameComplete stops an expiry
    // then from calling ShowGameOver on each later frame.
    if (!isGameComplete && currentTime <= 0 && !PauseMenuScript::isGamePaused) ShowGameOver();
}

// --- Controls ----------------------------------------------------------------------------------

void GameplayScript::HideGameButtons() {
    flow::setActiveEach(GameButtons, false, *this, "GameButtons");
}

void GameplayScript::ShowGameButtons() {
    flow::setActiveEach(GameButtons, true, *this, "GameButtons");
}

std::string GameplayScript::ToMinuteSeconds(float time) {
    // Truncation toward zero into 32 bits; values past the range (and NaN) are held at its ends.
    std::int32_t t = 0;
    // Converting a float that does not fit the integer is undefined in C++, so NaN and both ends
    // are dealt with before the cast. 2147483647.0f rounds to 2^31, which makes the >= test exact.
    if (std::isnan(time))
        t = 0;
    else if (time >= 2147483647.0f)
        t = std::numeric_limits<std::int32_t>::max();
    else if (time <= -2147483648.0f)
        t = std::numeric_limits<std::int32_t>::min();
    else
        t = static_cast<std::int32_t>(time);
    std::int32_t minutes = t / 60;
    std::int32_t seconds = t % 60;
    // The zero belongs to the separator: 65.9 is cut to 65 and gives "1 : 05", while 70 gives "1 :
    // 10".
    return fmt::format("{}{}{}", minutes, seconds > 9 ? " : " : " : 0", seconds);
}

// --- The end sequences -------------------------------------------------------------------------

void GameplayScript::endSequenceIgnored(std::string_view which) {
    Log::game(fmt::format("{} ignored: the level has already ended", which));
}

// Reward and unlock are stored before the first delayed call, so they don't depend on the sequence
// running to its end. The dialog follows after 1.5 + 0.7 + 1.7 = 3.9 s of game time.
void GameplayScript::ShowGameComplete() {
    if (m_levelEnded) return endSequenceIgnored("ShowGameComplete");
    m_levelEnded = true;
    Store& s = store();
    std::int32_t total = s.getInt(flow::kTotalLevels, 1);
    std::int32_t level = levelManager::levelPlayed(world(), 1);
    // Level 3 pays 3 * 500 = 1500. The product is taken in 64 bits, so it cannot overflow before
    // addClamped limits the sum.
    s.setInt(flow::kUserCash, addClamped(s.getInt(flow::kUserCash, 0),
                                         static_cast<std::int64_t>(level) * flow::kRewardPerLevel));
    // Only the highest unlocked level opens another: finishing 3 with a total of 3 stores 4, while
    // replaying 2 pays cash and leaves the total as it is.
    if (level == total) s.setInt(flow::kTotalLevels, addClamped(total, 1));
    isGameComplete = true;
    HideGameButtons();
    flow::setActiveRef(completeimg, true, *this, "completeimg");
    callLater("WaitImgFunComp", 1.5f);
}

void GameplayScript::WaitImgFunComp() {
    flow::setActiveRef(completeimg, false, *this, "completeimg");
    flow::setActiveRef(waitImg, true, *this, "waitImg");
    callLater("ShowAdComplete", 0.7f);
}

void GameplayScript::ShowAdComplete() {
    flow::offerInterstitial(world());
    // The wait starts whether or not an advertisement was shown, so the dialog does not depend on
    // one.
    callLater("completeDialouge", 1.7f);
}

void GameplayScript::completeDialouge() {
    flow::setActiveRef(waitImg, false, *this, "waitImg");
    flow::setActiveRef(GameCompleteDialog, true, *this, "GameCompleteDialog");
    // Play stops only now; a scale of 0 any earlier would hold the remaining steps of the chain.
    flow::setTimeScale(world(), 0);
    flow::resetJoystick();
}

// Reached from onFrame when time runs out, or as an operation. It follows the same timing as the
// complete sequence but writes nothing to the store, and it resets the joystick at the start, not
// with the dialog.
void GameplayScript::ShowGameOver() {
    if (m_levelEnded) return endSequenceIgnored("ShowGameOver");
    m_levelEnded = true;
    isGameComplete = true;
    HideGameButtons();
    flow::resetJoystick();
    flow::setActiveRef(failimg, true, *this, "failimg");
    callLater("WaitImgFunFail", 1.5f);
}

void GameplayScript::WaitImgFunFail() {
    flow::setActiveRef(failimg, false, *this, "failimg");
    flow::setActiveRef(waitImg, true, *this, "waitImg");
    callLater("ShowAdFail", 0.7f);
}

void GameplayScript::ShowAdFail() {
    flow::offerInterstitial(world());
    callLater("failDialouge", 1.7f);
}

void GameplayScript::failDialouge() {
    flow::setActiveRef(waitImg, false, *this, "waitImg");
    flow::setActiveRef(GameFailDialog, true, *this, "GameFailDialog");
    flow::setTimeScale(world(), 0);
}

// --- Buttons -----------------------------------------------------------------------------------

void GameplayScript::pausebuttonclicked() {
    flow::setTimeScale(world(), 0);
    flow::setActiveRef(pausedialouge, true, *this, "pausedialouge");
}

void GameplayScript::ResumeButtonClicked() {
    flow::setTimeScale(world(), 1);
    flow::playClickSound(world());
    flow::setActiveRef(pausedialouge, false, *this, "pausedialouge");
}

void GameplayScript::RestartButtonClicked() {
    flow::playClickSound(world());
    // The scale is put back before the scene change because it belongs to no single scene, and the
    // dialog holding this button may have left it at 0.
    flow::setTimeScale(world(), 1);
    world().requestReload();
}

void GameplayScript::HomeButtonClicked() {
    flow::playClickSound(world());
    flow::setTimeScale(world(), 1);
    world().requestLoad(flow::kMainMenuScene);
}

// Sets the listener's volume, which affects the overall sound and not one source.
void GameplayScript::SoundOn() { AudioSource::setListenerVolume(world(), 1); }

void GameplayScript::SoundOff() { AudioSource::setListenerVolume(world(), 0); }

// --- The objective dialog ----------------------------------------------------------------------

void ObjectiveDialogScript::onStartup() {
    // findGameplay may return nullptr, having logged the error itself, so the callers here just
    // skip the step.
    if (GameplayScript* g = findGameplay(world(), *this)) g->HideGameButtons();
}

void ObjectiveDialogScript::ShowObjectiveDialog() {
    flow::setActiveRef(ObjectiveDialog, true, *this, "ObjectiveDialog");
}

void ObjectiveDialogScript::HideObjectiveDialog() {
    flow::setActiveRef(ObjectiveDialog, false, *this, "ObjectiveDialog");
}

void ObjectiveDialogScript::OkButtonClicked() {
    flow::setTimeScale(world(), 1);
    flow::playClickSound(world());
    if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameButtons();
    HideObjectiveDialog();
    // This is what opens the gate in GameplayScript::onFrame. It is set even if no GameplayScript
    // was found, since the flag belongs to the class and needs no instance.
    GameplayScript::isGameStarted = true;
}

}  // namespace td
