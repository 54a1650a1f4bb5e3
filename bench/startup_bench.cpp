// Start-up of a headless run (content opened, store opened, the first scene loaded, its
// first frame stepped) and the peak memory of a headless run.
#include "bench/bench.h"

#include "app/game_session.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace td {
namespace {

std::string selfExe() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Runs the executable with args in a child process; returns its wall time in ms and its peak
// resident memory in MiB, as the child itself reads it into its run report (the system's
// account of a child's peak starts from this process's own, which it was spawned from). With
// output, the child's standard output is kept there and any exit status is accepted (a run of
// the built-in player exits 1 when a level was not completed); without, it must exit 0.
bool runChild(const std::vector<std::string>& args, double& ms, double& mib,
              std::string* output = nullptr) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::string exe = selfExe();
    const std::string reportPath =
        (std::filesystem::temp_directory_path() / "twindays-bench-start-report.json").string();
    std::vector<std::string> copy = args;
    copy.push_back("--report");
    copy.push_back(reportPath);
    std::vector<char*> argv{exe.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outPath =
        (std::filesystem::temp_directory_path() / "twindays-bench-start-output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output ? outPath.c_str() : "/dev/null",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) return false;
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    mib = bench::reportedPeakMiB(reportPath);
    std::filesystem::remove(reportPath);
    if (output) {
        std::ifstream in(outPath);
        output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(outPath);
        return WIFEXITED(status) && mib > 0;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && mib > 0;
}

}  // namespace

TD_BENCH("startup") {
    std::string save = (std::filesystem::temp_directory_path() / "twindays-bench-start.sqlite").string();
    app::Options o;
    o.headless = true;
    o.savePath = save;
    o.executablePath = selfExe();
    bool started = true;
    double ms = bench::medianSeconds(
                    [&] {
                        app::GameSession s;
                        std::string err;
                        int code = 0;
                        if (s.start(o, err, code))
                            s.frame(1.0 / 60);
                        else
                            started = false;
                        s.finish();
                    },
                    10, 1) *
                1e3;
    if (!started) {
        report.add({"headless start failed (no MainMenu scene?)", 0, "", ""});
        return;
    }
    report.add({"in-process start to the first frame, headless (MainMenu)", ms, "ms", "< 30 ms"});

    std::vector<double> times;
    double mib = 0;
    for (int i = 0; i < 5; ++i) {
        double t = 0, m = 0;
        if (!runChild({"--headless", "--frames", "1", "--save", save}, t, m)) {
            report.add({"process start to the first frame failed", 0, "", ""});
            return;
        }
        times.push_back(t);
        mib = std::max(mib, m);
    }
    std::sort(times.begin(), times.end());
    report.add({"process start to exit after one frame, headless", times[times.size() / 2], "ms",
                "< 30 ms"});
    report.add({"peak memory, one headless frame", mib, "MiB", ""});
    std::filesystem::remove(save);

    // The built-in player from a fresh save, given all ten levels; the figure's name says which
    // it completed, and only a run that completes all ten is held to the ten-level target.
    double t = 0, m = 0;
    std::string output;
    bench::AutoplayOutcome outcome;
    if (runChild({"--headless", "--autoplay", "--save", save}, t, m, &output))
        outcome = bench::readAutoplayOutcome(output);
    if (!outcome.empty()) {
        const std::string name = bench::autoplayFigureName(outcome);
        const bool allTen = name.rfind("autoplay of all ten levels", 0) == 0;
        report.add({name, t, "ms", allTen ? "< 3000 ms" : ""});
        report.add({"peak memory, headless autoplay", m, "MiB", "< 24 MiB"});
    } else {
        report.add({"autoplay run failed (no level results)", 0, "", ""});
    }
    std::filesystem::remove(save);
}

}  // namespace td
