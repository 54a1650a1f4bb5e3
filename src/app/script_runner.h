// Scenario scripts (--script FILE): timed player actions and checks, run inside the frame loop.
//
// A script is a text file of lines `SECONDS ACTION ARGS...`; blank lines and lines starting with
// '#' are skipped. SECONDS is run time (unscaled seconds since the run began), not game time:
// game time stands still while a dialog holds the time scale at 0, and a script must still be
// able to press the dialog's buttons. Times must not decrease from line to line. Arguments are
// separated by spaces; an argument with spaces is written in double quotes ("Level 3"), with \"
// and \\ inside. The format is documented in full in content/README.md.
//
// A line runs at step 1 of the first frame whose run time has reached SECONDS (before that
// frame's start-up steps), so a line sees what the frames before it left. Lines with the same
// time run in file order in the same frame. A failed line (an `expect` that does not hold, a
// click on a button that is not there) is logged as an error naming the file, the line number
// and the line, stops the script and ends the run; so does running out of lines, which ends the
// run after that frame. A run that ends before every line has run fails as well.
#pragma once

#include "platform/base/math.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace td::app {

enum class ScriptAction {
    Click,           // click OBJECT
    Key,             // key NAME [down|up]
    Joystick,        // joystick X Y
    Drag,            // drag X1 Y1 X2 Y2 [SECONDS]
    Wheel,           // wheel VALUE
    Send,            // send OBJECT OPERATION [ARG]
    ExpectKey,       // expect key KEY VALUE|absent
    ExpectActive,    // expect active OBJECT true|false
    ExpectText,      // expect text OBJECT "TEXT"
    ExpectImage,     // expect image OBJECT true|false
    ExpectScene,     // expect scene NAME
    ExpectTimeScale  // expect timescale VALUE
};

struct ScriptLine {
    int number = 0;     // line number in the file, from 1
    double time = 0;    // seconds of run time
    ScriptAction action = ScriptAction::Click;
    std::string text;   // the line as written (for messages)
    std::vector<std::string> args;  // the arguments after the action (after "expect WHAT")
    // Parsed values, by action.
    Key key = Key::Escape;
    int keyMode = 0;    // key: 0 press and release, 1 down, -1 up
    Vec2 from{0}, to{0};
    float seconds = 0.25f;  // drag: how long the pointer moves
    float value = 0;        // joystick x (from.x/y hold both), wheel, timescale, expected float
    bool flag = false;      // expect active / image
    bool isFloat = false;   // expect key: compare as a float
    bool absent = false;    // expect key ... absent
    int intValue = 0;       // expect key: the int expected
    std::optional<float> floatArg;  // send: a float argument
    std::optional<int> intArg;      // send: an int argument
};

struct Script {
    std::string file;
    std::vector<ScriptLine> lines;
};

// Parses a script's text; false with error "FILE:LINE: message" at the first bad line.
bool parseScript(std::string_view text, const std::string& file, Script& out, std::string& error);
// Reads and parses a script file; false with error naming the file (and the line).
bool loadScript(const std::string& path, Script& out, std::string& error);

class ScriptRunner : public WorldSystem {
public:
    explicit ScriptRunner(Script script);

    // Runs the lines that are due, moves a drag on, releases pressed keys (step 1).
    void readInput(World& world) override;
    // Sends a held steering value after the frame steps, so that it is the last one received.
    void afterFrame(World& world) override;

    // At the end of a run: lines that never ran are a failure. Returns the exit code: 0 when
    // every line ran and held, 1 otherwise.
    int finish(World& world);

    bool failed() const { return m_failed; }
    bool done() const { return m_next >= m_script.lines.size(); }
    std::size_t linesRun() const { return m_next; }
    // The failure messages ("FILE:LINE: LINE: reason").
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    // Runs one line; false with why filled when it fails.
    bool run(World& world, const ScriptLine& line, std::string& why);
    void fail(World& world, const ScriptLine& line, const std::string& why);
    void moveDrag(World& world);

    struct Drag {
        Vec2 from{0}, to{0};
        double start = 0;
        float seconds = 0;
        Vec2 last{0};
        bool releaseNow = false;
    };

    Script m_script;
    std::size_t m_next = 0;
    bool m_failed = false;
    bool m_finished = false;
    std::vector<std::string> m_failures;
    std::vector<Key> m_releaseKeys;
    std::optional<Drag> m_drag;
    std::optional<float> m_wheel;
};

}  // namespace td::app
