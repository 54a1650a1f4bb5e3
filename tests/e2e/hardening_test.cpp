// The twindays executable given what a hostile or unlucky user gives it: content that used to
// crash it, run lengths that never ended, output places that cannot be written. Each case runs
// the real binary on a copy of the real content, changed in one place.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct Outcome {
    int code = -1;       // the exit code; -1 when the process was killed by a signal
    int signal = 0;      // the signal that ended it, if one did
    std::string out;     // stdout and stderr together
};

// Runs the executable with args (already quoted for the shell), with a time limit so that a
// run that never ends fails the test instead of hanging it.
Outcome twindays(const std::string& args, const fs::path& scratch, int timeLimitSeconds = 60) {
    fs::path outFile = scratch / "out.txt";
    std::string cmd = "timeout -s KILL " + std::to_string(timeLimitSeconds) + " " +
                      std::string(TD_TWINDAYS_EXE) + " " + args + " >" + outFile.string() +
                      " 2>&1";
    int rc = std::system(cmd.c_str());
    Outcome r;
    if (WIFEXITED(rc)) {
        r.code = WEXITSTATUS(rc);
        // timeout's own code when the limit struck; the shell's 128 + signal when a signal did.
        if (r.code == 137) r.code = -1, r.signal = SIGKILL;
        if (r.code > 128 && r.code < 160) r.signal = r.code - 128, r.code = -1;
    } else if (WIFSIGNALED(rc)) {
        r.signal = WTERMSIG(rc);
    }
    r.out = slurp(outFile);
    return r;
}

class Hardening : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("twindays-hardening-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A fresh copy of the real content folder.
    fs::path content(const std::string& name = "content") {
        fs::path to = m_dir / name;
        fs::remove_all(to);
        fs::copy(TD_CONTENT_DIR, to, fs::copy_options::recursive);
        return to;
    }
    std::string save() const { return (m_dir / "progress.sqlite").string(); }
    std::string headless(const fs::path& contentDir, const std::string& more) const {
        return "--headless --content " + contentDir.string() + " --save " + save() + " " + more;
    }
    const fs::path& dir() const { return m_dir; }

private:
    fs::path m_dir;
};

// Replaces the first occurrence of what in the file, failing the test when it is not there.
void edit(const fs::path& file, const std::string& what, const std::string& with) {
    std::string text = slurp(file);
    std::size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what << " not in " << file;
    text.replace(at, what.size(), with);
    spit(file, text);
}

// --- Content that crashed the game ----------------------------------------------------------

TEST_F(Hardening, NumbersTooLargeForADoubleAreContentErrorsWithFileAndPlace) {
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"scenes/Big.json", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
         "scenes/Big.json: line 1, column 41: number overflow parsing '1e400'"},
        {"templates/Huge.json", "{\"object\": {\n  \"name\": \"H\", \"scale\": -1e999}}",
         "templates/Huge.json: line 2, column 25: number overflow parsing '-1e999'"},
        {"materials/extra.json", R"({"materials": [{"name": "x", "shininess": 1e400}]})",
         "materials/extra.json: line 1, column 43: number overflow parsing '1e400'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path dir = content();
        spit(dir / c.file, c.text);
        Outcome v = twindays("validate --content " + dir.string(), this->dir());
        EXPECT_EQ(v.code, 1) << v.out;
        EXPECT_NE(v.out.find(c.expected), std::string::npos) << v.out;
        // The run carries on past it: the broken file is a content error, the menu plays.
        Outcome r = twindays(headless(dir, "--frames 10"), this->dir());
        EXPECT_EQ(r.code, 0) << r.out;
    }
    // The broken scene itself loads as far as it can.
    fs::path dir = content();
    spit(dir / "scenes/Big.json", cases[0].text);
    Outcome r = twindays(headless(dir, "--scene Big --frames 10"), this->dir());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("[content] scenes/Big.json: line 1, column 41: number overflow"),
              std::string::npos)
        << r.out;
}

TEST_F(Hardening, ABrokenSettingsFileStopsTheStartWithItsPlaceNotAnAbort) {
    fs::path dir = content();
    edit(dir / "settings.json", "1.5", "1e400");
    Outcome v = twindays("validate --content " + dir.string(), this->dir());
    EXPECT_EQ(v.code, 1) << v.out;
    EXPECT_NE(v.out.find("settings.json: line "), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("number overflow parsing '1e400'"), std::string::npos) << v.out;
    Outcome r = twindays(headless(dir, "--frames 5"), this->dir());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_NE(r.out.find("twindays: settings.json: line "), std::string::npos) << r.out;
}

TEST_F(Hardening, ATemplateWhoseCopyPlacesItselfIsPlacedOnceAndValidateNamesTheLoop) {
    // The main menu's behaviour places "Orrindale" at its creation; put it inside "Orrindale".
    for (const char* cls : {"MainMenuScriptNew", "levelManager"}) {
        SCOPED_TRACE(cls);
        fs::path dir = content();
        edit(dir / "templates/Orrindale.json", R"({"class": "MyVellumSingleton"})",
             std::string(R"({"class": "MyVellumSingleton"}, {"class": ")") + cls + "\"}");
        Outcome v = twindays("validate --content " + dir.string(), this->dir());
        EXPECT_EQ(v.code, 1) << v.out;
        EXPECT_NE(v.out.find(std::string("templates/Orrindale.json: Orrindale [") + cls +
                             "]: places the template 'Orrindale', which leads back to "
                             "'Orrindale' itself"),
                  std::string::npos)
            << v.out;
        Outcome r = twindays(headless(dir, "--frames 30"), this->dir());
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_NE(r.out.find("[content] the template 'Orrindale' is placed from inside its own "
                             "placement"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(Hardening, DeepNestingIsRefusedPastItsLimitAndNeverOverflowsTheStack) {
    fs::path dir = content();
    auto nested = [](int depth) {
        std::string s = R"({"objects": [)";
        for (int i = 0; i < depth; ++i) s += R"({"name": "N)" + std::to_string(i) + R"(", "children": [)";
        for (int i = 0; i < depth; ++i) s += "]}";
        return s + "]}";
    };
    spit(dir / "scenes/Deep.json", nested(20000));
    spit(dir / "scenes/Deeper.json", nested(150));
    spit(dir / "scenes/Fine.json", nested(100));
    Outcome v = twindays("validate --content " + dir.string(), this->dir());
    EXPECT_EQ(v.code, 1) << v.out.substr(0, 2000);
    EXPECT_NE(v.out.find("scenes/Deep.json: line 1, column "), std::string::npos);
    EXPECT_NE(v.out.find("nested deeper than 512 levels of arrays and objects"), std::string::npos);
    EXPECT_NE(v.out.find("/N99/N100: objects nested deeper than 100 levels"), std::string::npos)
        << v.out.substr(0, 2000);
    EXPECT_EQ(v.out.find("scenes/Fine.json"), std::string::npos) << v.out.substr(0, 2000);
    for (const char* scene : {"Deep", "Deeper", "Fine"}) {
        SCOPED_TRACE(scene);
        Outcome r = twindays(headless(dir, std::string("--frames 5 --scene ") + scene), this->dir());
        EXPECT_EQ(r.code, 0) << r.out.substr(0, 2000);
        EXPECT_EQ(r.signal, 0);
    }
}

// --- Runs that never ended ------------------------------------------------------------------

TEST_F(Hardening, RunLengthsThatCannotEndAreRefusedNamingTheFlag) {
    struct Case {
        const char* args;
        const char* expected;
    };
    const Case cases[] = {
        {"--seconds inf", "--seconds: 'inf' is not a number of seconds from 0 to 1000000"},
        {"--seconds 1e308", "--seconds: '1e308'"},
        {"--seconds -1e999", "--seconds: '-1e999'"},
        {"--seconds nan", "--seconds: 'nan'"},
        {"--seconds 1000001", "--seconds: '1000001'"},
        {"--frames 60000001", "--frames: '60000001' is not a whole number of frames from 0 to 60000000"},
        {"--frames 99999999999999999999", "--frames: '99999999999999999999'"},
        {"--frames 1e9", "--frames: '1e9'"},
        {"--save ''", "--save: an empty path"},
        {"--report ''", "--report: an empty path"},
        {"--log ''", "--log: an empty path"},
    };
    fs::path dir = content();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // --save comes last, so that an empty --save is the one given.
        Outcome r = twindays("--headless --content " + dir.string() + " --save " + save() + " " +
                             c.args,
                         this->dir(), 20);
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("headless:"), std::string::npos) << "it ran: " << r.out;
    }
}

TEST_F(Hardening, WithBothFlagsTheRunStopsAtWhicheverComesFirstAndTheSafetyLimitHolds) {
    fs::path dir = content();
    auto framesOf = [](const std::string& out) {
        std::smatch m;
        static const std::regex re(R"(headless: scene '[^']*', (\d+) frames, ([0-9.]+) s run time)");
        return std::regex_search(out, m, re) ? std::stol(m[1]) : -1L;
    };
    // Seconds first: 1 s of 1/60 s frames.
    Outcome a = twindays(headless(dir, "--frames 1000 --seconds 1"), this->dir());
    EXPECT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(framesOf(a.out), 60) << a.out;
    // Frames first.
    Outcome b = twindays(headless(dir, "--frames 30 --seconds 100"), this->dir());
    EXPECT_EQ(framesOf(b.out), 30) << b.out;
    // --frames alone no longer lifts the 600 s limit: 1 s frames stop at 600.
    Outcome c = twindays(headless(dir, "--fixed-dt 1 --frames 5000"), this->dir());
    EXPECT_EQ(c.code, 0) << c.out;
    EXPECT_EQ(framesOf(c.out), 600) << c.out;
    // --seconds sets it.
    Outcome d = twindays(headless(dir, "--fixed-dt 1 --seconds 700"), this->dir());
    EXPECT_EQ(framesOf(d.out), 700) << d.out;
}

// --- Output that failed silently ------------------------------------------------------------

TEST_F(Hardening, AReportOrLogThatCannotBeWrittenFailsTheRun) {
    fs::path dir = content();
    for (const char* flag : {"--report", "--log"}) {
        SCOPED_TRACE(flag);
        // A full disk: found when the run writes, and the run fails with the cause.
        Outcome full = twindays(headless(dir, std::string("--frames 5 ") + flag + " /dev/full"),
                            this->dir());
        EXPECT_EQ(full.code, 1) << full.out;
        EXPECT_NE(full.out.find(std::string("twindays: ") + flag +
                                ": cannot write /dev/full: No space left on device"),
                  std::string::npos)
            << full.out;
        // A place that cannot be written: found before the run starts.
        std::string nowhere = (this->dir() / "no-such-folder" / "file").string();
        Outcome missing = twindays(headless(dir, std::string("--frames 5 ") + flag + " " + nowhere),
                               this->dir());
        EXPECT_EQ(missing.code, 2) << missing.out;
        EXPECT_NE(missing.out.find(std::string(flag) + ": cannot write " + nowhere),
                  std::string::npos)
            << missing.out;
        EXPECT_EQ(missing.out.find("headless:"), std::string::npos) << "it ran: " << missing.out;
    }
    // A report that can be written is still whole.
    fs::path report = this->dir() / "report.json";
    Outcome ok = twindays(headless(dir, "--frames 5 --report " + report.string()), this->dir());
    EXPECT_EQ(ok.code, 0) << ok.out;
    EXPECT_NE(slurp(report).find("\"frames\": 5"), std::string::npos) << slurp(report);
}

}  // namespace
