#include "app/game_session.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace td::app {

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
    std::string dir = findContentDir(options.contentDir, options.executablePath);
    if (!m_content.open(dir, error)) {
        error = (options.contentDir.empty() ? "content: " : "--content: ") + error;
        exitCode = options.contentDir.empty() ? 1 : 2;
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
    m_world.loadNow(options.scene);
    m_contentErrorsAtStart = Log::contentErrorCount();
    return true;
}

void GameSession::frame(double dt) {
    m_world.frame(dt);
    ++m_frames;
}

void GameSession::finish() {
    if (m_finished) return;
    m_finished = true;
    m_store.syncToDisk();
    m_store.close();
    m_logFile.close();
    if (m_stderrSink >= 0) Log::removeSink(m_stderrSink);
    if (m_countSink >= 0) Log::removeSink(m_countSink);
}

int runHeadless(GameSession& session) {
    const Options& o = session.options();
    const double dt = o.fixedDt.value_or(1.0 / 60.0);
    const double limit = o.seconds.value_or(600.0);
    World& world = session.world();
    while (!world.quitRequested()) {
        if (o.frames && session.framesRun() >= *o.frames) break;
        if (!o.frames && world.clock().realTime() + dt * 0.5 >= limit) break;
        session.frame(dt);
    }
    std::string summary = fmt::format(
        "twindays headless: scene '{}', {} frames, {:.3f} s run time, {:.3f} s game time, "
        "{} scene loads, {} log lines, {} content errors",
        world.sceneName(), session.framesRun(), world.clock().realTime(), world.clock().time(),
        world.loadCount(), session.logLines(), Log::contentErrorCount());
    session.finish();
    std::printf("%s\n", summary.c_str());
    return 0;
}

}  // namespace td::app
