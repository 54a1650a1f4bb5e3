// Scenario scripts: the format's errors (named by file and line), what each action does inside
// the frame, failed lines ending the run, and the twindays executable running scripts through
// the real scenes.
#include "app/script_runner.h"

#include "flow/flow.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace td;
using namespace td::app;

namespace fs = std::filesystem;

namespace {

// Records what it is sent: "Hit" presses and steering values.
class ScriptProbe : public Behaviour {
public:
    // Counts calls rather than setting a flag, so a test can tell one press from two.
    void Hit() { ++hits; }
    void Take(int v) { taken = v; }
    void SetSteerInput(float v) { steer = v; }
    // Runs once for each world step and samples the input state of that frame. The back key is
    // counted on the frame it goes down, while the pointer is counted on each frame it is held, so
    // held measures a duration in frames and not a number of presses.
    void onFrame() override {
        if (world().input().backKeyWentDown()) ++backs;
        if (world().input().pointerHeld()) ++held;
        lastPointer = world().input().pointer();
    }
    int hits = 0, taken = 0, backs = 0, held = 0;
    // No script here sends -9, so a steer still at -9 means SetSteerInput was not called. Zero
    // could not show that, because it is a plausible steering value.
    float steer = -9;
    Vec2 lastPointer{0};
};
// The scene's onClick entries and the script's send action name operations by string, so these
// names must match the text in kScene and in the scripts exactly.
TD_REGISTER_CLASS(ScriptProbe, "ScriptProbe") {
    c.operation("Hit", &ScriptProbe::Hit);
    c.operation("Take", &ScriptProbe::Take);
    c.operation("SetSteerInput", &ScriptProbe::SetSteerInput);
}

// Cover shares Covered's position, is larger (300x200 against 200x100) and comes later among the
// children, so it lies over the whole button. Go sits 800 units away, more than either width, so
// Cover cannot reach it. Reordering or moving these elements changes what the click tests prove.
const char* kScene = R"({ "objects": [
  { "name": "Probe", "components": [ { "class": "ScriptProbe" } ] },
  { "name": "Canvas", "components": [ { "class": "Canvas" } ], "children": [
    { "name": "Go", "components": [ { "class": "UiRect", "anchoredPosition": [400, 0], "size": [200, 100] },
        { "class": "Button", "onClick": [ { "target": "Probe", "class": "ScriptProbe", "operation": "Hit" } ] } ] },
    { "name": "Covered", "components": [ { "class": "UiRect", "anchoredPosition": [-400, 0], "size": [200, 100] },
        { "class": "Button", "onClick": [ { "target": "Probe", "class": "ScriptProbe", "operation": "Hit" } ] } ] },
    { "name": "Cover", "components": [ { "class": "UiRect", "anchoredPosition": [-400, 0], "size": [300, 200] },
        { "class": "Image" } ] } ] },
  { "name": "Hidden Button", "active": false, "components": [ { "class": "Button" } ] },
  { "name": "Label", "components": [ { "class": "TextLabel", "text": "two words" } ] },
  { "name": "Pad", "components": [ { "class": "UiRect" }, { "class": "OnScreenJoystick", "stick": "Pad/Stick" } ],
    "children": [ { "name": "Stick", "components": [ { "class": "UiRect" } ] } ] } ] })";

// A parse failure is recorded but does not stop the calling test, so the result may then be short.
// Check its size before indexing into lines.
Script parse(const std::string& text) {
    Script s;
    std::string error;
    EXPECT_TRUE(parseScript(text, "t.txt", s, error)) << error;
    return s;
}

TEST(ScriptFormat, MalformedLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0.5 click\n", "t.txt:1: expected `click OBJECT`"},
        {"# comment\n\n1 jump Up\n", "t.txt:3: unknown action 'jump'"},
        {"abc click Go\n", "t.txt:1: 'abc' is not a time"},
        {"-1 click Go\n", "t.txt:1: '-1' is not a time"},
        {"2 click Go\n1 click Go\n", "t.txt:2: time 1 is before the line above"},
        {"1\n", "t.txt:1: a time needs an action"},
        {"1 key Esc\n", "t.txt:1: unknown key 'Esc'"},
        {"1 key Escape sideways\n", "t.txt:1: 'sideways' is not down or up"},
        {"1 joystick 0 2\n", "t.txt:1: Y '2' is not a number from -1 to 1"},
        {"1 drag 0 0 10\n", "t.txt:1: expected `drag X1 Y1 X2 Y2 [SECONDS]`"},
        {"1 wheel left\n", "t.txt:1: VALUE 'left' is not a number"},
        {"1 send Probe Take two\n", "t.txt:1: argument 'two' is not an int or a float"},
        {"1 expect key UserCash\n", "t.txt:1: expected `expect key KEY VALUE|absent`"},
        {"1 expect key UserCash lots\n", "t.txt:1: 'lots' is not a 32-bit integer"},
        {"1 expect active Go maybe\n", "t.txt:1: expected `expect active OBJECT true|false`"},
        {"1 expect colour Go red\n", "t.txt:1: unknown check 'colour'"},
        {"1 expect text Label \"open\n", "t.txt:1: a quoted argument has no closing"},
        {"1 expect text Label \"a\"b\n", "t.txt:1: a quoted argument must be followed by a space"},
        {"1 expect\n", "t.txt:1: expected `expect key|active"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(parseScript(c.text, "t.txt", s, error)) << c.text;
        // rfind with position 0 can match only at the very start, so this is a prefix check. That
        // lets the last case give just the beginning of the list of checks.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

TEST(ScriptFormat, ParsesQuotesCommentsAndValues) {
    // Eight lines of text give seven script lines, since the comment line yields none. One line
    // ends in \r\n, to cover files with Windows line endings.
    Script s = parse(
        "# a comment line\n"
        "0 click \"Hidden Button\"   # trailing comment\n"
        "0 expect text Label \"say \\\"hi\\\" \\\\ bye\"\r\n"
        "1.5 expect key UserCash 1500\n"
        "1.5 expect key BusSpeed 0.0\n"
        "2 expect key Bus2Status absent\n"
        "3 drag 10 20 30 40 0.5\n"
        "3 send Probe Take 7\n");
    // This has to be an ASSERT: the checks below index up to lines[6], which would be out of
    // bounds in a shorter script.
    ASSERT_EQ(s.lines.size(), 7u);
    EXPECT_EQ(s.lines[0].number, 2);
    EXPECT_EQ(s.lines[0].args[0], "Hidden Button");
    EXPECT_EQ(s.lines[1].args[1], "say \"hi\" \\ bye");
    // args holds the unescaped value, whereas text keeps the line as written, with its quotes and
    // backslashes but without the \r. Failure messages quote this form.
    EXPECT_EQ(s.lines[1].text, "0 expect text Label \"say \\\"hi\\\" \\\\ bye\"");
    EXPECT_EQ(s.lines[2].intValue, 1500);
    // 0.0 is a whole number in value but is still read as a float, so the way a value is written
    // decides its type.
    EXPECT_TRUE(s.lines[3].isFloat);
    EXPECT_TRUE(s.lines[4].absent);
    EXPECT_EQ(s.lines[5].to, Vec2(30, 40));
    EXPECT_FLOAT_EQ(s.lines[5].seconds, 0.5f);
    EXPECT_EQ(*s.lines[6].intArg, 7);
    EXPECT_DOUBLE_EQ(s.lines[6].time, 3.0);
}

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override { content.addScene("S", kScene); }
    // Runs the script in the fixture scene for `seconds`; returns the exit code.
    int runFor(const std::string& text, double seconds, test::TestWorld& w) {
        Script s;
        std::string error;
        EXPECT_TRUE(parseScript(text, "run.txt", s, error)) << error;
        // The runner is a member so that tests can read failures() and done() after runFor
        // returns. Each call replaces the previous runner, which ends the life of its failures
        // too.
        runner = std::make_unique<ScriptRunner>(std::move(s));
        w.world().addSystem(runner.get());
        // Taps go through the interface's hit test, as in a run of the game.
        auto ui = installInterface(w.world());
        EXPECT_TRUE(w.load("S"));
        while (!w.world().quitRequested() && w.world().clock().realTime() < seconds - 1e-9) w.step();
        // Stepping stops at a quit request or at the time limit, and finish comes after it because
        // lines whose time never came can only be judged then. With a 5 s limit, a line at 30 s
        // becomes a failure and the code is 1.
        int code = runner->finish(w.world());
        // The world was given a raw pointer, and a test may keep that world alive while a second
        // runFor replaces the runner. Removing the system first keeps the world from holding a
        // dangling pointer.
        w.world().removeSystem(runner.get());
        return code;
    }
    // Looks the probe up in the world it is given, because each TestWorld loads its own copy with
    // its own counts.
    ScriptProbe* probe(test::TestWorld& w) { return w.world().findByClass<ScriptProbe>(); }

    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<ScriptRunner> runner;
};

TEST_F(ScriptRun, ActionsReachTheGameAtTheirTimes) {
    test::TestWorld w(content.dir());
    int code = runFor(
        "0.5 click Go\n"
        "0.5 click Go\n"
        "1 key Escape\n"
        "1.2 joystick 0.5 -0.25\n"
        "1.5 wheel -0.5\n"
        "2 send Probe Take 42\n"
        "2 drag 100 100 300 100 0.5\n"
        "3 expect text Label \"two words\"\n",
        10, w);
    EXPECT_EQ(code, 0);
    ScriptProbe* p = probe(w);
    // Both clicks carry the time 0.5, and each must arrive as a press of its own instead of
    // merging into one.
    EXPECT_EQ(p->hits, 2);
    EXPECT_EQ(p->backs, 1);  // a press goes down in one frame only
    EXPECT_EQ(p->taken, 42);
    EXPECT_FLOAT_EQ(p->steer, -0.5f);
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0.5f, -0.25f));
    // At 60 frames a second, 0.5 s is 30 frames, and counting both the first and the last gives
    // 31. The tolerance of 1 allows for rounding at either end.
    EXPECT_NEAR(p->held, 31, 1);  // about 0.5 s of frames with the pointer down
    EXPECT_EQ(p->lastPointer, Vec2(300, 100));
    // The run ended after the frame of the last line.
    EXPECT_NEAR(w.world().clock().realTime(), 3.0, 1.0 / 60 + 1e-9);
    EXPECT_TRUE(runner->done());
    // The joystick axes are static and would still hold (0.5, -0.25) for the next test in this
    // process.
    OnScreenJoystick::resetAll();
}

// A click is a finger's tap at the button's centre: a picture drawn over the button takes it,
// and the line itself holds (a person's tap on a covered button just does nothing).
TEST_F(ScriptRun, AClickOnACoveredButtonReachesWhatCoversIt) {
    test::TestWorld w(content.dir());
    // The run ends after the frame of its last line, so the check at 0.2 leaves about six frames
    // after the click for the tap to take effect.
    int code = runFor("0.1 click Covered\n0.2 expect scene S\n", 1, w);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(probe(w)->hits, 0);
    EXPECT_TRUE(log.contains("the click on 'Covered'")) << "no warning about the covered click";
    EXPECT_TRUE(log.contains("reached 'Canvas/Cover' instead"));
    // The same steps on an uncovered button, in a fresh world, show that the zero above comes from
    // the cover and not from taps failing in general.
    test::TestWorld w2(content.dir());
    code = runFor("0.1 click Go\n0.2 expect scene S\n", 1, w2);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(probe(w2)->hits, 1);
}

TEST_F(ScriptRun, AFailedLineStopsTheRunWithItsNumberAndReason) {
    struct Case {
        const char* script;
        const char* failure;
    };
    const Case cases[] = {
        {"0.1 click Go\n0.2 expect text Label \"one word\"\n0.3 click Go\n",
         "run.txt:2: 0.2 expect text Label \"one word\": the text is \"two words\""},
        {"0.1 click \"Hidden Button\"\n", "run.txt:1: 0.1 click \"Hidden Button\": \"Hidden Button\" is not active"},
        {"0.1 click Nowhere\n", "run.txt:1: 0.1 click Nowhere: no object \"Nowhere\""},
        {"0.1 click Label\n", "run.txt:1: 0.1 click Label: \"Label\" has no Button"},
        {"0.1 expect active \"Hidden Button\" true\n", "\"Hidden Button\" is not active"},
        {"0.1 expect key UserCash 5\n", "\"UserCash\" is absent"},
        {"0.1 expect scene Other\n", "the scene is \"S\""},
        {"0.1 expect timescale 0\n", "the time scale is 1"},
        {"0.1 send Probe Fly\n", "has no behaviour with the operation \"Fly\""},
        {"0.1 click Go\n30 click Go\n", "run.txt:2: 30 click Go: the run ended at "},
    };
    // The send of Fly also logs a content error, which the fixture's log capture has to be told to
    // expect.
    log.expectContentError("no behaviour has the operation 'Fly'");
    for (const Case& c : cases) {
        test::LogCapture quiet(false);
        test::TestWorld w(content.dir());
        EXPECT_EQ(runFor(c.script, 5, w), 1) << c.script;
        // Exactly one failure shows that the run stopped there, and the ASSERT guards the [0]
        // below. In the first case a third line running anyway would bring hits to 2.
        ASSERT_EQ(runner->failures().size(), 1u) << c.script;
        EXPECT_NE(runner->failures()[0].find(c.failure), std::string::npos) << runner->failures()[0];
        EXPECT_TRUE(quiet.contains("[error] script failed: run.txt:")) << c.script;
        // Nothing after a failed line runs.
        EXPECT_LE(probe(w)->hits, 1) << c.script;
    }
}

TEST_F(ScriptRun, ExpectationsSeeSavedKeysAndInactiveObjectsByPath) {
    test::TestWorld w(content.dir());
    w.store().setInt("UserCash", 1500);
    w.store().setFloat("BusSpeed", 2.5f);
    EXPECT_EQ(runFor("0.1 expect key UserCash 1500\n"
                     "0.1 expect key BusSpeed 2.5\n"
                     "0.1 expect key totalLevels absent\n"
                     "0.1 expect active \"Hidden Button\" false\n"
                     "0.1 expect active Pad/Stick true\n"
                     "0.1 expect image Nowhere true\n",
                     5, w),
              1);
    EXPECT_NE(runner->failures()[0].find("run.txt:6"), std::string::npos) << runner->failures()[0];
}

// --- The executable ------------------------------------------------------------------------

// A script kept beside these tests, in tests/e2e/scripts/.
std::string scriptPath(const std::string& name) {
    // The scripts directory is reached from the fixtures directory's parent, so the two must stay
    // under the same tests folder.
    return (fs::path(TD_TEST_FIXTURES).parent_path() / "e2e" / "scripts" / name).string();
}

// A code of -1 means that the command could not be started or did not exit normally, which keeps
// it apart from the program's own 0, 1 and 2.
struct ExeRun {
    int code = -1;
    std::string out;
};

ExeRun twindays(const std::string& args) {
    // The string goes through a shell as it stands, so paths in args must hold no spaces or shell
    // characters. Error output is joined to standard output, so one search of out covers both.
    std::string cmd = std::string(TD_TWINDAYS_EXE) + " " + args + " 2>&1";
    ExeRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    // Output is read to its end before this wait. Waiting first could hang, with the child blocked
    // on a full pipe.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class ScriptExe : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory and save file.
        dir = fs::temp_directory_path() / ("twindays-script-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program is started.
        std::ofstream(p) << text;
        return p.string();
    }
    // The save lives in the test's own directory, which TearDown removes, so each test begins
    // without one.
    std::string common() { return "--headless --save " + (dir / "save.sqlite").string(); }
    fs::path dir;
};

TEST_F(ScriptExe, TheFirstLevelScenarioPasses) {
    std::string script = scriptPath("first_level.txt");
    ExeRun r = twindays(common() + " --script " + script);
    EXPECT_EQ(r.code, 0) << r.out;
    // The exit code speaks for the script's lines; content errors are looked for separately in the
    // output.
    EXPECT_EQ(r.out.find("[content]"), std::string::npos) << r.out;
}

// A lock over a level tile takes the tap: tapping all nine locked tiles of a fresh save starts
// nothing (the taps reach the locks), and the open tile still plays level 1.
TEST_F(ScriptExe, TappingEveryLockedTileStartsNothing) {
    std::string script = scriptPath("locked_levels.txt");
    fs::path log = dir / "locks.log";
    ExeRun r = twindays(common() + " --script " + script + " --log " + log.string());
    EXPECT_EQ(r.code, 0) << r.out;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    for (int level = 2; level <= 10; ++level)
        EXPECT_NE(ss.str().find(fmt::format("the click on 'Level{}Button'", level)),
                  std::string::npos)
            << "the tap on level " << level << "'s tile was not taken by its lock\n" << ss.str();
}

TEST_F(ScriptExe, AFailedExpectationExitsWithOneAndPrintsTheLine) {
    // The first line holds, so the reported number must be 2. The second fails because a fresh
    // save has no totalLevels key, which is reported as absent and not as 0.
    std::string script = write("fail.txt",
                               "0.5 expect scene MainMenu\n"
                               "0.6 expect key totalLevels 3\n");
    ExeRun r = twindays(common() + " --script " + script);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("fail.txt:2: 0.6 expect key totalLevels 3: \"totalLevels\" is absent"),
              std::string::npos)
        << r.out;
}

TEST_F(ScriptExe, AMalformedScriptIsRefusedBeforeTheRun) {
    std::string script = write("bad.txt", "0.5 expect scene MainMenu\n1 frobnicate\n");
    ExeRun r = twindays(common() + " --script " + script);
    // A script that cannot be parsed exits with 2, distinct from the 1 of a script that ran and
    // failed.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("--script: " + script + ":2: unknown action 'frobnicate'"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("twindays headless:"), std::string::npos) << r.out;  // no frame ran
}

TEST_F(ScriptExe, TheSameScriptGivesTheSameLogTwice) {
    std::string script = scriptPath("first_level.txt");
    std::string logs[2];
    for (int i = 0; i < 2; ++i) {
        // Progress saved by the first run would change the second, so both must start without a
        // save. On the first pass there is nothing to remove, which is not an error.
        fs::remove(dir / "save.sqlite");
        fs::path log = dir / ("run" + std::to_string(i) + ".log");
        ASSERT_EQ(twindays(common() + " --script " + script + " --log " + log.string()).code, 0);
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        logs[i] = ss.str();
    }
    EXPECT_EQ(logs[0], logs[1]);
    // Two empty logs would also be equal, so this checks that level 1 was really played.
    EXPECT_NE(logs[0].find("\tLevel in GamePlay: 1\n"), std::string::npos) << logs[0];
}

TEST_F(ScriptExe, TheDefaultSceneRunsHeadlessWithoutContentErrors) {
    ExeRun r = twindays(common() + " --seconds 5");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("scene 'MainMenu'"), std::string::npos) << r.out;
    // The leading comma and space matter: without them, "10 content errors" would match as well.
    EXPECT_NE(r.out.find(", 0 content errors"), std::string::npos) << r.out;
}

}  // namespace
