// Drawing: a 1280x720 level-like frame in software GL with the rasteriser threads that
// LP_NUM_THREADS sets (two where it is not set; the value used is printed), presented in a
// window where there is a display (drawn offscreen otherwise, saying which), and the time from
// start to the first drawn frame.
//
// The level-like frame is built in code so that it does not depend on the content: a house of
// a few hundred boxes (floor tiles, walls, furniture), four characters of capsules, spheres and
// cylinders, checkpoint markers, the procedural sky with clouds, the sun's shadows and the
// level's interface (countdown, pause button, joystick, an instruction panel). Each sample is
// one frame stepped, drawn and finished (glFinish). When the content holds the real scenes,
// their frames are measured too.
#include "bench/bench.h"

#include "app/game_session.h"
#include "app/options.h"
#include "flow/flow.h"

#include "platform/content/content_library.h"
#include "platform/render/camera.h"
#include "platform/render/drawing_surface.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_target.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/ui/canvas_space.h"
#include "platform/ui/ui_components.h"

#include <fmt/format.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <algorithm>

namespace td {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The materials of the bench house; they must outlive the world that uses them.
struct BenchMaterials {
    std::deque<Material> list;
    const Material* make(const char* name, Colour c, const char* texture, Vec2 scale = {1, 1}) {
        Material& m = list.emplace_back();
        m.name = name;
        m.colour = c;
        m.texture = texture;
        m.textureScale = scale;
        return &m;
    }
};

SceneObject& part(World& w, SceneObject* parent, const char* mesh, Vec3 pos, Vec3 scale,
                  const Material* mat, Colour colour = {1, 1, 1, 1}, Vec3 euler = {0, 0, 0}) {
    SceneObject& o = w.createObject(mesh, parent);
    o.setLocalPosition(pos);
    o.setLocalScale(scale);
    o.setLocalEuler(euler);
    auto* r = o.add<MeshRenderer>();
    r->mesh = mesh;
    r->material = mat;
    r->colour = colour;
    return o;
}

SceneObject& uiElement(World& w, SceneObject& parent, const char* name, Vec2 anchor, Vec2 pos,
                       Vec2 size) {
    SceneObject& o = w.createObject(name, &parent);
    auto* r = o.add<UiRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = anchor;
    r->anchoredPosition = pos;
    r->size = size;
    return o;
}

void image(SceneObject& o, const char* shape, Colour c) {
    auto* i = o.add<Image>();
    i->shape = shape;
    i->colour = c;
}

void label(SceneObject& o, const char* text, float size, Colour c, bool bold = true) {
    auto* l = o.add<TextLabel>();
    l->text = text;
    l->fontSize = size;
    l->colour = c;
    l->bold = bold;
}

// Builds the bench level into world; returns the number of mesh objects made.
int buildLevel(World& world, BenchMaterials& mats, Material& sky) {
    const Material* floorMat = mats.make("floor", {0.85f, 0.68f, 0.5f, 1}, "wood", {2, 2});
    const Material* tileMat = mats.make("tiles", {0.75f, 0.85f, 0.95f, 1}, "tiles", {2, 2});
    const Material* wallMat = mats.make("wall", {0.93f, 0.9f, 0.84f, 1}, "noise");
    const Material* grassMat = mats.make("grass", {0.45f, 0.72f, 0.35f, 1}, "grass", {12, 12});
    const Material* woodMat = mats.make("furniture", {0.6f, 0.42f, 0.3f, 1}, "wood");
    const Material* fabricMat = mats.make("fabric", {0.4f, 0.55f, 0.85f, 1}, "dots", {2, 2});
    int meshes = 0;

    SceneObject& house = world.createObject("House");
    // The ground and the floors take shadows but cast none (nothing lies under them).
    part(world, &house, "plane", {0, 0, 0}, {60, 1, 60}, grassMat)
        .find<MeshRenderer>()->castShadows = false;
    ++meshes;
    // Floor tiles: 12 x 10 over the house's 24 x 20.
    for (int x = 0; x < 12; ++x)
        for (int z = 0; z < 10; ++z, ++meshes)
            part(world, &house, "box", {-11 + x * 2.0f, 0.02f, -9 + z * 2.0f}, {2, 0.04f, 2},
                 (x < 5 && z > 5) ? tileMat : floorMat)
                .find<MeshRenderer>()->castShadows = false;
    // Outer walls in 2 m segments, three rows high, with gaps for doors.
    for (int i = 0; i < 12; ++i)
        for (int row = 0; row < 3; ++row) {
            float y = 0.5f + row;
            if (!(i == 6 && row < 2)) {
                part(world, &house, "box", {-11 + i * 2.0f, y, -10}, {2, 1, 0.2f}, wallMat);
                ++meshes;
            }
            part(world, &house, "box", {-11 + i * 2.0f, y, 10}, {2, 1, 0.2f}, wallMat);
            ++meshes;
        }
    for (int i = 0; i < 10; ++i)
        for (int row = 0; row < 3; ++row, meshes += 2) {
            float y = 0.5f + row;
            part(world, &house, "box", {-12, y, -9 + i * 2.0f}, {0.2f, 1, 2}, wallMat);
            part(world, &house, "box", {12, y, -9 + i * 2.0f}, {0.2f, 1, 2}, wallMat);
        }
    // Inner walls: rooms.
    for (int i = 0; i < 8; ++i)
        for (int row = 0; row < 3; ++row, meshes += 2) {
            if (i == 3 && row < 2) continue;
            part(world, &house, "box", {-2, 0.5f + row, -9 + i * 2.0f}, {0.2f, 1, 2}, wallMat);
            part(world, &house, "box", {3 + i * 1.1f, 0.5f + row, 2}, {1.1f, 1, 0.2f}, wallMat);
        }
    // Furniture: tables, chairs, beds, sofas, shelves.
    for (int t = 0; t < 10; ++t) {
        SceneObject& table = world.createObject(fmt::format("Table{}", t), &house);
        table.setLocalPosition({-9 + (t % 5) * 4.0f, 0, t < 5 ? -6.0f : 6.0f});
        part(world, &table, "box", {0, 0.75f, 0}, {1.6f, 0.08f, 0.9f}, woodMat);
        for (int l = 0; l < 4; ++l)
            part(world, &table, "box", {(l & 1) ? 0.7f : -0.7f, 0.37f, (l & 2) ? 0.35f : -0.35f},
                 {0.08f, 0.74f, 0.08f}, woodMat);
        for (int c = 0; c < 2; ++c) {
            float z = c ? 0.8f : -0.8f;
            part(world, &table, "box", {0, 0.45f, z}, {0.5f, 0.06f, 0.5f}, fabricMat);
            part(world, &table, "box", {0, 0.8f, z + (c ? 0.22f : -0.22f)}, {0.5f, 0.6f, 0.06f},
                 woodMat);
        }
        meshes += 9;
    }
    for (int b = 0; b < 4; ++b, meshes += 3) {
        SceneObject& bed = world.createObject(fmt::format("Bed{}", b), &house);
        bed.setLocalPosition({5 + b * 1.6f, 0, 7});
        part(world, &bed, "box", {0, 0.25f, 0}, {1.2f, 0.5f, 2.0f}, woodMat);
        part(world, &bed, "box", {0, 0.55f, 0.1f}, {1.1f, 0.12f, 1.7f}, fabricMat);
        part(world, &bed, "box", {0, 0.7f, -0.7f}, {0.7f, 0.15f, 0.35f}, nullptr, {1, 1, 1, 1});
    }
    // Characters: a body, a head, arms and legs each.
    const Colour dresses[] = {{0.9f, 0.35f, 0.5f, 1}, {0.3f, 0.5f, 0.95f, 1},
                              {0.95f, 0.6f, 0.75f, 1}, {0.4f, 0.75f, 0.4f, 1}};
    for (int c = 0; c < 4; ++c, meshes += 8) {
        SceneObject& ch = world.createObject(fmt::format("Character{}", c), &house);
        ch.setLocalPosition({-4.0f + c * 2.5f, 0, -2.0f + (c % 2) * 1.5f});
        float s = c >= 2 ? 0.5f : 1.0f;
        part(world, &ch, "capsule", {0, 1.0f * s, 0}, Vec3(0.5f, 0.45f, 0.4f) * s, nullptr, dresses[c]);
        part(world, &ch, "sphere", {0, 1.65f * s, 0}, Vec3(0.38f) * s, nullptr, {1, 0.85f, 0.72f, 1});
        part(world, &ch, "sphere", {0, 1.75f * s, -0.05f}, Vec3(0.4f, 0.3f, 0.4f) * s, nullptr, {0.35f, 0.2f, 0.1f, 1});
        for (int side = -1; side <= 1; side += 2) {
            part(world, &ch, "cylinder", {0.3f * side * s, 1.05f * s, 0}, Vec3(0.1f, 0.28f, 0.1f) * s,
                 nullptr, {1, 0.85f, 0.72f, 1});
            part(world, &ch, "cylinder", {0.12f * side * s, 0.35f * s, 0}, Vec3(0.13f, 0.35f, 0.13f) * s,
                 nullptr, {0.25f, 0.25f, 0.35f, 1});
        }
        part(world, &ch, "box", {0, 0.02f, 0}, Vec3(0.5f, 0.02f, 0.6f) * s, nullptr, {0.2f, 0.2f, 0.2f, 1});
    }
    // A checkpoint marker: a glowing ring and a floating arrow.
    SceneObject& ring = part(world, &house, "torus", {6, 0.1f, -5}, {2, 2, 2}, nullptr, {1, 0.85f, 0.2f, 1});
    ring.find<MeshRenderer>()->unlit = true;
    ring.find<MeshRenderer>()->castShadows = false;
    SceneObject& arrow = part(world, &house, "cone", {6, 2.2f, -5}, {0.6f, 0.8f, 0.6f}, nullptr,
                              {1, 0.85f, 0.2f, 1}, {180, 0, 0});
    arrow.find<MeshRenderer>()->unlit = true;
    meshes += 2;

    // The camera behind and above the mother, as the orbit camera holds it.
    SceneObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({-4, 7, -13});
    cam.setLocalEuler({30, 10, 0});
    cam.add<Camera>()->fieldOfView = 60;

    world.sceneSettings().sky = &sky;
    world.sceneSettings().ambient = {0.5f, 0.5f, 0.55f, 1};

    // The level's interface.
    SceneObject& canvas = world.createObject("Canvas");
    canvas.add<Canvas>();
    SceneObject& timer = uiElement(world, canvas, "Timer", {0.5f, 1}, {0, -20}, {300, 110});
    image(timer, "rounded", {0, 0, 0, 0.45f});
    SceneObject& timerText = uiElement(world, timer, "Text", {0.5f, 0.5f}, {0, 0}, {300, 110});
    label(timerText, "01:42", 72, {1, 1, 1, 1});
    SceneObject& pause = uiElement(world, canvas, "Pause", {1, 1}, {-30, -30}, {130, 130});
    image(pause, "circle", {1, 0.6f, 0.18f, 1});
    pause.add<Button>();
    image(uiElement(world, pause, "Icon", {0.5f, 0.5f}, {0, 0}, {70, 70}), "pause", {1, 1, 1, 1});
    SceneObject& joy = uiElement(world, canvas, "Joystick", {0, 0}, {80, 80}, {300, 300});
    image(joy, "circle", {1, 1, 1, 0.25f});
    image(uiElement(world, joy, "Stick", {0.5f, 0.5f}, {0, 0}, {140, 140}), "circle", {1, 1, 1, 0.7f});
    SceneObject& panel = uiElement(world, canvas, "Instruction", {0.5f, 0}, {0, 40}, {900, 170});
    image(panel, "rounded", {1, 1, 1, 0.92f});
    label(uiElement(world, panel, "Text", {0.5f, 0.5f}, {0, 0}, {840, 150}),
          "Carry the baby to the play mat in the living room.", 44, {0.2f, 0.2f, 0.25f, 1}, false);
    return meshes;
}

// Where the frames go: presented in a window (a display is there) or drawn offscreen into a
// framebuffer of their own.
struct Gl {
    std::unique_ptr<render::DrawingSurface> surface;
    Renderer renderer;
    render::RenderTarget target;
    bool presenting = false;
    bool ok = false;
    std::string error;

    void output() {
        if (presenting) renderer.setOutput(0, kWidth, kHeight);
        else renderer.setOutput(target.drawFramebuffer(), kWidth, kHeight);
    }
    // The frame's end: shown (swapped) in a window, and waited for either way.
    void finish() {
        if (presenting) surface->swap();
        glFinish();
    }
};

// Steps and draws one frame, presents it where there is a window, and waits for the drawing.
void drawnFrame(World& world, Gl& gl) {
    world.frame(1.0 / 60);
    gl.output();
    world.draw();
    gl.finish();
}

// The bare yardstick of presenting: a clear of the window and a swap, nothing else.
void clearAndSwap(Gl& gl) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.presenting ? 0 : gl.target.drawFramebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.3f, 0.5f, 0.8f, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.finish();
}

// A yardstick of how fast the host draws just now (this machine's host is shared, and its
// speed varies by half over minutes): one lit plane filling the screen, nothing else. Frame
// figures are judged as multiples of it, taken in the same run.
double yardstickMs(Gl& gl) {
    World world;
    SceneObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 2, 0});
    cam.setLocalEuler({90, 0, 0});
    cam.add<Camera>()->fieldOfView = 60;
    part(world, nullptr, "plane", {0, 0, 0}, {100, 1, 100}, nullptr, {0.4f, 0.7f, 0.3f, 1})
        .find<MeshRenderer>()->castShadows = false;
    gl.renderer.attach(world);
    for (int i = 0; i < 5; ++i) drawnFrame(world, gl);
    double ms = bench::medianSeconds([&] { drawnFrame(world, gl); }, 40, 3) * 1e3;
    gl.renderer.detach(world);
    return ms;
}

// Runs the executable with args; reads its output for the first-drawn-frame figure it prints
// and its report for its peak memory.
bool runWindowChild(std::vector<std::string> args, double& wallMs, double& firstMs, double& peakMiB,
                    std::string* output = nullptr) {
    const std::string reportPath =
        (std::filesystem::temp_directory_path() / "twindays-bench-window-report.json").string();
    args.push_back("--report");
    args.push_back(reportPath);
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    int fds[2];
    if (ec || pipe(fds) != 0) return false;
    std::fflush(stdout);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv{exe.data()};
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    auto at = out.find("first drawn frame ");
    firstMs = at == std::string::npos ? -1 : std::atof(out.c_str() + at + 18);
    peakMiB = bench::reportedPeakMiB(reportPath);
    std::filesystem::remove(reportPath);
    if (output) *output = out;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && firstMs >= 0;
}

// Frames in which `walker` (when there is one) walks a circle of 1 m around where it stands,
// a step a frame, before `frame` steps and draws.
std::function<void()> walkingFrames(SceneObject* walker, std::function<void()> frame) {
    const Vec3 home = walker ? walker->position() : Vec3(0);
    return [walker, home, frame = std::move(frame), step = 0]() mutable {
        if (walker)
            walker->setLocalPosition(home + Vec3(std::sin(step * 0.05f), 0, std::cos(step * 0.05f) - 1));
        ++step;
        frame();
    };
}

// Where the time of a frame goes: each part waited for in turn (medians of 31 frames).
void reportPasses(const std::function<void()>& frame, Gl& gl, bench::BenchReport& report) {
    gl.renderer.setTimingPasses(true);
    std::vector<double> parts[4];
    for (int i = 0; i < 31; ++i) {
        frame();
        const RenderStats& t = gl.renderer.stats();
        double v[4] = {t.preparingMs, t.shadowMs, t.sceneMs, t.interfaceMs};
        for (int k = 0; k < 4; ++k) parts[k].push_back(v[k]);
    }
    gl.renderer.setTimingPasses(false);
    const char* names[4] = {"interface layout and mesh sorting (CPU)", "shadow map",
                            "scene: sky, meshes, sun", "interface"};
    for (int k = 0; k < 4; ++k) {
        std::sort(parts[k].begin(), parts[k].end());
        report.add({fmt::format("  of which {}", names[k]), parts[k][parts[k].size() / 2], "ms", ""});
    }
}

// A virtual X display (Xvfb) for as long as this lives; start() is false where there is none.
class VirtualDisplay {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        m_name = ":" + number;
        return true;
    }
    const std::string& name() const { return m_name; }
    ~VirtualDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// The parts of the start a window run prints ("game 41.0, sound 2.1, ..."), in order.
std::vector<double> startParts(const std::string& out) {
    std::vector<double> parts;
    auto read = [&](const char* head, std::initializer_list<const char*> names) {
        auto at = out.find(head);
        std::string line = at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
        for (const char* name : names) {
            auto p = line.find(name);
            parts.push_back(p == std::string::npos ? -1 : std::atof(line.c_str() + p + std::strlen(name)));
        }
    };
    read("part by part (ms): ", {"game ", "sound ", "window ", "renderer ", "step ", "drawing ", "showing "});
    read("first frame's drawing (ms): ", {"sorting ", ", shadow map ", ", scene ", ", interface "});
    return parts;
}

// Fresh processes to the first drawn frame of the main menu and of Level1, in turns (five
// of each; medians), with where the start goes part by part; and one run that plays Level1 for
// 180 frames for the peak memory in a window.
void measureWindowStart(const std::string& where, const std::string& save, bench::BenchReport& report) {
    const char* scenes[2] = {"MainMenu", "Level1"};
    std::vector<double> firsts[2], walls[2];
    std::vector<std::vector<double>> parts[2];
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 2; ++k) {
            double wall = 0, first = 0, peak = 0;
            std::string out;
            if (!runWindowChild({"--scene", scenes[k], "--frames", "1", "--save", save}, wall, first,
                                peak, &out))
                continue;
            firsts[k].push_back(first);
            walls[k].push_back(wall);
            parts[k].push_back(startParts(out));
        }
    }
    if (firsts[0].empty()) {
        report.add({fmt::format("window start failed ({}: no GL?)", where), 0, "", ""});
        return;
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return -1.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    constexpr int kParts = 11;
    const char* partNames[kParts] = {"the game (content, save, scene load)", "the sound",
                                     "the window and its context", "the renderer (programs, fonts)",
                                     "the first frame's step", "the first frame's drawing",
                                     "the first frame's showing",
                                     "  in the drawing: interface layout and mesh sorting",
                                     "  in the drawing: the shadow map",
                                     "  in the drawing: the scene (first use of its programs, meshes and textures)",
                                     "  in the drawing: the interface"};
    double menu = median(firsts[0]);
    for (int k = 0; k < 2; ++k) {
        if (firsts[k].empty()) continue;
        report.add({fmt::format("start to first drawn frame of {}, {} (median of 5)", scenes[k], where),
                    median(firsts[k]), "ms", k == 0 ? "< 150 ms" : "< 1.5x the menu"});
        if (k == 0) report.add({"  the same run, process start to exit", median(walls[k]), "ms", ""});
        for (int part = 0; part < kParts; ++part) {
            std::vector<double> v;
            for (const auto& p : parts[k])
                if (p.size() == kParts) v.push_back(p[part]);
            report.add({fmt::format("  of which {}", partNames[part]), median(v), "ms", ""});
        }
    }
    if (!firsts[1].empty())
        report.add({"  Level1's start over the menu's", median(firsts[1]) / menu, "x", "< 1.5"});
    double wall = 0, first = 0, peak = 0;
    if (runWindowChild({"--scene", "Level1", "--frames", "180", "--save", save}, wall, first, peak) &&
        peak > 0)
        report.add({fmt::format("peak memory in a window, {} (Level1, 180 frames)", where), peak,
                    "MiB", "< 150 MiB"});
}

// The number written just before `suffix` in text ("59.9 fps"), or -1.
double numberBefore(const std::string& text, const std::string& suffix) {
    auto at = text.find(suffix);
    if (at == std::string::npos) return -1;
    auto start = text.rfind(' ', at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return std::atof(text.substr(start, at - start).c_str());
}

}  // namespace

// The window's pacing: the main menu in an X window for a while (60 s, or
// TWINDAYS_BENCH_PACING_SECONDS), unpaced (TWINDAYS_PACING=off) and paced, one after the
// other: frames a second, the process's CPU time a frame (every thread's, the software
// rasteriser's too) and how long a swap took to return.
TD_BENCH("window pacing") {
    double seconds = 60;
    if (const char* v = std::getenv("TWINDAYS_BENCH_PACING_SECONDS"); v && std::atof(v) > 0)
        seconds = std::atof(v);
    if (!getenv("LP_NUM_THREADS")) setenv("LP_NUM_THREADS", "2", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* display = std::getenv("DISPLAY");
    VirtualDisplay x;
    std::string where;
    const std::string before = display ? display : "";
    if (display && *display) {
        where = fmt::format("the display {}", display);
    } else if (x.start()) {
        setenv("DISPLAY", x.name().c_str(), 1);
        where = "an X window on Xvfb";
    } else {
        report.add({"window pacing: no display and no Xvfb", 0, "", ""});
        return;
    }
    const std::string save =
        (std::filesystem::temp_directory_path() / "twindays-bench-pacing.sqlite").string();
    for (bool paced : {false, true}) {
        setenv("TWINDAYS_PACING", paced ? "on" : "off", 1);
        double wall = 0, first = 0, peak = 0;
        std::string out;
        bool ok = runWindowChild({"--scene", "MainMenu", "--seconds", fmt::format("{}", seconds),
                                  "--save", save},
                                 wall, first, peak, &out);
        const char* how = paced ? "paced" : "unpaced (TWINDAYS_PACING=off)";
        if (!ok) {
            report.add({fmt::format("window pacing: the {} run failed", how), 0, "", ""});
            continue;
        }
        double fps = numberBefore(out, " fps");
        double cpu = numberBefore(out, " ms CPU a frame");
        report.add({fmt::format("MainMenu for {:.0f} s in {}, {}: frames a second", seconds, where, how),
                    fps, "fps", paced ? "~ the refresh" : ""});
        report.add({"  CPU time a frame (all threads)", cpu, "ms", ""});
        report.add({"  cores in use (CPU a frame x frames a second)", cpu * fps / 1e3, "", ""});
        auto swapAt = out.find(", swap ");
        double swap = swapAt == std::string::npos ? -1 : std::atof(out.c_str() + swapAt + 7);
        report.add({"  a swap's return", swap, "ms", ""});
    }
    unsetenv("TWINDAYS_PACING");
    std::filesystem::remove(save);
    if (!x.name().empty()) {
        if (before.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", before.c_str(), 1);
    }
}

TD_BENCH("render") {
    // The rasteriser's threads: LP_NUM_THREADS as the environment sets it, else two; before
    // the first GL context of the process.
    const char* lpEnv = std::getenv("LP_NUM_THREADS");
    const std::string lp = lpEnv && *lpEnv ? lpEnv : "2";
    setenv("LP_NUM_THREADS", lp.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Presented in a window when there is a display (the environment's, else a virtual one of
    // our own), drawn offscreen otherwise.
    const char* displayEnv = std::getenv("DISPLAY");
    const std::string display = displayEnv ? displayEnv : "";
    VirtualDisplay virtualDisplay;
    std::string where;
    if (!display.empty()) {
        where = fmt::format("presented in a window on the display {}", display);
    } else if (virtualDisplay.start()) {
        setenv("DISPLAY", virtualDisplay.name().c_str(), 1);
        where = "presented in a window on Xvfb";
    }
    Gl gl;
    auto t0 = std::chrono::steady_clock::now();
    render::SurfaceOptions so;
    so.width = kWidth;
    so.height = kHeight;
    so.resizable = false;
    so.vsync = false;  // the figures are of drawing, not of waiting for a display
    so.offscreen = where.empty();
    gl.surface = render::DrawingSurface::open(so, gl.error);
    if (!gl.surface && !so.offscreen) {
        so.offscreen = true;
        where.clear();
        gl.surface = render::DrawingSurface::open(so, gl.error);
    }
    if (where.empty()) where = "drawn offscreen (no display)";
    gl.presenting = !so.offscreen;
    if (!gl.surface || !gl.renderer.init(gl.error) ||
        !gl.target.create(kWidth, kHeight, 0, gl.error)) {
        report.add({"render: no GL (" + gl.error + ")", 0, "", ""});
        return;
    }
    report.add({fmt::format("drawing: {}, LP_NUM_THREADS={}", where, lp), 0, "", ""});
    const std::string glName = gl.surface->rendererName();
    {
        World world;
        Store store;
        store.open(":memory:");
        world.setStore(&store);
        BenchMaterials mats;
        Material sky;
        sky.kind = MaterialKind::Sky;
        sky.clouds = 0.35f;
        int meshes = buildLevel(world, mats, sky);
        gl.renderer.attach(world);
        drawnFrame(world, gl);
        double firstMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        report.add({"in-process: GL context to first drawn bench frame", firstMs, "ms", ""});
        // In play: the mother (the first character) walks in a circle, so the shadow map is
        // drawn again every frame.
        auto playFrame = walkingFrames(world.findByName("Character0"), [&] { drawnFrame(world, gl); });
        double ms = bench::medianSeconds(playFrame, 60, 5) * 1e3;
        const RenderStats st = gl.renderer.stats();
        report.add({fmt::format("drawn 1280x720 level frame, {} meshes ({} drawn, {} draw calls, "
                                "{} triangles, a character walking), LP_NUM_THREADS={}, {}",
                                meshes, st.meshesDrawn, st.drawCalls, st.triangles, lp, glName),
                    ms, "ms", "< 8 ms"});
        // Where the time goes: each part of the frame waited for (medians of 30 frames).
        reportPasses(playFrame, gl, report);
        double still = bench::medianSeconds([&] { drawnFrame(world, gl); }, 40, 3) * 1e3;
        report.add({"  the same frame with nothing moving (last frame's shadow map)", still, "ms", ""});
        // What the shading costs: the same frame without textures, then without shadows too.
        for (Material& m : mats.list) m.texture = "none";
        double plain = bench::medianSeconds(playFrame, 40, 3) * 1e3;
        report.add({"  the same frame with plain colours (no textures)", plain, "ms", ""});
        world.visitAll([](SceneObject& o) {
            if (auto* r = o.find<MeshRenderer>()) r->castShadows = false;
        });
        double flat = bench::medianSeconds(playFrame, 40, 3) * 1e3;
        report.add({"  ... and no shadows", flat, "ms", ""});
        gl.renderer.detach(world);
    }
    // A yardstick of how fast the host draws just now (this machine's host is shared, and its
    // speed varies by half over minutes): one lit plane filling the screen, nothing else. The
    // figures above and below scale with it; it is taken again beside the level's figures.
    auto yardstick = [&gl] { return yardstickMs(gl); };
    report.add({"yardstick: one lit plane filling the 1280x720 screen, nothing else (the host's "
                "speed now)",
                yardstick(), "ms", ""});

    // An empty frame (a scene with nothing in it: the clear colour, no interface) against a
    // bare clear and swap of the same window, in turns, five medians of each.
    auto clearSwapMs = [&gl] {
        for (int i = 0; i < 5; ++i) clearAndSwap(gl);
        return bench::medianSeconds([&] { clearAndSwap(gl); }, 30, 3) * 1e3;
    };
    {
        World empty;
        Store store;
        store.open(":memory:");
        empty.setStore(&store);
        gl.renderer.attach(empty);
        std::vector<double> bare, frame, ratio;
        for (int round = 0; round < 5; ++round) {
            bare.push_back(clearSwapMs());
            for (int i = 0; i < 5; ++i) drawnFrame(empty, gl);
            frame.push_back(bench::medianSeconds([&] { drawnFrame(empty, gl); }, 30, 3) * 1e3);
            ratio.push_back(frame.back() / bare.back());
        }
        gl.renderer.detach(empty);
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        report.add({"yardstick: a bare clear and swap of the 1280x720 window", median(bare), "ms", ""});
        report.add({"empty frame (nothing in the scene), stepped, drawn and shown", median(frame), "ms", ""});
        report.add({"  the empty frame in clear-and-swap yardsticks (median of 5 turns)", median(ratio),
                    "x", "<= 1.1"});
    }

    // The real scenes, when the content has them.
    ContentLibrary content;
    std::string err;
    if (content.open(findContentDir("", ""), err)) {
        for (const char* scene : {"MainMenu", "Level1"}) {
            if (!content.hasScene(scene)) continue;
            double plainBefore = 0, bareBefore = 0;
            if (std::string(scene) == "Level1") {
                plainBefore = yardstick();
                bareBefore = clearSwapMs();
                report.add({"  the yardstick again, just before the level's figures", plainBefore, "ms", ""});
            }
            // The game as it runs: a session with its physics, navigation and behaviours.
            const std::string save =
                (std::filesystem::temp_directory_path() / "twindays-bench-render.sqlite").string();
            std::filesystem::remove(save);
            {
                Store s;
                s.open(save);
                s.setInt("CurrentLevel", 1);
            }
            app::GameSession session;
            app::Options o;
            o.headless = true;
            o.scene = scene;
            o.savePath = save;
            std::string error;
            int code = 0;
            if (!session.start(o, error, code)) {
                report.add({fmt::format("'{}': the game did not start ({})", scene, error), 0, "", ""});
                continue;
            }
            World& world = session.world();
            gl.renderer.attach(world);
            auto drawnFrame = [&](World&, Gl& g) {
                session.frame(1.0 / 60);
                g.output();
                world.draw();
                g.finish();
            };
            for (int i = 0; i < 20; ++i) drawnFrame(world, gl);
            // In play: the level's objective card taken away, as the player does first, once
            // its text is typed in and its OK button shows.
            if (world.findByClass<GameplayScript>()) {
                for (int i = 0; i < 600 && !world.findByName("OkButton"); ++i)
                    session.frame(1.0 / 60);
            }
            if (SceneObject* ok = world.findByName("OkButton"))
                if (auto* b = ok->find<Button>()) b->press();
            for (int i = 0; i < 20; ++i) drawnFrame(world, gl);
            const bool level = std::string(scene) == "Level1";
            double ms = bench::medianSeconds([&] { drawnFrame(world, gl); }, 40, 3) * 1e3;
            const RenderStats& st = gl.renderer.stats();
            report.add({fmt::format("drawn 1280x720 '{}' frame ({} meshes drawn, {} triangles{})",
                                    scene, st.meshesDrawn, st.triangles,
                                    level ? fmt::format(", {} drawn lit without reading the shadow "
                                                        "map, the mother standing: last frame's "
                                                        "shadow map",
                                                        st.unshadowedInstances)
                                          : std::string()),
                        ms, "ms", ""});
            reportPasses([&] { drawnFrame(world, gl); }, gl, report);
            if (level) {
                // The mother walking in a circle: what casts shadows moves, so the shadow map
                // is drawn again every frame.
                auto walk = walkingFrames(world.findByName("Mother"), [&] { drawnFrame(world, gl); });
                double walking = bench::medianSeconds(walk, 40, 10) * 1e3;
                report.add({fmt::format("drawn 1280x720 'Level1' frame, the mother walking (shadow "
                                        "map drawn: {})",
                                        gl.renderer.stats().shadowMapDrawn ? "yes" : "no"),
                            walking, "ms", "< 8 ms"});
                // The level's figure against the yardsticks taken just before and after it.
                double plainAfter = yardstick(), bareAfter = clearSwapMs();
                report.add({"  the walking frame in lit-plane yardsticks (before, after: the mean)",
                            walking / ((plainBefore + plainAfter) / 2), "x", "<= 3"});
                report.add({"  the walking frame in clear-and-swap yardsticks",
                            walking / ((bareBefore + bareAfter) / 2), "x", ""});
                reportPasses(walk, gl, report);
            }
            gl.renderer.detach(world);
            session.finish();
            std::filesystem::remove(save);
            if (level) report.add({"  ... and just after them", yardstick(), "ms", ""});
        }
        // Start to the first drawn frame, in a window of a fresh process: with no display
        // (SDL's offscreen driver), and in the window this bench presents in.
        if (content.hasScene("MainMenu")) {
            const std::string save =
                (std::filesystem::temp_directory_path() / "twindays-bench-window.sqlite").string();
            {
                Store s;
                s.open(save);
                s.setInt("CurrentLevel", 1);
            }
            const std::string shown = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
            unsetenv("DISPLAY");
            measureWindowStart("no display, SDL's offscreen driver", save, report);
            if (!shown.empty()) setenv("DISPLAY", shown.c_str(), 1);
            if (gl.presenting) measureWindowStart(where, save, report);
            std::filesystem::remove(save);
        }
    }
    if (display.empty()) unsetenv("DISPLAY");  // our virtual display goes with this bench
}

// The real house in play, as a player sees it: levels 1, 5 and 6 played by the built-in player
// (walking the chain by the joystick, the orbit camera following), each frame stepped, drawn
// at 1280x720 with two rasteriser threads and finished. The host's speed drifts within
// seconds, so the level's frames and the yardstick's are taken in turns, ten frames each, and
// the figure is the median of the rounds' ratios.
TD_BENCH("level render") {
    setenv("LP_NUM_THREADS", "2", 1);
    ContentLibrary content;
    std::string err;
    if (!content.open(findContentDir("", ""), err) || !content.hasScene("Level1")) return;
    Gl gl;
    render::SurfaceOptions so;
    so.offscreen = true;
    so.width = kWidth;
    so.height = kHeight;
    gl.surface = render::DrawingSurface::open(so, gl.error);
    if (!gl.surface || !gl.renderer.init(gl.error) ||
        !gl.target.create(kWidth, kHeight, 0, gl.error)) {
        report.add({"level render: no GL (" + gl.error + ")", 0, "", ""});
        return;
    }
    // The yardstick's world: one lit plane filling the screen.
    World plane;
    SceneObject& cam = plane.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 2, 0});
    cam.setLocalEuler({90, 0, 0});
    cam.add<Camera>()->fieldOfView = 60;
    part(plane, nullptr, "plane", {0, 0, 0}, {100, 1, 100}, nullptr, {0.4f, 0.7f, 0.3f, 1})
        .find<MeshRenderer>()->castShadows = false;
    for (int level : {1, 5, 6}) {
        namespace fs = std::filesystem;
        const fs::path dir = bench::levelSaveFolder("drawn", level);
        const std::string save = (dir / "save.sqlite").string();
        std::vector<double> levelMs, yardMs, ratios;
        {
            app::GameSession session;
            if (!bench::startLevelInPlay(session, save, level, err)) {
                report.add({"'Level1': the game did not start (" + err + ")", 0, "", ""});
                return;
            }
            World& world = session.world();
            if (CanvasScreen* screen = world.service<CanvasScreen>())
                screen->sizePixels = Vec2(kWidth, kHeight);
            auto frame = [&] {
                session.frame(1.0 / 60);
                gl.renderer.setOutput(gl.target.drawFramebuffer(), kWidth, kHeight);
                world.draw();
                glFinish();
            };
            // Until the player has read the objective and set off.
            for (int i = 0; i < 900 && !GameplayScript::isGameStarted; ++i) session.frame(1.0 / 60);
            gl.renderer.attach(world);
            for (int i = 0; i < 30; ++i) frame();
            gl.renderer.detach(world);
            for (int round = 0; round < 9; ++round) {
                gl.renderer.attach(plane);
                drawnFrame(plane, gl);
                yardMs.push_back(bench::medianSeconds([&] { drawnFrame(plane, gl); }, 10, 1) * 1e3);
                gl.renderer.detach(plane);
                gl.renderer.attach(world);
                frame();
                levelMs.push_back(bench::medianSeconds(frame, 10, 1) * 1e3);
                gl.renderer.detach(world);
                ratios.push_back(levelMs.back() / yardMs.back());
            }
            session.finish();
        }
        fs::remove_all(dir);
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        report.add({fmt::format("drawn 1280x720 'Level1' frame in play, level {}, the built-in "
                                "player walking (yardstick {:.2f} ms)",
                                level, median(yardMs)),
                    median(levelMs), "ms", ""});
        report.add({fmt::format("  ... as yardsticks, median of 9 rounds taken in turns (level {})", level),
                    median(ratios), "x", "<= 3"});
    }
}

}  // namespace td
