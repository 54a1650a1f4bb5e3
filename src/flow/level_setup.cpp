// Level set-up: the content of the chosen level and its sky, prepared while the level scene is
// created; and the object kept alive across scene loads.
#include "flow/flow.h"

#include "platform/base/log.h"
#include "platform/render/material.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

namespace td {

TD_REGISTER_CLASS(levelManager, "levelManager") {
    c.placesTemplate(flow::kOrrindaleTemplate);
    c.field("Levels", &levelManager::Levels);
    c.field("morning", &levelManager::morning);
    c.field("night", &levelManager::night);
    c.operation("buttonClick", &levelManager::buttonClick);
}

TD_REGISTER_CLASS(MyVellumSingleton, "MyVellumSingleton") {}

int levelManager::levelNo = 0;
Ref<MyVellumSingleton> MyVellumSingleton::instance;

void levelManager::onCreate() {
    // A missing template is logged by the copy; the set-up goes on without it.
    world().instantiate(flow::kOrrindaleTemplate);
    int level = store().getInt(flow::kCurrentLevel, 0);
    flow::setActiveEach(Levels, false, *this, "Levels");
    Log::game(fmt::format("Level: {}", level));
    if (level < 1 || level > static_cast<int>(Levels.size())) {
        Log::contentf("{}: levelManager: \"CurrentLevel\" {} is outside 1 to {} (the number of "
                      "Levels); showing level 1",
                      object().path(), level, Levels.size());
        level = 1;
    }
    m_shownLevel = level;
    if (level <= static_cast<int>(Levels.size()))
        flow::setActiveRef(Levels[level - 1], true, *this, fmt::format("Levels[{}]", level - 1));

    std::string_view skyName = (level == 1 || level == 10) ? flow::kMorningSky : flow::kSunnySky;
    const Material* sky = nullptr;
    if (SceneSource* source = world().sceneSource()) sky = source->findMaterial(skyName);
    if (sky && sky->kind != MaterialKind::Sky) {
        Log::contentf("{}: levelManager: the resource \"{}\" is not a sky material; the scene "
                      "has no sky",
                      object().path(), skyName);
        sky = nullptr;
    } else if (!sky) {
        Log::contentf("{}: levelManager: no sky material \"{}\"; the scene has no sky",
                      object().path(), skyName);
    }
    world().sceneSettings().sky = sky;
}

void levelManager::buttonClick() { flow::playClickSound(world()); }

std::int32_t levelManager::levelPlayed(World& world, std::int32_t fallback) {
    // The set-up shows level 1 for a stored level out of range; that is the level played, and
    // the one the reward, the unlock and the next level go by.
    if (levelManager* m = world.findByClass<levelManager>(); m && m->shownLevel() > 0)
        return m->shownLevel();
    return world.store().getInt(flow::kCurrentLevel, fallback);
}

MyVellumSingleton* MyVellumSingleton::Instance() { return instance.get(); }

void MyVellumSingleton::onCreate() {
    MyVellumSingleton* kept = instance.get();
    // Loading a scene that holds its own copy brings a second instance; that one destroys its
    // object and the kept one stays. Comparing with this stops the kept instance from destroying
    // itself.
    if (kept && kept != this) {
        world().destroy(object());
        return;
    }
    instance = this;
    world().keepAcrossLoads(object());
}

}  // namespace td
