// The twindays executable run headless on a content scene: the log file's format, and the
// same run twice giving the same log, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Launches the built executable through the shell and judges it from outside, by its exit code and
// the files it writes. Each test that needs files takes a directory from tempDir, passes paths in
// it to run, reads the results back with slurp and removes the directory at its end. A file that
// cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns the exit code, or -1 when the shell did not exit normally, so a test expecting 0 or 2
// fails then too. Output is discarded; what a test inspects must come from a file.
int run(const std::string& args) {
    std::string cmd = std::string(TD_TWINDAYS_EXE) + " " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The process id keeps test processes running at once apart. Tests within one process get the same
// path.
fs::path tempDir() {
    fs::path d = fs::temp_directory_path() / ("twindays-e2e-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

TEST(HeadlessRun, LogFileFormatAndDeterminism) {
    fs::path dir = tempDir();
    // 150 frames of 0.02 come to 3 seconds of game time, enough to pass the heartbeat expected at
    // 2.020.
    std::string common = "--headless --scene Demo --fixed-dt 0.02 --frames 150 --save " +
                         (dir / "save.sqlite").string();
    ASSERT_EQ(run(common + " --log " + (dir / "a.log").string()), 0);
    ASSERT_EQ(run(common + " --log " + (dir / "b.log").string()), 0);
    std::string a = slurp(dir / "a.log");
    std::string b = slurp(dir / "b.log");
    EXPECT_EQ(a, b);
    // Each line: run time with three decimals, a tab, the text.
    std::istringstream lines(a);
    std::string line;
    int n = 0;
    std::regex format(R"(\d+\.\d{3}\t.+)");
    while (std::getline(lines, line)) {
        ++n;
        EXPECT_TRUE(std::regex_match(line, format)) << line;
    }
    // Also rules out two missing or empty logs, which would compare equal above.
    EXPECT_GE(n, 6);
    EXPECT_NE(a.find("0.000\tClock created: heartbeat\n"), std::string::npos);
    EXPECT_NE(a.find("\tClock heartbeat 4 at 2.020\n"), std::string::npos) << a;
    EXPECT_EQ(a.find("never woken"), std::string::npos);
    fs::remove_all(dir);
}

TEST(HeadlessRun, BadFlagsExitWithTwo) {
    EXPECT_EQ(run("--frames -3"), 2);
    EXPECT_EQ(run("--fixed-dt 5"), 2);
    EXPECT_EQ(run("--no-such-flag"), 2);
    EXPECT_EQ(run("--headless --scene NoSuchScene --frames 1"), 2);
    // A valid flag exits with 0, so 2 is not simply the answer to everything.
    EXPECT_EQ(run("--version"), 0);
}

}  // namespace

namespace {

TEST(HeadlessRun, ReportNamesScenesFramesAndProgress) {
    fs::path dir = tempDir();
    fs::path report = dir / "report.json";
    ASSERT_EQ(run("--headless --frames 30 --save " + (dir / "s.sqlite").string() + " --report " +
                  report.string()),
              0);
    std::string text = slurp(report);
    // The match includes line breaks and indentation, and the closing bracket proves that MainMenu
    // is the only scene listed.
    EXPECT_NE(text.find("\"scenes\": [\n    \"MainMenu\"\n  ]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"frames\": 30"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ShowRateDialog\": 2"), std::string::npos) << text;  // first opening
    EXPECT_EQ(run("--headless --frames 1 --save " + (dir / "s.sqlite").string() +
                  " --report /nonexistent-dir/r.json"),
              2);  // a report that cannot be written is found before the run, like --log
    fs::remove_all(dir);
}

}  // namespace
