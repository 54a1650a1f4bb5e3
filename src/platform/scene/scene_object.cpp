/*
 * Keeps the parent links, transform, active state and components of a scene object. Only local
 * transform values are stored: world values are worked out by walking up the parents, so moving a
 * parent needs no update below it. The active state is instead cached in each object and pushed
 * down the tree when a flag or a parent changes. Objects that turn active are gathered during that
 * walk and handed to the world afterwards for their creation steps.
 */
#include "platform/scene/scene_object.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace td {

namespace {
// Components added in code from a class that was never registered still get a class record.
const ClassInfo& unregisteredClass() {
    // Built once and shared; attach() stores its address in components, so it has to outlive them.
    static const ClassInfo info = [] {
        ClassInfo i;
        i.name = "(unregistered)";
        return i;
    }();
    return info;
}
}  // namespace

SceneObject::SceneObject(World& world, std::string name) : m_world(&world), m_name(std::move(name)) {
    m_tableIndex = ObjectTable::add(this, m_tableGeneration);
}

SceneObject::~SceneObject() { ObjectTable::remove(m_tableIndex); }

World& Component::world() const { return m_object->world(); }
std::string_view Component::className() const {
    return m_class ? std::string_view(m_class->name) : std::string_view();
}

void SceneObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    // Before placement the flag is only stored; World::place() works out the in-scene state later.
    if (!m_inWorld) return;
    std::vector<SceneObject*> newlyActive;
    updateActiveInScene(newlyActive);
    if (!newlyActive.empty()) m_world->onBecameActive(newlyActive);
}

// Settles a parent before its children, because each child reads its parent's cached state. With
// an active root, a middle object switched off and a leaf whose own flag is on, the leaf comes out
// inactive.
void SceneObject::updateActiveInScene(std::vector<SceneObject*>& newlyActive) {
    bool now = m_inWorld && m_activeSelf && (!m_parent || m_parent->m_activeInScene);
    if (now != m_activeInScene) {
        m_activeInScene = now;
        for (auto& c : m_components) c->onActiveChanged(now);
        if (now) newlyActive.push_back(this);
    }
    for (SceneObject* c : m_children) c->updateActiveInScene(newlyActive);
}

SceneObject* SceneObject::child(std::size_t index) const {
    return index < m_children.size() ? m_children[index] : nullptr;
}

SceneObject* SceneObject::findChild(std::string_view name) const {
    for (SceneObject* c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

// Each pass takes one name: "Body/Wheel" looks up "Body", then "Wheel" below it. A missing name
// makes at null and ends the loop; an empty path gives this object itself.
SceneObject* SceneObject::findPath(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty() && at) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        at = at->findChild(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
    // A loop rather than a recursion: the names are gathered upwards, then joined once.
    std::vector<const std::string*> names;
    std::size_t length = 0;
    for (const SceneObject* o = this; o; o = o->m_parent) {
        names.push_back(&o->m_name);
        length += o->m_name.size() + 1;
    }
    std::string out;
    out.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) out += '/';
        out += **it;
    }
    return out;
}

bool SceneObject::isDescendantOf(const SceneObject* other) const {
    for (const SceneObject* p = m_parent; p; p = p->m_parent)
        if (p == other) return true;
    return false;
}

bool SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == m_parent) return true;
    // isDescendantOf() starts at the parent and so does not count the object itself, hence the
    // separate test. A cycle would make the walks up and down the tree endless.
    if (parent == this || (parent && parent->isDescendantOf(this))) {
        Log::warnf("cannot make '{}' a child of its own descendant '{}'", path(), parent->path());
        return false;
    }
    // Read before m_parent changes, since the world pose is derived through the old parent.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    auto& from = m_parent ? m_parent->m_children : m_world->m_roots;
    std::erase(from, this);
    m_parent = parent;
    // An object that is not placed yet is left out of the roots; World::place() adds it there.
    if (parent)
        parent->m_children.push_back(this);
    else if (m_inWorld)
        m_world->m_roots.push_back(this);
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
        // World scale 6 under a parent of scale 2 gives local scale 3. The lower bound keeps a
        // zero parent scale from dividing by zero.
        m_localScale = worldScale / glm::max(ps, Vec3(1e-6f));
    }
    if (m_inWorld) {
        std::vector<SceneObject*> newlyActive;
        updateActiveInScene(newlyActive);
        if (!newlyActive.empty()) m_world->onBecameActive(newlyActive);
    }
    return true;
}

void SceneObject::setLocalEuler(const Vec3& degrees) { m_localRotation = quatFromEuler(degrees); }
Vec3 SceneObject::localEuler() const { return eulerFromQuat(m_localRotation); }

Mat4 SceneObject::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1), m_localPosition);
    m *= glm::mat4_cast(m_localRotation);
    return glm::scale(m, m_localScale);
}

Mat4 SceneObject::worldMatrix() const {
    return m_parent ? m_parent->worldMatrix() * localMatrix() : localMatrix();
}

Vec3 SceneObject::position() const {
    return m_parent ? Vec3(m_parent->worldMatrix() * Vec4(m_localPosition, 1)) : m_localPosition;
}

Quat SceneObject::rotation() const {
    return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
}

Vec3 SceneObject::euler() const { return eulerFromQuat(rotation()); }

// Multiplied axis by axis without regard to rotation, so under a rotated parent with uneven scale
// it is only an approximation.
Vec3 SceneObject::lossyScale() const {
    return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale;
}

void SceneObject::setPosition(const Vec3& world) {
    m_localPosition = m_parent ? Vec3(glm::inverse(m_parent->worldMatrix()) * Vec4(world, 1)) : world;
}

void SceneObject::setRotation(const Quat& world) {
    m_localRotation = m_parent ? glm::inverse(m_parent->rotation()) * world : world;
}

void SceneObject::setEuler(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }
Vec3 SceneObject::forward() const { return rotation() * kForward; }
Vec3 SceneObject::right() const { return rotation() * kRight; }
Vec3 SceneObject::up() const { return rotation() * kUp; }

void SceneObject::lookAt(const Vec3& target, const Vec3& upDir) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) > 1e-6f) setRotation(lookRotation(dir, upDir));
}

Vec3 SceneObject::transformPoint(const Vec3& local) const {
    return Vec3(worldMatrix() * Vec4(local, 1));
}
Vec3 SceneObject::inverseTransformPoint(const Vec3& world) const {
    return Vec3(glm::inverse(worldMatrix()) * Vec4(world, 1));
}
Vec3 SceneObject::transformDirection(const Vec3& local) const { return rotation() * local; }

Component* SceneObject::findByClassName(std::string_view className) const {
    for (const auto& c : m_components)
        if (c->className() == className) return c.get();
    return nullptr;
}

Component* SceneObject::addComponent(std::string_view className) {
    const ClassInfo* info = ClassRegistry::instance().find(className);
    if (!info) {
        Log::contentf("{}: unknown class '{}'", path(), className);
        return nullptr;
    }
    return attach(info->make(), *info);
}

// attach() has onAttached called only for objects already placed; for a tree still being built
// this walk does it, own components before children.
void SceneObject::notifyAttached() {
    for (auto& c : m_components) c->onAttached();
    for (SceneObject* c : m_children) c->notifyAttached();
}

Component* SceneObject::attach(std::unique_ptr<Component> component, const ClassInfo& info) {
    Component* raw = component.get();
    // Both links must be set before the world is told below, because its callbacks run on the
    // component at once. The class record is kept by address and must outlive the component.
    raw->m_object = this;
    raw->m_class = info.name.empty() ? &unregisteredClass() : &info;
    m_components.push_back(std::move(component));
    if (m_inWorld) m_world->onComponentAdded(*this, *raw);
    return raw;
}

}  // namespace td
