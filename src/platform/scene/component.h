// Components: the parts attached to a scene object. Behaviours (behaviour.h) are components
// with a lifecycle; the platform's data components (labels, images, audio sources, ...) are
// components too, so that content sets their fields through the same class registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace td {

class SceneObject;
class World;
struct ClassInfo;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *m_object; }
    World& world() const;
    // The registered class of this component (never null once attached).
    const ClassInfo& classInfo() const { return *m_class; }
    std::string_view className() const;

    // Called by the scene when the object's in-scene active state changes (after the change).
    // Platform components use it to leave or rejoin their system (a collider leaves physics).
    virtual void onActiveChanged(bool activeInScene) {}
    // Called once when the component has been attached and its fields set from content,
    // before any creation step (references are resolved by then).
    virtual void onAttached() {}
    // Called when the object is being destroyed (end of frame, or scene unload).
    virtual void onDetach() {}
    // What in the component's values the run would refuse only later, when the value is used
    // (an index past a list, nothing to move along, a far clip nearer than the near one):
    // appended as messages, which validation reports with the file and the object. Called
    // once the file is built and its references are set.
    virtual void checkContent(std::vector<std::string>& problems) const {}
    // Scenes the component loads by a name one of its fields holds (a button's scene), which
    // validation checks exist, as it does those the class declares.
    virtual void scenesNamed(std::vector<std::string>& names) const {}

private:
    friend class SceneObject;
    friend class World;
    SceneObject* m_object = nullptr;
    const ClassInfo* m_class = nullptr;
};

}  // namespace td
