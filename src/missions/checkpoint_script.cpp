// The mission sequencer on the mother: the starting pose, the step dispatch of every zone she
// enters, the building blocks of the steps (instruction dialog, advance, fade, joystick reset,
// carry, Level1 on/off, delayed calls, level end, mother off) and the fade routines.
#include "missions/missions.h"

#include "flow/flow.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/nav/path_follower.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace td {

// Registered names are the link to the step table: the After action hands callLater only a string,
// so "levelComp", "instructionDialouge" and "level4LastScene" must be spelled here exactly as in
// mission_steps.cpp. Renaming one side alone breaks the delayed half of a step.
TD_REGISTER_CLASS(CheckPointScript, "CheckPointScript") {
    c.field("parentCheckPoint", &CheckPointScript::parentCheckPoint);
    c.field("InstructionDialouge", &CheckPointScript::InstructionDialouge);
    c.field("instructionText", &CheckPointScript::instructionText);
    c.field("FadeImage", &CheckPointScript::FadeImage);
    c.field("Level1", &CheckPointScript::Level1);
    c.operation("okInstructionDialouge", &CheckPointScript::okInstructionDialouge);
    c.operation("demoLEVELOK", &CheckPointScript::demoLEVELOK);
    c.operation("fadeIn", &CheckPointScript::fadeIn);
    c.operation("fadeOut", &CheckPointScript::fadeOut);
    c.operation("levelComp", &CheckPointScript::levelComp);
    c.operation("instructionDialouge", &CheckPointScript::instructionDialouge);
    c.operation("level4LastScene", &CheckPointScript::level4LastScene);
    c.operation("level5Start", &CheckPointScript::level5Start);
}

// Index of the current zone among the children of parentCheckPoint. It is static, so it belongs to
// the class rather than to one mother object.
int CheckPointScript::counter = 0;

using missions::StepAction;

// --- Lifecycle ---------------------------------------------------------------------------------

void CheckPointScript::onCreate() {
    // A static keeps its value from one level to the next. Without this reset a level begun after
    // one that stopped at 3 would show child 4 on its first Advance instead of child 1.
    counter = 0;
    // With no stored level the value is 0, which matches none of the level-specific branches in
    // this class.
    currentLevel = store().getInt(flow::kCurrentLevel, 0);
    Log::game(fmt::format("Level in General: {}", currentLevel));
}

void CheckPointScript::onStartup() {
    // Level 1 begins with the carry pose already on. animator() reports a missing controller
    // itself, so the callers only skip the call.
    if (currentLevel == 1) {
        if (AnimationController* a = animator()) a->setBool(std::string(missions::kCarry), true);
    }
    // The trolley walk set here lasts until the instructionDialouge operation clears it.
    if (currentLevel == 5 || currentLevel == 6) {
        if (AnimationController* a = animator())
            a->setBool(std::string(missions::kTrollyWalk), true);
    }
    SceneObject* parent = world().findByName(missions::kCheckPointParent);
    if (!parent)
        Log::contentf("{}: CheckPointScript found no active scene object named \"{}\" (level {})",
                      object().path(), missions::kCheckPointParent, currentLevel);
    // The lookup result replaces whatever the field held before, including when nothing was found;
    // Advance then reports the empty parent on every step that tries to move on.
    parentCheckPoint = ObjectRef(parent);
}

void CheckPointScript::onZoneEnter(const ZoneEvent& e) {
    // The collider's own object is the one whose tag is tested; the event's other object stands in
    // only when no collider is given.
    SceneObject& zone = e.otherCollider ? e.otherCollider->object() : e.other;
    dispatch(zone);
}

// --- The step dispatch -------------------------------------------------------------------------

void CheckPointScript::dispatch(SceneObject& zone) {
    Log::game("outCheck");
    // Every step is tested in the table's order; a zone has one tag, so at most one runs.
    ObjectRef zoneRef = zone.ref();
    // The loop does not stop after a match, so the handle is read again for each row: a step may
    // have led to the zone's destruction. The owner must carry the player tag as well, otherwise
    // entering a zone does nothing.
    for (const missions::MissionStep& step : missions::missionSteps()) {
        SceneObject* z = zoneRef.get();
        if (!z || !z->hasTag(step.tag) || !object().hasTag(missions::kPlayerTag)) continue;
        // Remembered so that context() can tell a message raised by a running step from one raised
        // by an operation.
        m_step = step.tag;
        for (const StepAction& a : step.actions) {
            // Steps only deactivate objects, but the zone is read through its handle so that
            // an object destroyed meanwhile ends the step rather than being touched.
            SceneObject* current = zoneRef.get();
            // Leaves only the action loop, so m_step is still cleared below.
            if (!current) break;
            runAction(a, *current, step.tag);
        }
        m_step.clear();
    }
}

// Runs one action of a row. The step tag serves the error messages only; the zone matters to
// Advance and CloseZone. A missing object is logged and the action skipped, so the rest of the row
// still runs.
void CheckPointScript::runAction(const StepAction& a, SceneObject& zone, std::string_view step) {
    using K = StepAction::Kind;
    switch (a.kind) {
    case K::Log:
        Log::game(a.text);
        break;
    // Two texts are in play: text goes to the log, text2 to the dialog's label.
    case K::Show:
        Log::game(a.text);
        showDialog(true, step);
        setInstructionText(a.text2, step);
        break;
    case K::SetText:
        setInstructionText(a.text2, step);
        break;
    // Opens the dialog with whatever text the label holds; the row supplies the wording through a
    // separate SetText.
    case K::OpenDialog:
        showDialog(true, step);
        break;
    // Closes the entered zone and shows the next child. In chain A, "checkBaby" is child 0:
    // entering it takes counter from 0 to 1 and activates child 1, "feederPoint". The counter has
    // moved on even when the lookup below fails.
    case K::Advance: {
        // Switched off before anything can fail, so the same zone is not left active to advance
        // the counter a second time.
        zone.setActive(false);
        ++counter;
        SceneObject* parent = parentCheckPoint.get();
        if (!parent) {
            Log::contentf("{}: CheckPointScript.parentCheckPoint is empty: no checkpoint {} to "
                          "show{}",
                          object().path(), counter, context(step));
            break;
        }
        // The sign is checked before the cast, because a negative int would turn into a huge
        // std::size_t.
        SceneObject* next = counter >= 0 ? parent->child(static_cast<std::size_t>(counter))
                                         : nullptr;
        // Reached when the parent has fewer children than the chain has steps, or when the last
        // zone of a chain advances instead of closing.
        if (!next) {
            Log::contentf("{}: CheckPointScript: {} has no checkpoint child {} ({} children){}",
                          object().path(), parent->path(), counter, parent->childCount(),
                          context(step));
            break;
        }
        next->setActive(true);
        break;
    }
    // Used by rows that end a chain: the zone goes away, and counter stays where it is because
    // there is no next child to show.
    case K::CloseZone:
        zone.setActive(false);
        break;
    case K::Fade:
        if (Image* img = FadeImage.get()) {
            // The image has to be enabled before the routine runs, as the routine writes only the
            // colour. It is switched off again by the fade-out that the fade-in starts near its
            // end, or by an operation such as levelComp.
            img->setEnabled(true);
            startRoutine(fadeInRoutine(1, missions::kFadeInSeconds, FadeImage));
        } else {
            Log::contentf("{}: CheckPointScript.FadeImage is empty{}", object().path(),
                          context(step));
        }
        break;
    case K::JoystickReset:
        flow::resetJoystick();
        break;
    case K::Carry:
        setCarry(a.on);
        break;
    case K::Level1:
        setLevelObject(a.index, a.on, step);
        break;
    // Lets one row serve several levels: in any other level the action does nothing and logs
    // nothing.
    case K::Level1InLevel:
        if (currentLevel == a.level) setLevelObject(a.index, a.on, step);
        break;
    // Here text is the name of a registered operation, not a log line. The delay counts from this
    // moment, so two After actions in one row run side by side rather than one after the other.
    case K::After:
        callLater(a.text, a.seconds);
        break;
    case K::CompleteNow:
        completeLevel(step);
        break;
    // The level is tested before the search, so levels without the sound object do not log an
    // error.
    case K::StopCryInLevel:
        if (currentLevel == a.level) {
            SceneObject* cry = world().findByName(missions::kCrySoundObject);
            AudioSource* sound = cry ? cry->find<AudioSource>() : nullptr;
            if (sound)
                sound->Stop();
            else
                Log::contentf("{}: CheckPointScript found no active \"{}\" with an AudioSource{}",
                              object().path(), missions::kCrySoundObject, context(step));
        }
        break;
    case K::PramOff:
        if (SceneObject* pram = object().findChild(missions::kPramChild))
            pram->setActive(false);
        else
            Log::contentf("{}: CheckPointScript: the mother has no child named \"{}\"{}",
                          object().path(), missions::kPramChild, context(step));
        break;
    // Copies both position and rotation, so the mother also faces the way the marker does.
    case K::MotherToPos:
        if (SceneObject* pos = world().findByName(missions::kMotherPosObject)) {
            object().setPosition(pos->position());
            object().setRotation(pos->rotation());
        } else {
            Log::contentf("{}: CheckPointScript found no active scene object named \"{}\"{}",
                          object().path(), missions::kMotherPosObject, context(step));
        }
        break;
    // Switches off the object this script sits on. The row's later actions still run, since
    // dispatch checks only the zone's handle between actions.
    case K::MotherOff:
        object().setActive(false);
        break;
    }
}

// --- Building blocks ---------------------------------------------------------------------------

std::string CheckPointScript::context(std::string_view where) const {
    if (!m_step.empty() && where == m_step)
        return fmt::format(" (step \"{}\" in level {})", where, currentLevel);
    return fmt::format(" (in {}, level {})", where, currentLevel);
}

// Switches one entry of the scene's Level1 list. A bad index or an empty entry is logged and
// skipped, never fatal. With 8 entries the last valid index is 7, so 8 is already reported.
void CheckPointScript::setLevelObject(int index, bool on, std::string_view where) {
    if (index < 0 || static_cast<std::size_t>(index) >= Level1.size()) {
        Log::contentf("{}: CheckPointScript.Level1[{}] is past the end of the list ({} entries){}",
                      object().path(), index, Level1.size(), context(where));
        return;
    }
    if (SceneObject* o = Level1[static_cast<std::size_t>(index)].get())
        o->setActive(on);
    else
        Log::contentf("{}: CheckPointScript.Level1[{}] is empty{}", object().path(), index,
                      context(where));
}

// Looks on the mother herself first and then among her children. The result is not cached; each
// call searches again and logs when nothing is found, so callers need only a null check.
AnimationController* CheckPointScript::animator() {
    AnimationController* a = object().find<AnimationController>();
    if (!a) a = object().findInChildren<AnimationController>();
    if (!a)
        Log::contentf("{}: CheckPointScript: the mother has no AnimationController (level {})",
                      object().path(), currentLevel);
    return a;
}

void CheckPointScript::setCarry(bool on) {
    if (AnimationController* a = animator()) a->setBool(std::string(missions::kCarry), on);
}

void CheckPointScript::showDialog(bool on, std::string_view where) {
    if (SceneObject* d = InstructionDialouge.get())
        d->setActive(on);
    else
        Log::contentf("{}: CheckPointScript.InstructionDialouge is empty{}", object().path(),
                      context(where));
}

void CheckPointScript::setInstructionText(std::string_view text, std::string_view where) {
    if (TextLabel* t = instructionText.get())
        t->text = std::string(text);
    else
        Log::contentf("{}: CheckPointScript.instructionText is empty{}", object().path(),
                      context(where));
}

// Doubles as the error report of fadeIn and fadeOut, which call it only when the image is missing.
void CheckPointScript::disableFadeImage(std::string_view where) {
    if (Image* img = FadeImage.get())
        img->setEnabled(false);
    else
        Log::contentf("{}: CheckPointScript.FadeImage is empty{}", object().path(), context(where));
}

// Looks the GameplayScript up at the moment of completion instead of holding a reference. If none
// is active, the level does not complete and only the log tells why.
void CheckPointScript::completeLevel(std::string_view where) {
    if (GameplayScript* g = world().findByClass<GameplayScript>())
        g->ShowGameComplete();
    else
        Log::contentf("{}: CheckPointScript found no active GameplayScript in the scene{}",
                      object().path(), context(where));
}

// --- Operations ----------------------------------------------------------------------------------

void CheckPointScript::okInstructionDialouge() { showDialog(false, "okInstructionDialouge"); }

// Moves Level1[0] to the camera marker's pose and starts the mother on her path. The two halves
// are independent: she starts moving even when the first half failed.
void CheckPointScript::demoLEVELOK() {
    // Emptiness is tested first, because indexing an empty vector is undefined behaviour.
    if (Level1.empty() || !Level1[0].get()) {
        Log::contentf("{}: CheckPointScript.Level1[0] is {}{}", object().path(),
                      Level1.empty() ? "past the end of the list (0 entries)" : "empty",
                      context("demoLEVELOK"));
    } else if (SceneObject* camPos = world().findByName(missions::kCamPosObject)) {
        Level1[0]->setPosition(camPos->position());
        Level1[0]->setRotation(camPos->rotation());
    } else {
        Log::contentf("{}: CheckPointScript found no active scene object named \"{}\"{}",
                      object().path(), missions::kCamPosObject, context("demoLEVELOK"));
    }
    // The path follower is sought on the object with the mother's name, not on this script's own
    // object.
    SceneObject* mother = world().findByName(missions::kMotherObject);
    PathFollower* path = mother ? mother->find<PathFollower>() : nullptr;
    if (path)
        path->StartMoving();
    else
        Log::contentf("{}: CheckPointScript found no active \"{}\" with a PathFollower{}",
                      object().path(), missions::kMotherObject, context("demoLEVELOK"));
}

void CheckPointScript::fadeIn() {
    if (!FadeImage.get()) return disableFadeImage("fadeIn");
    FadeImage->setEnabled(true);
    startRoutine(fadeInRoutine(1, missions::kFadeInSeconds, FadeImage));
}

void CheckPointScript::fadeOut() {
    if (!FadeImage.get()) return disableFadeImage("fadeOut");
    startRoutine(fadeOutRoutine(1, missions::kFadeInSeconds, FadeImage));
}

// Common end of the steps that finish a level after a delay. The fade image is switched off first
// so that it does not stay over the completion; a missing image is logged and the level completes
// all the same.
void CheckPointScript::levelComp() {
    disableFadeImage("levelComp");
    completeLevel("levelComp");
}

// Second half of the "returnPark" step, 1.5 s after the entry. It only opens the dialog: the
// wording was put into the label by that row's setText, so the text must be set before this runs.
void CheckPointScript::instructionDialouge() {
    setLevelObject(2, true, "instructionDialouge");
    if (AnimationController* a = animator()) a->setBool(std::string(missions::kTrollyWalk), false);
    disableFadeImage("instructionDialouge");
    showDialog(true, "instructionDialouge");
}

// Clears the whole list and then turns on entries 1 and 5, so the result does not depend on what
// was active before. The list needs at least 6 entries. An empty one is logged by the clearing
// loop too.
void CheckPointScript::level4LastScene() {
    for (std::size_t i = 0; i < Level1.size(); ++i) setLevelObject(static_cast<int>(i), false, "level4LastScene");
    setLevelObject(1, true, "level4LastScene");
    setLevelObject(5, true, "level4LastScene");
    disableFadeImage("level4LastScene");
}

// Same pattern as level4LastScene: after the clearing loop entries 0, 2, 3 and 4 are on, while 1
// and everything from 5 up stay off.
void CheckPointScript::level5Start() {
    for (std::size_t i = 0; i < Level1.size(); ++i) setLevelObject(static_cast<int>(i), false, "level5Start");
    for (int i : {0, 2, 3, 4}) setLevelObject(i, true, "level5Start");
}

// --- The fade routines ---------------------------------------------------------------------------

Routine CheckPointScript::fadeInRoutine(float aValue, float t, Ref<Image> img) {
    return fadeRoutine(aValue, t, std::move(img), true);
}

Routine CheckPointScript::fadeOutRoutine(float aValue, float t, Ref<Image> img) {
    return fadeRoutine(aValue, t, std::move(img), false);
}

// Writes black with the interpolated alpha every frame until the progress reaches 1 (the target
// itself is never written). A fade-in step that reads back more than 0.9 starts a fade-out; a
// fade-out step that reads back less than 0.1 disables the owner's fade image, and the routine
// still writes the colour until its progress reaches 1.
Routine CheckPointScript::fadeRoutine(float aValue, float t, Ref<Image> img, bool fadingIn) {
    if (!img) co_return;
    // Read once, so a fade continues from the present alpha instead of jumping. From 0.4 towards
    // 1, half the progress gives 0.4 + 0.6 x 0.5 = 0.7.
    const float start = img->colour.a;
    float progress = 0;
    while (true) {
        // Resolved again after every suspension, because the image may be destroyed between two
        // frames.
        Image* image = img.get();
        if (!image) co_return;
        const float p = std::clamp(progress, 0.0f, 1.0f);
        image->colour = Colour{0, 0, 0, start + (aValue - start) * p};
        if (fadingIn && image->colour.a > missions::kFadeOutFromAlpha)
            startRoutine(fadeOutRoutine(0, missions::kFadeOutSeconds, FadeImage));
        if (!fadingIn && image->colour.a < missions::kFadeHiddenBelowAlpha) {
            if (Image* own = FadeImage.get()) own->setEnabled(false);
        }
        co_await nextFrame();
        // Progress is a fraction of the duration: with t = 2 s a frame of 0.02 s adds 0.01. A
        // duration of 0 or less would make the division meaningless, so it finishes after a single
        // frame.
        progress += t > 0 ? frameTime() / t : 1.0f;
        if (progress >= 1) co_return;
    }
}

}  // namespace td
