// The world: the running scene, the objects kept across scene loads, the clock, the scheduler
// of delayed calls and routines, and the services the platform plugs in.
//
// One frame, in this order (frame()):
//   1. read input (systems' readInput; the interface delivers button presses and pointer
//      events here);
//   2. start-up steps that are due, so that no event reaches a behaviour before its start-up;
//   3. step physics with the scaled frame time and deliver trigger and contact events
//      (systems' stepPhysics);
//   4. frame steps;
//   5. delayed calls and routine steps that have come due, in due-time order and, for equal
//      times, in the order they were made;
//   6. after-frame steps (cameras), then systems' afterFrame;
//   7. destroys requested during the frame, then a requested scene load; saved progress is
//      committed;
//   8. draw (draw(), called by the app when there is a window).
// Objects created during a frame get their start-up step at step 2 of the next frame.
//
// Lookups by name, class and tag see active objects of the running scene and of the kept
// objects; a lookup that finds nothing returns nullptr, and the caller that needed it logs a
// content error naming what was missing.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_settings.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace td {

class Store;
class Input;
class World;

// A platform system that takes part in the frame (physics, interface, audio, renderer).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void readInput(World&) {}
    virtual void stepPhysics(World&, float scaledDt) {}
    virtual void afterFrame(World&) {}
    virtual void draw(World&) {}
    // After a scene load has placed the new scene and run its creation steps.
    virtual void onSceneLoaded(World&) {}
};

// Builds scene objects from content. The content library implements it; tests may too.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // Builds the roots of the scene (objects not yet placed); false when the scene is unknown.
    virtual bool buildScene(World& world, std::string_view scene,
                            std::vector<SceneObject*>& roots) = 0;
    // Builds one copy of the template; nullptr when the template is unknown.
    virtual SceneObject* buildTemplate(World& world, std::string_view name) = 0;
    virtual bool hasScene(std::string_view scene) const = 0;
    // A material by name (a resource loaded by name), or nullptr.
    virtual const Material* findMaterial(std::string_view name) const { return nullptr; }
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Time --------------------------------------------------------------------------
    Clock& clock() { return m_clock; }
    const Clock& clock() const { return m_clock; }
    Scheduler& scheduler() { return m_scheduler; }

    // --- The frame ---------------------------------------------------------------------
    // Runs steps 1 to 7 of one frame that lasted realDt seconds (before the time scale).
    void frame(double realDt);
    // Step 8: systems draw.
    void draw();

    // --- Objects -----------------------------------------------------------------------
    // A new object, placed in the running scene at once (under parent when given).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // An object for a batch that content is building; placed later with place().
    SceneObject& buildObject(std::string name, SceneObject* parent);
    // Places built roots in the running scene (appended to its roots, or under parent) and
    // runs the creation steps of the objects that are active, in order, depth first.
    void place(const std::vector<SceneObject*>& roots, SceneObject* parent = nullptr);
    // Destroys the object and its children at the end of the frame.
    void destroy(SceneObject& object);
    // Keeps a root object (re-parented to the root if needed) across scene loads.
    void keepAcrossLoads(SceneObject& object);
    const std::vector<SceneObject*>& roots() const { return m_roots; }
    std::size_t objectCount() const { return m_owned.size(); }

    // --- Templates and scenes ----------------------------------------------------------
    void setSceneSource(SceneSource* source) { m_source = source; }
    SceneSource* sceneSource() const { return m_source; }
    // A copy of the named template, placed (under parent when given) with its creation steps
    // run during the copy; nullptr, logged as a content error, when the template is unknown or
    // when it is already being placed (a creation step of its copy placing it again).
    SceneObject* instantiate(std::string_view templateName, SceneObject* parent = nullptr);
    // Loads a scene at the end of this frame (the last request of a frame wins).
    void requestLoad(std::string_view scene);
    // Reloads the running scene at the end of this frame.
    void requestReload();
    // Loads now (between frames only: at start, or from a test). False when unknown.
    bool loadNow(std::string_view scene);
    const std::string& sceneName() const { return m_sceneName; }
    // Number of scene loads done so far.
    int loadCount() const { return m_loadCount; }
    const std::string& pendingLoad() const { return m_pendingLoad; }
    // The running scene's look (sky, light, fog); reset from the scene file at each load.
    SceneSettings& sceneSettings() { return m_settings; }
    const SceneSettings& sceneSettings() const { return m_settings; }

    // The app ends after this frame (the exit prompt's yes).
    void requestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }

    // --- Lookups -----------------------------------------------------------------------
    SceneObject* findByName(std::string_view name) const;
    SceneObject* findByTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllByTag(std::string_view tag) const;
    // A path of names from a root, "Canvas/Pause/Resume" (active or not).
    SceneObject* findPath(std::string_view path) const;
    template <typename T>
    T* findByClass() const {
        T* found = nullptr;
        visitActive([&](SceneObject& o) {
            found = o.find<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> findAllByClass() const {
        std::vector<T*> out;
        visitActive([&](SceneObject& o) {
            for (T* t : o.findAll<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Visits active objects depth first in scene order until fn returns false.
    template <typename Fn>
    void visitActive(Fn&& fn) const {
        for (SceneObject* r : m_roots)
            if (!visitActiveFrom(*r, fn)) return;
    }
    // Visits every object (active or not) depth first.
    void visitAll(const std::function<void(SceneObject&)>& fn) const;
    // Visits every object the world owns, placed or still being built (content validation).
    void visitAllBuilt(const std::function<void(SceneObject&)>& fn) const {
        for (const auto& o : m_owned) fn(*o);
    }

    // --- Messages and events -----------------------------------------------------------
    // Calls the operation named op on every behaviour of object whose class has it. Logs a
    // content error naming the object when none has it. Returns the number of calls.
    int sendMessage(SceneObject& object, std::string_view op, const OpArg& arg = {});
    // Delivered by the physics step: to the active, enabled behaviours of object.
    void deliverZoneEnter(SceneObject& object, const ZoneEvent& event);
    void deliverZoneExit(SceneObject& object, const ZoneEvent& event);
    void deliverContact(SceneObject& object, const ContactEvent& event);

    // --- Services ----------------------------------------------------------------------
    // The saved-progress store; a memory-only store until one is set.
    Store& store();
    void setStore(Store* store) { m_store = store; }
    Input& input() { return *m_input; }
    void addSystem(WorldSystem* system);
    void removeSystem(WorldSystem* system);
    // Services by type: ads, device, audio output, ... nullptr when none was set.
    template <typename T>
    T* service() const {
        auto it = m_services.find(typeid(T));
        return it == m_services.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <typename T>
    void setService(T* s) {
        m_services[typeid(T)] = s;
    }

    // Called by scene objects; internal.
    void onBecameActive(const std::vector<SceneObject*>& objects);
    void onComponentAdded(SceneObject& object, Component& component);

private:
    friend class SceneObject;
    template <typename Fn>
    static bool visitActiveFrom(SceneObject& o, Fn& fn) {
        if (!o.activeInScene()) return true;
        if (!fn(o)) return false;
        for (SceneObject* c : o.children())
            if (!visitActiveFrom(*c, fn)) return false;
        return true;
    }
    void runStartups();
    void runFrameSteps();
    void runAfterFrameSteps();
    void flushDestroys();
    void destroyNow(SceneObject& object);
    void collectSubtree(SceneObject& object, std::vector<SceneObject*>& out);
    void unloadScene();
    bool doLoad(const std::string& scene);
    void create(Behaviour& b);
    template <typename Event>
    void deliver(SceneObject& object, const Event& event,
                 void (Behaviour::*fn)(const Event&));

    Clock m_clock;
    Scheduler m_scheduler;
    std::vector<std::unique_ptr<SceneObject>> m_owned;
    std::vector<SceneObject*> m_roots;
    std::vector<Behaviour*> m_running;      // started behaviours, in start order
    std::vector<Behaviour*> m_startQueue;   // created, waiting for their start-up step
    std::vector<ObjectRef> m_destroyQueue;
    std::vector<WorldSystem*> m_systems;
    std::unordered_map<std::type_index, void*> m_services;
    SceneSource* m_source = nullptr;
    std::vector<std::string> m_placing;  // templates being placed, outermost first
    Store* m_store = nullptr;
    std::unique_ptr<Store> m_memoryStore;
    std::unique_ptr<Input> m_input;
    std::string m_sceneName;
    SceneSettings m_settings;
    std::string m_pendingLoad;
    bool m_loadRequested = false;
    int m_loadCount = 0;
    bool m_quitRequested = false;
};

template <typename T>
T* SceneObject::add() {
    const ClassInfo* info = ClassRegistry::instance().find<T>();
    auto component = std::make_unique<T>();
    T* raw = component.get();
    attach(std::move(component), *info);
    return raw;
}

}  // namespace td
