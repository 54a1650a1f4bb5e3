/*
 * Reads poses and swings from JSON and, in each after-frame step, turns them into local transforms
 * of the model's parts. onStartup() resolves child paths into the shared table m_parts and keeps
 * index lists beside each pose and swing, so it must run before onAfterFrame() can do anything.
 * The frame step then measures movement, picks a pose through select() and holds(), blends each
 * part's base transform towards what targetOf() gives, and adds the swings only while writing to
 * the objects. Because the base never contains swing, a later blend starts from the pose alone.
 */
#include "platform/anim/pose_set.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace td {

TD_REGISTER_CLASS(PoseSet, "PoseSet") {
    c.field("controller", &PoseSet::controller);
    c.field("blendTime", &PoseSet::blendTime);
    c.field("moveThreshold", &PoseSet::moveThreshold);
    c.field("poses", &PoseSet::poses);
    c.field("swings", &PoseSet::swings);
}

// --- Reading the data ---------------------------------------------------------------------

namespace {

// Stops at the first unknown key and returns false, which makes the caller give up on that object.
// Without this a misspelt key such as 'rotaton' would be dropped silently and the part would keep
// its default.
bool checkKeys(const nlohmann::json& j, std::string_view what,
               std::initializer_list<std::string_view> keys, FieldContext& ctx) {
    if (!j.is_object()) {
        ctx.error(fmt::format("expected {} (an object), got {}", what, j.type_name()));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
            std::string list;
            for (std::string_view k : keys) list += (list.empty() ? "'" : ", '") + std::string(k) + "'";
            ctx.error(fmt::format("unknown key '{}' in {} (the keys are {})", it.key(), what, list));
            return false;
        }
    }
    return true;
}

// `when`: one condition as a string, or an array of them.
void readWhen(const nlohmann::json& j, std::vector<std::string>& out, FieldContext& ctx) {
    // Cleared first because the string form appends: "walk" becomes a list of one, the same shape
    // as ["walk"].
    out.clear();
    if (j.is_string()) {
        out.push_back(j.get<std::string>());
        return;
    }
    FieldCodec<std::vector<std::string>>::read(j, out, ctx);
}

}  // namespace

void FieldCodec<PosePart>::read(const nlohmann::json& j, PosePart& out, FieldContext& ctx) {
    out = PosePart{};
    if (!checkKeys(j, "a pose part", {"path", "rotation", "position"}, ctx)) return;
    // A missing path is an error, while an empty one is valid and means the object itself.
    if (!j.contains("path")) return ctx.error("a pose part needs a 'path' (the child it moves)");
    FieldCodec<std::string>::read(j["path"], out.path, ctx);
    if (j.contains("rotation")) FieldCodec<Vec3>::read(j["rotation"], out.rotation, ctx);
    if (j.contains("position")) {
        // Presence is recorded apart from the value, so that an explicit 0,0,0 moves the part
        // there while an absent position leaves it at rest.
        out.hasPosition = true;
        FieldCodec<Vec3>::read(j["position"], out.position, ctx);
    }
}

void FieldCodec<Pose>::read(const nlohmann::json& j, Pose& out, FieldContext& ctx) {
    out = Pose{};
    if (!checkKeys(j, "a pose", {"name", "when", "parts", "blendTime"}, ctx)) return;
    if (j.contains("name")) FieldCodec<std::string>::read(j["name"], out.name, ctx);
    if (j.contains("when")) readWhen(j["when"], out.when, ctx);
    if (j.contains("parts")) FieldCodec<std::vector<PosePart>>::read(j["parts"], out.parts, ctx);
    if (j.contains("blendTime")) FieldCodec<float>::read(j["blendTime"], out.blendTime, ctx);
}

void FieldCodec<SwingPart>::read(const nlohmann::json& j, SwingPart& out, FieldContext& ctx) {
    out = SwingPart{};
    if (!checkKeys(j, "a swing part", {"path", "amplitude", "phase"}, ctx)) return;
    if (!j.contains("path")) return ctx.error("a swing part needs a 'path' (the child it swings)");
    FieldCodec<std::string>::read(j["path"], out.path, ctx);
    if (j.contains("amplitude")) FieldCodec<Vec3>::read(j["amplitude"], out.amplitude, ctx);
    if (j.contains("phase")) FieldCodec<float>::read(j["phase"], out.phase, ctx);
}

void FieldCodec<Swing>::read(const nlohmann::json& j, Swing& out, FieldContext& ctx) {
    out = Swing{};
    if (!checkKeys(j, "a swing", {"when", "frequency", "parts"}, ctx)) return;
    // Without `when` the list stays empty and holds() answers true, so the swing has no condition
    // to stop it.
    if (j.contains("when")) readWhen(j["when"], out.when, ctx);
    if (j.contains("frequency")) FieldCodec<float>::read(j["frequency"], out.frequency, ctx);
    if (j.contains("parts")) FieldCodec<std::vector<SwingPart>>::read(j["parts"], out.parts, ctx);
}

// --- The poses ------------------------------------------------------------------------------

std::string PoseSet::currentPose() const {
    // The index is -1 in the rest pose, and the upper bound covers a poses list shortened since
    // the selection.
    if (m_current < 0 || m_current >= static_cast<int>(poses.size())) return {};
    return poses[m_current].name;
}

// An empty list holds. Without a controller each parameter reads false, so "walk" fails and
// "!walk" holds; "!moving" works like any other negation.
bool PoseSet::holds(const std::vector<std::string>& conditions) const {
    for (const std::string& c : conditions) {
        bool negated = !c.empty() && c[0] == '!';
        std::string_view name = negated ? std::string_view(c).substr(1) : std::string_view(c);
        bool value = name == "moving" ? m_moving
                                      : (m_controller && m_controller->getBool(std::string(name)));
        // A condition fails when the value equals its negation: with carry true, "carry" compares
        // true with false and passes, "!carry" compares true with true and fails.
        if (value == negated) return false;
    }
    return true;
}

// Finds or adds the table entry for a path, so a pose and a swing naming the same path share one
// entry and their effects combine. A path that leads nowhere gives -1, which matches no part
// later.
int PoseSet::partIndex(const std::string& path) {
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].path == path) return static_cast<int>(i);
    SceneObject* o = path.empty() ? &object() : object().findPath(path);
    if (!o) {
        Log::contentf("{}: PoseSet part '{}' is not a child of the model", object().path(), path);
        return -1;
    }
    Part p;
    p.path = path;
    p.object = o->ref();
    // Rest is whatever the object's transform is at this moment, so this has to run before the
    // frame step poses the part.
    p.restRotation = p.fromRotation = p.baseRotation = o->localRotation();
    p.restPosition = p.fromPosition = p.basePosition = o->localPosition();
    m_parts.push_back(p);
    return static_cast<int>(m_parts.size()) - 1;
}

// Conditions must name the controller's parameters (a misspelt one would never hold).
void PoseSet::conditionProblems(const std::vector<std::string>& when, std::string_view where,
                                const AnimationController* ctl, std::vector<std::string>& out) {
    for (const std::string& c : when) {
        std::string name = !c.empty() && c[0] == '!' ? c.substr(1) : c;
        if (name == "moving") continue;
        // With no controller every parameter named is a problem. A controller that declares no
        // parameters offers nothing to compare with, so names then pass unchecked.
        if (!ctl) {
            out.push_back(fmt::format("PoseSet {} needs the parameter '{}' but there is no "
                                      "AnimationController",
                                      where, name));
        } else if (!ctl->parameters.empty() &&
                   std::find(ctl->parameters.begin(), ctl->parameters.end(), name) ==
                       ctl->parameters.end()) {
            out.push_back(fmt::format("PoseSet {} names the parameter '{}', which the "
                                      "AnimationController on {} does not have",
                                      where, name, ctl->object().path()));
        }
    }
}

// A controller named in the content wins; otherwise the search starts at this object and climbs,
// giving nullptr when it passes the root.
AnimationController* PoseSet::findController() const {
    AnimationController* found = controller.get();
    for (SceneObject* o = &object(); o && !found; o = o->parent())
        found = o->find<AnimationController>();
    return found;
}

// Looks up the controller and paths itself, so it does not depend on onStartup() having run, and
// it collects problems where onStartup() logs them.
void PoseSet::checkContent(std::vector<std::string>& problems) const {
    const AnimationController* ctl = findController();
    auto part = [&](const std::string& path) {
        if (!path.empty() && !object().findPath(path))
            problems.push_back(fmt::format("PoseSet part '{}' is not a child of the model", path));
    };
    for (const Pose& pose : poses) {
        conditionProblems(pose.when, fmt::format("pose '{}'", pose.name), ctl, problems);
        for (const PosePart& p : pose.parts) part(p.path);
    }
    for (std::size_t s = 0; s < swings.size(); ++s) {
        conditionProblems(swings[s].when, fmt::format("swing {}", s), ctl, problems);
        for (const SwingPart& p : swings[s].parts) part(p.path);
    }
}

void PoseSet::onStartup() {
    m_controller = findController();
    auto check = [&](const std::vector<std::string>& when, std::string_view where) {
        std::vector<std::string> problems;
        conditionProblems(when, where, m_controller, problems);
        for (const std::string& p : problems) Log::contentf("{}: {}", object().path(), p);
    };
    m_parts.clear();
    m_posePart.clear();
    m_swingPart.clear();
    for (const Pose& pose : poses) {
        check(pose.when, fmt::format("pose '{}'", pose.name));
        // A part not found still adds its -1, keeping entry k of this list lined up with part k of
        // the pose. Parts "A" (absent) and "B" give {-1, 0} in an empty table.
        std::vector<int>& idx = m_posePart.emplace_back();
        for (const PosePart& part : pose.parts) idx.push_back(partIndex(part.path));
    }
    for (std::size_t s = 0; s < swings.size(); ++s) {
        check(swings[s].when, fmt::format("swing {}", s));
        std::vector<int>& idx = m_swingPart.emplace_back();
        for (const SwingPart& part : swings[s].parts) idx.push_back(partIndex(part.path));
    }
    m_swingWeight.assign(swings.size(), 0.0f);
    m_swingPhase.assign(swings.size(), 0.0f);
    // Starting from the present position keeps the first frame from measuring a leap from the
    // origin as movement.
    m_lastPosition = object().position();
    m_selected = false;
    m_settled = false;
}

// List order is priority: a pose without conditions hides those after it, so it belongs last. -1
// means rest.
int PoseSet::select() const {
    for (std::size_t i = 0; i < poses.size(); ++i)
        if (holds(poses[i].when)) return static_cast<int>(i);
    return -1;
}

// Starts from rest and overrides it with what the current pose lists, so unlisted parts return to
// rest. If a pose lists a part twice, the later entry wins.
void PoseSet::targetOf(int part, Quat& rotation, Vec3& position) const {
    rotation = m_parts[part].restRotation;
    position = m_parts[part].restPosition;
    if (m_current < 0) return;
    const std::vector<int>& idx = m_posePart[m_current];
    for (std::size_t k = 0; k < idx.size(); ++k) {
        if (idx[k] != part) continue;
        const PosePart& p = poses[m_current].parts[k];
        rotation = quatFromEuler(p.rotation);
        if (p.hasPosition) position = p.position;
    }
}

void PoseSet::onAfterFrame() {
    // The index lists must match the data one to one. Before start-up, or after entries are added
    // or removed, they do not, and indexing would run past their ends.
    if (m_posePart.size() != poses.size() || m_swingPart.size() != swings.size()) return;
    // A disabled controller holds the model as it stands: a struck character freezes.
    if (m_controller && !m_controller->enabled()) return;
    const float dt = frameTime();

    // Moving: across the ground, measured over the frame's game time.
    Vec3 pos = object().position();
    // With time stopped there is no speed to compute, so the last answer stands and a walk is not
    // dropped during a pause.
    if (dt > 0) {
        Vec3 d = pos - m_lastPosition;
        d.y = 0;
        // At the default threshold of 0.2, moving 0.01 units in 0.02 seconds is 0.5 per second and
        // counts as moving.
        m_moving = glm::length(d) / dt > moveThreshold;
        m_lastPosition = pos;
    }

    int selected = select();
    // m_selected is needed because m_current already starts at -1: a first selection of the rest
    // pose would otherwise look like no change.
    if (!m_selected || selected != m_current) {
        m_settled = false;
        bool first = !m_selected;
        m_selected = true;
        m_current = selected;
        // Blends start from the base values, so a change in mid-blend continues from the
        // in-between pose without a jump.
        for (Part& p : m_parts) {
            p.fromRotation = p.baseRotation;
            p.fromPosition = p.basePosition;
        }
        float poseBlend = selected >= 0 ? poses[selected].blendTime : -1;
        m_blendDuration = poseBlend >= 0 ? poseBlend : blendTime;
        // A duration of 0 or less also takes the pose at once, which keeps the division by
        // m_blendDuration below from meeting zero.
        m_blend = first || m_blendDuration <= 0 ? 1.0f : 0.0f;
        if (m_blend >= 1)
            for (std::size_t i = 0; i < m_parts.size(); ++i)
                targetOf(static_cast<int>(i), m_parts[i].baseRotation, m_parts[i].basePosition);
    }
    // The change came during this frame: the blend moves on by this frame's time already.
    if (m_blend < 1) {
        // For a duration of 0.25 and frames of 0.0625 seconds this adds 0.25 a frame and ends on
        // the fourth.
        m_blend = std::min(1.0f, m_blend + dt / m_blendDuration);
        float k = smoothStep(0.0f, 1.0f, m_blend);
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            Part& p = m_parts[i];
            Quat tr;
            Vec3 tp;
            targetOf(static_cast<int>(i), tr, tp);
            // The last step assigns the target itself, so no rounding from the interpolation
            // remains.
            p.baseRotation = m_blend >= 1 ? tr : slerp(p.fromRotation, tr, k);
            p.basePosition = m_blend >= 1 ? tp : glm::mix(p.fromPosition, tp, k);
        }
    }

    bool swinging = false;
    for (std::size_t s = 0; s < swings.size(); ++s) {
        float goal = holds(swings[s].when) ? 1.0f : 0.0f;
        // Fading uses the set's blendTime even when the pose has its own. At 0.15 and a frame of
        // 0.03 seconds the weight changes by 0.2, so a full fade takes about five frames.
        float rate = blendTime > 0 ? dt / blendTime : 1.0f;
        float& w = m_swingWeight[s];
        w = goal > w ? std::min(goal, w + rate) : std::max(goal, w - rate);
        if (w > 0) {
            swinging = true;
            // The phase counts cycles and wraps below 1, so it stays precise over a long walk:
            // 0.98 + 0.05 x 1.6 gives 0.06. It runs on during the fade-out and returns to 0 only
            // when the weight does.
            m_swingPhase[s] = std::fmod(m_swingPhase[s] + dt * swings[s].frequency, 1.0f);
        } else {
            m_swingPhase[s] = 0;
        }
    }
    // m_settled is still false in the frame where the last swing fades to 0, so the parts are
    // written once more without swing before the writing stops.
    if (m_settled && !swinging && m_blend >= 1) return;

    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        SceneObject* o = m_parts[i].object.get();
        if (!o) continue;
        Quat r = m_parts[i].baseRotation;
        for (std::size_t s = 0; s < swings.size(); ++s) {
            if (m_swingWeight[s] <= 0) continue;
            const std::vector<int>& idx = m_swingPart[s];
            for (std::size_t k = 0; k < idx.size(); ++k) {
                if (idx[k] != static_cast<int>(i)) continue;
                const SwingPart& sp = swings[s].parts[k];
                float wave = std::sin(6.2831853f * (m_swingPhase[s] + sp.phase));
                // Multiplying on the right turns the part about its own posed axes, and several
                // swings on one part add up in list order. An amplitude of 30 at weight 0.5 peaks
                // at 15 degrees.
                r = r * quatFromEuler(sp.amplitude * (wave * m_swingWeight[s]));
            }
        }
        o->setLocalRotation(r);
        o->setLocalPosition(m_parts[i].basePosition);
    }
    // Set only after the write, so the final pose has reached the objects before later frames skip
    // it.
    m_settled = !swinging && m_blend >= 1;
}

}  // namespace td
