/*
 * Backs object handles with a process-wide table of slots whose indices are recycled. Adding an
 * object yields an index and a generation, which a handle copies from the object. Lookup compares
 * that generation with the slot's current one, so removal empties old handles even after the slot
 * is reused.
 */
#include "platform/scene/handle.h"

#include "platform/scene/scene_object.h"

namespace td {

ObjectRef::ObjectRef(const SceneObject* object) {
    if (object) {
        m_index = object->tableIndex();
        m_generation = object->tableGeneration();
    }
}

std::vector<ObjectTable::Slot>& ObjectTable::slots() {
    static std::vector<Slot> s(1);  // slot 0 is the empty handle
    return s;
}

std::vector<std::uint32_t>& ObjectTable::freeList() {
    static std::vector<std::uint32_t> f;
    return f;
}

std::uint32_t ObjectTable::add(SceneObject* object, std::uint32_t& generation) {
    auto& s = slots();
    std::uint32_t index;
    if (!freeList().empty()) {
        index = freeList().back();
        freeList().pop_back();
    } else {
        index = static_cast<std::uint32_t>(s.size());
        s.emplace_back();
    }
    s[index].object = object;
    generation = s[index].generation;
    return index;
}

void ObjectTable::remove(std::uint32_t index) {
    auto& s = slots();
    s[index].object = nullptr;
    // A handle holding index 5, generation 1 misses once slot 5 moves to 2, even with a new object
    // there.
    ++s[index].generation;
    freeList().push_back(index);
}

SceneObject* ObjectTable::lookup(std::uint32_t index, std::uint32_t generation) {
    auto& s = slots();
    if (index >= s.size()) return nullptr;
    const Slot& slot = s[index];
    return slot.generation == generation ? slot.object : nullptr;
}

}  // namespace td
