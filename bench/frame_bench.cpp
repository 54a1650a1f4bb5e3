// The runtime's frame loop: a headless frame with many scene objects, behaviours, delayed
// calls and lookups, and how it grows with the number of objects; a content scene load.
#include "bench/bench.h"

#include "platform/content/content_library.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

#include <chrono>

namespace td {
namespace {

// Does a little of what game behaviours do each frame: moves, reads the clock, now and then
// makes a delayed call.
class BenchMover : public Behaviour {
public:
    float speed = 1;
    int frames = 0;
    void onFrame() override {
        object().translate(Vec3(0, 0, speed * frameTime()));
        if (++frames % 30 == 0) callLater("Turn", 0.25f);
    }
    void Turn() { speed = -speed; }
};
TD_REGISTER_CLASS(BenchMover, "BenchMover") { c.operation("Turn", &BenchMover::Turn); }

double frameMicros(int objects) {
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
    return bench::medianSeconds([&] { world.frame(1.0 / 60); }, 400, 20) * 1e6;
}

}  // namespace

TD_BENCH("frame loop") {
    for (int n : {100, 1000, 10000}) {
        report.add({fmt::format("headless frame, {} objects ({} behaviours)", n, (n + 2) / 3),
                    frameMicros(n), "us", ""});
    }
}

TD_BENCH("lookup") {
    World world;
    for (int i = 0; i < 1000; ++i) world.createObject(fmt::format("Obj{}", i));
    double us = bench::medianSeconds([&] { (void)world.findByName("Obj999"); }, 200) * 1e6;
    report.add({"find by name, last of 1000 objects", us, "us", ""});
}

TD_BENCH("content") {
    ContentLibrary content;
    std::string err;
    if (!content.open(findContentDir("", ""), err)) return;
    for (const std::string& scene : content.sceneNames()) {
        World world;
        Store store;
        store.open(":memory:");
        world.setStore(&store);
        world.setSceneSource(&content);
        world.loadNow(scene);  // the first load reads and parses the file
        double ms = bench::medianSeconds([&] { world.loadNow(scene); }, 20, 2) * 1e3;
        report.add({fmt::format("load scene '{}' ({} objects)", scene, world.objectCount()), ms,
                    "ms", scene == "Level1" ? "< 20 ms" : ""});
    }
}

}  // namespace td
