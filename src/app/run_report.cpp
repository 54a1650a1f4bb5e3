#include "app/run_report.h"

#include "platform/base/log.h"
#include "platform/store/store.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace td::app {

namespace {

// The process's peak resident memory so far (VmHWM), in MiB; 0 where the system does not say.
double peakMemoryMiB() {
    std::ifstream in("/proc/self/status");
    // The number follows the six-character label; atof() skips the blanks and stops at the unit.
    // 204800 kB gives 200 MiB.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

}  // namespace

void RunReport::onSceneLoaded(World& world) {
    m_scenes.push_back(world.sceneName());
    Log::info(fmt::format("scene '{}'", world.sceneName()));
}

bool RunReport::write(std::FILE* out, const std::string& path, World& world, Store& store,
                      long frames, long logLines, int exitCode, std::string& error) const {
    nlohmann::json j;
    j["scenes"] = m_scenes;
    j["finalScene"] = world.sceneName();
    j["frames"] = frames;
    j["runTime"] = world.clock().realTime();
    j["gameTime"] = world.clock().time();
    j["logLines"] = logLines;
    j["contentErrors"] = Log::contentErrorCount();
    j["exitCode"] = exitCode;
    j["peakMemoryMiB"] = peakMemoryMiB();
    nlohmann::json progress = nlohmann::json::object();
    for (const auto& entry : store.entries()) {
        const std::string& key = entry.first;  // (a name a lambda may capture, for clang 14)
        std::visit([&](auto v) { progress[key] = v; }, entry.second);
    }
    j["progress"] = progress;
    for (const auto& [name, value] : m_sections.items()) j[name] = value;
    // Names come from files and the save, which may hold bytes that are not UTF-8: each such
    // byte is written as U+FFFD rather than stopping the run at its end.
    std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The file was opened when the run started; a write that fails (a full disk) is an error
    // of the run, reported with its cause.
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fflush(out) == 0 && ok && !std::ferror(out);
    int why = errno ? errno : EIO;
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        why = errno ? errno : EIO;
    }
    if (!ok) error = fmt::format("--report: cannot write {}: {}", path, std::strerror(why));
    return ok;
}

}  // namespace td::app
