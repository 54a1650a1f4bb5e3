/*
 * Turns script text into a list of timed lines, then plays that list against a World from inside
 * the frame loop. The whole text is parsed and checked before anything runs, so the running half
 * indexes a line's arguments without testing how many there are. On each frame readInput first
 * lets go of keys and moves a drag on, then runs the lines that are due; afterFrame repeats the
 * steering value once the frame's steps are over. Progress is one index into the list, and one
 * failed line ends the script and asks the world to quit. After the loop, finish turns that state
 * into the exit code.
 */
#include "app/script_runner.h"

#include "platform/ui/ui_system.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace td::app {

namespace {

// --- Parsing -------------------------------------------------------------------------------------

// Splits a line into arguments: spaces separate, double quotes group (with \" and \\ inside), a
// '#' at the start of an argument begins a comment.
bool tokenize(std::string_view line, std::vector<std::string>& out, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a separator, so files with CRLF line ends parse the same as
        // others: getline leaves the \r on the line.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where an argument would begin, so `a#b` is one plain argument, and a #
        // inside quotes is kept.
        if (c == '#') break;
        std::string token;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                // A backslash is special only before a quote or another backslash. Anywhere else
                // it stays in the text: "a\b" keeps all three characters, while "a\"b" gives a"b.
                bool escaped = q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\');
                if (escaped) q = line[i++];
                token += q;
            }
            if (!closed) {
                error = "a quoted argument has no closing \"";
                return false;
            }
            // Refuses `"Level"3`, which would otherwise split silently into two arguments.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                error = "a quoted argument must be followed by a space";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                token += line[i++];
        }
        // Reached for "" too: an empty quoted argument is kept as an empty string, so `expect text
        // OBJECT ""` still has its two arguments.
        out.push_back(std::move(token));
    }
    return true;
}

// Accepts a string only when strtod consumes all of it: "1.5s" stops at the s and is refused, as
// are "inf" and "nan". On failure out keeps its old value.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (*end || !std::isfinite(d)) return false;
    out = d;
    return true;
}

// Base 10 and the whole string: "010" is 10, while "0x10" and "3.0" are refused because reading
// stops at the x or the point. The send action counts on that refusal to tell a float from an int.
bool parseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// The comma expressions store the value and then return true, so the result says whether the word
// was understood, not what it meant.
bool parseBool(const std::string& s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}

// Fills the parsed values of a line from its arguments; false with error on a bad one.
bool parseAction(const std::string& action, std::vector<std::string> args, ScriptLine& line,
                 std::string& error) {
    // Checks how many arguments follow the action. This is what lets ScriptRunner::run read a[0]
    // and a[1] directly, so a change to a minimum here must be matched there.
    auto count = [&](std::size_t min, std::size_t max, const char* usage) {
        if (args.size() < min || args.size() > max) {
            error = fmt::format("expected `{}`", usage);
            return false;
        }
        return true;
    };
    // Both bounds are inclusive and are compared as doubles, before the value is narrowed to
    // float. A refused value leaves its field at the default.
    auto number = [&](const std::string& s, float min, float max, float& into, const char* what) {
        double d = 0;
        if (!parseNumber(s, d) || d < min || d > max) {
            error = fmt::format("{} '{}' is not a number from {} to {}", what, s, min, max);
            return false;
        }
        into = static_cast<float>(d);
        return true;
    };
    if (action == "click") {
        line.action = ScriptAction::Click;
        if (!count(1, 1, "click OBJECT")) return false;
    } else if (action == "key") {
        line.action = ScriptAction::Key;
        if (!count(1, 2, "key NAME [down|up]")) return false;
        if (!parseKey(args[0], line.key)) {
            error = fmt::format("unknown key '{}' (Escape, Up, Down, Left, Right, W, A, S, D, "
                                "Space, Enter, F1, F3, Tab)",
                                args[0]);
            return false;
        }
        // Without a second argument keyMode stays 0, a press that the next readInput releases.
        if (args.size() == 2) {
            if (args[1] == "down")
                line.keyMode = 1;
            else if (args[1] == "up")
                line.keyMode = -1;
            else {
                error = fmt::format("'{}' is not down or up", args[1]);
                return false;
            }
        }
    } else if (action == "joystick") {
        line.action = ScriptAction::Joystick;
        if (!count(2, 2, "joystick X Y")) return false;
        if (!number(args[0], -1, 1, line.from.x, "X") || !number(args[1], -1, 1, line.from.y, "Y"))
            return false;
    } else if (action == "drag") {
        line.action = ScriptAction::Drag;
        if (!count(4, 5, "drag X1 Y1 X2 Y2 [SECONDS]")) return false;
        if (!number(args[0], -10000, 10000, line.from.x, "X1") ||
            !number(args[1], -10000, 10000, line.from.y, "Y1") ||
            !number(args[2], -10000, 10000, line.to.x, "X2") ||
            !number(args[3], -10000, 10000, line.to.y, "Y2"))
            return false;
        // When SECONDS is left out, the field's default of 0.25 stands. An explicit 0 is allowed
        // and makes the pointer jump to the end at its first move.
        if (args.size() == 5 && !number(args[4], 0, 60, line.seconds, "SECONDS")) return false;
    } else if (action == "wheel") {
        line.action = ScriptAction::Wheel;
        if (!count(1, 1, "wheel VALUE")) return false;
        if (!number(args[0], -1, 1, line.value, "VALUE")) return false;
    } else if (action == "send") {
        line.action = ScriptAction::Send;
        if (!count(2, 3, "send OBJECT OPERATION [ARG]")) return false;
        if (args.size() == 3) {
            int i = 0;
            double d = 0;
            // The int reading is tried first, so the spelling picks the type sent: `3` goes out as
            // an int, `3.0` as a float. With no third argument both optionals stay empty.
            if (parseInt(args[2], i))
                line.intArg = i;
            else if (parseNumber(args[2], d))
                line.floatArg = static_cast<float>(d);
            else {
                error = fmt::format("argument '{}' is not an int or a float", args[2]);
                return false;
            }
        }
    } else if (action == "expect") {
        if (args.empty()) {
            error = "expected `expect key|active|text|image|scene|timescale ...`";
            return false;
        }
        // The check's name is copied out and then erased, so the counts below and the stored
        // arguments begin at the object or key: `expect key Coins 5` leaves "Coins" and "5".
        std::string what = args[0];
        args.erase(args.begin());
        if (what == "key") {
            line.action = ScriptAction::ExpectKey;
            if (args.size() != 2) {
                error = "expected `expect key KEY VALUE|absent`";
                return false;
            }
            // Has to come before the float test, since "absent" contains an e and would be taken
            // there for a malformed number.
            if (args[1] == "absent") {
                // A point or an exponent makes the expected value a float: `5` matches only a
                // stored int, `5.0` or `5e0` only a stored float.
                line.absent = true;
            } else if (args[1].find_first_of(".eE") != std::string::npos) {
                double d = 0;
                if (!parseNumber(args[1], d)) {
                    error = fmt::format("'{}' is not a number or absent", args[1]);
                    return false;
                }
                line.isFloat = true;
                line.value = static_cast<float>(d);
            } else if (!parseInt(args[1], line.intValue)) {
                error = fmt::format("'{}' is not a 32-bit integer, a number or absent", args[1]);
                return false;
            }
        } else if (what == "active" || what == "image") {
            line.action = what == "active" ? ScriptAction::ExpectActive : ScriptAction::ExpectImage;
            if (args.size() != 2 || !parseBool(args[1], line.flag)) {
                error = fmt::format("expected `expect {} OBJECT true|false`", what);
                return false;
            }
        } else if (what == "text") {
            line.action = ScriptAction::ExpectText;
            if (args.size() != 2) {
                error = "expected `expect text OBJECT \"TEXT\"`";
                return false;
            }
        } else if (what == "scene") {
            line.action = ScriptAction::ExpectScene;
            if (args.size() != 1) {
                error = "expected `expect scene NAME`";
                return false;
            }
        } else if (what == "timescale") {
            line.action = ScriptAction::ExpectTimeScale;
            // A bad value has already filled error through number(); the usage text is for a wrong
            // argument count, which leaves it empty. This relies on the caller passing an empty
            // error string.
            if (args.size() != 1 || !number(args[0], 0, 100, line.value, "VALUE")) {
                if (error.empty()) error = "expected `expect timescale VALUE`";
                return false;
            }
        } else {
            error = fmt::format("unknown check '{}' (key, active, text, image, scene, timescale)",
                                what);
            return false;
        }
    } else {
        error = fmt::format("unknown action '{}' (click, key, joystick, drag, wheel, send, expect)",
                            action);
        return false;
    }
    // Moved last because every branch above still reads args. The strings are kept for run(),
    // which looks up objects, keys and expected texts by them.
    line.args = std::move(args);
    return true;
}

// --- Running -------------------------------------------------------------------------------------

// An object by path ("Canvas/Menu/Play", active or not) or by name (an active one first).
SceneObject* findObject(World& world, const std::string& name) {
    // A name with a slash is looked up as a path only; there is no second try by plain name.
    if (name.find('/') != std::string::npos) return world.findPath(name);
    if (SceneObject* o = world.findByName(name)) return o;
    SceneObject* found = nullptr;
    // Reached when findByName gives nothing. Among several objects of the same name, the first one
    // visited wins.
    world.visitAll([&](SceneObject& o) {
        if (!found && o.name() == name) found = &o;
    });
    return found;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Works on a local Script and moves it into out only at the end, so a bad line leaves the caller's
// script untouched.
bool parseScript(std::string_view text, const std::string& file, Script& out, std::string& error) {
    Script script;
    script.file = file;
    std::istringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    double lastTime = 0;
    while (std::getline(in, raw)) {
        // Counts blank and comment lines too, so the numbers in messages match what an editor
        // shows.
        ++number;
        std::vector<std::string> tokens;
        std::string why;
        if (!tokenize(raw, tokens, why)) {
            error = fmt::format("{}:{}: {}", file, number, why);
            return false;
        }
        // Blank lines and lines holding only a comment give no tokens.
        if (tokens.empty()) continue;
        ScriptLine line;
        line.number = number;
        line.text = raw;
        // Trims the end so that a \r from a CRLF file does not end up in the middle of a failure
        // message.
        while (!line.text.empty() && (line.text.back() == '\r' || line.text.back() == ' '))
            line.text.pop_back();
        double t = 0;
        if (!parseNumber(tokens[0], t) || t < 0) {
            error = fmt::format("{}:{}: '{}' is not a time in seconds (0 or more)", file, number,
                                tokens[0]);
            return false;
        }
        // Equal times are fine: 1, 2, 2 passes, and a following 1.5 is refused. readInput depends
        // on this order, as it stops at the first line that is not yet due.
        if (t < lastTime) {
            error = fmt::format("{}:{}: time {} is before the line above ({}); times must not "
                                "decrease",
                                file, number, tokens[0], lastTime);
            return false;
        }
        lastTime = t;
        line.time = t;
        if (tokens.size() < 2) {
            error = fmt::format("{}:{}: a time needs an action after it", file, number);
            return false;
        }
        // The size check above guarantees that begin() + 2 is within the tokens; with just a time
        // and an action the argument list is empty.
        std::vector<std::string> args(tokens.begin() + 2, tokens.end());
        if (!parseAction(tokens[1], std::move(args), line, why)) {
            error = fmt::format("{}:{}: {}", file, number, why);
            return false;
        }
        script.lines.push_back(std::move(line));
    }
    out = std::move(script);
    return true;
}

// The path doubles as the script's name, so parse errors and later run failures both start with
// it. An empty file loads as a script with no lines, which ends the run at the first readInput.
bool loadScript(const std::string& path, Script& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot read the file", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseScript(ss.str(), path, out, error);
}

ScriptRunner::ScriptRunner(Script script) : m_script(std::move(script)) {}

// Shared by readInput, for a line that failed, and finish, for a line never reached. Setting
// m_failed keeps readInput from running further lines while the loop winds down.
void ScriptRunner::fail(World& world, const ScriptLine& line, const std::string& why) {
    m_failed = true;
    std::string message = fmt::format("{}:{}: {}: {}", m_script.file, line.number, line.text, why);
    m_failures.push_back(message);
    Log::error("script failed: " + message);
    world.requestQuit();
}

void ScriptRunner::readInput(World& world) {
    Input& input = world.input();
    // The world spends the input edges at the end of each frame; a pressed key is let go here.
    for (Key k : m_releaseKeys) input.setKey(k, false);
    // Cleared before any line runs, so a key pressed further down in this call stays pressed for
    // the whole frame and is released at the next one.
    m_releaseKeys.clear();
    // Comes before the due lines, so a drag begun in this frame shows its starting point first and
    // moves from the next frame on. It also precedes the early return, so a drag goes on after the
    // script has stopped.
    moveDrag(world);
    if (m_failed || m_finished) return;
    // Run time is a sum of frame times and can land a hair short of a round number. With the
    // margin, a line at 1 still runs in a frame whose time is 0.9999999.
    const double now = world.clock().realTime() + 1e-6;
    while (m_next < m_script.lines.size() && m_script.lines[m_next].time <= now) {
        const ScriptLine& line = m_script.lines[m_next];
        std::string why;
        bool ok = run(world, line, why);
        // Advanced before the result is looked at, so linesRun() includes the line that failed.
        ++m_next;
        if (!ok) {
            fail(world, line, why);
            return;
        }
    }
    // Also true at once for a script without lines. m_finished keeps the quit from being requested
    // again on later frames.
    if (done()) {
        m_finished = true;
        world.requestQuit();
    }
}

// Moves the pointer and the touch together along a straight line, by elapsed run time and not by
// frame count. The end takes two frames: one arrives at the target with the button still held, the
// next releases it there.
void ScriptRunner::moveDrag(World& world) {
    if (!m_drag) return;
    Input& input = world.input();
    Drag& d = *m_drag;
    // The touch list may have been emptied since the last frame; the drag needs one touch to write
    // to.
    if (input.touches().empty()) input.touches().push_back(Touch{});
    Touch& touch = input.touches().front();
    if (d.releaseNow) {
        input.setPointerButton(0, false);
        // d refers into m_drag, so its end point must be read before the reset.
        touch.position = d.to;
        touch.phase = Touch::Phase::Ended;
        m_drag.reset();
        return;
    }
    double elapsed = world.clock().realTime() - d.start;
    // Part of the way covered, capped at 1. A drag from x 0 to x 100 over 0.25 s is at 0.4 after
    // 0.1 s, so x is 40. Zero seconds skips the division and goes straight to the end.
    float t = d.seconds > 0 ? static_cast<float>(std::min(1.0, elapsed / d.seconds)) : 1.0f;
    Vec2 at = d.from + (d.to - d.from) * t;
    // Measured from the position given last, so the deltas of all frames add up to the full drag
    // however uneven the frames are.
    input.addPointerDelta(at - d.last);
    input.setPointer(at);
    touch.position = at;
    touch.phase = Touch::Phase::Moved;
    d.last = at;
    if (t >= 1.0f) d.releaseNow = true;
}

// Carries out one line, or checks it, against the world as the previous frames and earlier lines
// of this frame left it. The tests in each case go from general to specific so that the reason
// names the first thing that is wrong.
bool ScriptRunner::run(World& world, const ScriptLine& line, std::string& why) {
    const std::vector<std::string>& a = line.args;
    Input& input = world.input();
    // Fills in why the line failed; the line's result.
    auto failed = [&why](std::string reason) {
        why = std::move(reason);
        return false;
    };
    switch (line.action) {
        case ScriptAction::Click: {
            SceneObject* o = findObject(world, a[0]);
            if (!o) return failed("no object " + inQuotes(a[0]));
            if (!o->activeInScene()) return failed(inQuotes(a[0]) + " is not active");
            Button* b = o->find<Button>();
            if (!b) return failed(inQuotes(a[0]) + " has no Button");
            if (!b->interactable) return failed(inQuotes(a[0]) + " is not interactable");
            // A finger's tap at the button's centre: whatever is drawn over it takes it.
            InterfaceSystem* ui = world.service<InterfaceSystem>();
            if (!ui) return failed("this run has no interface to tap on");
            if (!ui->click(*o)) return failed(inQuotes(a[0]) + " is not shown on a canvas");
            return true;
        }
        case ScriptAction::Key:
            // Mode 1 only sets the key, which the runner then leaves down until a line with `up`;
            // mode 0 also queues it for release at the next readInput.
            if (line.keyMode >= 0) input.setKey(line.key, true);
            if (line.keyMode == 0) m_releaseKeys.push_back(line.key);
            if (line.keyMode < 0) input.setKey(line.key, false);
            return true;
        case ScriptAction::Joystick: {
            OnScreenJoystick* j = world.findByClass<OnScreenJoystick>();
            if (!j) return failed("no active OnScreenJoystick");
            j->setAxes(line.from);
            return true;
        }
        case ScriptAction::Drag: {
            Drag d;
            d.from = line.from;
            d.to = line.to;
            d.start = world.clock().realTime();
            d.seconds = line.seconds;
            // Starting from the first point makes the first delta cover only the real movement.
            d.last = line.from;
            input.setPointer(line.from);
            input.setPointerButton(0, true);
            // Leaves the drag's touch as the only one, because moveDrag always writes to the front
            // of the list.
            input.touches().clear();
            Touch touch;
            touch.position = line.from;
            touch.phase = Touch::Phase::Began;
            input.touches().push_back(touch);
            // One drag at a time: a second drag line replaces one still under way.
            m_drag = d;
            return true;
        }
        case ScriptAction::Wheel:
            // Only stored here. afterFrame sends it at the end of this frame and of every later
            // one, so `wheel 0` keeps sending 0 and does not stop the sending.
            m_wheel = line.value;
            return true;
        case ScriptAction::Send: {
            SceneObject* o = findObject(world, a[0]);
            if (!o) return failed("no object " + inQuotes(a[0]));
            if (!o->activeInScene()) return failed(inQuotes(a[0]) + " is not active");
            OpArg arg;
            // The parser fills at most one of the two; with neither, the default OpArg is sent.
            if (line.intArg) arg = *line.intArg;
            if (line.floatArg) arg = *line.floatArg;
            if (world.sendMessage(*o, a[1], arg) == 0)
                return failed(inQuotes(a[0]) + " has no behaviour with the operation " +
                              inQuotes(a[1]));
            return true;
        }
        case ScriptAction::ExpectKey: {
            std::optional<StoreValue> v = world.store().find(a[0]);
            // Describes what is stored, for the failure message, and marks floats so that a
            // mismatch of type alone can be understood.
            std::string got = !v ? "absent"
                              : std::holds_alternative<std::int32_t>(*v)
                                  ? std::to_string(std::get<std::int32_t>(*v))
                                  : fmt::format("{} (a float)", std::get<float>(*v));
            bool ok = false;
            // Type counts as well as value. Floats may differ by 0.0001 times the expected size,
            // with 1 as the smallest size: 250.0 allows 0.025 either way, 0.5 allows 0.0001.
            if (line.absent)
                ok = !v;
            else if (line.isFloat)
                ok = v && std::holds_alternative<float>(*v) &&
                     std::fabs(std::get<float>(*v) - line.value) <=
                         1e-4f * std::max(1.0f, std::fabs(line.value));
            else
                ok = v && std::holds_alternative<std::int32_t>(*v) &&
                     std::get<std::int32_t>(*v) == line.intValue;
            if (!ok) why = fmt::format("\"{}\" is {}", a[0], got);
            return ok;
        }
        case ScriptAction::ExpectActive: {
            SceneObject* o = findObject(world, a[0]);
            if (!o) return failed("no object " + inQuotes(a[0]));
            if (o->activeInScene() != line.flag)
                return failed(fmt::format("{} is {}", inQuotes(a[0]),
                                         o->activeInScene() ? "active" : "not active"));
            return true;
        }
        case ScriptAction::ExpectImage: {
            SceneObject* o = findObject(world, a[0]);
            if (!o) return failed("no object " + inQuotes(a[0]));
            Image* image = o->find<Image>();
            if (!image) return failed(inQuotes(a[0]) + " has no Image");
            // Looks at the Image component's own flag; whether its object is active in the scene
            // plays no part.
            if (image->enabled != line.flag)
                return failed(fmt::format("the image of {} is {}", inQuotes(a[0]),
                                         image->enabled ? "enabled" : "not enabled"));
            return true;
        }
        case ScriptAction::ExpectText: {
            SceneObject* o = findObject(world, a[0]);
            if (!o) return failed("no object " + inQuotes(a[0]));
            TextLabel* label = o->find<TextLabel>();
            if (!label) return failed(inQuotes(a[0]) + " has no TextLabel");
            // The whole text must match exactly, case and spaces included, after the script's
            // quotes and escapes have been resolved.
            if (label->text != a[1]) return failed("the text is " + inQuotes(label->text));
            return true;
        }
        case ScriptAction::ExpectScene:
            if (world.sceneName() != a[0])
                return failed("the scene is " + inQuotes(world.sceneName()));
            return true;
        case ScriptAction::ExpectTimeScale:
            if (std::fabs(world.clock().timeScale() - line.value) > 1e-6f)
                return failed(fmt::format("the time scale is {}", world.clock().timeScale()));
            return true;
    }
    // Every action above returns from its own case; this gives the function a result on the path
    // after the switch.
    return true;
}

void ScriptRunner::afterFrame(World& world) {
    if (!m_wheel) return;
    // The steering value goes to every behaviour that takes it, as the steering wheel sends it.
    OpArg arg = *m_wheel;
    world.visitActive([&](SceneObject& o) {
        // Goes by index and reads the size anew each time round, so the loop itself holds no
        // iterator across the operation it calls.
        for (std::size_t i = 0; i < o.components().size(); ++i) {
            Component& c = *o.components()[i];
            const OperationInfo* op = c.classInfo().findOperation("SetSteerInput");
            // A component whose SetSteerInput takes something other than a float is passed over.
            if (op && op->arg == ArgKind::Float) callOperation(c, *op, arg);
        }
        return true;
    });
}

int ScriptRunner::finish(World& world) {
    // The done() test guarantees that m_next is a valid index here. A script that already failed
    // is not reported a second time: its remaining lines were skipped on purpose.
    if (!m_failed && !done()) {
        const ScriptLine& line = m_script.lines[m_next];
        fail(world, line,
             fmt::format("the run ended at {:.3f} s of run time, before this line ran",
                         world.clock().realTime()));
    }
    return m_failed ? 1 : 0;
}

}  // namespace td::app
