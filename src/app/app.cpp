/*
 * Reads the command line into an Options and hands control to one mode: the saved-progress tool,
 * the content check, the benchmarks, the drawn game or a headless run. Values with a validator are
 * checked while parsing, before any mode starts, and a bad one ends the run with code 2.
 * Subcommands are tried before the game itself. Drawing is reached through windowModule, so a
 * plain headless run, prefs and validate never ask for it.
 */
#include "app/app.h"

#include "app/command_line_messages.h"
#include "app/game_session.h"
#include "app/options.h"
#include "app/window_module.h"
#include "bench/bench.h"
#include "platform/ads/ad_service.h"
#include "platform/content/content_library.h"
#include "platform/device/device_service.h"
#include "platform/store/prefs_command.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace td::app {

namespace {

// A steady clock, so times measured from here do not jump when the system time is changed.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();


// Returns 0 only when nothing was found. The errors go to stdout, one per line, and the summary to
// stderr, so the list can be piped on its own. A folder that does not open ends the check at once.
int validateContent(const Options& o) {
    ContentLibrary content;
    std::string error;
    std::string dir = findContentDir(o.contentDir, o.executablePath);
    if (!content.open(dir, error)) {
        std::fprintf(stderr, "twindays validate: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> errors = content.validate();
    // Settings that could not be read go first in the list, and the ad and store checks are
    // skipped, since they need those settings. Otherwise both checks run, even if the first fails,
    // so one run reports both.
    if (!content.settingsError().empty()) {
        errors.insert(errors.begin(), content.settingsError());
    } else {
        AdSettings ads;
        StoreIdentity identity;
        std::string why;
        if (!readAdSettings(content.settings(), ads, why))
            errors.push_back("settings.json: " + why);
        // Cleared so that the second message cannot carry text of the first.
        why.clear();
        if (!readStoreIdentity(content.settings(), identity, why))
            errors.push_back("settings.json: " + why);
    }
    for (const std::string& e : errors) std::printf("%s\n", e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "twindays validate: %zu %s in %s\n", errors.size(),
                     errors.size() == 1 ? "error" : "errors", dir.c_str());
        return 1;
    }
    std::printf("twindays validate: %zu scenes and %zu templates in %s are valid\n",
                content.sceneNames().size(), content.templateNames().size(), dir.c_str());
    return 0;
}

std::string executablePath(const char* argv0) {
    std::error_code ec;
    // On Linux this link names the running program even when it was started through PATH. Where it
    // cannot be read, argv[0] has to do, which may be a bare name, or empty when there are no
    // arguments.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return p.string();
    return argv0 ? argv0 : "";
}

}  // namespace

std::chrono::steady_clock::time_point processStart() { return kProcessStart; }

int runApp(int argc, char** argv) {
    Options o;
    o.executablePath = executablePath(argc > 0 ? argv[0] : nullptr);

    CLI::App cli{"twindays: a mother cares for twin babies through ten mission levels"};
    cli.set_version_flag("--version", std::string("twindays ") + TD_VERSION);
    cli.add_flag("--headless", o.headless, "run without window and sound");
    cli.add_option("--scene", o.scene, "start in this scene instead of \"MainMenu\"");
    // Turns `--save ""` into an error; an empty savePath would otherwise mean the default file
    // further down.
    CLI::Validator notEmpty(
        [](std::string& v) -> std::string { return v.empty() ? "an empty path" : ""; }, "PATH");
    cli.add_option("--save", o.savePath, "saved-progress file (default: the app's data folder)")
        ->check(notEmpty);
    // A run's length: a whole number of frames, or finite seconds, each within what a run can
    // reach (a million seconds is over eleven days of play); "inf", "nan" and "1e308" are not.
    CLI::Validator frameCount(
        [](std::string& v) -> std::string {
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it, so an old value would reject a
            // good number. The end pointer must reach the end of the text, which refuses "12x" and
            // "1.5"; an empty text also ends at once and needs its own test.
            errno = 0;
            long long n = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end || errno == ERANGE || n < 0 || n > kMaxRunFrames)
                return fmt::format("'{}' is not a whole number of frames from 0 to {}", v,
                                   kMaxRunFrames);
            return {};
        },
        "N");
    CLI::Validator runSeconds(
        [](std::string& v) -> std::string {
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !std::isfinite(d) || !(d >= 0 && d <= kMaxRunSeconds))
                return fmt::format("'{}' is not a number of seconds from 0 to {:.0f}", v,
                                   kMaxRunSeconds);
            return {};
        },
        "SECONDS");
    double fixedDt = 0;
    auto* dtOpt = cli.add_option("--fixed-dt", fixedDt, "fixed frame time in seconds")
                      ->check(CLI::Validator(
                          [](std::string& v) -> std::string {
                              char* end = nullptr;
                              double d = std::strtod(v.c_str(), &end);
                              // Written as a negated range so that "nan", which fails every
                              // comparison, is refused. An empty value parses as 0 and falls below
                              // the lower limit.
                              if (*end || !(d >= 1e-4 && d <= 1.0))
                                  return "'" + v + "' is not a frame time from 0.0001 to 1 s";
                              return {};
                          },
                          "SECONDS"));
    long frames = 0;
    auto* framesOpt =
        cli.add_option("--frames", frames, "stop after N frames")->check(frameCount);
    double seconds = 0;
    auto* secondsOpt = cli.add_option("--seconds", seconds, "stop after S seconds of run time")
                           ->check(runSeconds);
    cli.add_option("--log", o.logPath, "write the log to FILE (time<TAB>text per line)")
        ->check(notEmpty);
    cli.add_option("--content", o.contentDir, "content folder")->check(existingFolder());
    // The flag may stand without a value. Its text then stays empty, which parseAutoplayLevels
    // reads as all ten levels, so whether it was given is taken from its count below and not from
    // the text.
    auto* autoplayOpt = cli.add_option("--autoplay", o.autoplayLevels,
                                       "the built-in player plays LEVELS (default all: 1-10)")
                            ->expected(0, 1);
    cli.add_option("--script", o.scriptPath, "run a scenario script")->check(existingFile());
    cli.add_option("--report", o.reportPath, "write a run report to FILE")->check(notEmpty);
    cli.add_option("--screenshot", o.screenshotDir, "write a PNG of each scene to DIR");
    std::string windowSize;
    auto* windowSizeOpt =
        cli.add_option("--window-size", windowSize, "window (and screenshot) size, e.g. 720x1280")
            ->check(CLI::Validator(
                [](std::string& v) -> std::string {
                    int w = 0, h = 0;
                    char x = 0, rest = 0;
                    // Exactly three items must be read: "720x1280" gives 3, "720x" gives 2, and
                    // "720x1280p" gives 4 because the trailing letter lands in rest.
                    if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' ||
                        w < 64 || h < 64 || w > 8192 || h > 8192)
                        return "'" + v + "' is not a size WxH from 64x64 to 8192x8192";
                    return {};
                },
                "WxH"));

    auto* prefs = cli.add_subcommand("prefs", "list|get KEY|set KEY VALUE|reset the saved progress");
    std::vector<std::string> prefsArgs;
    // No action is reported by the prefs command itself, with its usage.
    prefs->add_option("args", prefsArgs, "list | get KEY | set KEY VALUE | reset");
    // Lets the main options follow the subcommand too, as in `prefs list --save FILE`.
    prefs->fallthrough();
    auto* validate = cli.add_subcommand("validate", "check all content, exit non-zero on errors");
    validate->fallthrough();
    auto* bench = cli.add_subcommand("bench", "run the benchmarks");
    bench->fallthrough();
    std::string benchFilter;
    bench->add_option("filter", benchFilter, "only benchmarks whose name contains this");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests arrive as exceptions derived from ParseError, so they must be
        // caught before it, or they would end as errors with code 2.
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "twindays: %s\n", commandLineMessage(e).c_str());
        return 2;
    }
    // Only options given on the command line are copied, so the defaults in Options stand for the
    // rest.
    if (*dtOpt) o.fixedDt = fixedDt;
    if (*framesOpt) o.frames = frames;
    if (*secondsOpt) o.seconds = seconds;
    if (*windowSizeOpt) std::sscanf(windowSize.c_str(), "%dx%d", &o.windowWidth, &o.windowHeight);
    o.autoplay = autoplayOpt->count() > 0;

    if (*prefs) {
        std::string path = o.savePath.empty() ? defaultSavePath() : o.savePath;
        return runPrefsCommand(path, prefsArgs, std::cout, std::cerr);
    }
    if (*validate) return validateContent(o);
    if (*bench) {
        // The drawing benchmarks register themselves when the drawn half loads.
        std::string why;
        // Called for its side effect, so it must come before runAll. A failure is only a warning
        // here: the other benchmarks still run.
        if (!windowModule(why)) std::fprintf(stderr, "twindays bench: no drawing figures: %s\n", why.c_str());
        return bench::runAll(benchFilter);
    }

    // A window, or headless drawing offscreen for --screenshot; otherwise headless below.
    if (!o.headless || !o.screenshotDir.empty()) {
        std::string why;
        // The drawn run's result is the exit code. When the module is not available the run ends
        // with 1 and does not fall back to headless play.
        if (const WindowModule* drawn = windowModule(why)) return drawn->runDrawn(o);
        std::fprintf(stderr, "twindays: cannot draw: %s\n", why.c_str());
        return 1;
    }
    GameSession session;
    std::string error;
    int code = 0;
    // On failure start supplies both the message and the exit code, which is passed on unchanged.
    if (!session.start(o, error, code)) {
        std::fprintf(stderr, "twindays: %s\n", error.c_str());
        return code;
    }
    return runHeadless(session);
}

}  // namespace td::app
