#include "platform/ui/back_key.h"

#include "platform/input/input.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/ui_components.h"

namespace td {

namespace {

// The last BackKey in drawing order under o (o included), or the one found so far.
void lastBackKey(SceneObject& o, BackKey*& found) {
    if (!o.activeInScene()) return;
    if (BackKey* k = o.find<BackKey>()) found = k;
    for (SceneObject* c : o.children()) lastBackKey(*c, found);
}

}  // namespace

BackKey* topmostBackKey(World& world) {
    BackKey* found = nullptr;
    // Canvases come in drawing order, so a later one's key lies over an earlier one's.
    for (SceneObject* canvas : outerCanvasesInDrawOrder(world)) lastBackKey(*canvas, found);
    return found;
}

BackKeySystem::BackKeySystem(World& world) : m_world(world) { m_world.addSystem(this); }

BackKeySystem::~BackKeySystem() { m_world.removeSystem(this); }

void BackKeySystem::readInput(World& world) {
    Input& input = world.input();
    if (!input.backKeyWentDown()) return;
    BackKey* key = topmostBackKey(world);
    if (!key) return;
    input.consumeKeyDown(Key::Escape);
    key->trigger();
}

std::unique_ptr<BackKeySystem> installBackKey(World& world) {
    return std::make_unique<BackKeySystem>(world);
}

}  // namespace td
