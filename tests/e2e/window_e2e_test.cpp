// The game in a real window on a virtual X display, played with pointer clicks sent through
// the window system (xdotool), as a person with a mouse plays it: from the main menu through
// level selection into level 1, paused, home again and out through the exit prompt. Where to
// click comes from the content's own layout, worked out by an in-process run of the same
// screens; what happened comes from the run's report.
#include "flow_game.h"

#include "platform/ads/local_ad_service.h"
#include "platform/ui/canvas_space.h"
#include "platform/ui/ui_components.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace td;
using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 1280, kHeight = 720;  // the window's size, as the game opens it

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "");
    for (std::string dir; std::getline(ss, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs a command line, returns what it printed (stdout), trimmed.
std::string output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Starts a program with this process's environment plus `env` (NAME=VALUE each, overriding).
// Everything is made before the fork: the child only execs.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        bool overridden = false;
        for (const std::string& o : env)
            if (v.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) overridden = true;
        if (!overridden) vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp, argv;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `limit` for the process to end; its exit code, or -1 (then it is killed).
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Where an element's centre is in the window: canvas units (origin bottom left) to window
// pixels (origin top left), on the window's screen with the strip the banner keeps.
struct Point {
    int x = -1, y = -1;
};
Point windowPoint(SceneObject* o) {
    if (!o || !o->find<UiRect>()) return {};
    Vec2 c = o->find<UiRect>()->canvasCentre();
    Vec2 p = canvasToScreen(c, Vec2(kWidth, kHeight), stripsOf(o->world()));
    return {static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f)};
}

// The buttons of the walk through the game, where a player finds them on each screen.
std::map<std::string, Point> planClicks() {
    std::map<std::string, Point> at;
    test::SaveFile save;
    // The game's own ads, as in the window: the menu's banner keeps its strip from then on.
    test::FlowGame game(save, "MainMenu", true);
    if (!game.started) return at;
    if (CanvasScreen* screen = game.world().service<CanvasScreen>())
        screen->sizePixels = Vec2(kWidth, kHeight);
    game.step();
    at["PlayButton"] = windowPoint(game.find("PlayButton"));
    game.click("PlayButton");
    game.runUntil([&] { return game.scene() == "LevelSelection"; });
    game.step();
    at["Level1Button"] = windowPoint(game.find("Level1Button"));
    game.click("Level1Button");
    game.runUntil([&] { return game.find("OkButton") != nullptr; });
    at["OkButton"] = windowPoint(game.find("OkButton"));
    game.click("OkButton");
    game.runUntil([&] { return game.find("PauseButton") != nullptr; });
    at["PauseButton"] = windowPoint(game.find("PauseButton"));
    game.click("PauseButton");
    game.runUntil([&] { return game.find("HomeButton") || game.find("GameHomeButton"); });
    for (const char* home : {"HomeButton", "GameHomeButton"})
        if (SceneObject* o = game.find(home)) at["Home"] = windowPoint(o);
    if (at.count("Home")) {
        game.find("HomeButton") ? game.click("HomeButton") : game.click("GameHomeButton");
        game.runUntil([&] { return game.scene() == "MainMenu"; });
        game.step(2);
        // An ad card offered on the way home would take the back key first (the window's run
        // has none).
        auto* ads = dynamic_cast<LocalAdService*>(game.world().service<AdService>());
        if (ads) game.runUntil([&] { return !ads->interstitialShowing(); });
        game.pressBack();
        game.step();
        at["YesButton"] = windowPoint(game.find("YesButton"));
    }
    return at;
}

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool"))
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
        dir = fs::temp_directory_path() / ("twindays-window-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The content as it is, but with no ad cards, which would come and go on their own
        // timers between the clicks.
        const char* content = std::getenv("TWINDAYS_CONTENT");
        ASSERT_NE(content, nullptr);
        fs::copy(content, dir / "content", fs::copy_options::recursive);
        std::ifstream in(dir / "content" / "settings.json");
        nlohmann::json settings = nlohmann::json::parse(in);
        settings["ads"]["interstitials"] = "never";
        std::ofstream(dir / "content" / "settings.json") << settings.dump(2);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten",
                      "tcp"},
                     {});
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display = ":" + number;
    }
    void TearDown() override {
        if (game > 0) waitFor(game, 0ms);
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::string xdotool(const std::string& args) {
        return output("DISPLAY=" + display + " timeout 20 xdotool " + args + " 2>/dev/null");
    }
    void click(const std::string& window, Point p) {
        ASSERT_GE(p.x, 0);
        xdotool("mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y));
        std::this_thread::sleep_for(100ms);
        xdotool("mousedown 1");
        std::this_thread::sleep_for(120ms);
        xdotool("mouseup 1");
    }
    // Waits until the log holds `text` at least `times` times; false after `limit`.
    bool logShows(const std::string& text, int times, std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(dir / "run.log");
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string log = ss.str();
            int n = 0;
            for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
            if (n >= times) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    fs::path dir;
    std::string display;
    pid_t xvfb = -1, game = -1;
};

TEST_F(WindowRun, MouseClicksPlayFromTheMenuIntoALevelAndBack) {
    const std::map<std::string, Point> at = planClicks();
    for (const char* name : {"PlayButton", "Level1Button", "OkButton", "PauseButton", "Home", "YesButton"})
        ASSERT_TRUE(at.count(name) && at.at(name).x >= 0) << "no place for " << name;

    const fs::path report = dir / "report.json";
    game = spawn({TD_TWINDAYS_EXE, "--content", (dir / "content").string(), "--save",
                  (dir / "save.sqlite").string(), "--log", (dir / "run.log").string(), "--report",
                  report.string()},
                 {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
    const std::string window = xdotool("search --sync --name '^twindays$'");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string first = window.substr(0, window.find('\n'));
    // Each click waits for its screen to be there (the log says when a scene is loaded), then
    // a moment for its start-up; the sanitizer build draws a good deal slower.
    ASSERT_TRUE(logShows("[info] scene 'MainMenu'", 1, 20s)) << "the menu never came";
    std::this_thread::sleep_for(1500ms);
    click(first, at.at("PlayButton"));
    ASSERT_TRUE(logShows("[info] scene 'LevelSelection'", 1, 20s)) << "Play led nowhere";
    std::this_thread::sleep_for(1000ms);
    click(first, at.at("Level1Button"));
    ASSERT_TRUE(logShows("Level in GamePlay: 1", 1, 20s)) << "level 1 did not start";
    // The objective's text is typed in (game time) before its OK button shows, and a loaded host
    // draws slowly, so the taps are made in rounds until Home has led back to the menu: OK, the
    // pause button, then Home. A tap made before its button shows lands on the scene or on a
    // control that ignores a short tap, so a round that comes too early changes nothing.
    bool home = false;
    for (int round = 0; round < 5 && !home; ++round) {
        std::this_thread::sleep_for(round == 0 ? 3000ms : 1500ms);
        click(first, at.at("OkButton"));
        std::this_thread::sleep_for(1000ms);
        click(first, at.at("PauseButton"));
        std::this_thread::sleep_for(1000ms);
        click(first, at.at("Home"));
        home = logShows("[info] scene 'MainMenu'", 2, round == 4 ? 20s : 6s);
    }
    ASSERT_TRUE(home) << "Home led nowhere";
    std::this_thread::sleep_for(1500ms);
    xdotool("key --window " + first + " Escape");
    std::this_thread::sleep_for(1000ms);
    click(first, at.at("YesButton"));

    const int code = waitFor(game, 20s);
    game = -1;
    EXPECT_EQ(code, 0);
    std::ifstream in(report);
    ASSERT_TRUE(in.good()) << "no report";
    nlohmann::json r = nlohmann::json::parse(in);
    std::vector<std::string> scenes = r.at("scenes").get<std::vector<std::string>>();
    // Menu, level selection, the level, the menu again (a loading step may sit between).
    std::vector<std::string> wanted{"MainMenu", "LevelSelection", "Level1", "MainMenu"};
    std::size_t next = 0;
    for (const std::string& s : scenes)
        if (next < wanted.size() && s == wanted[next]) ++next;
    std::string seen;
    for (const std::string& s : scenes) seen += s + " ";
    EXPECT_EQ(next, wanted.size()) << "scenes: " << seen;
}

}  // namespace

namespace {

// Peak memory of a drawn run without a display (SDL's offscreen driver), as its report says.
double peakOfDrawnRun(const fs::path& dir, int frames) {
    const fs::path report = dir / ("report-" + std::to_string(frames) + ".json");
    // Under the address sanitizer freed memory is held back in a quarantine (256 MiB by
    // default), which would read as growth: keep it small for this measure.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + ":quarantine_size_mb=1";
    const std::string cmd = "env -u DISPLAY SDL_AUDIODRIVER=dummy ASAN_OPTIONS='" + asanOptions + "' " +
                            std::string(TD_TWINDAYS_EXE) +
                            " --scene MainMenu --frames " + std::to_string(frames) + " --save " +
                            (dir / "save.sqlite").string() + " --report " + report.string() +
                            " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    std::ifstream in(report);
    nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    return r.is_discarded() ? -1 : r.value("peakMemoryMiB", -1.0);
}

// Without a display nothing is shown and swapping waits for nothing: frames must still be
// drawn one by one, not queued up in memory.
TEST(DrawnRunWithoutDisplay, MemoryStaysFlatOverHundredsOfFrames) {
    const fs::path dir = fs::temp_directory_path() / ("twindays-offscreen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const double shortRun = peakOfDrawnRun(dir, 30);
    const double longRun = peakOfDrawnRun(dir, 330);
    fs::remove_all(dir);
    ASSERT_GT(shortRun, 0) << "the drawn run failed (no GL?)";
    ASSERT_GT(longRun, 0);
    EXPECT_LT(longRun - shortRun, 20.0) << shortRun << " MiB after 30 frames, " << longRun << " after 330";
}

}  // namespace
