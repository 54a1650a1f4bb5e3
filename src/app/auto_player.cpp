/*
 * Plays by looking up objects by name in the current scene and pressing their buttons, with one
 * decision per readInput call. The levels to try stand in m_levels; m_index points at the current
 * one and moves on only in record(). A pause after each tap and scene load spaces the actions, and
 * m_levelPicked stops a second tap while the scene change is awaited. Once the list is used up,
 * the same calls lead back to the menu and ask to quit.
 */
#include "app/auto_player.h"

#include "platform/base/log.h"
#include "platform/ui/ui_components.h"

#include <fmt/format.h>

#include <cstdlib>
#include <sstream>

namespace td::app {

namespace {
constexpr double kTapPause = 0.4;  // seconds of run time between two taps
constexpr int kLevelCount = 10;

bool activeObject(World& world, std::string_view name) { return world.findByName(name) != nullptr; }
}  // namespace

// Levels are played in the order written and repeats are kept: "3,1-2,3" gives 3, 1, 2, 3. On an
// error, out may still hold the levels of earlier parts.
bool parseAutoplayLevels(const std::string& text, std::vector<int>& out, std::string& error) {
    out.clear();
    if (text.empty()) {
        for (int i = 1; i <= kLevelCount; ++i) out.push_back(i);
        return true;
    }
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        int a = 0, b = 0;
        char dash = 0;
        std::stringstream ps(part);
        ps >> a;
        bool ok = !ps.fail();
        // For "1-3" this reads 1, the dash and 3. For "5" no dash follows, so b becomes 5 and the
        // range has one level. "2-" fails because b cannot be read.
        if (ok && ps >> dash) ok = dash == '-' && static_cast<bool>(ps >> b);
        else b = a;
        std::string rest;
        // Anything left over, as in "1-3x", spoils the part.
        if (ok && ps >> rest) ok = false;
        if (!ok || a < 1 || b > kLevelCount || a > b) {
            error = fmt::format("'{}' is not a level or a range of levels from 1 to {}", part,
                                kLevelCount);
            return false;
        }
        for (int i = a; i <= b; ++i) out.push_back(i);
    }
    if (out.empty()) {
        error = "no levels given";
        return false;
    }
    return true;
}

AutoPlayer::AutoPlayer(std::vector<int> levels) : m_levels(std::move(levels)) {}

void AutoPlayer::onSceneLoaded(World& world) {
    // Give the new screen a moment, as a person would.
    m_nextAction = world.clock().realTime() + kTapPause;
    // The flag counts per screen: the tap on PlayButton sets it, and level selection needs it
    // false again to pick a level.
    m_levelPicked = false;
}

// Returns false when the object, its Button or its interactable state is missing. The pause is
// then not restarted, so a caller can try another name at once or the same one on the next call.
bool AutoPlayer::press(World& world, std::string_view name) {
    SceneObject* o = world.findByName(name);
    Button* b = o ? o->find<Button>() : nullptr;
    if (!b || !b->interactable) return false;
    Log::info(fmt::format("autoplay: tap {}", name));
    b->press();
    m_nextAction = world.clock().realTime() + kTapPause;
    return true;
}

// Moves on to the next level, so a caller that still needs the old number must read level() first.
// Call it only while finished() is false, as level() does not check its index.
void AutoPlayer::record(int level, const char* outcome) {
    m_results.push_back(fmt::format("level {}: {}", level, outcome));
    Log::info("autoplay: " + m_results.back());
    ++m_index;
}

void AutoPlayer::readInput(World& world) {
    if (world.clock().realTime() < m_nextAction) return;
    // An ad card over the screen is closed first, once its close button shows.
    if (activeObject(world, "AdInterstitial")) {
        press(world, "AdCloseButton");
        // Returns even if the press failed, so nothing else is tapped while the card is up.
        return;
    }
    const std::string& scene = world.sceneName();
    if (scene == "MainMenu") {
        if (activeObject(world, "ExitDialog")) {
            press(world, "NoButton");
        } else if (activeObject(world, "RateUsDialog")) {
            press(world, "LaterButton");
        } else if (finished()) {
            world.requestQuit();
        } else if (!m_levelPicked) {
            m_levelPicked = press(world, "PlayButton");
        }
    } else if (scene == "LevelSelection") {
        // Locked levels, or ones without a button, are recorded and skipped within one call; each
        // record() advances the index, which ends the loop. If the press fails, the level stays
        // current for the next call.
        while (!finished() && !m_levelPicked) {
            std::string button = fmt::format("Level{}Button", level());
            SceneObject* b = world.findByName(button);
            SceneObject* lock = b ? b->findChild("Lock") : nullptr;
            if (!b || (lock && lock->activeInScene())) {
                record(level(), "locked");
                continue;
            }
            m_levelPicked = press(world, button);
            break;
        }
        if (finished() && !m_levelPicked) press(world, "BackButton");
    } else if (scene == "Level1") {
        if (finished()) {
            // The first button that can be pressed ends the chain, so this makes at most one tap.
            press(world, "HomeButton") || press(world, "CompleteHomeButton") ||
                press(world, "FailHomeButton");
        } else if (activeObject(world, "ObjectiveDialog")) {
            press(world, "OkButton");
        } else if (activeObject(world, "GameCompleteDialog")) {
            int played = level();
            ++m_completed;
            record(played, "completed");
            // With levels 1,2 the game's own NextButton leads on; with 1,3 the way goes through
            // home. finished() is tested first because level() would read past the end of the
            // list.
            bool nextInLine = !finished() && level() == played + 1;
            if (!(nextInLine && press(world, "NextButton"))) press(world, "CompleteHomeButton");
        } else if (activeObject(world, "GameFailDialog")) {
            // A failed level is not tried again, unless the list names it twice.
            record(level(), "failed (the countdown ran out)");
            press(world, "FailHomeButton");
        }
    } else {
        // A screen the player does not know: go home if it can.
        press(world, "HomeButton") || press(world, "BackButton");
    }
}

}  // namespace td::app
