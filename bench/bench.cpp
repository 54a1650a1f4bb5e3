/*
 * Keeps the list of benchmarks, runs them and prints their figures. Registrars append to the list;
 * runAll then walks it, gives each matching entry a fresh BenchReport and prints the figures once
 * the entry's function returns. The timing and peak-memory helpers are called by the benchmarks
 * themselves.
 */
#include "bench/bench.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace td::bench {

// A function-local static is built on the first call, so registrars in other source files can
// append in whatever order static initialisation runs.
std::vector<BenchEntry>& registry() {
    static std::vector<BenchEntry> entries;
    return entries;
}

double reportedPeakMiB(const std::string& reportPath) {
    std::ifstream in(reportPath);
    if (!in) return 0;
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
    // samples must be at least 1. An even count takes the upper middle: index 200 of 400.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

int runAll(const std::string& filter) {
    fmt::print("{:<52} {:>12} {:<6} {}\n", "figure", "value", "unit", "target");
    for (const BenchEntry& e : registry()) {
        if (!filter.empty() && e.name.find(filter) == std::string::npos) continue;
        BenchReport report;
        e.fn(report);
        for (const Figure& f : report.figures())
            fmt::print("{:<52} {:>12.3f} {:<6} {}\n", f.name, f.value, f.unit, f.target);
    }
    return 0;
}

}  // namespace td::bench
