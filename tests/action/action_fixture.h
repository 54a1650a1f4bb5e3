// Support for the action tests: a headless world with physics and navigation over a fixture
// folder that holds the real level interface (the "LevelUI" template, with the level's one
// GameplayScript), so that completions and failures go through the flow's real end sequences.
#pragma once

#include "flow/flow.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/store/store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace td::test {

inline constexpr double kActionFrame = 1.0 / 60.0;

inline std::string readRealContent(const std::string& relative) {
    std::ifstream in(std::string(TD_SOURCE_CONTENT_DIR) + "/" + relative);
    if (!in) ADD_FAILURE() << "cannot read content/" << relative;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level interface and a static floor (walkable, 60 units square, its top at y = 0), to be
// placed before a fixture's own objects.
inline const char* kLevelBase = R"(
    { "template": "LevelUI" },
    { "name": "Floor", "position": [0, -0.5, 0],
      "components": [ { "class": "BoxCollider", "size": [60, 1, 60], "walkable": true } ] })";

class ActionWorld {
public:
    // Loads `objects` (JSON objects, comma separated) after the level base, as level `level`.
    ActionWorld(ContentFixture& content, const std::string& objects, int level = 3,
                const std::string& templates = "") {
        content.addTemplate("LevelUI", readRealContent("templates/LevelUI.json"));
        content.addScene("Action", std::string(R"({ "objects": [ )") + kLevelBase + ",\n" +
                                       objects + " ] }");
        tw = std::make_unique<TestWorld>(content.dir());
        physics = installPhysics(tw->world());
        NavSettings nav;
        nav.cacheDir.clear();
        navigation = installNavigation(tw->world(), nav);
        tw->store().setInt(flow::kCurrentLevel, level);
        tw->world().clock().setTimeScale(1);
        loaded = tw->load("Action");
        EXPECT_TRUE(loaded);
        step();  // start-up steps
    }
    ~ActionWorld() {
        navigation.reset();
        physics.reset();
    }

    World& world() { return tw->world(); }
    Store& store() { return tw->store(); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            tw->step(1, kActionFrame);
            watchEnds();
        }
    }
    // Steps until `seconds` of run time have passed.
    void run(double seconds) {
        double end = tw->world().clock().realTime() + seconds - kActionFrame * 0.5;
        while (tw->world().clock().realTime() < end) step();
    }
    double gameTime() { return tw->world().clock().time(); }
    SceneObject* at(const std::string& path) {
        SceneObject* o = tw->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <typename T>
    T& get(const std::string& path) {
        SceneObject* o = at(path);
        T* t = o ? o->find<T>() : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return *t;
    }
    GameplayScript& gameplay() { return *tw->world().findByClass<GameplayScript>(); }
    // Whether the complete (or the fail) sequence has shown its first picture by now.
    bool completed() const { return m_completed; }
    bool failed() const { return m_failed; }
    bool active(const std::string& path) {
        SceneObject* o = at(path);
        return o && o->activeInScene();
    }

    // Notes the end sequences' first pictures as each frame leaves them.
    void watchEnds() {
        auto shown = [this](const char* path) {
            SceneObject* o = tw->world().findPath(path);
            return o && o->activeInScene();
        };
        m_completed = m_completed || shown("LevelUI/Canvas/CompleteImage");
        m_failed = m_failed || shown("LevelUI/Canvas/FailImage");
    }

    std::unique_ptr<TestWorld> tw;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<NavSystem> navigation;
    bool loaded = false;

private:
    bool m_completed = false;
    bool m_failed = false;
};

// Counts the game's log lines that are exactly `line`.
inline int countLines(const LogCapture& log, const std::string& line) {
    int n = 0;
    for (const std::string& l : log.gameLines()) n += l == line;
    return n;
}

}  // namespace td::test
