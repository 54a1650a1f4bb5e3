// Helpers of the level scene's content: each level root's brief (its time limit and the
// objective the objective dialog shows), the guide arrow over the mother that points to the
// checkpoint shown now (and keeps that checkpoint's floating arrow bobbing).
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui_components.h"

#include <string>

namespace td {

class GameplayScript;

// On a level root. At its creation step, which runs when the level set-up activates the
// level (before any start-up step), it hands its `LevelTime` to the scene's GameplayScript
// and writes the level's own objective and title into the objective dialog's labels. Only
// the active level's brief is ever created, so the one GameplayScript carries the time of
// the level being played.
class LevelBrief : public Behaviour {
public:
    float LevelTime = 60;        // seconds
    std::string objective;       // the objective dialog's text for this level
    std::string title;           // the objective dialog's title ("Level 3"); "" leaves it
    Ref<TextLabel> objectiveText;
    Ref<TextLabel> titleText;

    void onCreate() override;
};

// The checkpoint shown now: the first active child of the checkpoint parent (the level's
// "checkPointParent", whose children are shown one at a time); nullptr when none is.
SceneObject* shownCheckpoint(const SceneObject* checkpointParent);

// On the small arrow object over the mother. Every frame it turns the arrow (about the up
// axis) toward the checkpoint shown now and hides the arrow's meshes when there is none or
// when the mother stands within `hideWithin` of it. It also bobs and turns the shown
// checkpoint's floating arrow (its child "MarkerArrow"), so the marker catches the eye.
class CheckpointGuide : public Behaviour {
public:
    ObjectRef checkpoints;   // the checkpoint parent
    float hideWithin = 1.5f;  // world units, across the ground
    float bobHeight = 0.25f;  // how far the marker arrow rises and falls
    float spinSpeed = 90;     // degrees per second the marker arrow turns

    void onFrame() override;
    // Whether the arrow is shown (for tests).
    bool showing() const { return m_showing; }

private:
    void setShown(bool shown);
    bool m_showing = true;
    float m_markerBase = -1;
    ObjectRef m_lastMarker;
};

}  // namespace td
