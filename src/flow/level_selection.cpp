// Level selection: the lock covers of the ten level buttons, and the timed sequence from a
// level button to the level scene, in the two variants of the screen.
#include "flow/flow.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace td {

// Shows which levels are open, stores the chosen one and reaches the level scene through a chain
// of delayed steps. Both screens share showLocks, which reads the unlocked total from the store;
// the second screen first fills its lock list from the children of a parent object. A level click
// writes the current level at once, and the level scene's set-up reads it later. Each delayed step
// starts the next by name, so the names given to callLater have to match the operations registered
// here.
TD_REGISTER_CLASS(LevelSelectionScript, "LevelSelectionScript") {
    c.loadsScene(flow::kLevelScene);
    c.loadsScene(flow::kMainMenuScene);
    c.field("locks", &LevelSelectionScript::locks);
    c.field("Pleasewait", &LevelSelectionScript::Pleasewait);
    c.operation("LevelButtonClicked", &LevelSelectionScript::LevelButtonClicked);
    c.operation("BackButtonClicked", &LevelSelectionScript::BackButtonClicked);
    c.operation("LoadAd", &LevelSelectionScript::LoadAd);
    c.operation("showLoading", &LevelSelectionScript::showLoading);
    c.operation("LoadLevel", &LevelSelectionScript::LoadLevel);
}

TD_REGISTER_CLASS(LevelSelectionScript11, "LevelSelectionScript11") {
    c.loadsScene(flow::kVaskLevelScene);
    c.loadsScene(flow::kMainMenuScene);
    c.field("LocksParent", &LevelSelectionScript11::LocksParent);
    c.field("locks", &LevelSelectionScript11::locks);
    c.operation("LevelButtonClicked", &LevelSelectionScript11::LevelButtonClicked);
    c.operation("BackButtonClicked", &LevelSelectionScript11::BackButtonClicked);
    c.operation("showLoading", &LevelSelectionScript11::showLoading);
    c.operation("LoadLevel", &LevelSelectionScript11::LoadLevel);
}

namespace {

// Lock display: every level locked, then levels 1 to min("totalLevels", 10) unlocked.
void showLocks(const std::vector<ObjectRef>& locks, const Behaviour& owner, World& world) {
    // With nothing stored the total is 1, so a new player finds level 1 open.
    std::int32_t total = world.store().getInt(flow::kTotalLevels, 1);
    // Covers beyond the level count are ignored, and a shorter list limits both loops below.
    int count = std::min<int>(static_cast<int>(locks.size()), flow::kLevelCount);
    if (count < flow::kLevelCount)
        Log::contentf("{}: {}.locks has {} entries; the buttons of levels {} to {} have no lock "
                      "cover",
                      owner.object().path(), owner.classInfo().name, locks.size(), count + 1,
                      flow::kLevelCount);
    for (int i = 0; i < count; ++i)
        flow::setActiveRef(locks[i], true, owner, fmt::format("locks[{}]", i));
    // A stored total can lie outside the range: -2 becomes 0 and opens nothing, while 14 becomes
    // 10. With a total of 3 and ten covers, the first loop shows indexes 0 to 9 and the second
    // hides 0 to 2.
    int unlocked = std::clamp<std::int32_t>(total, 0, flow::kLevelCount);
    for (int i = 0; i < std::min(unlocked, count); ++i)
        flow::setActiveRef(locks[i], false, owner, fmt::format("locks[{}]", i));
}

}  // namespace

// --- LevelSelectionScript ----------------------------------------------------------------------

void LevelSelectionScript::onStartup() {
    flow::setTimeScale(world(), 1);
    showLocks(locks, *this, world());
}

// Takes a zero-based button index, while the stored level counts from 1: button 0 stores level 1.
// The waits that follow are 0.7, 0.5 and 0.3 seconds, so the load is requested about 1.5 seconds
// after the click.
void LevelSelectionScript::LevelButtonClicked(int level) {
    flow::playClickSound(world());
    store().setInt(flow::kCurrentLevel, level + 1);
    currentLevel = level + 1;
    flow::setActiveRef(Pleasewait, true, *this, "Pleasewait");
    callLater("LoadAd", 0.7f);
}

void LevelSelectionScript::LoadAd() {
    flow::offerInterstitial(world());
    callLater("showLoading", 0.5f);
}

void LevelSelectionScript::showLoading() {
    // The wait notice goes away before the loading picture comes up, so the two do not overlap.
    flow::setActiveRef(Pleasewait, false, *this, "Pleasewait");
    flow::showLoadingPicture(world());
    callLater("LoadLevel", 0.3f);
}

void LevelSelectionScript::LoadLevel() { world().requestLoad(flow::kLevelScene); }

void LevelSelectionScript::BackButtonClicked() {
    flow::playClickSound(world());
    world().requestLoad(flow::kMainMenuScene);
}

// --- LevelSelectionScript11 --------------------------------------------------------------------

void LevelSelectionScript11::onStartup() {
    flow::setTimeScale(world(), 1);
    if (SceneObject* parent = LocksParent.get()) {
        int children = static_cast<int>(parent->childCount());
        if (children < flow::kLevelCount)
            Log::contentf("{}: LevelSelectionScript11.LocksParent '{}' has {} children; {} lock "
                          "covers are needed",
                          object().path(), parent->path(), children, flow::kLevelCount);
        if (static_cast<int>(locks.size()) < flow::kLevelCount)
            Log::contentf("{}: LevelSelectionScript11.locks has {} slots; {} are needed",
                          object().path(), locks.size(), flow::kLevelCount);
        // The smallest of the three counts keeps both the child lookup and the slot index in
        // range. With 8 children and 10 slots, slots 0 to 7 are replaced and slots 8 and 9 keep
        // the references they had. The order of the children decides which level each cover
        // belongs to.
        int fill = std::min({children, static_cast<int>(locks.size()), flow::kLevelCount});
        for (int i = 0; i < fill; ++i) locks[i] = parent->child(i)->ref();
    } else {
        Log::contentf("{}: LevelSelectionScript11.LocksParent is empty", object().path());
    }
    // Runs after the filling, since it works on the references now in the list. Without a
    // LocksParent it uses the list as the content set it.
    showLocks(locks, *this, world());
}

void LevelSelectionScript11::LevelButtonClicked(int level) {
    flow::playClickSound(world());
    store().setInt(flow::kCurrentLevel, level + 1);
    currentlevel = level + 1;
    flow::offerInterstitial(world());
    callLater("showLoading", 0.5f);
}

void LevelSelectionScript11::showLoading() {
    flow::showLoadingPicture(world());
    callLater("LoadLevel", 0.3f);
}

void LevelSelectionScript11::LoadLevel() { world().requestLoad(flow::kVaskLevelScene); }

void LevelSelectionScript11::BackButtonClicked() {
    flow::playClickSound(world());
    world().requestLoad(flow::kMainMenuScene);
}

}  // namespace td
