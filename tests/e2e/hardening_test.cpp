// The twindays executable given what a hostile or unlucky user gives it: content that used to
// crash it, run lengths that never ended, output places that cannot be written. Each case runs
// the real binary on a copy of the real content, changed in one place.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pwd.h>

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

// A scene button names its scene in the content: validation finds a name no scene has, as the
// run finds it only when the button is pressed.
TEST_F(Hardening, ValidateFindsTheSceneAButtonNamesThatDoesNotExist) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("sceneName": "LevelSelection12")",
         "scenes/LevelSelection.json: Canvas/BusLevelsButton [SceneButtonScript]: loads the scene "
         "'LevelSelection12', which does not exist"},
        {R"("sceneName": "")",
         "scenes/LevelSelection.json: Canvas/BusLevelsButton [SceneButtonScript]: names no scene to "
         "load"},
    };
    for (const auto& [with, expected] : cases) {
        SCOPED_TRACE(with);
        fs::path dir = content();
        edit(dir / "scenes/LevelSelection.json", R"("sceneName": "LevelSelection11")", with);
        Outcome v = twindays("validate --content " + dir.string(), this->dir());
        EXPECT_EQ(v.code, 1) << v.out;
        EXPECT_NE(v.out.find(expected), std::string::npos) << v.out;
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

// The report holds names from the save and from the content's file names, which need not be
// UTF-8: the run writes them with U+FFFD in place of each bad byte and ends as it should.
TEST_F(Hardening, AReportOfNamesThatAreNotUtf8IsWritten) {
    fs::path dir = content();
    spit(dir / "scenes/Bad\xff.json", R"({"objects": []})");
    ASSERT_EQ(twindays("prefs set \"$(printf 'Cash\\377')\" 3 --save " + save(), this->dir()).code, 0);
    fs::path report = this->dir() / "report.json";
    Outcome r = twindays(headless(dir, "--frames 5 --scene \"$(printf 'Bad\\377')\" --report " +
                                           report.string()),
                         this->dir());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.signal, 0) << r.out;
    const std::string text = slurp(report);
    EXPECT_NE(text.find("\"Cash\xef\xbf\xbd\": 3"), std::string::npos) << text;
    EXPECT_NE(text.find("\"finalScene\": \"Bad\xef\xbf\xbd\""), std::string::npos) << text;
}

// What prefs list and get print is their answer: a full disk under it fails the command.
TEST_F(Hardening, PrefsOutputThatCannotBeWrittenFailsTheCommand) {
    const std::string file = (dir() / "out.sqlite").string();
    ASSERT_EQ(twindays("prefs set UserCash 1500 --save " + file, dir()).code, 0);
    const std::string errors = (dir() / "err.txt").string();
    for (const auto& [action, args] : {std::pair{"list", ""}, std::pair{"get", " UserCash"}}) {
        SCOPED_TRACE(action);
        int rc = std::system((std::string(TD_TWINDAYS_EXE) + " prefs " + action + args + " --save " + file +
                              " >/dev/full 2>" + errors)
                                 .c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 1) << slurp(errors);
        EXPECT_NE(slurp(errors).find(std::string("prefs ") + action + ": cannot write the output: No space left on device"),
                  std::string::npos)
            << slurp(errors);
    }
    // Written where it can be, the answer is whole and the command succeeds.
    Outcome ok = twindays("prefs get UserCash --save " + file, dir());
    EXPECT_EQ(ok.code, 0) << ok.out;
    EXPECT_EQ(ok.out, "1500\n");
}

// --- Healthy saves that were thrown away -----------------------------------------------------

// Runs sql on the file with SQLite itself (as another program would).
void sqlite(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// The names in a folder, sorted, as one line.
std::string listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out;
}

struct KeptCase {
    const char* what;
    bool asNobody;            // run as the user nobody (the file stays root's)
    const char* journal;      // the save's journal mode
    mode_t mode;              // the save's permissions
    const char* wrapper;      // shell words put before the executable
    const char* cause;        // in the one warning
    bool valuesReadable;      // the run plays on from the file's values
};

TEST_F(Hardening, AHealthySaveThatCannotBeWrittenIsKeptAndPlayGoesOnFromItsValues) {
    const KeptCase cases[] = {
        {"read-only in rollback-journal mode", true, "DELETE", 0644, "", "the file is read-only",
         true},
        {"the user may not read it", true, "WAL", 0600, "", "Permission denied", false},
        // A file-size limit of 0 stands in for a full disk: no -shm file can be made.
        {"a full disk", false, "WAL", 0644, "bash -c 'trap \"\" XFSZ; ulimit -f 0; exec \"$0\" \"$@\"' ",
         "disk I/O error", true},
    };
    const passwd* nobody = ::getpwnam("nobody");
    fs::path dir = content();
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && (::geteuid() != 0 || !nobody || std::system("command -v runuser >/dev/null") != 0)) {
            ADD_FAILURE() << "needs root, the user nobody and runuser to take another user's part";
            continue;
        }
        fs::path folder = this->dir() / (std::string("save-") + std::to_string(&c - cases));
        fs::create_directories(folder);
        // The folder is the player's to write in; only the file is not.
        if (c.asNobody) ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        fs::path file = folder / "progress.sqlite";
        Outcome made = twindays("prefs set UserCash 1500 --save " + file.string(), this->dir());
        ASSERT_EQ(made.code, 0) << made.out;
        sqlite(file, std::string("PRAGMA journal_mode=") + c.journal);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const std::string before = slurp(file);
        const std::string filesBefore = listing(folder);
        // Output goes through a pipe, which the file-size limit does not reach; the report
        // comes out there too (or, for nobody, in the folder that is theirs), and the exit
        // code after it.
        std::string report = c.asNobody ? (folder / "report.json").string() : "/dev/stdout";
        std::string run = std::string("{ ") + (c.asNobody ? "runuser -u nobody -- " : "") +
                          c.wrapper + TD_TWINDAYS_EXE + " --headless --frames 10 --content " +
                          dir.string() + " --save " + file.string() +
                          " --report " + report + "; echo \"exit $?\"; } 2>&1 | cat >" +
                          (this->dir() / "out.txt").string();
        ASSERT_EQ(std::system(run.c_str()), 0);
        std::string out = slurp(this->dir() / "out.txt");
        if (c.asNobody) out += slurp(report);
        EXPECT_NE(out.find("\nexit 0\n"), std::string::npos) << out;
        EXPECT_NE(out.find("[warn] the saved progress at " + file.string() + " cannot be written ("),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(c.cause), std::string::npos) << out;
        EXPECT_NE(out.find("the file is left as it is"), std::string::npos) << out;
        EXPECT_EQ(out.find("moved"), std::string::npos) << out;
        std::size_t warnings = 0;
        for (std::size_t at = out.find("[warn]"); at != std::string::npos; at = out.find("[warn]", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 1u) << out;
        // Untouched: the same bytes, nothing moved aside (SQLite may leave its empty side files
        // when it tried the file in WAL mode).
        EXPECT_EQ(slurp(file), before);
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos)
                << listing(folder) << " (was " << filesBefore << ")";
        if (c.valuesReadable)
            EXPECT_NE(out.find("\"UserCash\": 1500"), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("\"UserCash\""), std::string::npos) << out;
        // prefs reads it as well, and refuses to change it.
        std::string asUser = c.asNobody ? "runuser -u nobody -- " : "";
        std::string prefs = asUser + c.wrapper + TD_TWINDAYS_EXE + " prefs ";
        std::string listOut = (this->dir() / "list.txt").string();
        std::system(("{ " + prefs + "list --save " + file.string() +
                     " 2>/dev/null; echo \"exit $?\"; } | cat >" + listOut)
                        .c_str());
        if (c.valuesReadable) EXPECT_EQ(slurp(listOut), "UserCash\t1500\nexit 0\n");
        std::system(("{ " + prefs + "set UserCash 1 --save " + file.string() +
                     " 2>&1; echo \"exit $?\"; } | cat >" + listOut)
                        .c_str());
        EXPECT_NE(slurp(listOut).find("prefs set: nothing was changed\nexit 1\n"), std::string::npos)
            << slurp(listOut);
        EXPECT_EQ(slurp(file), before);
    }
}

TEST_F(Hardening, AnotherProgramsDatabaseIsRefusedAndLeftAsItWas) {
    fs::path dir = content();
    struct Case {
        const char* what;
        const char* sql;
    };
    const Case cases[] = {
        {"a table of its own", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); "
                               "INSERT INTO notes (text) VALUES ('mine');"},
        {"a table of its own beside ours",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID; "
         "CREATE TABLE notes (text TEXT);"},
        {"a table called prefs of other columns", "CREATE TABLE prefs (name TEXT, setting TEXT);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = this->dir() / (std::string("other-") + std::to_string(&c - cases) + ".db");
        sqlite(file, c.sql);
        const std::string before = slurp(file);
        for (const char* action : {"list", "get UserCash", "set UserCash 5", "reset"}) {
            SCOPED_TRACE(action);
            Outcome p = twindays(std::string("prefs ") + action + " --save " + file.string(), this->dir());
            EXPECT_EQ(p.code, 1) << p.out;
            EXPECT_NE(p.out.find("prefs: " + file.string() + " is not a twindays save; it is left as it was"),
                      std::string::npos)
                << p.out;
            EXPECT_EQ(p.out.find("SQL"), std::string::npos) << p.out;
        }
        Outcome r = twindays("--headless --frames 10 --content " + dir.string() + " --save " +
                                 file.string(),
                             this->dir());
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("is not a twindays save"), std::string::npos) << r.out;
        EXPECT_EQ(slurp(file), before) << "the other program's file was changed";
        EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    }
}

TEST_F(Hardening, PrefsRefusesKeysThatListCannotShow) {
    fs::path file = this->dir() / "keys.sqlite";
    // Each key as the shell gives it (the commands run under sh).
    const char* keys[][2] = {{"''", "the key is empty"},
                             {R"k("$(printf 'a\tb')")k", "the key holds a tab"},
                             {R"k("$(printf 'a\nb')")k", "the key holds a line break"},
                             {R"k("$(printf 'a\rb')")k", "the key holds a line break"}};
    for (const auto& [key, message] : keys) {
        SCOPED_TRACE(key);
        for (std::string action : {"get", "set"}) {
            Outcome p = twindays("prefs " + action + " " + key + (action == "set" ? " 3" : "") +
                                     " --save " + file.string(),
                                 this->dir());
            EXPECT_EQ(p.code, 2) << p.out;
            EXPECT_NE(p.out.find("prefs " + action + ": " + message), std::string::npos) << p.out;
        }
    }
    EXPECT_FALSE(fs::exists(file)) << "a refused key still opened the save";
}

}  // namespace
