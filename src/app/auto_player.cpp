/*
 * Plays a list of levels through the interface, tapping buttons and holding the on-screen
 * joystick. readInput drives it: in a level it first steers the mother to the shown checkpoint,
 * then, once the pause after the last tap is over, it handles one screen's buttons. The level
 * list, the index into it and the results last across scenes, while onSceneLoaded resets the state
 * of a single scene and so has to run before play in a new one. When the list is used up it
 * returns to the main menu and asks to quit.
 */
#include "app/auto_player.h"

#include "flow/flow.h"
#include "flow/level_content.h"
#include "platform/base/log.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/character_mover.h"
#include "platform/scene/binding.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace td::app {

namespace {
constexpr double kTapPause = 0.4;     // seconds of run time between two taps
constexpr double kReadPause = 0.6;    // seconds of run time a button is seen before its tap
constexpr double kReplanEvery = 3.0;  // seconds of game time
constexpr double kStallCheck = 1.0;   // seconds of game time between two stall checks
// Covering less than this between two stall checks counts as being stuck.
constexpr float kStallDistance = 0.25f;
constexpr float kCornerReached = 0.3f;
constexpr int kLevelCount = 10;

// Height is ignored, so a path corner above or below the mother's origin still counts as reached.
float flatDistance(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Whether the button takes a tap now: active, interactable and bound to op (of cls, with arg).
bool boundTo(const Button& b, std::string_view op, std::string_view cls, int arg) {
    if (!b.interactable) return false;
    // An empty cls or a negative arg matches anything. When an arg is asked for, a binding whose
    // argument is not an int never matches.
    for (const Binding& binding : b.onClick) {
        if (binding.operation != op) continue;
        if (!cls.empty() && binding.className != cls) continue;
        if (arg >= 0) {
            const int* value = std::get_if<int>(&binding.argument);
            if (!value || *value != arg) continue;
        }
        return true;
    }
    return false;
}

SceneObject* findBound(World& world, std::string_view op, std::string_view cls = {},
                       int arg = -1) {
    SceneObject* found = nullptr;
    // The visitor returns false to stop, so the first match in visiting order wins.
    world.visitActive([&](SceneObject& o) {
        const Button* b = o.find<Button>();
        if (b && boundTo(*b, op, cls, arg)) found = &o;
        return found == nullptr;
    });
    return found;
}

bool shown(World& world, std::string_view name) {
    SceneObject* o = world.findByName(name);
    return o && o->activeInScene();
}
}  // namespace

// Reads numbers and ranges split by commas: "1,3-5" gives 1, 3, 4, 5. Order and repeats are kept.
// On failure out may already hold the earlier parts, so it counts only when the result is true.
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
        // For "3-5" this reads the dash and then 5. For "3" there is no further character, so b
        // becomes a. "3-" fails for want of a second number, and "3-5x" fails below because "x" is
        // left over.
        if (ok && ps >> dash) ok = dash == '-' && static_cast<bool>(ps >> b);
        else b = a;
        std::string rest;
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

// A chain is told by the tag of its first checkpoint. An unknown tag gives '?', which only labels
// the result and does not stop the play.
char chainOfFirstStep(std::string_view tag) {
    static constexpr std::pair<std::string_view, char> kFirst[] = {
        {"checkBaby", 'A'},    {"TakeplayArea", 'B'},  {"TakeBaby", 'C'},
        {"trollyWalk", 'D'},   {"returnPark", 'E'},    {"BathToKitchen", 'F'},
        {"MickFriend", 'G'},   {"talkToHusband", 'H'}, {"babyPickPointSleep", 'I'},
    };
    for (const auto& [first, chain] : kFirst)
        if (first == tag) return chain;
    return '?';
}

// Turns a world direction into stick axes as the camera sees it: x along its right, y along its
// forward, height ignored. With the camera facing +z, a target toward +x gives (1, 0). The result
// has length 1, or is zero when the target is straight above, below or at the spot.
Vec2 joystickToward(const Vec3& direction, const Vec3& cameraForward) {
    Vec3 d{direction.x, 0, direction.z};
    float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len < 1e-6f) return Vec2(0);
    d /= len;
    Vec3 f{cameraForward.x, 0, cameraForward.z};
    float fl = std::sqrt(f.x * f.x + f.z * f.z);
    // A camera looking straight down has no forward on the ground; the fallback avoids a division
    // by zero.
    f = fl > 1e-6f ? f / fl : kForward;
    // The mover's right is cross(up, forward) in the game's frame.
    Vec3 r = glm::cross(kUp, f);
    return Vec2(glm::dot(d, r), glm::dot(d, f));
}

std::string AutoPlayer::Result::line() const {
    if (outcome == "locked") return fmt::format("level {}: locked", level);
    return fmt::format("level {}, chain {}: {} in {:.1f} s of game time, cash {}", level, chain,
                       outcome, gameTime, cash);
}

nlohmann::json AutoPlayer::reportJson() const {
    nlohmann::json list = nlohmann::json::array();
    // The chain is written as a one-letter string, because a plain char would become a number in
    // the JSON. Times are rounded to hundredths: 83.456 goes out as 83.46.
    for (const Result& r : m_results)
        list.push_back({{"level", r.level},
                        {"chain", std::string(1, r.chain)},
                        {"outcome", r.outcome},
                        {"gameTime", std::round(r.gameTime * 100) / 100},
                        {"cash", r.cash}});
    return list;
}

AutoPlayer::AutoPlayer(std::vector<int> levels) : m_levels(std::move(levels)) {}

// The cached references and the path belong to the scene that was left, so they are dropped. An
// end time of -1 means the level has not ended.
void AutoPlayer::onSceneLoaded(World& world) {
    // Give the new screen a moment, as a person would.
    m_nextAction = world.clock().realTime() + kTapPause;
    m_levelPicked = false;
    m_checkpoints = {};
    m_play = {};
    m_stick = {};
    m_target = {};
    m_path.clear();
    m_holding = false;
    m_started = false;
    m_endTime = -1;
    m_stalls = 0;
    m_sidestepUntil = -1;
    m_chain = '?';
}

// A tap takes two calls. The first sight of a button only notes it in m_seen, starts the reading
// pause and returns true; a later call clicks it. So true means "dealing with it", and a caller
// that must know the tap was made also checks that m_seen is empty.
bool AutoPlayer::tapObject(World& world, SceneObject& o) {
    InterfaceSystem* ui = world.service<InterfaceSystem>();
    if (!ui || !o.activeInScene()) return false;
    // A person looks at what came up before tapping it: a button is tapped once it has been
    // there for a moment.
    if (m_seen.get() != &o) {
        m_seen = o.ref();
        m_nextAction = world.clock().realTime() + kReadPause;
        return true;
    }
    // Emptied before the click, as that is what tells callers a tap from a look. If the click
    // fails, the button is looked at afresh.
    m_seen = {};
    if (!ui->click(o)) return false;
    Log::info(fmt::format("autoplay: tap {}", o.name()));
    m_nextAction = world.clock().realTime() + kTapPause;
    return true;
}

bool AutoPlayer::tapBound(World& world, std::string_view op, std::string_view cls, int arg) {
    SceneObject* o = findBound(world, op, cls, arg);
    return o && tapObject(world, *o);
}

// Moves m_index on, so level() names the next level afterwards; a caller that still needs the
// number must keep it first. Game time runs to the moment the level was flagged complete, or to
// now when it was not, as after a failure.
void AutoPlayer::record(World& world, const char* outcome) {
    Result r;
    r.level = level();
    r.chain = m_chain;
    r.outcome = outcome;
    r.cash = world.store().getInt(flow::kUserCash, 0);
    if (m_started) r.gameTime = (m_endTime >= 0 ? m_endTime : world.clock().time()) - m_startTime;
    m_results.push_back(r);
    Log::info("autoplay: " + r.line());
    ++m_index;
}

void AutoPlayer::readInput(World& world) {
    // playLevel's walking and the level selection below use the interface system without testing
    // it again, and rely on this check.
    if (!world.service<InterfaceSystem>()) return;  // no fingers in this run
    const std::string& scene = world.sceneName();
    // Comes before the tap pause, so steering goes on every frame while taps wait.
    if (scene == flow::kLevelScene) playLevel(world);
    // Tap pauses run on real time, because game time stands still at a time scale of 0 while a
    // dialog may still need its tap.
    if (world.clock().realTime() < m_nextAction) return;
    // An ad card over the screen is closed first, once its close button shows.
    if (shown(world, "AdInterstitial")) {
        if (SceneObject* close = world.findByName("AdCloseButton")) tapObject(world, *close);
        return;
    }
    if (scene == flow::kMainMenuScene) {
        // These answers come first, so a dialog on the menu is dismissed before Play. A first look
        // also returns true, which holds everything else back until the tap.
        if (tapBound(world, "NoButtonClicked") || tapBound(world, "LaterButtonClicked")) return;
        if (finished())
            world.requestQuit();
        else if (!m_levelPicked)
            m_levelPicked = tapBound(world, "PlayButtonClicked") && !m_seen.get();
    } else if (scene == flow::kLevelSelectionScene) {
        InterfaceSystem& ui = *world.service<InterfaceSystem>();
        // Goes past locked levels within one call, recording each, until an open tile is found or
        // the list ends. Tiles are bound to a number from zero, so level 3 looks for argument 2.
        while (!finished() && !m_levelPicked) {
            SceneObject* tile = findBound(world, "LevelButtonClicked", {}, level() - 1);
            std::optional<Vec2> at = tile ? ui.drawnCentre(*tile) : std::nullopt;
            // A tile that something else covers (its lock) is a level not open yet.
            if (!at || ui.hitTest(*at).handler != tile) {
                Result r;
                r.level = level();
                r.outcome = "locked";
                r.cash = world.store().getInt(flow::kUserCash, 0);
                m_results.push_back(r);
                Log::info("autoplay: " + r.line());
                ++m_index;
                continue;
            }
            // Set only by a real tap, not by the first look, so the tile is tried again after the
            // reading pause and not tapped again once chosen.
            m_levelPicked = tapObject(world, *tile) && !m_seen.get();
            break;
        }
        if (finished() && !m_levelPicked)
            m_levelPicked = tapBound(world, "BackButtonClicked") && !m_seen.get();
    } else if (scene == flow::kLevelScene) {
        bool complete = shown(world, "GameCompleteDialog");
        bool failed = shown(world, "GameFailDialog");
        // In a level m_levelPicked means that the result is recorded, which keeps one dialog from
        // being counted on every frame.
        if ((complete || failed) && !m_levelPicked) {
            // The level's result, once; then on with the dialog's buttons.
            m_levelPicked = true;
            int played = level();
            if (complete) ++m_completed;
            record(world, complete ? "completed" : "failed");
            // The Next button is used only when the following level is the one wanted: after 3 it
            // serves for 4, but for 5 the way leads home and through the selection.
            bool nextInLine = complete && !finished() && level() == played + 1;
            if (!(nextInLine && tapBound(world, "NextButtonClicked")))
                tapBound(world, "HomeButtonClicked", complete ? "GameCompleteScript" : "GameFailScript");
        } else if (complete || failed) {
            // By now level() is already the next one, so the level just played is taken from the
            // last result. This branch makes the actual tap, as the one above usually only looks
            // at the button.
            bool nextInLine = complete && !finished() && m_results.back().level + 1 == level();
            if (!(nextInLine && tapBound(world, "NextButtonClicked")))
                tapBound(world, "HomeButtonClicked", complete ? "GameCompleteScript" : "GameFailScript");
        } else if (tapBound(world, "OkButtonClicked")) {
        } else {
            tapBound(world, "okInstructionDialouge");
        }
    } else {
        // A screen the player does not know: go home if it can.
        tapBound(world, "HomeButtonClicked") || tapBound(world, "BackButtonClicked");
    }
}

void AutoPlayer::stopWalking(World& world) {
    // Releases only a finger that this player put down.
    if (!m_holding) return;
    if (InterfaceSystem* ui = world.service<InterfaceSystem>()) ui->releaseJoystick();
    m_holding = false;
}

void AutoPlayer::playLevel(World& world) {
    const double now = world.clock().time();
    // The level's flags are class-wide: they hold the last level's until this level's play
    // has had its start-up.
    GameplayScript* play = m_play.get();
    if (!play) {
        play = world.findByClass<GameplayScript>();
        m_play = Ref<GameplayScript>(play);
    }
    if (!play || !play->started()) return;
    if (!m_started && GameplayScript::isGameStarted) {
        m_started = true;
        m_startTime = now;
    }
    // Noted on the first frame that shows completion, so the time spent on the dialog is not
    // counted.
    if (m_started && m_endTime < 0 && GameplayScript::isGameComplete) m_endTime = now;
    if (!m_started || GameplayScript::isGameComplete || finished()) {
        stopWalking(world);
        return;
    }
    SceneObject* parent = m_checkpoints.get();
    // Looked up again when the cached parent is gone or inactive; the chain letter is then taken
    // from the new parent's first child.
    if (!parent || !parent->activeInScene()) {
        parent = world.findByName("checkPointParent");
        m_checkpoints = parent ? parent->ref() : ObjectRef();
        if (parent && !parent->children().empty())
            m_chain = chainOfFirstStep(parent->children().front()->tag());
    }
    SceneObject* target = shownCheckpoint(parent);
    // The level's mother stands beside its checkpoint parent (under the level's root).
    SceneObject* mother = nullptr;
    if (SceneObject* root = target ? parent->parent() : nullptr)
        for (SceneObject* c : root->children())
            if (c->activeInScene() && c->hasTag("Player") && c->find<CharacterMover>()) {
                mother = c;
                break;
            }
    // With nothing to walk to, nobody to move or the game paused, the finger is lifted so that no
    // old direction stays held.
    if (!target || !mother || world.clock().timeScale() == 0) {
        stopWalking(world);
        return;
    }
    walk(world, *mother, *target);
}

// Plans or reuses a path, drops the corners already reached, deals with stalls, then holds the
// stick toward the next point. The axes are worked out anew on each call, so a turning camera does
// not bend the way.
void AutoPlayer::walk(World& world, SceneObject& mother, SceneObject& target) {
    InterfaceSystem& ui = *world.service<InterfaceSystem>();
    const double now = world.clock().time();
    const Vec3 pos = mother.position();
    const Vec3 goal = target.position();
    bool newTarget = m_target.get() != &target;
    if (newTarget || m_path.empty() || now - m_planTime >= kReplanEvery) {
        m_target = target.ref();
        m_path.clear();
        NavSystem* nav = NavSystem::of(world);
        // Without a usable path she heads straight for the goal, so m_path is not empty from here
        // on.
        if (!nav || nav->findPath(pos, goal, m_path) == PathStatus::NoPath || m_path.empty())
            m_path = {pos, goal};
        // Point 0 is taken as the place she stands, so the walk aims at point 1 when there is one.
        m_corner = m_path.size() > 1 ? 1 : 0;
        m_planTime = now;
        // Stall counting restarts for a new target only; a routine replan must not reset it, or
        // repeated stalls would never add up.
        if (newTarget) {
            m_stalls = 0;
            m_stallCheck = now + kStallCheck;
            m_stallFrom = pos;
        }
    }
    // Several close corners can be dropped in one call, but the last point is kept.
    while (m_corner + 1 < m_path.size() && flatDistance(pos, m_path[m_corner]) < kCornerReached)
        ++m_corner;
    // On the last leg the aim is the goal itself, as a found path may end short of it.
    Vec3 toward = (m_corner + 1 < m_path.size() ? m_path[m_corner] : goal) - pos;

    // Stalled against something: plan again, and if that does not help, step aside a little.
    if (now >= m_stallCheck) {
        if (flatDistance(pos, m_stallFrom) < kStallDistance) {
            ++m_stalls;
            // Makes the plan look old, so that the next call replans: at 10 s, 10 - (-1) is 11,
            // above the 3 s limit.
            m_planTime = -1;
            if (m_stalls >= 2) {
                // From the second stall in a row she steps at right angles to her way for half a
                // second. The side alternates with the count, 2 one way and 3 the other, so a
                // blocked side is not tried twice running.
                Vec3 side = glm::cross(kUp, Vec3(toward.x, 0, toward.z));
                m_sidestep = (m_stalls % 2 ? side : -side);
                m_sidestepUntil = now + 0.5;
            }
        } else {
            m_stalls = 0;
        }
        m_stallFrom = pos;
        m_stallCheck = now + kStallCheck;
    }
    if (now < m_sidestepUntil) toward = m_sidestep;

    const CharacterMover* mover = mother.find<CharacterMover>();
    // The mover's own camera is preferred; the scene's main camera and then the world's forward
    // stand in for it.
    SceneObject* camera = mover ? mover->camera.get() : nullptr;
    if (!camera) camera = world.findByTag("MainCamera");
    Vec3 forward = camera ? camera->forward() : kForward;
    Vec2 axes = joystickToward(toward, forward);
    if (axes == Vec2(0)) return;
    // A step's joystick reset stands her still under a finger that does not move: lift the
    // finger and put it down again, as a person would.
    if (m_holding && glm::length(OnScreenJoystick::axes()) < 0.01f) {
        stopWalking(world);
        // The finger stays up for the rest of this call; a following one puts it down again.
        return;
    }
    OnScreenJoystick* stick = m_stick.get();
    if (!stick || !stick->object().activeInScene()) {
        stick = world.findByClass<OnScreenJoystick>();
        m_stick = Ref<OnScreenJoystick>(stick);
    }
    if (!stick) return;
    // Keeps what the interface answered, so stopWalking lifts the finger only if the hold was
    // taken.
    m_holding = ui.holdJoystick(axes);
}

}  // namespace td::app
