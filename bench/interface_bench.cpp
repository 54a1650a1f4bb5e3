// The interface, poses and sounds: what the interface system adds to a frame with nobody
// touching the screen, a hit test over a menu-sized canvas, a frame of poses for the models of
// a level, and the time to synthesise every sound clip (done on worker threads at start-up).
#include "bench/bench.h"

#include "platform/anim/animation_controller.h"
#include "platform/anim/pose_set.h"
#include "platform/audio/clip_library.h"
#include "platform/audio/sound_system.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

#include <fmt/format.h>

#include <chrono>

namespace td {
namespace {

// A canvas of `panels` panels with four buttons each, and a joystick.
void buildCanvas(World& world, int panels) {
    SceneObject& canvas = world.createObject("Canvas");
    canvas.add<Canvas>();
    for (int p = 0; p < panels; ++p) {
        SceneObject& panel = world.createObject(fmt::format("Panel{}", p), &canvas);
        UiRect* r = panel.add<UiRect>();
        r->size = Vec2(400, 300);
        r->anchoredPosition = Vec2(-700 + 100.0f * (p % 14), -300 + 50.0f * (p / 14));
        panel.add<Image>()->blocksInput = false;
        for (int b = 0; b < 4; ++b) {
            SceneObject& button = world.createObject(fmt::format("Button{}_{}", p, b), &panel);
            UiRect* br = button.add<UiRect>();
            br->size = Vec2(80, 60);
            br->anchoredPosition = Vec2(-120.0f + 80 * b, 0);
            button.add<Image>();
            button.add<Button>();
            SceneObject& label = world.createObject("Label", &button);
            label.add<UiRect>()->size = Vec2(80, 60);
            label.add<TextLabel>()->text = "Go";
        }
    }
}

}  // namespace

TD_BENCH("interface") {
    World world;
    buildCanvas(world, 50);  // 50 panels, 200 buttons, about 650 objects
    auto ui = installInterface(world);
    for (int i = 0; i < 5; ++i) world.frame(1.0 / 60);
    double idle = bench::medianSeconds([&] { ui->readInput(world); ui->afterFrame(world); }, 2001, 20);
    report.add({"interface input step, no finger down (650 interface objects)", idle * 1e6, "us", ""});
    double hit = bench::medianSeconds([&] { (void)ui->hitTest(Vec2(960, 540)); }, 501, 10);
    report.add({"interface hit test (650 interface objects)", hit * 1e6, "us", ""});
    double tap = bench::medianSeconds(
        [&] {
            world.input().touchDown(0, Vec2(140, 240));  // on the first panel's first button
            world.input().touchUp(0, Vec2(140, 240));
            world.frame(1.0 / 60);
        },
        501, 10);
    report.add({"frame with a tap on a button (650 interface objects)", tap * 1e6, "us", ""});
}

TD_BENCH("poses") {
    World world;
    // Twenty models of seven parts, each with three poses and a walking swing, half walking.
    std::vector<SceneObject*> walkers;
    for (int m = 0; m < 20; ++m) {
        SceneObject& model = world.createObject(fmt::format("Model{}", m));
        AnimationController* anim = model.add<AnimationController>();
        anim->parameters = {"carry", "trollyWalk"};
        const char* parts[] = {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR", "Baby"};
        for (const char* p : parts) world.createObject(p, &model);
        PoseSet* set = model.add<PoseSet>();
        set->poses = {
            Pose{"carry", {"carry"}, {{"ArmL", {-80, 0, 20}}, {"ArmR", {-80, 0, -20}}, {"Baby", {}, true, {0, 1.2f, 0.4f}}}},
            Pose{"pram", {"trollyWalk"}, {{"ArmL", {-60, 0, 0}}, {"ArmR", {-60, 0, 0}}}},
            Pose{"look", {"carry", "trollyWalk"}, {{"Head", {10, 0, 0}}}},
        };
        set->swings = {Swing{{"moving"}, 1.8f, {{"LegL", {30, 0, 0}, 0}, {"LegR", {30, 0, 0}, 0.5f}}},
                       Swing{{"moving", "!carry"}, 1.8f, {{"ArmL", {25, 0, 0}, 0.5f}, {"ArmR", {25, 0, 0}, 0}}}};
        if (m % 2 == 0) walkers.push_back(&model);
        anim->setBool("carry", m % 3 == 0);
    }
    for (int i = 0; i < 5; ++i) world.frame(1.0 / 60);
    double t = bench::medianSeconds(
        [&] {
            for (SceneObject* w : walkers) w->translate(Vec3(0, 0, 0.02f));
            world.frame(1.0 / 60);
        },
        1001, 20);
    report.add({"frame of 20 posed models (10 walking)", t * 1e6, "us", ""});
}

TD_BENCH("sound clips") {
    auto start = std::chrono::steady_clock::now();
    std::size_t samples = 0;
    for (const ClipInfo& c : builtinClips()) samples += makeWav(synthesizeClip(c.name), kClipSampleRate).size() / 2;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    report.add({fmt::format("synthesising all {} clips ({:.1f} s of sound), one thread",
                            builtinClips().size(), samples / double(kClipSampleRate)),
                ms, "ms", ""});

    // What start-up waits for: opening the device; the clips are made on worker threads.
    World world;
    auto open = std::chrono::steady_clock::now();
    auto sound = installSound(world);
    double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - open).count();
    report.add({fmt::format("opening the sound (driver '{}'), start-up's share", sound->driver()),
                openMs, "ms", ""});
}

}  // namespace td
