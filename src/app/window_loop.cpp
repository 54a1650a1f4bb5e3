#include "app/window_loop.h"

#include "app/app.h"
#include "app/game_session.h"
#include "app/script_runner.h"
#include "platform/audio/sound_system.h"
#include "platform/base/log.h"
#include "platform/input/sdl_input.h"
#include "platform/render/drawing_surface.h"
#include "platform/render/png.h"
#include "platform/render/render_target.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_data.h"
#include "platform/render/material.h"
#include "platform/ui/canvas_space.h"
#include "platform/ui/ui_system.h"

#include <SDL.h>
#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace td::app {

namespace {

double msSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                     processStart())
        .count();
}

// When each scene's screenshot is due: kSettleFrames after it loaded, and on the last frame.
class ShotPlanner {
public:
    // True when this frame's picture is to be written; call once after each frame.
    bool due(const World& world, bool lastFrame) {
        if (world.loadCount() != m_load) {
            m_load = world.loadCount();
            m_framesSinceLoad = 0;
            m_written = false;
        } else {
            ++m_framesSinceLoad;
        }
        if (lastFrame) return true;
        if (!m_written && m_framesSinceLoad >= kSettleFrames) {
            m_written = true;
            return true;
        }
        return false;
    }

private:
    int m_load = -1;
    int m_framesSinceLoad = 0;
    bool m_written = false;
};

bool writeShot(const std::string& dir, World& world, int width, int height,
               const std::vector<std::uint8_t>& rgba) {
    std::filesystem::path path = std::filesystem::path(dir) / (screenshotName(world) + ".png");
    std::string error;
    if (!render::writePng(path.string(), width, height, rgba, error)) {
        Log::warnf("--screenshot: {}", error);
        return false;
    }
    return true;
}

bool prepareShotDir(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = fmt::format("--screenshot: cannot make the folder {}", dir);
        return false;
    }
    return true;
}

// The end of a run decided by --frames / --seconds, as the headless loop decides it.
// A window has no safety limit: a person plays until they quit. The built-in player has the
// headless run's, so that a screen it cannot get past ends the run with its report.
bool limitReached(GameSession& session, const Options& o, double dt) {
    double limit = session.autoPlayer()
                       ? headlessSafetyLimit(o, session.autoPlayer())
                       : o.seconds.value_or(std::numeric_limits<double>::infinity());
    return runLengthReached(o, limit, session.framesRun(), session.world().clock().realTime(), dt);
}

// Draws the frames a headless run writes, offscreen, after the frame's steps (step 6: the
// frame's own destroys and a scene load it asked for come after).
class ScreenshotSystem : public WorldSystem {
public:
    ScreenshotSystem(GameSession& session, Renderer& renderer, render::RenderTarget& target)
        : m_session(session), m_renderer(renderer), m_target(target) {}

    void afterFrame(World& world) override {
        const Options& o = m_session.options();
        double dt = o.fixedDt.value_or(1.0 / 60.0);
        // The frame now ending is frame framesRun() + 1.
        bool last = world.quitRequested() ||
                    runLengthReached(o, headlessSafetyLimit(o, m_session.autoPlayer()),
                                     m_session.framesRun() + 1, world.clock().realTime(), dt);
        if (!m_planner.due(world, last)) return;
        m_renderer.setOutput(m_target.drawFramebuffer(), m_target.width(), m_target.height());
        m_renderer.draw(world);
        m_target.resolve();
        m_target.read(m_pixels);
        if (writeShot(o.screenshotDir, world, m_target.width(), m_target.height(), m_pixels))
            ++m_written;
    }
    int written() const { return m_written; }

private:
    GameSession& m_session;
    Renderer& m_renderer;
    render::RenderTarget& m_target;
    ShotPlanner m_planner;
    std::vector<std::uint8_t> m_pixels;
    int m_written = 0;
};

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's CPU time so far, every thread's (the software rasteriser's too).
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// TWINDAYS_PACING=off turns the window's pacing off (the bench's unpaced figure).
bool pacingWanted() {
    const char* v = std::getenv("TWINDAYS_PACING");
    return !(v && (std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0));
}

}  // namespace

FramePacer::FramePacer(double refreshHz) : m_period(1.0 / (refreshHz > 0 ? refreshHz : 60.0)) {}

double FramePacer::nextFrameAt(double frameStart, double swapReturned) {
    if (swapReturned - frameStart >= 0.9 * m_period) {
        // The swap waited for the display, or the frame took its whole period: no wait.
        m_due = -1;
        ++m_filled;
        return swapReturned;
    }
    double due = frameStart + m_period;
    // On the beat: this frame began within a quarter period of its due time.
    if (m_due > 0 && std::abs(frameStart - m_due) < 0.25 * m_period) due = m_due + m_period;
    m_due = due;
    ++m_waited;
    return std::max(due, swapReturned);
}

std::string screenshotName(World& world) {
    std::string name = world.sceneName();
    if (name == "Level1") name += fmt::format("-L{}", world.store().getInt("CurrentLevel", 0));
    return name;
}

namespace {

// Starts the game for a drawn run, with the interface unless the session already brought it;
// false (the reason printed, code set) when it cannot start.
bool startDrawnSession(GameSession& session, const Options& options,
                       std::unique_ptr<InterfaceSystem>& ui, int& code) {
    std::string error;
    if (!session.start(options, error, code)) {
        std::fprintf(stderr, "twindays: %s\n", error.c_str());
        return false;
    }
    if (!session.world().service<CanvasScreen>()) ui = installInterface(session.world());
    return true;
}

}  // namespace

int runScreenshots(const Options& options) {
    std::string error;
    if (!prepareShotDir(options.screenshotDir, error)) {
        std::fprintf(stderr, "twindays: %s\n", error.c_str());
        return 2;
    }
    render::SurfaceOptions so;
    so.offscreen = true;
    const int shotW = options.windowWidth, shotH = options.windowHeight;
    so.width = shotW;
    so.height = shotH;
    auto surface = render::DrawingSurface::open(so, error);
    if (!surface) {
        std::fprintf(stderr, "twindays: --screenshot: %s\n", error.c_str());
        return 1;
    }
    Renderer renderer;
    render::RenderTarget target;
    if (!renderer.init(error) ||
        !target.create(shotW, shotH, 4, error)) {
        std::fprintf(stderr, "twindays: --screenshot: %s\n", error.c_str());
        return 1;
    }
    int code = 0;
    int result = 0;
    {
        GameSession session;
        std::unique_ptr<InterfaceSystem> ui;
        if (!startDrawnSession(session, options, ui, code)) return code;
        World& world = session.world();
        if (CanvasScreen* screen = world.service<CanvasScreen>())
            screen->sizePixels = Vec2(shotW, shotH);
        ScreenshotSystem shots(session, renderer, target);
        renderer.attach(world);
        world.addSystem(&shots);
        result = runHeadless(session);
        world.removeSystem(&shots);
        renderer.detach(world);
        std::printf("twindays: %d screenshots in %s\n", shots.written(),
                    options.screenshotDir.c_str());
    }
    return result;
}

int runWindow(const Options& options) {
    std::string error;
    if (!options.screenshotDir.empty() && !prepareShotDir(options.screenshotDir, error)) {
        std::fprintf(stderr, "twindays: %s\n", error.c_str());
        return 2;
    }
    SdlInput::setHints();
    // The game and its sound first: the clips are synthesised on worker threads while the
    // window and its context are made (the slowest part of starting), so the first frame's
    // music is ready when it comes.
    GameSession session;
    int code = 0;
    std::unique_ptr<InterfaceSystem> ui;
    // Where the start goes, part by part: milliseconds since the process started at the end of
    // each (printed with the run's summary).
    struct StartParts {
        double game = 0, sound = 0, window = 0, renderer = 0, step = 0, draw = 0, shown = 0;
    } parts;
    RenderStats firstDraw;
    if (!startDrawnSession(session, options, ui, code)) return code;
    parts.game = msSinceStart();
    World& world = session.world();
    // The sound, unless the session already brought it.
    std::unique_ptr<SoundSystem> sound;
    if (!world.service<AudioOutput>()) sound = installSound(world);
    SoundSystem* soundSystem = dynamic_cast<SoundSystem*>(world.service<AudioOutput>());
    parts.sound = msSinceStart();
    // The textures the scene's meshes name, made on worker threads while the window and its
    // context are made (the slowest part of starting).
    {
        std::vector<std::string> names;
        world.visitAll([&](SceneObject& o) {
            if (auto* r = o.find<MeshRenderer>(); r && r->material && !r->material->texture.empty())
                names.push_back(r->material->texture);
        });
        render::makeTexturesAhead(names);
    }

    render::SurfaceOptions so;
    so.width = options.windowWidth;
    so.height = options.windowHeight;
    auto surface = render::DrawingSurface::open(so, error);
    if (!surface) {
        std::fprintf(stderr, "twindays: %s (--headless runs without a window)\n", error.c_str());
        return 1;
    }
    parts.window = msSinceStart();
    Renderer renderer;
    if (!renderer.init(error)) {
        std::fprintf(stderr, "twindays: %s\n", error.c_str());
        return 1;
    }
    renderer.attach(world);
    parts.renderer = msSinceStart();
    SdlInput sdlInput;

    int windowW = 0, windowH = 0;
    auto updateScreen = [&] {
        surface->windowSize(windowW, windowH);
        if (CanvasScreen* screen = world.service<CanvasScreen>())
            screen->sizePixels = Vec2(std::max(windowW, 1), std::max(windowH, 1));
    };
    updateScreen();

    bool running = true;
    bool focused = true, minimised = false, background = false;
    bool paused = false;
    auto setPaused = [&](bool nowPaused) {
        if (nowPaused == paused) return;
        paused = nowPaused;
        if (paused) {
            // As a phone game sent to the background: progress to the disk, sound off.
            session.store().syncToDisk();
            if (soundSystem) soundSystem->pauseAll();
        } else if (soundSystem) {
            soundSystem->resumeAll();
        }
    };
    auto handle = [&](const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: running = false; break;
        case SDL_APP_WILLENTERBACKGROUND: background = true; break;
        case SDL_APP_DIDENTERFOREGROUND: background = false; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_KEYDOWN:
        case SDL_FINGERDOWN:
            // Someone is using the window: it has the player's attention, whatever the
            // window system said about focus (without a window manager it may say nothing).
            focused = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
            case SDL_WINDOWEVENT_RESTORED:
                // Brought back by the player: as good as focused (a window system without a
                // window manager gives no focus back on its own).
                minimised = false;
                focused = true;
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED: minimised = false; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: updateScreen(); break;
            default: break;
            }
            break;
        default: break;
        }
        sdlInput.handleEvent(e, world.input(), Vec2(std::max(windowW, 1), std::max(windowH, 1)),
                             stripsOf(world));
        setPaused(!focused || minimised || background);
    };

    ShotPlanner planner;
    std::vector<std::uint8_t> pixels;
    int shotsWritten = 0;
    double firstFrameMs = -1;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();

    // Pacing: only where the swap shows the frame on a display.
    const bool pace = surface->presents() && pacingWanted();
    FramePacer pacer(surface->refreshRate());
    double swapSeconds = 0;
    long swaps = 0;
    double runStart = -1, cpuStart = 0;

    auto drawAndShow = [&](bool lastFrame, bool stepped) {
        int w = 0, h = 0;
        surface->drawableSize(w, h);
        renderer.setOutput(0, w, h);
        // The first frame's drawing is timed part by part (each part waited for).
        if (firstFrameMs < 0) renderer.setTimingPasses(true);
        world.draw();
        if (firstFrameMs < 0) {
            glFinish();  // the first frame's drawing, apart from its showing
            parts.draw = msSinceStart();
            renderer.setTimingPasses(false);
            firstDraw = renderer.stats();
        }
        if (stepped && !options.screenshotDir.empty() && planner.due(world, lastFrame)) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            render::readFramebuffer(w, h, pixels);
            if (writeShot(options.screenshotDir, world, w, h, pixels)) ++shotsWritten;
        }
        double before = steadySeconds();
        surface->swap();
        swapSeconds += steadySeconds() - before;
        ++swaps;
    };

    while (running) {
        const double frameStart = steadySeconds();
        if (runStart < 0) {
            runStart = frameStart;
            cpuStart = cpuSeconds();
        }
        SDL_Event e;
        // Paused, the loop sleeps until something happens instead of spinning.
        int got = paused ? SDL_WaitEventTimeout(&e, 250) : SDL_PollEvent(&e);
        bool exposed = false;
        while (got) {
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed = true;
            handle(e);
            got = SDL_PollEvent(&e);
        }
        if (!running) break;
        Uint64 now = SDL_GetPerformanceCounter();
        if (paused) {
            // Time stands still: the frame after the pause counts from here.
            last = now;
            if (exposed && !minimised) drawAndShow(false, false);
            continue;
        }
        double dt = std::min(static_cast<double>(now - last) / freq, kMaxFrameTime);
        last = now;
        if (options.fixedDt) dt = *options.fixedDt;
        session.frame(dt);
        if (firstFrameMs < 0) parts.step = msSinceStart();
        bool end = world.quitRequested() || limitReached(session, options, dt);
        drawAndShow(end, true);
        if (firstFrameMs < 0) {
            glFinish();  // the offscreen driver's swap does not wait for the picture
            firstFrameMs = msSinceStart();
            parts.shown = firstFrameMs;
        }
        if (end) break;
        if (pace) {
            // Sleep, not spin, until the next frame is due; nothing when the swap waited.
            double next = pacer.nextFrameAt(frameStart, steadySeconds());
            double wait = next - steadySeconds();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }

    int result = 0;
    if (auto* script = world.service<ScriptRunner>()) result = script->finish(world);
    result = finishAutoplay(session, result);
    if (options.frames || options.seconds || !options.screenshotDir.empty()) {
        double wall = runStart < 0 ? 0 : steadySeconds() - runStart;
        double cpu = runStart < 0 ? 0 : cpuSeconds() - cpuStart;
        long frames = std::max(session.framesRun(), 1L);
        std::printf("twindays: scene '%s', %ld frames drawn, first drawn frame %.1f ms after "
                    "start, %s, %s: %.1f fps, %.2f ms CPU a frame, swap %.2f ms, %ld frames waited "
                    "for their time%s\n",
                    world.sceneName().c_str(), session.framesRun(), firstFrameMs,
                    surface->rendererName().c_str(),
                    pace ? fmt::format("paced to {:.0f} Hz", 1.0 / pacer.period()).c_str()
                         : "not paced",
                    wall > 0 ? session.framesRun() / wall : 0.0, cpu / frames * 1e3,
                    swaps ? swapSeconds / swaps * 1e3 : 0.0, pacer.framesWaited(),
                    options.screenshotDir.empty()
                        ? ""
                        : fmt::format(", {} screenshots in {}", shotsWritten,
                                      options.screenshotDir)
                              .c_str());
    }
    if (options.frames || options.seconds) {
        std::printf("twindays: start to the first drawn frame, part by part (ms): game %.1f, "
                    "sound %.1f, window %.1f, renderer %.1f, first frame's step %.1f, its drawing "
                    "%.1f, its showing %.1f\n",
                    parts.game, parts.sound - parts.game, parts.window - parts.sound,
                    parts.renderer - parts.window, parts.step - parts.renderer,
                    parts.draw - parts.step, parts.shown - parts.draw);
        std::printf("twindays: the first frame's drawing (ms): interface layout and mesh sorting "
                    "%.1f, shadow map %.1f, scene %.1f, interface %.1f\n",
                    firstDraw.preparingMs, firstDraw.shadowMs, firstDraw.sceneMs,
                    firstDraw.interfaceMs);
    }
    renderer.detach(world);
    if (!session.finish(result) && result == 0) result = 1;
    return result;
}

int runDrawn(const Options& options) {
    if (options.headless) return runScreenshots(options);
    return runWindow(options);
}

}  // namespace td::app
