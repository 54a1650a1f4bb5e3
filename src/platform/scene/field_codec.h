// How content values become field values. FieldCodec<T>::read turns a JSON value into a T,
// reporting a wrong type through the context; references to scene objects and components are
// queued on the context and set once the whole file has been read.
//
// JSON forms: bool; int and float as numbers; string; vectors as [x, y] / [x, y, z];
// colours as [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa"; a scene object or
// component as the path of its object from the scene (or template) root, "Canvas/Pause", or
// null for none; arrays as JSON arrays; materials by name.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/handle.h"
#include "platform/scene/pointer_data.h"
#include "platform/scene/scene_object.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace td {

class SceneObject;
struct Material;

// A colour, RGBA in 0..1.
struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Colour&, const Colour&) = default;
};

class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Reports a content error at the field being read.
    virtual void error(std::string_view message) = 0;
    // Queues a reference: once the file is read, path is looked up in the current scope and
    // set(object, err) is called; set returns false with err filled when the object does not
    // fit (a component missing). A path that names nothing is reported by the context.
    virtual void reference(std::string_view path,
                           std::function<bool(SceneObject&, std::string&)> set) = 0;
    // A material by name, or nullptr (the context reports it).
    virtual const Material* material(std::string_view name) = 0;
};

// The content name of a component type, for messages ("TextLabel").
std::string componentTypeName(const std::type_info& type);

template <typename T, typename Enable = void>
struct FieldCodec;

namespace detail {
inline const char* jsonTypeName(const nlohmann::json& j) { return j.type_name(); }
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static std::string typeName() { return "bool"; }
    static void read(const nlohmann::json& j, bool& out, FieldContext& ctx) {
        if (!j.is_boolean()) return ctx.error(std::string("expected a bool, got ") + j.type_name());
        out = j.get<bool>();
    }
};

template <>
struct FieldCodec<int> {
    static std::string typeName() { return "int"; }
    static void read(const nlohmann::json& j, int& out, FieldContext& ctx) {
        if (!j.is_number_integer())
            return ctx.error(std::string("expected an integer, got ") +
                             (j.is_number() ? "a fraction" : j.type_name()));
        if (!readInt32(j, out)) return ctx.error("integer out of the 32-bit range");
    }
    // A JSON integer as a 32-bit one; false when it lies outside (an unsigned number past the
    // signed 64-bit range included, which would otherwise read as a negative one).
    static bool readInt32(const nlohmann::json& j, int& out) {
        if (j.is_number_unsigned()) {
            if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) return false;
        } else {
            auto v = j.get<std::int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) return false;
        }
        out = static_cast<int>(j.get<std::int64_t>());
        return true;
    }
};

template <>
struct FieldCodec<float> {
    static std::string typeName() { return "float"; }
    static void read(const nlohmann::json& j, float& out, FieldContext& ctx) {
        if (!j.is_number()) return ctx.error(std::string("expected a number, got ") + j.type_name());
        if (!readFloat(j, out)) return ctx.error("number past the range of a float");
    }
    // A JSON number as a float; false when it lies past the float range (it would become an
    // infinity, which no position, size or time in the game can use).
    static bool readFloat(const nlohmann::json& j, float& out) {
        double d = j.get<double>();
        if (!(d >= -static_cast<double>(FLT_MAX) && d <= static_cast<double>(FLT_MAX))) return false;
        out = static_cast<float>(d);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string typeName() { return "string"; }
    static void read(const nlohmann::json& j, std::string& out, FieldContext& ctx) {
        if (!j.is_string()) return ctx.error(std::string("expected a string, got ") + j.type_name());
        out = j.get<std::string>();
    }
};

template <int N>
struct VecCodec {
    template <typename V>
    static void read(const nlohmann::json& j, V& out, FieldContext& ctx) {
        if (!j.is_array() || j.size() != N)
            return ctx.error("expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) return ctx.error("expected numbers in the array");
            if (!FieldCodec<float>::readFloat(j[i], out[i]))
                return ctx.error("number past the range of a float in the array");
        }
    }
};

template <>
struct FieldCodec<Vec2> {
    static std::string typeName() { return "vector2"; }
    static void read(const nlohmann::json& j, Vec2& out, FieldContext& ctx) {
        VecCodec<2>::read(j, out, ctx);
    }
};
template <>
struct FieldCodec<Vec3> {
    static std::string typeName() { return "vector3"; }
    static void read(const nlohmann::json& j, Vec3& out, FieldContext& ctx) {
        VecCodec<3>::read(j, out, ctx);
    }
};

// Parses a colour in either JSON form; false with err filled when it is not one.
bool parseColour(const nlohmann::json& j, Colour& out, std::string& err);

template <>
struct FieldCodec<Colour> {
    static std::string typeName() { return "colour"; }
    static void read(const nlohmann::json& j, Colour& out, FieldContext& ctx) {
        std::string err;
        if (!parseColour(j, out, err)) ctx.error(err);
    }
};

template <>
struct FieldCodec<ObjectRef> {
    static std::string typeName() { return "scene object"; }
    static void read(const nlohmann::json& j, ObjectRef& out, FieldContext& ctx);
};

template <typename T>
struct FieldCodec<Ref<T>> {
    static std::string typeName() { return componentTypeName(typeid(T)); }
    static void read(const nlohmann::json& j, Ref<T>& out, FieldContext& ctx) {
        out = Ref<T>();
        if (j.is_null()) return;
        if (!j.is_string())
            return ctx.error(std::string("expected the path of an object, got ") + j.type_name());
        ctx.reference(j.get<std::string>(), [&out](SceneObject& o, std::string& err) {
            T* c = o.find<T>();
            if (!c) {
                err = "has no " + componentTypeName(typeid(T));
                return false;
            }
            out = Ref<T>(c);
            return true;
        });
    }
};

template <>
struct FieldCodec<const Material*> {
    static std::string typeName() { return "material"; }
    static void read(const nlohmann::json& j, const Material*& out, FieldContext& ctx) {
        out = nullptr;
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error("expected a material name");
        out = ctx.material(j.get<std::string>());
    }
};

template <typename T>
struct FieldCodec<std::vector<T>> {
    static std::string typeName() { return "array of " + FieldCodec<T>::typeName(); }
    static void read(const nlohmann::json& j, std::vector<T>& out, FieldContext& ctx) {
        if (!j.is_array()) return ctx.error(std::string("expected an array, got ") + j.type_name());
        out.clear();
        out.resize(j.size());  // sized once: queued references point into it
        for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::read(j[i], out[i], ctx);
    }
};

}  // namespace td
