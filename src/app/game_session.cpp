#include "app/game_session.h"

#include "platform/ui/ui_system.h"

#include "app/auto_player.h"
#include "app/run_report.h"
#include "app/script_runner.h"
#include "app/window_module.h"
#include "platform/ads/local_ad_service.h"
#include "platform/device/recording_device_service.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/back_key.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace td::app {

// What installGameServices() puts into a session's world; removed by finish().
struct GameServices {
    std::unique_ptr<NavSystem> nav;
    std::unique_ptr<PhysicsWorld> physics;
    // Fingers reach the interface in every run, headless ones too, so that a scenario's drags
    // turn the steering wheel and a tap lands where a finger would.
    std::unique_ptr<InterfaceSystem> ui;
    std::unique_ptr<LocalAdService> ads;
    std::unique_ptr<DeviceService> device;
    std::unique_ptr<ScriptRunner> script;
    std::unique_ptr<AutoPlayer> autoplay;
    std::unique_ptr<BackKeySystem> backKey;
    // Held by value, and its address is registered with the world, so the struct must stay at one
    // heap address while installed.
    RunReport report;
};

// Built navmeshes are cached beside the saved progress when --save is given (tests and
// scripted runs keep their own), else in the user's cache folder.
static std::string navCacheDir(const Options& o) {
    namespace fs = std::filesystem;
    if (!o.savePath.empty()) {
        fs::path p = fs::path(o.savePath).parent_path();
        // "runs/a.sqlite" gives "runs/navmesh"; a bare "a.sqlite" has no parent path and gives
        // "./navmesh".
        return ((p.empty() ? fs::path(".") : p) / "navmesh").string();
    }
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x)
        return (fs::path(x) / "twindays" / "navmesh").string();
    if (const char* h = std::getenv("HOME"); h && *h)
        return (fs::path(h) / ".cache" / "twindays" / "navmesh").string();
    return {};
}

// --- The game's services: ads, device, and a scenario script ----------------------------------
namespace {

// Reads the ads and store settings from content/settings.json (a bad value is an error naming
// the setting), loads the scenario script (a bad line is an error naming the file and line),
// and installs navigation, physics, the ad service, the device service and the script runner. A headless run opens
// no store links: its device service records and logs them instead.
std::unique_ptr<GameServices> installGameServices(GameSession& session, std::string& error,
                                                  int& exitCode) {
    const nlohmann::json& settings = session.content().settings();
    World& world = session.world();
    auto services = std::make_unique<GameServices>();

    AdSettings ads;
    StoreIdentity identity;
    std::string why;
    if (!readAdSettings(settings, ads, why) || !readStoreIdentity(settings, identity, why)) {
        error = fmt::format("settings.json: {}", why);
        exitCode = 1;
        return nullptr;
    }
    if (!session.options().scriptPath.empty()) {
        Script script;
        if (!loadScript(session.options().scriptPath, script, why)) {
            error = fmt::format("--script: {}", why);
            exitCode = 2;
            return nullptr;
        }
        services->script = std::make_unique<ScriptRunner>(std::move(script));
    }

    if (session.options().autoplay) {
        std::vector<int> levels;
        if (!parseAutoplayLevels(session.options().autoplayLevels, levels, why)) {
            error = fmt::format("--autoplay: {}", why);
            exitCode = 2;
            return nullptr;
        }
        services->autoplay = std::make_unique<AutoPlayer>(std::move(levels));
    }
    // Navigation first, so that agents have moved before the physics step looks at them.
    NavSettings nav;
    nav.cacheDir = navCacheDir(session.options());
    services->nav = installNavigation(world, nav);
    services->physics = installPhysics(world);
    services->ui = installInterface(world);
    services->ads = std::make_unique<LocalAdService>(world, ads);
    const WindowModule* drawn = nullptr;
    if (!session.options().headless) drawn = windowModule(why);
    if (drawn)
        services->device = drawn->makeDeviceService(world, identity);
    else
        services->device = std::make_unique<RecordingDeviceService>(&world, identity);
    world.setService<AdService>(services->ads.get());
    world.setService<VideoAdService>(services->ads.get());
    world.setService<DeviceService>(services->device.get());
    if (services->script) {
        world.addSystem(services->script.get());
        world.setService<ScriptRunner>(services->script.get());
    }
    if (services->autoplay) world.addSystem(services->autoplay.get());
    // After the script, whose key presses it routes to the topmost screen.
    services->backKey = installBackKey(world);
    world.addSystem(&services->report);
    return services;
}

void removeGameServices(GameSession& session, GameServices& s) {
    World& world = session.world();
    if (world.service<AdService>() == s.ads.get()) world.setService<AdService>(nullptr);
    if (world.service<VideoAdService>() == s.ads.get()) world.setService<VideoAdService>(nullptr);
    if (world.service<DeviceService>() == s.device.get()) world.setService<DeviceService>(nullptr);
    if (s.script) {
        world.removeSystem(s.script.get());
        world.setService<ScriptRunner>(nullptr);
    }
    world.removeSystem(&s.report);
    if (s.autoplay) world.removeSystem(s.autoplay.get());
    s.backKey.reset();
    s.ui.reset();
    // Colliders and agents leave their systems when their objects go; the systems must go while
    // the world still exists, after everything else that may hold scene objects.
    s.physics.reset();
    s.nav.reset();
}

}  // namespace

// With neither variable set, the path is relative to the working directory:
// ./twindays/progress.sqlite.
std::string defaultSavePath() {
    namespace fs = std::filesystem;
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = (fs::path(h) / ".local" / "share").string();
    else
        base = ".";
    return (fs::path(base) / "twindays" / "progress.sqlite").string();
}

GameSession::GameSession() = default;
GameSession::~GameSession() { finish(); }

bool GameSession::start(const Options& options, std::string& error, int& exitCode) {
    m_options = options;
    m_stderrSink = Log::addSink([](double, LogLevel level, std::string_view line) {
        if (level == LogLevel::Game || level == LogLevel::Info) return;
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
    m_countSink = Log::addSink([this](double, LogLevel, std::string_view) { ++m_logLines; });
    if (!options.logPath.empty() && !m_logFile.open(options.logPath, error)) {
        error = "--log: " + error;
        exitCode = 2;
        return false;
    }
    if (!options.reportPath.empty()) {
        m_reportFile = std::fopen(options.reportPath.c_str(), "w");
        if (!m_reportFile) {
            error = fmt::format("--report: cannot write {}: {}", options.reportPath,
                                std::strerror(errno));
            exitCode = 2;
            return false;
        }
    }
    std::string dir = findContentDir(options.contentDir, options.executablePath);
    if (!m_content.open(dir, error)) {
        error = (options.contentDir.empty() ? "content: " : "--content: ") + error;
        exitCode = options.contentDir.empty() ? 1 : 2;
        return false;
    }
    if (!m_content.settingsError().empty()) {
        // The ads and the store's identity come from there: the game cannot start without them.
        error = m_content.settingsError();
        exitCode = 1;
        return false;
    }
    if (!m_content.hasScene(options.scene)) {
        error = fmt::format("--scene: no scene named '{}' in {}", options.scene, dir);
        exitCode = 2;
        return false;
    }
    std::string savePath = options.savePath.empty() ? defaultSavePath() : options.savePath;
    m_store.open(savePath);  // reports a moved-aside or unusable file itself
    m_world.setStore(&m_store);
    m_world.setSceneSource(&m_content);
    m_services = installGameServices(*this, error, exitCode);
    if (!m_services) return false;
    m_world.loadNow(options.scene);
    return true;
}

void GameSession::frame(double dt) {
    m_world.frame(dt);
    ++m_frames;
}

const AutoPlayer* GameSession::autoPlayer() const {
    return m_services ? m_services->autoplay.get() : nullptr;
}

int GameSession::finishScript() {
    return m_services && m_services->script ? m_services->script->finish(m_world) : 0;
}

bool GameSession::finish(int exitCode) {
    if (m_finished) return true;
    m_finished = true;
    bool ok = true;
    if (m_services) {
        if (m_reportFile) {
            if (m_services->autoplay)
                m_services->report.setSection("autoplay", m_services->autoplay->reportJson());
            std::string error;
            ok = m_services->report.write(m_reportFile, m_options.reportPath, m_world, m_store,
                                          m_frames, m_logLines, exitCode, error);
            m_reportFile = nullptr;
            if (!ok) std::fprintf(stderr, "twindays: %s\n", error.c_str());
        }
        removeGameServices(*this, *m_services);
        m_services.reset();
    }
    if (m_reportFile) std::fclose(m_reportFile);  // the run never started
    m_reportFile = nullptr;
    m_store.syncToDisk();
    m_store.close();
    std::string logError;
    if (!m_logFile.close(logError)) {
        std::fprintf(stderr, "twindays: --log: %s\n", logError.c_str());
        ok = false;
    }
    if (m_stderrSink >= 0) Log::removeSink(m_stderrSink);
    if (m_countSink >= 0) Log::removeSink(m_countSink);
    return ok;
}

double headlessSafetyLimit(const Options& options, const AutoPlayer* player) {
    if (options.seconds) return *options.seconds;
    if (player)
        return std::max(kHeadlessSafetySeconds, 300.0 * static_cast<double>(player->levelsAsked()));
    return kHeadlessSafetySeconds;
}

bool runLengthReached(const Options& options, double timeLimit, long framesDone, double runTime,
                      double dt) {
    if (options.frames && framesDone >= *options.frames) return true;
    // Half a frame of slack: the frame that would end past the limit is not run.
    return runTime + dt * 0.5 >= timeLimit;
}

int finishAutoplay(const GameSession& session, int exitCode) {
    const AutoPlayer* player = session.autoPlayer();
    if (!player) return exitCode;
    for (const AutoPlayer::Result& r : player->results())
        std::printf("autoplay: %s\n", r.line().c_str());
    std::printf("autoplay: %d of %zu levels completed\n", player->completed(),
                player->levelsAsked());
    // A level it was asked to play and did not complete fails the run.
    if (exitCode == 0 && player->completed() < static_cast<int>(player->levelsAsked()))
        exitCode = 1;
    return exitCode;
}

int runHeadless(GameSession& session) {
    const Options& o = session.options();
    const double dt = o.fixedDt.value_or(1.0 / 60.0);
    const double limit = headlessSafetyLimit(o, session.autoPlayer());
    World& world = session.world();
    while (!world.quitRequested()) {
        if (runLengthReached(o, limit, session.framesRun(), world.clock().realTime(), dt)) break;
        session.frame(dt);
    }
    int exitCode = finishAutoplay(session, session.finishScript());
    std::string summary = fmt::format(
        "twindays headless: scene '{}', {} frames, {:.3f} s run time, {:.3f} s game time, "
        "{} scene loads, {} log lines, {} content errors",
        world.sceneName(), session.framesRun(), world.clock().realTime(), world.clock().time(),
        world.loadCount(), session.logLines(), Log::contentErrorCount());
    if (!session.finish(exitCode) && exitCode == 0) exitCode = 1;
    std::printf("%s\n", summary.c_str());
    return exitCode;
}

}  // namespace td::app
