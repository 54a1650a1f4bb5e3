// The physics and navigation step of a level-sized world: a house of 200 static boxes (four
// outer walls and a grid of pillars and furniture), trigger zones between them, the walking
// mother's capsule and four pursuers chasing her over the navmesh. Reported: the median
// physics step, the navigation step and the whole frame, with 40, 80 and 160 zones, and the
// navmesh build and cache read for information.
#include "bench/bench.h"

#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/scene/world.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace {

using namespace td;

// The test level with its systems. The constructor leaves it placed, with its navmesh ready and 30
// frames run, so the timings start from a moving scene.
struct House {
    World world;
    std::unique_ptr<NavSystem> nav;
    std::unique_ptr<PhysicsWorld> physics;
    // walker and pursuers point at components on world's objects; House never deletes them.
    CharacterMover* walker = nullptr;
    std::vector<NavAgent*> pursuers;
    // Shared by frameOnce and the timed loops, so the steering angle carries on from one
    // measurement to the next instead of jumping back.
    int frame = 0;

    // Physics goes first, then navigation, both while world still exists. The explicit resets keep
    // that order even if the members are rearranged.
    ~House() {
        physics.reset();
        nav.reset();
    }

    // The position is the box's centre: the floor at y -0.5 with height 1 has its top at 0.
    SceneObject& box(SceneObject* parent, const std::string& name, Vec3 at, Vec3 size,
                     bool trigger = false, bool walkable = false) {
        SceneObject& o = world.buildObject(name, parent);
        o.setLocalPosition(at);
        auto* c = o.add<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        c->walkable = walkable;
        return o;
    }

    // Navigation and physics are installed before the first object is built. Objects are
    // configured fully, then placed, and the navmesh is rebuilt last.
    House(int zones, const std::string& cacheDir) {
        NavSettings ns;
        ns.cacheDir = cacheDir;
        nav = installNavigation(world, ns);
        physics = installPhysics(world);
        SceneObject& level = world.buildObject("House", nullptr);
        box(&level, "Floor", {0, -0.5f, 0}, {44, 1, 44}, false, true);
        // 4 outer walls + 14 x 14 = 196 pillars and pieces of furniture: 200 boxes.
        box(&level, "WallN", {0, 1.5f, 22}, {44, 3, 0.5f});
        box(&level, "WallS", {0, 1.5f, -22}, {44, 3, 0.5f});
        box(&level, "WallE", {22, 1.5f, 0}, {0.5f, 3, 44});
        box(&level, "WallW", {-22, 1.5f, 0}, {0.5f, 3, 44});
        for (int i = 0; i < 14; ++i)
            for (int j = 0; j < 14; ++j) {
                // The grid is centred on the origin: index 0 gives -18.2 and index 13 gives 18.2,
                // inside the walls at 22. The y here is replaced once the size is known.
                Vec3 at(-18.2f + 2.8f * i, 0.5f, -18.2f + 2.8f * j);
                Vec3 size = (i + j) % 3 ? Vec3(0.8f, 2, 0.8f) : Vec3(1.2f, 0.9f, 0.6f);
                // Half the height puts the underside on the floor: 1 for the tall pillars, 0.45
                // for the low pieces.
                at.y = size.y / 2;
                box(&level, fmt::format("Box{}_{}", i, j), at, size);
            }
        // Zones in the gaps between pillars, on a grid over the house.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(zones))));
        for (int k = 0; k < zones; ++k) {
            // Fills row by row on a square grid of side 7, 9 or 13 for 40, 80 or 160 zones; the
            // last row may be partly filled. At 160 the step is 36.4 / 13 = 2.8, the same as the
            // pillar spacing, and the 1.4 offset puts each centre halfway between pillars.
            int i = k % side, j = k / side;
            float step = 36.4f / static_cast<float>(side);
            Vec3 at(-18.2f + 1.4f + step * i, 1, -18.2f + 1.4f + step * j);
            box(&level, fmt::format("Zone{}", k), at, {1.6f, 2, 1.6f}, true);
        }
        SceneObject& camera = world.buildObject("Main Camera", nullptr);
        camera.setTag("MainCamera");
        camera.add<Camera>();
        camera.setLocalPosition({0, 8, -10});
        camera.setLocalEuler({30, 0, 0});
        SceneObject& mother = world.buildObject("mother", nullptr);
        mother.setTag("Player");
        mother.setLocalPosition({0.1f, 0, 0.1f});
        auto* cap = mother.add<CapsuleCollider>();
        cap->radius = 0.35f;
        cap->height = 1.7f;
        // Half of the height 1.7, so the capsule's foot is at the object's origin, on the floor.
        cap->center = Vec3(0, 0.85f, 0);
        walker = mother.add<CharacterMover>();
        for (int a = 0; a < 4; ++a) {
            SceneObject& p = world.buildObject(fmt::format("police{}", a), nullptr);
            // One pursuer in each corner. 16.8 is 18.2 - 1.4, the middle of the gap between the
            // two outermost pillar rows.
            p.setLocalPosition({a < 2 ? -16.8f : 16.8f, 0, a % 2 ? -16.8f : 16.8f});
            pursuers.push_back(p.add<NavAgent>());
        }
        world.place({&level, &camera, &mother});
        std::vector<SceneObject*> police;
        for (NavAgent* a : pursuers) police.push_back(&a->object());
        world.place(police);
        // Must follow both place calls, so that the navmesh is made from the finished house.
        nav->rebuild();
        for (int i = 0; i < 30; ++i) frameOnce();  // settle
    }

    // One frame as the game makes it: the joystick turns slowly, the pursuers chase.
    void frameOnce() {
        // Sine and cosine of one angle keep the input at length 1; at 0.7 radians a second a full
        // turn takes about 9 seconds.
        float t = static_cast<float>(frame++) / 60.0f;
        walker->setMoveInput({std::sin(t * 0.7f), std::cos(t * 0.7f)});
        // Read before the world steps, so the pursuers head for where the walker stood after the
        // previous frame.
        Vec3 target = walker->object().position();
        for (NavAgent* a : pursuers) a->setDestination(target);
        world.frame(1.0 / 60);
    }
};

}  // namespace

TD_BENCH("physics step") {
    namespace fs = std::filesystem;
    // The process id keeps benchmark runs at the same time out of each other's cache.
    const fs::path cache = fs::temp_directory_path() / ("twindays-nav-bench-" + std::to_string(getpid()));
    std::error_code ec;
    // Clears what an earlier process with the same id may have left. The error_code overload
    // reports failure through ec instead of throwing.
    fs::remove_all(cache, ec);

    for (int zones : {40, 80, 160}) {
        // Each zone count has its own cache directory. Set-up happens here, outside the timed
        // loops.
        House house(zones, (cache / std::to_string(zones)).string());
        World& w = house.world;
        const float dt = 1.0f / 60;
        std::vector<Vec3> path;
        const double physicsStep = td::bench::medianSeconds(
            [&] {
                // 0.012 radians a step over 621 steps is about 7.5 radians, so the walker tries
                // every direction at least once.
                house.walker->setMoveInput({std::sin(house.frame * 0.012f), std::cos(house.frame * 0.012f)});
                ++house.frame;
                house.physics->stepPhysics(w, dt);
            },
            601, 20);
        // Nothing is moved between these calls, so this is the cost of the sync with the objects
        // at rest.
        const double syncOnly = td::bench::medianSeconds([&] { house.physics->syncTransforms(); }, 601, 20);
        // The pursuers chase a target that moves as the walking mother does (5 cm a frame).
        const double navStep = td::bench::medianSeconds(
            [&] {
                float t = static_cast<float>(house.frame++) / 60.0f;
                Vec3 target(std::sin(t * 0.2f) * 12, 0, std::cos(t * 0.2f) * 12);
                // Setting the destination is inside the timed part, so the figure includes what a
                // changed target costs the agents.
                for (NavAgent* a : house.pursuers) a->setDestination(target);
                house.nav->stepPhysics(w, dt);
            },
            601, 20);
        // Unlike the two steps above, this goes through world.frame, so it covers everything the
        // world does in a frame.
        const double frame = td::bench::medianSeconds([&] { house.frameOnce(); }, 601, 20);
        const auto stats = house.physics->stats();
        report.add({fmt::format("physics step, 200 boxes, {} zones, capsule, 4 agents", zones),
                    physicsStep * 1e6, "us", ""});
        report.add({fmt::format("  of which following the colliders' objects ({} zones)", zones),
                    syncOnly * 1e6, "us", ""});
        report.add({fmt::format("navigation step, 4 agents ({} zones)", zones), navStep * 1e6, "us", ""});
        report.add({fmt::format("frame (physics + navigation + chase), {} zones", zones), frame * 1e6, "us",
                    ""});
        // House itself adds 242 colliders here: the floor, 200 boxes, 40 zones and the capsule.
        if (zones == 40)
            report.add({fmt::format("colliders in the world ({} zones)", zones),
                        static_cast<double>(stats.colliders), "", ""});
    }

    // Building the navmesh of the house, and reading it back from the cache.
    {
        // A directory the loop above has not used, so the first house finds no cached navmesh, not
        // even that of the earlier 40-zone house.
        const std::string dir = (cache / "build").string();
        auto t0 = std::chrono::steady_clock::now();
        House built(40, dir);
        auto t1 = std::chrono::steady_clock::now();
        // Same zones and directory as the first house, so the geometry matches what was cached.
        // The first house lives until the block ends, which keeps its destruction out of this
        // time.
        House cached(40, dir);
        auto t2 = std::chrono::steady_clock::now();
        report.add({"house set-up with a navmesh build (30 frames included)",
                    std::chrono::duration<double, std::milli>(t1 - t0).count(), "ms", ""});
        report.add({"house set-up with the cached navmesh (30 frames included)",
                    std::chrono::duration<double, std::milli>(t2 - t1).count(), "ms", ""});
        // This count and the next show whether the second house really read the cache, and so
        // whether its time means what its label says.
        report.add({"navmesh builds in the second house", static_cast<double>(cached.nav->buildCount()), "", ""});
        report.add({"navmesh cache reads in the second house", static_cast<double>(cached.nav->cacheLoads()), "",
                    ""});
    }
    // Both houses are gone by now, so no navigation system is still using the directory.
    fs::remove_all(cache, ec);
}
