// The benchmarks that `twindays bench` runs. Each registers itself beside its code with
// TD_BENCH(name) { ... } and reports what it measured through the BenchReport it is given.
// Timings are only ever reported here, never asserted in tests.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace td::app {
class GameSession;
}

namespace td::bench {

struct Figure {
    std::string name;    // "frame, 300 objects"
    double value = 0;    // in unit
    std::string unit;    // "us", "ms", "MiB"
    std::string target;  // "< 30 us" or empty
};

class BenchReport {
public:
    void add(Figure f) { m_figures.push_back(std::move(f)); }
    const std::vector<Figure>& figures() const { return m_figures; }

private:
    std::vector<Figure> m_figures;
};

using BenchFn = std::function<void(BenchReport&)>;

struct BenchEntry {
    std::string name;
    BenchFn fn;
};

std::vector<BenchEntry>& registry();

struct BenchRegistrar {
    BenchRegistrar(const char* name, BenchFn fn) { registry().push_back({name, std::move(fn)}); }
};

// Runs fn `samples` times (after `warmup` unmeasured runs) and returns the median, in seconds.
double medianSeconds(const std::function<void()>& fn, int samples, int warmup = 3);

// The peak memory a child run wrote into its --report file, in MiB; 0 when it is not there.
double reportedPeakMiB(const std::string& reportPath);

// What a run of the built-in player did, level by level, as it printed it: one line per level
// tried, "autoplay: level 3: completed" or "autoplay: level 3, chain B: completed in 15.2 s ...";
// the outcome is the first of completed, failed or locked after the level's number.
struct AutoplayOutcome {
    std::vector<int> completed, failed, locked;
    bool empty() const { return completed.empty() && failed.empty() && locked.empty(); }
};
AutoplayOutcome readAutoplayOutcome(const std::string& output);

// The autoplay figure's name, saying what the run did: "autoplay of all ten levels, fresh save,
// headless" only when levels 1 to 10 all completed, else which levels completed, failed and
// were locked ("autoplay, fresh save, headless: completed none; failed 1; locked 2-10").
std::string autoplayFigureName(const AutoplayOutcome& outcome);

// A fresh folder in the temporary directory ("twindays-bench-<name>-<level>") holding a save that
// starts the level scene on `level` with every level open; returns the folder. The caller removes
// it when done.
std::string levelSaveFolder(const std::string& name, int level);

// Starts the level scene headless from that save with the built-in player playing `level`, as
// `twindays --headless --scene Level1 --autoplay=LEVEL` does; false (with why) if it did not start.
bool startLevelInPlay(app::GameSession& session, const std::string& save, int level, std::string& error);

// Runs every registered benchmark whose name contains filter; prints a table; returns 0.
int runAll(const std::string& filter);

}  // namespace td::bench

#define TD_BENCH_CAT2(a, b) a##b
#define TD_BENCH_CAT(a, b) TD_BENCH_CAT2(a, b)
#define TD_BENCH(name)                                                                   \
    static void TD_BENCH_CAT(tdBench_, __LINE__)(::td::bench::BenchReport&);             \
    static ::td::bench::BenchRegistrar TD_BENCH_CAT(tdBenchReg_, __LINE__)(              \
        name, &TD_BENCH_CAT(tdBench_, __LINE__));                                        \
    static void TD_BENCH_CAT(tdBench_, __LINE__)(::td::bench::BenchReport & report)
