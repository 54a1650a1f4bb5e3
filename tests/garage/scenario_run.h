// Runs the twindays executable headless over a scenario script kept in tests/e2e/scripts/, with
// a fresh save file that the test may fill first, and collects its exit code and output.
#pragma once

#include "platform/store/store.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace td::test {

class ScenarioRun {
public:
    ScenarioRun() {
        static int n = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("twindays-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(m_dir);
    }
    ~ScenarioRun() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    // Writes a key into the save before the run.
    void setInt(const std::string& key, int value) {
        Store s;
        s.open(savePath());
        s.setInt(key, value);
        s.close();
    }
    std::string savePath() const { return (m_dir / "save.sqlite").string(); }
    std::string logPath() const { return (m_dir / "run.log").string(); }

    // Runs the script headless; true when the executable exits with 0.
    bool run(const std::string& script, const std::string& extra = "") {
        std::string path =
            (std::filesystem::path(TD_TEST_FIXTURES).parent_path() / "e2e" / "scripts" / script)
                .string();
        std::string cmd = std::string(TD_TWINDAYS_EXE) + " --headless --save " + savePath() +
                          " --log " + logPath() + " --script " + path + " " + extra + " 2>&1";
        output.clear();
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return false;
        char buf[4096];
        while (std::size_t got = std::fread(buf, 1, sizeof buf, p)) output.append(buf, got);
        int status = pclose(p);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code == 0;
    }
    // The game's log of the last run.
    std::string log() const {
        std::string text;
        if (FILE* f = std::fopen(logPath().c_str(), "r")) {
            char buf[4096];
            while (std::size_t got = std::fread(buf, 1, sizeof buf, f)) text.append(buf, got);
            std::fclose(f);
        }
        return text;
    }
    // A saved key after the run.
    int savedInt(const std::string& key, int fallback = -1) {
        Store s;
        s.open(savePath());
        int v = s.getInt(key, fallback);
        s.close();
        return v;
    }

    std::string output;
    int code = -1;

private:
    std::filesystem::path m_dir;
};

}  // namespace td::test
