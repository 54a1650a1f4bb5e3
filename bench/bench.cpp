/*
 * Gathers benchmarks into one list, runs the chosen ones and prints their figures as a table, and
 * gives benchmark bodies shared helpers for timing, for reading a child run's results and for
 * starting a level from a prepared save. Entries are added by registrar objects during static
 * initialisation, so the list is filled before runAll walks it. Each entry gets its own report,
 * printed once its function returns.
 */
#include "bench/bench.h"

#include "app/game_session.h"
#include "app/options.h"
#include "platform/store/store.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace td::bench {

std::vector<BenchEntry>& registry() {
    // Built on the first call, so a registrar in another source file can add to it whatever order
    // the files' statics are initialised in.
    static std::vector<BenchEntry> entries;
    return entries;
}

double reportedPeakMiB(const std::string& reportPath) {
    std::ifstream in(reportPath);
    if (!in) return 0;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line turns into 0.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("peakMemoryMiB") || !j["peakMemoryMiB"].is_number()) return 0;
    return j["peakMemoryMiB"].get<double>();
}

double medianSeconds(const std::function<void()>& fn, int samples, int warmup) {
    for (int i = 0; i < warmup; ++i) fn();
    std::vector<double> times;
    times.reserve(samples);
    for (int i = 0; i < samples; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    // Only the middle element has to be in its sorted place. An even count gives the upper of the
    // two middle times: 400 samples pick index 200, the 201st smallest. samples must be at least
    // 1.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

AutoplayOutcome readAutoplayOutcome(const std::string& output) {
    // The lazy .*? lets the earliest outcome word win: "autoplay: level 3, chain B: completed in
    // 15.2 s" gives 3 and completed.
    static const std::regex line(R"(^autoplay: level (\d+)\b.*?\b(completed|failed|locked)\b)");
    AutoplayOutcome out;
    std::istringstream in(output);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (!std::regex_search(text, m, line)) continue;
        int level = std::stoi(m[1].str());
        const std::string kind = m[2].str();
        (kind == "completed" ? out.completed : kind == "failed" ? out.failed : out.locked).push_back(level);
    }
    return out;
}

namespace {

// "1-3, 5, 7-10"; "none" for an empty list.
std::string levelRanges(std::vector<int> levels) {
    if (levels.empty()) return "none";
    // unique drops only neighbouring duplicates, so the sort comes first: 3, 1, 2, 5, 3 becomes 1,
    // 2, 3, 5 and prints as "1-3, 5".
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::string out;
    for (std::size_t i = 0; i < levels.size();) {
        std::size_t j = i;
        while (j + 1 < levels.size() && levels[j + 1] == levels[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += j == i ? fmt::format("{}", levels[i]) : fmt::format("{}-{}", levels[i], levels[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

std::string levelSaveFolder(const std::string& name, int level) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / fmt::format("twindays-bench-{}-{}", name, level);
    // Clears what an earlier run with the same name and level left, so the save starts empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Store s;
    s.open((dir / "save.sqlite").string());
    s.setInt("CurrentLevel", level);
    s.setInt("totalLevels", 11);
    return dir.string();
}

bool startLevelInPlay(app::GameSession& session, const std::string& save, int level, std::string& error) {
    app::Options o;
    o.headless = true;
    o.scene = "Level1";
    o.savePath = save;
    o.autoplay = true;
    o.autoplayLevels = std::to_string(level);
    int code = 0;
    return session.start(o, error, code);
}

std::string autoplayFigureName(const AutoplayOutcome& outcome) {
    // Sorted and deduplicated in a copy, so order and repeats don't affect the comparison with 1
    // to 10.
    std::vector<int> done = outcome.completed;
    std::sort(done.begin(), done.end());
    done.erase(std::unique(done.begin(), done.end()), done.end());
    std::string name;
    if (done == std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        name = "autoplay of all ten levels, fresh save, headless";
    else
        name = "autoplay, fresh save, headless: completed " + levelRanges(outcome.completed);
    // Added to either name: a level that failed one try and completed another is listed under
    // both.
    if (!outcome.failed.empty()) name += "; failed " + levelRanges(outcome.failed);
    if (!outcome.locked.empty()) name += "; locked " + levelRanges(outcome.locked);
    return name;
}

int runAll(const std::string& filter) {
    fmt::print("{:<52} {:>12} {:<6} {}\n", "figure", "value", "unit", "target");
    for (const BenchEntry& e : registry()) {
        // A case-sensitive substring match on the entry's name, not on its figures' names; an
        // empty filter runs everything.
        if (!filter.empty() && e.name.find(filter) == std::string::npos) continue;
        BenchReport report;
        e.fn(report);
        for (const Figure& f : report.figures())
            fmt::print("{:<52} {:>12.3f} {:<6} {}\n", f.name, f.value, f.unit, f.target);
    }
    return 0;
}

}  // namespace td::bench
