// Non-owning handles to scene objects and their components.
//
// A handle is an index into the process-wide object table plus the generation the slot had
// when the handle was made. When its object is destroyed the slot's generation moves on, and
// every handle to it reads empty from then on: never a dangling pointer. The zero handle is
// empty. Handles are small values: copy them freely and keep them across frames.
#pragma once

#include <cstdint>
#include <vector>

namespace td {

class SceneObject;

class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(const SceneObject* object);

    // The object, or nullptr once it was destroyed (or for an empty handle).
    SceneObject* get() const;
    SceneObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True for a handle that once pointed at an object (empty or not now).
    bool wasSet() const { return m_index != 0; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
        return a.m_index == b.m_index && a.m_generation == b.m_generation;
    }

private:
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;
};

// A handle to a component of type T on a scene object; empty once the object is destroyed.
// Components live exactly as long as their object.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* component);  // NOLINT: a component converts to its handle
    T* get() const { return m_object ? m_component : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectRef object() const { return m_object; }
    bool wasSet() const { return m_object.wasSet(); }

private:
    ObjectRef m_object;
    T* m_component = nullptr;
};

// The process-wide table of object slots. Internal to the scene code.
class ObjectTable {
public:
    static std::uint32_t add(SceneObject* object, std::uint32_t& generation);
    static void remove(std::uint32_t index);
    static SceneObject* lookup(std::uint32_t index, std::uint32_t generation);

private:
    struct Slot {
        SceneObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    static std::vector<Slot>& slots();
    static std::vector<std::uint32_t>& freeList();
};

inline SceneObject* ObjectRef::get() const {
    return m_index ? ObjectTable::lookup(m_index, m_generation) : nullptr;
}

}  // namespace td
