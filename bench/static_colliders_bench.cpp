// Loading a scene of many static colliders: a field of overlapping boxes (each touches its
// neighbours, as walls, floors and furniture do) placed in one go, then three frames, at 1x, 2x
// and 4x the boxes. The figure is the time of that load with physics, and beside it the same
// scene without physics as the yardstick: the load must grow as the yardstick does (linearly),
// so the ratios 2x/1x and 4x/1x are what to read, each against the yardstick's own.
#include "bench/bench.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/world.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using namespace td;

// Builds count boxes on a square grid, 1 unit apart and 1.2 units wide, placed at once, and
// steps three frames; returns the seconds it took (world teardown not counted).
double loadField(int count, bool withPhysics) {
    auto world = std::make_unique<World>();
    std::unique_ptr<PhysicsWorld> physics;
    auto t0 = std::chrono::steady_clock::now();
    if (withPhysics) physics = installPhysics(*world);
    SceneObject& root = world->buildObject("Field", nullptr);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int k = 0; k < count; ++k) {
        SceneObject& o = world->buildObject(fmt::format("Box{}", k), &root);
        o.setLocalPosition(Vec3(static_cast<float>(k % side), 0.5f, static_cast<float>(k / side)));
        o.add<BoxCollider>()->size = Vec3(1.2f, 1, 1.2f);
    }
    world->place({&root});
    for (int f = 0; f < 3; ++f) world->frame(1.0 / 60.0);
    auto t1 = std::chrono::steady_clock::now();
    physics.reset();
    return std::chrono::duration<double>(t1 - t0).count();
}

double medianOf(int count, bool withPhysics, int samples) {
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) times.push_back(loadField(count, withPhysics));
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

}  // namespace

TD_BENCH("static colliders") {
    const int base = 5000;
    double with[3], without[3];
    // Interleaved, so that a drift of the host's speed touches both alike.
    for (int i = 0; i < 3; ++i) {
        const int n = base << i;
        const int samples = i == 2 ? 3 : 5;
        with[i] = medianOf(n, true, samples);
        without[i] = medianOf(n, false, samples);
    }
    for (int i = 0; i < 3; ++i) {
        const int n = base << i;
        report.add({fmt::format("scene load + 3 frames, {} static boxes", n), with[i] * 1e3, "ms", ""});
        report.add({fmt::format("  the same without physics (yardstick)", n), without[i] * 1e3, "ms", ""});
    }
    for (int i = 1; i < 3; ++i) {
        report.add({fmt::format("  growth {}x: with physics", 1 << i), with[i] / with[0], "x",
                    fmt::format("~ {:.2f} (the yardstick's)", without[i] / without[0])});
    }
}
