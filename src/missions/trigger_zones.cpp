// The small trigger zones and helpers of the levels: the finish zone, the fail zone, the door
// zone, the idle switch, the entry logger and the general logger.
#include "missions/missions.h"

#include "flow/flow.h"
#include "platform/anim/animation_controller.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

namespace td {

// CompCall must be registered as an operation because onZoneEnter schedules it by that name; the
// two spellings have to stay the same.
TD_REGISTER_CLASS(FinalPositionScript, "FinalPositionScript") {
    c.field("finishParticles", &FinalPositionScript::finishParticles);
    c.operation("CompCall", &FinalPositionScript::CompCall);
}

TD_REGISTER_CLASS(failScriptCol, "failScriptCol") {}

TD_REGISTER_CLASS(doorAnimation, "doorAnimation") {
    c.field("door", &doorAnimation::door);
}

TD_REGISTER_CLASS(idleScript, "idleScript") {
    c.operation("idleTrue", &idleScript::idleTrue);
}

TD_REGISTER_CLASS(checkCollider, "checkCollider") {}

TD_REGISTER_CLASS(generalScript, "generalScript") {
    c.field("objectiveDialouge", &generalScript::objectiveDialouge);
    c.field("Controls", &generalScript::Controls);
    c.field("allCameras", &generalScript::allCameras);
    c.field("camPosition", &generalScript::camPosition);
    c.field("level1CheckPoint", &generalScript::level1CheckPoint);
}

// One flag for all fail zones. Each zone's onStartup clears it, so a newly started level can fail
// again, and the first vehicle entry sets it for all of them.
bool failScriptCol::isFail = false;

namespace {
// The object of the collider that entered or left (the event's other side).
SceneObject& enteringObject(const ZoneEvent& e) {
    // The tag tests below look at the object that carries the collider, or at the event's other
    // object when the event names no collider.
    return e.otherCollider ? e.otherCollider->object() : e.other;
}
}  // namespace

// --- Finish zone ---------------------------------------------------------------------------------

void FinalPositionScript::onZoneEnter(const ZoneEvent& e) {
    if (!enteringObject(e).hasTag(missions::kPlayerTag)) return;
    flow::setActiveRef(finishParticles, true, *this, "finishParticles");
    // The delay counts game time: a player entering at game time 10 completes the level at 12, and
    // leaving the zone does not cancel it.
    callLater("CompCall", 2);
}

// Looks the GameplayScript up when the delay has run out, not at entry; if none is found, nothing
// is completed.
void FinalPositionScript::CompCall() {
    if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameComplete();
}

// --- Fail zone -----------------------------------------------------------------------------------

void failScriptCol::onStartup() { isFail = false; }

void failScriptCol::onZoneEnter(const ZoneEvent& e) {
    if (!enteringObject(e).hasTag(missions::kVehicleTag) || isFail) return;
    Log::game("FailCollider");
    if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameOver();
    // Set whether or not a GameplayScript was found, so later vehicles are ignored until an
    // onStartup clears the flag.
    isFail = true;
}

// --- Door zone -----------------------------------------------------------------------------------

void doorAnimation::setDoor(bool open) {
    SceneObject* d = door.get();
    AnimationController* anim = d ? d->find<AnimationController>() : nullptr;
    if (!d) {
        Log::contentf("{}: doorAnimation.door is empty", object().path());
        return;
    }
    if (!anim) {
        Log::contentf("{}: doorAnimation: the door {} has no AnimationController", object().path(),
                      d->path());
        return;
    }
    // The two flags are kept opposite. Writing just the new one would leave both true after the
    // player's first entry and exit.
    if (open) {
        anim->setBool("open", true);
        anim->setBool("close", false);
    } else {
        anim->setBool("close", true);
        anim->setBool("open", false);
    }
}

void doorAnimation::onZoneEnter(const ZoneEvent& e) {
    // Logged for whatever enters; "enter" follows only for the player.
    Log::game("enter1");
    if (!enteringObject(e).hasTag(missions::kPlayerTag)) return;
    setDoor(true);
    Log::game("enter");
}

void doorAnimation::onZoneExit(const ZoneEvent& e) {
    Log::game("exit1");
    if (!enteringObject(e).hasTag(missions::kPlayerTag)) return;
    Log::game("exit");
    setDoor(false);
}

// --- Helpers ---------------------------------------------------------------------------------------

void idleScript::idleTrue() {
    if (AnimationController* a = object().find<AnimationController>())
        a->setBool("idle", true);
    else
        Log::contentf("{}: idleScript: its object has no AnimationController", object().path());
}

void checkCollider::onZoneEnter(const ZoneEvent& e) { Log::game(enteringObject(e).name()); }

void generalScript::onCreate() {
    // Read once and kept, so levelAtCreation() still gives this value if the stored level changes
    // later; 0 when nothing is stored.
    currentLevel = store().getInt(flow::kCurrentLevel, 0);
    Log::game(fmt::format("Level in General: {}", currentLevel));
}

void generalScript::onZoneEnter(const ZoneEvent&) { Log::game("out"); }

}  // namespace td
