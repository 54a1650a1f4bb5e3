/*
 * Reads a binding from JSON, checks it against the class registry, and later calls the operation
 * it names. The class, operation and argument are checked while reading, but the target path is
 * only queued on the context, so object and component are filled in after the whole file is read.
 * Until then invoke logs an error and returns false.
 */
#include "platform/scene/binding.h"

#include "platform/base/log.h"
#include "platform/scene/scene_object.h"

#include <fmt/format.h>

namespace td {

bool Binding::invoke(const PointerData* pointer) const {
    // The handle is looked up on each call because the object may have been destroyed since
    // loading. The raw component pointer is used only after this lookup succeeds, as components
    // live as long as their object.
    SceneObject* o = target.get();
    if (!o || !op || !component) {
        Log::contentf("binding to {}.{} on '{}': the target is missing", className, operation,
                      targetPath);
        return false;
    }
    if (op->arg == ArgKind::Pointer) {
        // Without pointer data a default PointerData is passed, so the argument kind still
        // matches. The recorded argument is ignored here.
        return callOperation(*component, *op, OpArg(pointer ? *pointer : PointerData{}));
    }
    return callOperation(*component, *op, argument);
}

void FieldCodec<Binding>::read(const nlohmann::json& j, Binding& out, FieldContext& ctx) {
    // Clearing first means a read that fails leaves op null, which invoke refuses.
    out = Binding{};
    if (!j.is_object()) return ctx.error("expected a binding {target, class, operation}");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "target" && it.key() != "class" && it.key() != "operation" &&
            it.key() != "argument")
            return ctx.error(fmt::format("unknown key '{}' in a binding", it.key()));
    }
    if (!j.contains("target") || !j["target"].is_string() || !j.contains("class") ||
        !j["class"].is_string() || !j.contains("operation") || !j["operation"].is_string())
        return ctx.error("a binding needs a target path, a class and an operation (strings)");
    out.targetPath = j["target"].get<std::string>();
    out.className = j["class"].get<std::string>();
    out.operation = j["operation"].get<std::string>();
    if (j.contains("argument")) {
        const auto& a = j["argument"];
        float f = 0;
        // Integers are tested first because is_number() is true for them too: 3 is kept as an int,
        // 3.0 as a float.
        if (a.is_number_integer()) {
            int v = 0;
            if (!FieldCodec<int>::readInt32(a, v))
                return ctx.error("a binding's argument is out of the 32-bit range");
            out.argument = v;
        } else if (a.is_number()) {
            if (!FieldCodec<float>::readFloat(a, f))
                return ctx.error("a binding's argument is past the range of a float");
            out.argument = f;
        } else {
            return ctx.error("a binding's argument is an int or a float");
        }
    }
    const ClassInfo* cls = ClassRegistry::instance().find(out.className);
    if (!cls) return ctx.error(fmt::format("unknown class '{}' in a binding", out.className));
    const OperationInfo* op = cls->findOperation(out.operation);
    if (!op)
        return ctx.error(fmt::format("class '{}' has no operation '{}'", out.className,
                                     out.operation));
    // The index is the position in OpArg: 0 none, 1 int, 2 float, 3 pointer data. An argument of 5
    // fits an Int or a Float operation, 0.5 does not fit an Int one.
    bool fits = (op->arg == ArgKind::None && out.argument.index() == 0) ||
                (op->arg == ArgKind::Int && out.argument.index() == 1) ||
                (op->arg == ArgKind::Float && out.argument.index() != 3 &&
                 out.argument.index() != 0) ||
                op->arg == ArgKind::Pointer;
    if (!fits)
        return ctx.error(fmt::format("{}.{} takes {}", out.className, out.operation,
                                     argKindName(op->arg)));
    out.op = op;
    // The callback holds a reference to out and runs later, so the Binding must stay at the same
    // address until references are set.
    ctx.reference(out.targetPath, [&out](SceneObject& o, std::string& err) {
        Component* c = o.findByClassName(out.className);
        if (!c) {
            err = fmt::format("has no {} for the binding", out.className);
            return false;
        }
        out.target = o.ref();
        out.component = c;
        return true;
    });
}

}  // namespace td
