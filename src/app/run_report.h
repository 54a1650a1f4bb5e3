// The run report (--report FILE): what a run did, as JSON, for scripts and CI to read: the
// scenes it visited in order, frames, run and game time, log and content-error counts, the
// exit code and the saved progress at the end.
#pragma once

#include "platform/scene/world.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace td {
class Store;
}

namespace td::app {

class RunReport : public WorldSystem {
public:
    // Records the scene, and says so in the log ("[info] scene 'LevelSelection'"), so that the
    // log shows which screen each line came from.
    void onSceneLoaded(World& world) override;
    const std::vector<std::string>& scenes() const { return m_scenes; }
    // A section of its own in the report (the built-in player's results under "autoplay").
    void setSection(const std::string& name, nlohmann::json value) { m_sections[name] = std::move(value); }
    // Writes the report to out (opened on path when the run started) and closes it; false with
    // error filled when the writing failed.
    bool write(std::FILE* out, const std::string& path, World& world, Store& store, long frames,
               long logLines, int exitCode, std::string& error) const;

private:
    std::vector<std::string> m_scenes;
    nlohmann::json m_sections = nlohmann::json::object();
};

}  // namespace td::app
