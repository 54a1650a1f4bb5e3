// The built-in player (--autoplay[=LEVELS]): plays the game through its own screens as a
// person would, one level after another: opens level selection from the menu, picks the
// level, reads the objective and starts, plays, and leaves through the dialog that ends the
// level (next level, or home). Ad cards are closed, a rate prompt is put off. It acts at a
// person's pace (one tap per 0.4 s of run time) and ends the run when every level it was given
// has been tried. The walk through a level's checkpoints comes with the mission steps; until a
// level can be completed, a level ends when its countdown runs out.
#pragma once

#include "platform/scene/world.h"

#include <string>
#include <vector>

namespace td::app {

// Parses LEVELS: "" for 1 to 10, else a list of numbers and ranges ("1-3,5"), each 1 to 10.
// False with the reason in error.
bool parseAutoplayLevels(const std::string& text, std::vector<int>& out, std::string& error);

class AutoPlayer : public WorldSystem {
public:
    explicit AutoPlayer(std::vector<int> levels);
    void readInput(World& world) override;
    void onSceneLoaded(World& world) override;

    bool finished() const { return m_index >= m_levels.size(); }
    // The number of levels it was given to play.
    std::size_t levelCount() const { return m_levels.size(); }
    // One line per level: "level 3: completed", "level 4: failed", "level 5: locked".
    const std::vector<std::string>& results() const { return m_results; }
    int completed() const { return m_completed; }

private:
    bool press(World& world, std::string_view name);
    void record(int level, const char* outcome);
    int level() const { return m_levels[m_index]; }

    std::vector<int> m_levels;
    std::size_t m_index = 0;
    std::vector<std::string> m_results;
    int m_completed = 0;
    double m_nextAction = 0;
    bool m_levelPicked = false;
};

}  // namespace td::app
