// A binding from an interface event to an operation: the target object, the class on it and
// the operation, with an optional int or float argument. Recorded from content and checked
// when the scene loads (the target has the class, the class has the operation, the argument
// fits); called through the class registry.
#pragma once

#include "platform/scene/field_codec.h"
#include "platform/scene/registry.h"

#include <string>

namespace td {

struct Binding {
    ObjectRef target;
    std::string targetPath;  // for messages
    std::string className;
    std::string operation;
    OpArg argument;
    // Set once the binding was checked at load.
    const OperationInfo* op = nullptr;
    Component* component = nullptr;

    // Calls the bound operation; with a pointer event, hands it the pointer data when the
    // operation takes it. False (logged) when the target is gone or the binding is broken.
    bool invoke(const PointerData* pointer = nullptr) const;
};

template <>
struct FieldCodec<Binding> {
    static std::string typeName() { return "binding"; }
    static void read(const nlohmann::json& j, Binding& out, FieldContext& ctx);
};

}  // namespace td
