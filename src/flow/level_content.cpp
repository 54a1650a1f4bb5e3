// The level scene's content helpers: the level brief and the checkpoint guide.
#include "flow/level_content.h"

#include "flow/flow.h"
#include "platform/base/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/time/clock.h"

#include <cmath>

namespace td {

// Passes a level's settings from its content into the running scene, then steers a guide arrow
// frame by frame. LevelBrief does its work once, at creation: it writes the time limit into
// GameplayScript and the texts into the dialog labels. CheckpointGuide finds its target afresh
// each frame through shownCheckpoint, so it follows whichever child of the checkpoint parent is
// active and needs no notice of a change.
TD_REGISTER_CLASS(LevelBrief, "LevelBrief") {
    c.field("LevelTime", &LevelBrief::LevelTime);
    c.field("objective", &LevelBrief::objective);
    c.field("title", &LevelBrief::title);
    c.field("objectiveText", &LevelBrief::objectiveText);
    c.field("titleText", &LevelBrief::titleText);
}

TD_REGISTER_CLASS(CheckpointGuide, "CheckpointGuide") {
    c.field("checkpoints", &CheckpointGuide::checkpoints);
    c.field("hideWithin", &CheckpointGuide::hideWithin);
    c.field("bobHeight", &CheckpointGuide::bobHeight);
    c.field("spinSpeed", &CheckpointGuide::spinSpeed);
}

// --- LevelBrief ------------------------------------------------------------------------------

void LevelBrief::onCreate() {
    if (GameplayScript* play = world().findByClass<GameplayScript>()) {
        play->LevelTime = LevelTime;
        // A level root may be shown after the countdown's start-up: the display follows at once.
        if (TextLabel* t = play->TimeText.get()) t->text = GameplayScript::ToMinuteSeconds(LevelTime);
    } else
        Log::contentf("{}: LevelBrief: no active GameplayScript to take the level's time",
                      object().path());
    // An empty objective is written as well and clears the label, whereas an empty title leaves
    // its label alone.
    if (TextLabel* label = objectiveText.get())
        label->text = objective;
    else
        Log::contentf("{}: LevelBrief: objectiveText is empty", object().path());
    if (!title.empty()) {
        if (TextLabel* label = titleText.get())
            label->text = title;
        else
            Log::contentf("{}: LevelBrief: titleText is empty", object().path());
    }
}

// --- CheckpointGuide -------------------------------------------------------------------------

SceneObject* shownCheckpoint(const SceneObject* checkpointParent) {
    if (!checkpointParent) return nullptr;
    for (SceneObject* c : checkpointParent->children())
        if (c->activeSelf()) return c;
    return nullptr;
}

// Switches the mesh renderers of this object and all its descendants, leaving their active flags
// alone. It walks the tree only when the state changes, so onFrame can call it every frame.
void CheckpointGuide::setShown(bool shown) {
    if (shown == m_showing) return;
    m_showing = shown;
    std::vector<SceneObject*> stack{&object()};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (MeshRenderer* r = o->find<MeshRenderer>()) r->enabled = shown;
        for (SceneObject* c : o->children()) stack.push_back(c);
    }
}

void CheckpointGuide::onFrame() {
    SceneObject* parent = checkpoints.get();
    if (!parent) {
        // The setShown(false) that follows clears m_showing, so this message is not repeated on
        // every frame.
        if (m_showing) Log::contentf("{}: CheckpointGuide: checkpoints is empty", object().path());
        setShown(false);
        return;
    }
    // A child's own active flag can be set while its parent is off, so the parent is tested first.
    SceneObject* shown = parent->activeInScene() ? shownCheckpoint(parent) : nullptr;
    if (!shown) {
        setShown(false);
        return;
    }
    Vec3 from = object().position();
    Vec3 to = shown->position();
    // Height is left out: an offset of 3 in x and 4 in z gives a distance of 5 at whatever height
    // the checkpoint stands.
    Vec3 d{to.x - from.x, 0, to.z - from.z};
    float distance = std::sqrt(d.x * d.x + d.z * d.z);
    setShown(distance > hideWithin);
    // The direction is divided by its length, so a target straight above or below keeps the last
    // rotation instead of dividing by zero.
    if (distance > 1e-4f) object().setRotation(lookRotation(d / distance));

    // The marker's floating arrow: bob and turn, from where the content put it.
    SceneObject* arrow = shown->findChild("MarkerArrow");
    if (!arrow) return;
    // The rest height is taken once per marker; reading it every frame would add each bob to the
    // one before.
    if (m_lastMarker.get() != arrow) {
        m_lastMarker = arrow->ref();
        m_markerBase = arrow->localPosition().y;
    }
    auto t = static_cast<float>(clock().time());
    Vec3 p = arrow->localPosition();
    p.y = m_markerBase + bobHeight * std::sin(t * 3.0f);
    arrow->setLocalPosition(p);
    // The angle wraps at a full turn: at 90 degrees per second, 5 seconds give 450, which becomes
    // 90.
    arrow->setLocalEuler(Vec3(0, std::fmod(t * spinSpeed, 360.0f), 0));
}

}  // namespace td
