// Scene objects: a name, a tag, a layer, an own active flag, a parent and ordered children,
// a transform and components. Owned by their world; code keeps ObjectRef handles.
//
// Active rule: an object is active in the scene when its own flag and every parent's flag are
// on. The first time an object becomes active in the scene its behaviours get their creation
// step (see world.h for the whole lifecycle).
//
// Transform: local position, rotation and scale relative to the parent; world values are
// derived. Units are world units and degrees; +z is forward, +y up, +x right.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace td {

class Behaviour;

class SceneObject {
public:
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *m_world; }
    ObjectRef ref() const { return ObjectRef(this); }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool hasTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void setLayer(int layer) { m_layer = layer; }

    // Own flag, and the in-scene state (own flag and all parents').
    bool activeSelf() const { return m_activeSelf; }
    bool activeInScene() const { return m_activeInScene; }
    // Sets the own flag; runs creation steps of objects that become active for the first time.
    void setActive(bool active);

    // True from a destroy request until the object is gone at the end of the frame.
    bool destroyRequested() const { return m_destroyRequested; }
    // True for objects kept across scene loads.
    bool keptAcrossLoads() const { return m_kept; }

    // Hierarchy.
    SceneObject* parent() const { return m_parent; }
    const std::vector<SceneObject*>& children() const { return m_children; }
    std::size_t childCount() const { return m_children.size(); }
    // Child by index over any object, or nullptr past the end.
    SceneObject* child(std::size_t index) const;
    // First direct child with the name, or nullptr.
    SceneObject* findChild(std::string_view name) const;
    // A path of child names separated by '/', from this object; nullptr when not found.
    SceneObject* findPath(std::string_view path) const;
    // "Root/Child/Leaf": the names from the root down, for messages.
    std::string path() const;
    // Re-parents (nullptr makes it a root). keepWorld keeps the world pose; otherwise the local
    // values stay and the world pose follows the new parent. Refuses cycles (returns false).
    bool setParent(SceneObject* parent, bool keepWorld = true);
    bool isDescendantOf(const SceneObject* other) const;

    // Transform, local.
    const Vec3& localPosition() const { return m_localPosition; }
    const Quat& localRotation() const { return m_localRotation; }
    const Vec3& localScale() const { return m_localScale; }
    void setLocalPosition(const Vec3& p) { m_localPosition = p; }
    void setLocalRotation(const Quat& q) { m_localRotation = q; }
    void setLocalEuler(const Vec3& degrees);
    Vec3 localEuler() const;
    void setLocalScale(const Vec3& s) { m_localScale = s; }

    // Transform, world.
    Mat4 localMatrix() const;
    Mat4 worldMatrix() const;
    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    void setEuler(const Vec3& degrees);
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Turns the object so its forward points at target.
    void lookAt(const Vec3& target, const Vec3& up = kUp);
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const;

    // Components, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    // First component of type T (or derived), or nullptr.
    template <typename T>
    T* find() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // First component whose registered class has this name, or nullptr.
    Component* findByClassName(std::string_view className) const;
    // First component of type T in this object or its descendants (active or not).
    template <typename T>
    T* findInChildren() const {
        if (T* t = find<T>()) return t;
        for (SceneObject* c : m_children)
            if (T* t = c->findInChildren<T>()) return t;
        return nullptr;
    }

    // Adds a component of a registered class by name; nullptr (logged) if the class is unknown.
    Component* addComponent(std::string_view className);
    template <typename T>
    T* add();

    // Attaches a component made from its class record (the content loader's way in).
    Component* attachComponent(std::unique_ptr<Component> component, const ClassInfo& info) {
        return attach(std::move(component), info);
    }
    // Tells every component of this subtree that its fields are set (content loader).
    void notifyAttached();

    std::uint32_t tableIndex() const { return m_tableIndex; }
    std::uint32_t tableGeneration() const { return m_tableGeneration; }

private:
    friend class World;
    SceneObject(World& world, std::string name);
    Component* attach(std::unique_ptr<Component> component, const ClassInfo& info);
    void updateActiveInScene(std::vector<SceneObject*>& newlyActive);

    World* m_world;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInScene = false;
    bool m_created = false;  // creation steps have run
    bool m_destroyRequested = false;
    bool m_kept = false;
    bool m_dying = false;  // being freed now
    bool m_inWorld = false;  // placed in the scene (false while a load is still building it)
    SceneObject* m_parent = nullptr;
    std::vector<SceneObject*> m_children;
    Vec3 m_localPosition{0};
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localScale{1};
    std::vector<std::unique_ptr<Component>> m_components;
    std::uint32_t m_tableIndex = 0;
    std::uint32_t m_tableGeneration = 0;
};

template <typename T>
Ref<T>::Ref(T* component) : m_object(component ? &component->object() : nullptr),
                            m_component(component) {}

}  // namespace td
