// The class registry: every component class (game behaviours and the platform's own kinds)
// registers, next to its definition, its name (the content's spelling), its public fields and
// its operations callable by name. The content loader sets fields through it; buttons,
// pointer events, animation events, delayed calls and messages call operations through it.
//
//   TD_REGISTER_CLASS(GameplayScript, "GameplayScript") {
//       c.field("LevelTime", &GameplayScript::LevelTime);
//       c.operation("ShowGameComplete", &GameplayScript::ShowGameComplete);
//       c.operation("LevelButtonClicked", &LevelSelectionScript::LevelButtonClicked);  // int
//   }
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/field_codec.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

namespace td {

// The argument of an operation called by name.
enum class ArgKind { None, Int, Float, Pointer };
using OpArg = std::variant<std::monostate, int, float, PointerData>;

struct FieldInfo {
    std::string name;
    std::string typeName;  // "float", "scene object", "array of scene objects", ...
    // Reads a JSON value into the field of component; references are queued on the context.
    std::function<void(Component&, const nlohmann::json&, FieldContext&)> read;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OpArg&)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isBehaviour = false;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Templates the class places and scenes it loads by name, so that validation can tell a
    // name that does not exist, and a template whose copy would place itself again.
    std::vector<std::string> placesTemplates;
    std::vector<std::string> loadsScenes;

    const FieldInfo* findField(std::string_view field) const;
    const OperationInfo* findOperation(std::string_view op) const;
};

class ClassRegistry {
public:
    static ClassRegistry& instance();
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    template <typename T>
    const ClassInfo* find() const {
        return find(std::type_index(typeid(T)));
    }
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return m_classes; }
    ClassInfo& add(std::string name, std::type_index type);

private:
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
};

std::string_view argKindName(ArgKind kind);

// Calls an operation with an argument, checking that the argument kind fits. Returns false
// (and logs a content error naming the object) when it does not.
bool callOperation(Component& target, const OperationInfo& op, const OpArg& arg);

template <typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : m_info(info) {}

    template <typename F>
    ClassBuilder& field(std::string name, F T::*member) {
        m_info.fields.push_back(FieldInfo{
            std::move(name), FieldCodec<F>::typeName(),
            [member](Component& c, const nlohmann::json& j, FieldContext& ctx) {
                FieldCodec<F>::read(j, static_cast<T&>(c).*member, ctx);
            }});
        return *this;
    }

    // A field reached through a getter of the object (for class-wide fields and the like).
    template <typename F>
    ClassBuilder& fieldRef(std::string name, F& (*access)(T&)) {
        m_info.fields.push_back(FieldInfo{
            std::move(name), FieldCodec<F>::typeName(),
            [access](Component& c, const nlohmann::json& j, FieldContext& ctx) {
                FieldCodec<F>::read(j, access(static_cast<T&>(c)), ctx);
            }});
        return *this;
    }

    ClassBuilder& operation(std::string name, void (T::*fn)()) {
        m_info.operations.push_back(OperationInfo{
            std::move(name), ArgKind::None,
            [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    ClassBuilder& operation(std::string name, void (T::*fn)(int)) {
        m_info.operations.push_back(OperationInfo{
            std::move(name), ArgKind::Int,
            [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); }});
        return *this;
    }
    ClassBuilder& operation(std::string name, void (T::*fn)(float)) {
        m_info.operations.push_back(OperationInfo{
            std::move(name), ArgKind::Float,
            [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); }});
        return *this;
    }
    ClassBuilder& operation(std::string name, void (T::*fn)(const PointerData&)) {
        m_info.operations.push_back(OperationInfo{
            std::move(name), ArgKind::Pointer, [fn](Component& c, const OpArg& a) {
                (static_cast<T&>(c).*fn)(std::get<PointerData>(a));
            }});
        return *this;
    }

    // Declares a template the class places by name (World::instantiate).
    ClassBuilder& placesTemplate(std::string_view name) {
        m_info.placesTemplates.emplace_back(name);
        return *this;
    }
    // Declares a scene the class loads by name (World::requestLoad).
    ClassBuilder& loadsScene(std::string_view name) {
        m_info.loadsScenes.emplace_back(name);
        return *this;
    }

private:
    ClassInfo& m_info;
};

class Behaviour;

template <typename T>
struct ClassRegistrar {
    using Fill = void (*)(ClassBuilder<T>&);
    ClassRegistrar(const char* name, Fill fill) {
        ClassInfo& info = ClassRegistry::instance().add(name, typeid(T));
        info.isBehaviour = std::is_base_of_v<Behaviour, T>;
        info.make = [] { return std::make_unique<T>(); };
        ClassBuilder<T> b(info);
        fill(b);
    }
};

}  // namespace td

#define TD_REG_CAT2(a, b) a##b
#define TD_REG_CAT(a, b) TD_REG_CAT2(a, b)
// Registers class Type under the content name Name; the block that follows fills in its
// fields and operations through `c`.
#define TD_REGISTER_CLASS(Type, Name)                                                      \
    static void TD_REG_CAT(tdFill_, __LINE__)(::td::ClassBuilder<Type> & c);               \
    static ::td::ClassRegistrar<Type> TD_REG_CAT(tdRegistrar_, __LINE__)(                  \
        Name, &TD_REG_CAT(tdFill_, __LINE__));                                             \
    static void TD_REG_CAT(tdFill_, __LINE__)([[maybe_unused]] ::td::ClassBuilder<Type> & c)
