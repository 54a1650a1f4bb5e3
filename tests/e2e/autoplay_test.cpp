// The built-in player: which levels it is told to play, and a run through the real screens.
#include "app/auto_player.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Tests the level list parser in-process against a table of accepted and refused texts, then
// starts the game executable as a child process and judges it by its standard output and exit
// code. The process run works on a fresh save in a folder of its own, so which levels are open
// does not depend on earlier play.
TEST(Autoplay, LevelLists) {
    struct Case {
        const char* text;
        std::vector<int> levels;  // empty: refused
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"3", {3}},
        {"1-3,5", {1, 2, 3, 5}},
        {"10", {10}},
        {"0", {}},
        {"11", {}},
        {"4-2", {}},
        {"2,x", {}},
        {"1-", {}},
        {"1 2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> out;
        std::string error;
        bool ok = td::app::parseAutoplayLevels(c.text, out, error);
        EXPECT_EQ(ok, !c.levels.empty()) << error;
        if (ok) {
            EXPECT_EQ(out, c.levels);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

std::string runCapture(const std::string& args, int& code) {
    std::string cmd = std::string(TD_TWINDAYS_EXE) + " " + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    // Releasing the pointer first leaves this as the one close of the pipe, and the close is what
    // yields the child's wait status. A child ended by a signal gives -1, which matches no
    // expected code.
    int rc = pclose(pipe.release());
    code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

TEST(Autoplay, PlaysThroughTheScreensFromAFreshSave) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("twindays-autoplay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string save = "--save " + (dir / "s.sqlite").string();
    int code = 0;
    std::string out = runCapture("--headless --autoplay=1-2 " + save, code);
    EXPECT_EQ(code, 0) << out;
    // Level 1 is open and is played to its end; level 2 is still locked on a fresh save.
    EXPECT_NE(out.find("autoplay: level 1: failed"), std::string::npos) << out;
    EXPECT_NE(out.find("autoplay: level 2: locked"), std::string::npos) << out;
    EXPECT_NE(out.find("scene 'MainMenu'"), std::string::npos) << out;  // it came back home
    // Level 11 is past the last of the ten levels, so the list is refused and the process exits
    // with 2.
    runCapture("--headless --autoplay=11 " + save, code);
    EXPECT_EQ(code, 2);
    fs::remove_all(dir);
}

}  // namespace
