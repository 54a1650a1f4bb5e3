// Poses as data: a PoseSet on a model's object turns its animation controller's boolean
// parameters into poses of the model's parts (child objects), blended over a short time, and
// swings limbs to and fro while the model walks.
//
// A pose is a list of parts, each a child path with the local rotation (Euler degrees) and,
// optionally, the local position it has in that pose; `when` lists the conditions that select
// it. Every frame the first pose whose conditions all hold is the selected one; with none, the
// model stands in its rest pose (its parts as the content placed them). Parts a pose does not
// list go back to rest. When the selection changes, the parts blend from where they are to the
// new pose over blendTime seconds of game time (smoothly, ending exactly on the pose), so a
// dialog that stops time stops the blend too. The first selection after start-up is taken at
// once, so a model starts in its pose. While the controller is disabled the parts stay exactly
// where they are, swings included (the hammer's struck character freezes in its pose).
//
// A swing moves parts back and forth on top of the pose: each part turns by
// amplitude x sin(2 pi (frequency x t + phase)) while the swing's conditions hold; it fades in
// and out over blendTime.
//
// Conditions: a parameter name holds while the parameter is true, "!name" while it is false;
// "moving" holds while the object moves across the ground faster than moveThreshold (world
// units per second), so a walk needs no parameter of its own.
//
// The controller is the AnimationController on the same object, else the nearest parent's,
// unless `controller` names one. The poses run in the after-frame step, after everything that
// sets parameters or moves the model in the frame.
#pragma once

#include "platform/anim/animation_controller.h"
#include "platform/base/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/field_codec.h"

#include <string>
#include <vector>

namespace td {

struct PosePart {
    std::string path;  // child path from the PoseSet's object; "" is the object itself
    Vec3 rotation{0};  // local Euler angles in this pose, degrees
    bool hasPosition = false;
    Vec3 position{0};  // local position in this pose, when given
};

struct Pose {
    std::string name;
    std::vector<std::string> when;  // all must hold; empty always holds
    std::vector<PosePart> parts;
    float blendTime = -1;  // seconds to blend into this pose; negative: the set's blendTime
};

struct SwingPart {
    std::string path;
    Vec3 amplitude{0};  // Euler degrees at the top of the swing
    float phase = 0;    // in cycles (0.5 is the opposite beat)
};

struct Swing {
    std::vector<std::string> when;
    float frequency = 1.6f;  // cycles per second
    std::vector<SwingPart> parts;
};

template <>
struct FieldCodec<PosePart> {
    static std::string typeName() { return "pose part"; }
    static void read(const nlohmann::json& j, PosePart& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Pose> {
    static std::string typeName() { return "pose"; }
    static void read(const nlohmann::json& j, Pose& out, FieldContext& ctx);
};
template <>
struct FieldCodec<SwingPart> {
    static std::string typeName() { return "swing part"; }
    static void read(const nlohmann::json& j, SwingPart& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Swing> {
    static std::string typeName() { return "swing"; }
    static void read(const nlohmann::json& j, Swing& out, FieldContext& ctx);
};

class PoseSet : public Behaviour {
public:
    Ref<AnimationController> controller;
    float blendTime = 0.15f;
    float moveThreshold = 0.2f;
    std::vector<Pose> poses;
    std::vector<Swing> swings;

    // The selected pose's name, or "" for the rest pose.
    std::string currentPose() const;
    bool moving() const { return m_moving; }
    // Whether every condition holds now.
    bool holds(const std::vector<std::string>& conditions) const;

    void onStartup() override;
    void onAfterFrame() override;
    void checkContent(std::vector<std::string>& problems) const override;

private:
    static void conditionProblems(const std::vector<std::string>& when, std::string_view where,
                                  const AnimationController* ctl, std::vector<std::string>& out);
    // The controller named, else the nearest on the object or a parent.
    AnimationController* findController() const;
    struct Part {
        std::string path;
        ObjectRef object;
        Quat restRotation{1, 0, 0, 0};
        Vec3 restPosition{0};
        Quat fromRotation{1, 0, 0, 0};
        Vec3 fromPosition{0};
        Quat baseRotation{1, 0, 0, 0};
        Vec3 basePosition{0};
    };
    int partIndex(const std::string& path);
    void targetOf(int part, Quat& rotation, Vec3& position) const;
    int select() const;

    AnimationController* m_controller = nullptr;
    std::vector<Part> m_parts;
    std::vector<std::vector<int>> m_posePart;   // per pose, per listed part: index in m_parts
    std::vector<std::vector<int>> m_swingPart;  // per swing, per listed part
    std::vector<float> m_swingWeight;
    std::vector<float> m_swingPhase;
    int m_current = -1;
    bool m_selected = false;  // a selection was made since start-up
    float m_blend = 1;        // 0..1 through the current blend
    float m_blendDuration = 0;
    bool m_settled = false;   // written once at rest with no swing: nothing to do
    Vec3 m_lastPosition{0};
    bool m_moving = false;
};

}  // namespace td
