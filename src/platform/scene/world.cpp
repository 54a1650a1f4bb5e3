/*
 * Runs a scene: it owns the objects, advances them through a fixed order of steps per frame, and
 * builds, finds and frees them. A behaviour passes from create(), which queues it, through
 * runStartups(), which moves it to m_running, to the frame steps. Both lists hold plain pointers,
 * so destroyNow() takes a behaviour out of them before its object is freed. Requested destroys and
 * loads wait until the frame's steps are done.
 */
#include "platform/scene/world.h"

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/store/store.h"

#include <algorithm>

namespace td {

World::World() : m_input(std::make_unique<Input>()) {}

World::~World() {
    // Scheduled work goes first, then the components are detached while all objects still exist,
    // and only then are the objects freed.
    m_scheduler.clear();
    for (auto& o : m_owned)
        for (auto& c : o->m_components) c->onDetach();
    m_roots.clear();
    m_owned.clear();
}

Store& World::store() {
    if (m_store) return *m_store;
    if (!m_memoryStore) {
        m_memoryStore = std::make_unique<Store>();
        m_memoryStore->open(":memory:");
    }
    return *m_memoryStore;
}

void World::addSystem(WorldSystem* system) { m_systems.push_back(system); }
void World::removeSystem(WorldSystem* system) { std::erase(m_systems, system); }

// --- The frame ------------------------------------------------------------------------

void World::frame(double realDt) {
    m_clock.beginFrame(realDt);
    m_scheduler.setNow(m_clock.time(), m_clock.frameCount());
    Log::setRunTime(m_clock.realTime());

    for (WorldSystem* s : m_systems) s->readInput(*this);  // 1
    runStartups();                                          // 2
    float dt = m_clock.frameTime();
    for (WorldSystem* s : m_systems) s->stepPhysics(*this, dt);  // 3
    runFrameSteps();                                             // 4
    m_scheduler.runDue();                                        // 5
    runAfterFrameSteps();                                        // 6
    for (WorldSystem* s : m_systems) s->afterFrame(*this);
    flushDestroys();  // 7
    if (m_loadRequested) {
        // Cleared before loading, so that a request made by a creation step of the new scene
        // survives and is served next frame.
        m_loadRequested = false;
        std::string scene = std::move(m_pendingLoad);
        m_pendingLoad.clear();
        doLoad(scene);
    }
    m_input->beginFrame();  // this frame's key and pointer edges are spent
    store().commitFrame();
}

void World::draw() {
    for (WorldSystem* s : m_systems) s->draw(*this);
}

// Each behaviour queued at entry either starts or moves to the front of the queue to wait. With
// the queue A, B, C, where B is inactive and A's start-up creates D, A and C start and the queue
// ends as B, D. keep never passes i, so no unread entry is overwritten.
void World::runStartups() {
    // Behaviours created from here on (by a start-up step) wait for the next frame.
    std::size_t n = m_startQueue.size();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_startQueue[i];
        if (!b) continue;
        if (b->isActiveAndEnabled() && !b->object().destroyRequested()) {
            b->m_started = true;
            b->m_inStartQueue = false;
            m_running.push_back(b);
            b->onStartup();
        } else {
            m_startQueue[keep++] = b;
        }
    }
    // Keep the waiting ones, then whatever start-up steps queued meanwhile.
    std::vector<Behaviour*> rest(m_startQueue.begin() + static_cast<std::ptrdiff_t>(n),
                                 m_startQueue.end());
    m_startQueue.resize(keep);
    m_startQueue.insert(m_startQueue.end(), rest.begin(), rest.end());
}

void World::runFrameSteps() {
    std::size_t n = m_running.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_running[i];
        // Tested at the moment of the call: a behaviour switched off by an earlier step is
        // skipped, stays in the list and goes on later without a second start-up. A destroy
        // request alone does not stop its steps.
        if (b && b->m_enabled && b->object().activeInScene()) b->onFrame();
    }
}

void World::runAfterFrameSteps() {
    std::size_t n = m_running.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_running[i];
        if (b && b->m_enabled && b->object().activeInScene()) b->onAfterFrame();
    }
}

// --- Objects --------------------------------------------------------------------------

SceneObject& World::buildObject(std::string name, SceneObject* parent) {
    m_owned.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
    SceneObject& o = *m_owned.back();
    if (parent) {
        o.m_parent = parent;
        parent->m_children.push_back(&o);
    }
    return o;
}

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    // Built without the parent, because place() adds the link itself; passing it here too would
    // list the object twice among the children.
    SceneObject& o = buildObject(std::move(name), nullptr);
    place({&o}, parent);
    return o;
}

// The objects of all roots are marked and activated before the first creation step runs, so a step
// in the first root already finds the objects of the last one.
void World::place(const std::vector<SceneObject*>& roots, SceneObject* parent) {
    std::vector<SceneObject*> newlyActive;
    for (SceneObject* root : roots) {
        if (parent) {
            root->m_parent = parent;
            parent->m_children.push_back(root);
        } else {
            root->m_parent = nullptr;
            m_roots.push_back(root);
        }
        std::vector<SceneObject*> subtree;
        collectSubtree(*root, subtree);
        for (SceneObject* o : subtree) o->m_inWorld = true;
        if (!parent || parent->m_inWorld) root->updateActiveInScene(newlyActive);
    }
    if (!newlyActive.empty()) onBecameActive(newlyActive);
}

void World::collectSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
    out.push_back(&object);
    for (SceneObject* c : object.m_children) collectSubtree(*c, out);
}

// Runs onCreate once per behaviour, however often its object is switched off and on. The behaviour
// is queued before that step, so if A creates B in it, A still comes before B in the queue.
void World::create(Behaviour& b) {
    if (b.m_created) return;
    b.m_created = true;
    b.m_inStartQueue = true;
    m_startQueue.push_back(&b);
    b.onCreate();
}

void World::onBecameActive(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        // An earlier creation step may have switched this one off again: it then waits.
        if (!o->activeInScene()) continue;
        // A creation step may add components to this object and so grow the list. A behaviour
        // added that way is created at once, and m_created makes the visit here do nothing.
        for (std::size_t i = 0; i < o->m_components.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(o->m_components[i].get())) create(*b);
    }
}

// Gives a late component its steps in order: attached, active, created. On an inactive object the
// last two wait until it becomes active.
void World::onComponentAdded(SceneObject& object, Component& component) {
    component.onAttached();
    if (object.activeInScene()) {
        component.onActiveChanged(true);
        if (auto* b = dynamic_cast<Behaviour*>(&component)) create(*b);
    }
}

void World::destroy(SceneObject& object) {
    if (object.m_destroyRequested) return;
    object.m_destroyRequested = true;
    m_destroyQueue.push_back(object.ref());
}

void World::keepAcrossLoads(SceneObject& object) {
    // unloadScene() looks at the flag of roots only, so a kept object has to be one.
    if (object.m_parent) object.setParent(nullptr, true);
    object.m_kept = true;
}

void World::flushDestroys() {
    while (!m_destroyQueue.empty()) {
        std::vector<ObjectRef> queue;
        // Detaching may request further destroys; these land in the emptied queue and are handled
        // by the next round, not while this one is walked.
        queue.swap(m_destroyQueue);
        // A queued object may be gone already, as the child of one destroyed before it.
        for (ObjectRef& r : queue)
            if (SceneObject* o = r.get()) destroyNow(*o);
    }
}

// The order matters. Callbacks run first, while the whole subtree still exists; then the pointers
// to its behaviours are dropped, which needs their objects alive to read m_dying; then the top is
// unlinked from its siblings and the subtree is freed.
void World::destroyNow(SceneObject& object) {
    std::vector<SceneObject*> subtree;
    collectSubtree(object, subtree);
    for (SceneObject* o : subtree) {
        for (auto& c : o->m_components) {
            if (o->m_activeInScene) c->onActiveChanged(false);
            c->onDetach();
        }
    }
    for (SceneObject* o : subtree) o->m_dying = true;
    auto dying = [](Behaviour* b) { return b && b->object().m_dying; };
    std::erase_if(m_running, dying);
    std::erase_if(m_startQueue, dying);
    auto& siblings = object.m_parent ? object.m_parent->m_children : m_roots;
    std::erase(siblings, &object);
    std::erase_if(m_owned, [](const std::unique_ptr<SceneObject>& p) { return p->m_dying; });
}

// --- Templates and scenes ---------------------------------------------------------------

SceneObject* World::instantiate(std::string_view templateName, SceneObject* parent) {
    if (!m_source) {
        Log::contentf("no content to copy the template '{}' from", templateName);
        return nullptr;
    }
    // A creation step that places the template it belongs to would place it again inside each
    // copy, without end: a copy is refused while the same template is still being placed.
    if (std::find(m_placing.begin(), m_placing.end(), templateName) != m_placing.end()) {
        std::string chain;
        for (const std::string& t : m_placing) chain += "'" + t + "' > ";
        Log::contentf("the template '{}' is placed from inside its own placement ({}'{}'): not "
                      "placed again",
                      templateName, chain, templateName);
        return nullptr;
    }
    // The name stays listed through place(), where creation steps run. If A places B and B places
    // A again, the last is refused and logged as 'A' > 'B' > 'A'. Each exit below has to pop the
    // name.
    m_placing.emplace_back(templateName);
    SceneObject* root = m_source->buildTemplate(*this, templateName);
    if (!root) {
        m_placing.pop_back();
        Log::contentf("unknown template '{}'", templateName);
        return nullptr;
    }
    place({root}, parent);
    m_placing.pop_back();
    return root;
}

void World::requestLoad(std::string_view scene) {
    // A later request in the same frame overwrites this name, so only the last one is loaded.
    m_pendingLoad = std::string(scene);
    m_loadRequested = true;
}

void World::requestReload() { requestLoad(m_sceneName); }

bool World::loadNow(std::string_view scene) {
    flushDestroys();
    return doLoad(std::string(scene));
}

void World::unloadScene() {
    // Gathered first, because destroyNow() erases from m_roots.
    std::vector<SceneObject*> doomed;
    for (SceneObject* r : m_roots)
        if (!r->m_kept) doomed.push_back(r);
    for (SceneObject* r : doomed) destroyNow(*r);
    m_scheduler.dropDead();
}

bool World::doLoad(const std::string& scene) {
    // Checked before anything is unloaded, so an unknown name leaves the current scene in place.
    if (!m_source || !m_source->hasScene(scene)) {
        Log::contentf("unknown scene '{}': staying in '{}'", scene, m_sceneName);
        return false;
    }
    unloadScene();
    m_sceneName = scene;
    ++m_loadCount;
    // Reset before the build, so settings of the last scene do not carry over into one that leaves
    // them out.
    m_settings = SceneSettings{};
    std::vector<SceneObject*> roots;
    m_source->buildScene(*this, scene, roots);
    place(roots);
    flushDestroys();  // objects that removed themselves during their creation step
    for (WorldSystem* s : m_systems) s->onSceneLoaded(*this);
    store().syncToDisk();
    return true;
}

// --- Lookups ------------------------------------------------------------------------------

namespace {
void visitAllFrom(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
    fn(o);
    for (SceneObject* c : o.children()) visitAllFrom(*c, fn);
}
}  // namespace

// Visits inactive objects too, each parent before its children.
void World::visitAll(const std::function<void(SceneObject&)>& fn) const {
    for (SceneObject* r : m_roots) visitAllFrom(*r, fn);
}

SceneObject* World::findByName(std::string_view name) const {
    SceneObject* found = nullptr;
    visitActive([&](SceneObject& o) {
        if (o.name() == name) found = &o;
        return found == nullptr;
    });
    return found;
}

SceneObject* World::findByTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    visitActive([&](SceneObject& o) {
        if (o.tag() == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

std::vector<SceneObject*> World::findAllByTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    visitActive([&](SceneObject& o) {
        if (o.tag() == tag) out.push_back(&o);
        return true;
    });
    return out;
}

SceneObject* World::findPath(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // Roots may share a name: if the rest of the path is missing under one, the next is tried.
    // Inactive objects are found as well.
    for (SceneObject* r : m_roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (SceneObject* o = r->findPath(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

// --- Messages and events -------------------------------------------------------------------

int World::sendMessage(SceneObject& object, std::string_view op, const OpArg& arg) {
    int calls = 0;
    for (std::size_t i = 0; i < object.m_components.size(); ++i) {
        Component& c = *object.m_components[i];
        // Unlike deliver(), this does not ask whether a behaviour is active or has started.
        if (const OperationInfo* info = c.classInfo().findOperation(op)) {
            if (callOperation(c, *info, arg)) ++calls;
        }
    }
    if (calls == 0) Log::contentf("{}: no behaviour has the operation '{}'", object.path(), op);
    return calls;
}

// self is tested before each access to the components, in case a handler led to the object being
// freed. An event for a behaviour that has not started or is switched off is dropped, not kept for
// later.
template <typename Event>
void World::deliver(SceneObject& object, const Event& event,
                    void (Behaviour::*fn)(const Event&)) {
    ObjectRef self = object.ref();
    for (std::size_t i = 0; self && i < object.m_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(object.m_components[i].get());
        if (b && b->m_started && b->isActiveAndEnabled()) (b->*fn)(event);
    }
}

void World::deliverZoneEnter(SceneObject& object, const ZoneEvent& event) {
    deliver(object, event, &Behaviour::onZoneEnter);
}
void World::deliverZoneExit(SceneObject& object, const ZoneEvent& event) {
    deliver(object, event, &Behaviour::onZoneExit);
}
void World::deliverContact(SceneObject& object, const ContactEvent& event) {
    deliver(object, event, &Behaviour::onContact);
}

}  // namespace td
