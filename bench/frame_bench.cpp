// The runtime's frame loop: a headless frame with many scene objects, behaviours, delayed
// calls and lookups, and how it grows with the number of objects; a content scene load; the
// real level scene's headless frame in play.
#include "bench/bench.h"

#include "app/game_session.h"
#include "flow/flow.h"

#include "platform/content/content_library.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace td {
namespace {

// Does a little of what game behaviours do each frame: moves, reads the clock, now and then
// makes a delayed call.
class BenchMover : public Behaviour {
public:
    static int ran;  // frame calls, across every mover
    float speed = 1;
    int frames = 0;
    void onFrame() override {
        ++ran;
        object().translate(Vec3(0, 0, speed * frameTime()));
        if (++frames % 30 == 0) callLater("Turn", 0.25f);
    }
    void Turn() { speed = -speed; }
};
int BenchMover::ran = 0;
TD_REGISTER_CLASS(BenchMover, "BenchMover") { c.operation("Turn", &BenchMover::Turn); }

// One frame's median time in µs for `objects` objects, a third of them with a mover and one in
// twenty switched off; `behaviours` is how many movers one frame ran (those on active objects).
double frameMicros(int objects, int& behaviours) {
    World world;
    Store store;
    store.open(":memory:");
    world.setStore(&store);
    for (int i = 0; i < objects; ++i) {
        SceneObject& o = world.createObject(fmt::format("Obj{}", i));
        if (i % 3 == 0) o.add<BenchMover>();
        if (i % 10 == 0) o.setActive(i % 20 == 0);
    }
    for (int i = 0; i < 5; ++i) world.frame(1.0 / 60);
    BenchMover::ran = 0;
    world.frame(1.0 / 60);
    behaviours = BenchMover::ran;
    return bench::medianSeconds([&] { world.frame(1.0 / 60); }, 400, 20) * 1e6;
}

}  // namespace

TD_BENCH("frame loop") {
    for (int n : {100, 1000, 10000}) {
        int behaviours = 0;
        double us = frameMicros(n, behaviours);
        report.add({fmt::format("headless frame, {} objects ({} behaviours ran)", n, behaviours), us,
                    "us", ""});
    }
}

TD_BENCH("lookup") {
    World world;
    for (int i = 0; i < 1000; ++i) world.createObject(fmt::format("Obj{}", i));
    double us = bench::medianSeconds([&] { (void)world.findByName("Obj999"); }, 200) * 1e6;
    report.add({"find by name, last of 1000 objects", us, "us", ""});
}

TD_BENCH("content") {
    const std::string dir = findContentDir("", "");
    ContentLibrary content;
    std::string err;
    if (!content.open(dir, err)) return;
    for (const std::string& scene : content.sceneNames()) {
        // Cold: a freshly opened content folder, so the load reads and parses the scene file
        // (and the materials and templates it uses). The host's file cache is warm either way.
        std::vector<double> cold;
        std::size_t objects = 0;
        for (int i = 0; i < 7; ++i) {
            ContentLibrary fresh;
            if (!fresh.open(dir, err)) return;
            World world;
            Store store;
            store.open(":memory:");
            world.setStore(&store);
            world.setSceneSource(&fresh);
            auto t0 = std::chrono::steady_clock::now();
            world.loadNow(scene);
            cold.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            objects = world.objectCount();
        }
        std::sort(cold.begin(), cold.end());
        report.add({fmt::format("load scene '{}' ({} objects), cold: file read and parsed", scene, objects),
                    cold[cold.size() / 2], "ms", scene == "Level1" ? "< 20 ms" : ""});

        // Warm: the same library again, its parsed files kept; the earlier copy is unloaded first.
        World world;
        Store store;
        store.open(":memory:");
        world.setStore(&store);
        world.setSceneSource(&content);
        world.loadNow(scene);
        double ms = bench::medianSeconds([&] { world.loadNow(scene); }, 20, 2) * 1e3;
        report.add({fmt::format("load scene '{}' ({} objects), warm: parsed file kept", scene,
                                world.objectCount()),
                    ms, "ms", scene == "Level1" ? "< 20 ms" : ""});
    }
}

// The level scene as the game runs it headless (physics, navigation, the interface, every
// behaviour), in play: the built-in player has read the objective and walks the mother along
// the level's chain by the joystick.
TD_BENCH("level frame") {
    ContentLibrary content;
    std::string err;
    if (!content.open(findContentDir("", ""), err) || !content.hasScene("Level1")) return;
    for (int level : {1, 6, 10}) {
        namespace fs = std::filesystem;
        const fs::path dir = bench::levelSaveFolder("level", level);
        const std::string save = (dir / "save.sqlite").string();
        double us = 0;
        std::size_t objects = 0;
        {
            app::GameSession session;
            if (!bench::startLevelInPlay(session, save, level, err)) {
                report.add({"'Level1': the game did not start (" + err + ")", 0, "", ""});
                return;
            }
            for (int i = 0; i < 1200 && !GameplayScript::isGameStarted; ++i) session.frame(1.0 / 60);
            objects = session.world().objectCount();
            us = bench::medianSeconds([&] { session.frame(1.0 / 60); }, 240, 10) * 1e6;
            session.finish();
        }
        fs::remove_all(dir);
        report.add({fmt::format("headless 'Level1' frame in play, level {} ({} objects), the "
                                "built-in player walking",
                                level, objects),
                    us, "us", ""});
    }
}

}  // namespace td
