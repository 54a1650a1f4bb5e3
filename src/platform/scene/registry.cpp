/*
 * Holds the class registry's lookups, the checked call of an operation by its argument kind, and
 * the JSON readers for colours and object references. Lookups scan in registration order and
 * return null on a miss, so with duplicate names the first one registered is found.
 */
#include "platform/scene/registry.h"

#include "platform/base/log.h"
#include "platform/scene/scene_object.h"

#include <fmt/format.h>

namespace td {

const FieldInfo* ClassInfo::findField(std::string_view field) const {
    for (const FieldInfo& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

const OperationInfo* ClassInfo::findOperation(std::string_view op) const {
    for (const OperationInfo& o : operations)
        if (o.name == op) return &o;
    return nullptr;
}

ClassRegistry& ClassRegistry::instance() {
    // Built on first use, so the static ClassRegistrar objects can register during start-up in
    // whatever order their source files are initialised.
    static ClassRegistry registry;
    return registry;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    for (const auto& c : m_classes)
        if (c->name == name) return c.get();
    return nullptr;
}

const ClassInfo* ClassRegistry::find(std::type_index type) const {
    for (const auto& c : m_classes)
        if (c->type == type) return c.get();
    return nullptr;
}

ClassInfo& ClassRegistry::add(std::string name, std::type_index type) {
    // Each ClassInfo has its own allocation, so references and pointers to it stay valid when
    // m_classes grows.
    m_classes.push_back(std::make_unique<ClassInfo>());
    ClassInfo& info = *m_classes.back();
    info.name = std::move(name);
    info.type = type;
    return info;
}

// The phrases complete messages of the form "X.Y takes an int".
std::string_view argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Int: return "an int";
        case ArgKind::Float: return "a float";
        case ArgKind::Pointer: return "pointer data";
    }
    return "?";
}

namespace {
ArgKind kindOf(const OpArg& arg) {
    // The case numbers follow the order of the alternatives in OpArg; reordering that variant
    // means changing them here too.
    switch (arg.index()) {
        case 1: return ArgKind::Int;
        case 2: return ArgKind::Float;
        case 3: return ArgKind::Pointer;
        default: return ArgKind::None;
    }
}
}  // namespace

bool callOperation(Component& target, const OperationInfo& op, const OpArg& arg) {
    ArgKind given = kindOf(arg);
    // The kinds must agree before the call, because the registered wrappers use std::get, which
    // throws on a different alternative.
    if (given == op.arg) {
        op.call(target, arg);
        return true;
    }
    // An int where a float is taken is widened; any other mismatch is a wrong binding.
    if (op.arg == ArgKind::Float && given == ArgKind::Int) {
        // The argument is rebuilt as a float, so 3 arrives as 3.0f. Integers beyond 2^24 may be
        // rounded.
        op.call(target, OpArg(static_cast<float>(std::get<int>(arg))));
        return true;
    }
    Log::contentf("{}: {}.{} takes {}, called with {}", target.object().path(),
                  target.className(), op.name, argKindName(op.arg), argKindName(given));
    return false;
}

// A type that was never registered gets the general word "component", so messages can still be
// built.
std::string componentTypeName(const std::type_info& type) {
    const ClassInfo* info = ClassRegistry::instance().find(std::type_index(type));
    return info ? info->name : std::string("component");
}

bool parseColour(const nlohmann::json& j, Colour& out, std::string& err) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Seven characters are '#' and three hex pairs; nine add a fourth pair for alpha.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 255, so a colour without it is opaque: "#ff8000" gives 255, 128, 0,
            // 255, then about 1, 0.5, 0, 1 after the division.
            unsigned v[4] = {0, 0, 0, 255};
            for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
                std::string byte = s.substr(1 + i * 2, 2);
                char* end = nullptr;
                v[i] = static_cast<unsigned>(std::strtoul(byte.c_str(), &end, 16));
                if (*end != '\0') {
                    err = fmt::format("bad colour '{}'", s);
                    return false;
                }
            }
            out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
            return true;
        }
        err = fmt::format("bad colour '{}': expected #rrggbb or #rrggbbaa", s);
        return false;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // With three numbers the fourth entry keeps its 1, again an opaque colour.
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                err = "expected numbers in the colour";
                return false;
            }
            if (!FieldCodec<float>::readFloat(j[i], v[i])) {
                err = "number past the range of a float in the colour";
                return false;
            }
        }
        // The result is written only once every number has been read, so a failed parse leaves out
        // unchanged.
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    err = std::string("expected a colour, got ") + j.type_name();
    return false;
}

void FieldCodec<ObjectRef>::read(const nlohmann::json& j, ObjectRef& out, FieldContext& ctx) {
    // Emptied first, so null, a wrong type or a path that is never resolved leaves an empty
    // handle.
    out = ObjectRef();
    if (j.is_null()) return;
    if (!j.is_string())
        return ctx.error(std::string("expected the path of an object, got ") + j.type_name());
    // Any object fits, so this callback never fails. It writes through a reference to out, which
    // must not move before the queue is run.
    ctx.reference(j.get<std::string>(), [&out](SceneObject& o, std::string&) {
        out = o.ref();
        return true;
    });
}

}  // namespace td
