// The command line of twindays, parsed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace td::app {

struct Options {
    bool headless = false;
    std::string scene = "MainMenu";
    std::string savePath;     // empty: the app's data folder
    std::optional<double> fixedDt;
    std::optional<long> frames;
    std::optional<double> seconds;  // of run time (frames x frame time)
    std::string logPath;
    std::string contentDir;
    bool autoplay = false;
    std::string autoplayLevels;  // "" all; "1-3,5"
    std::string scriptPath;
    std::string reportPath;
    std::string screenshotDir;
    int windowWidth = 1280;   // --window-size WxH: the window, and headless screenshots
    int windowHeight = 720;
    std::string executablePath;
};

// The longest run the command line accepts: --frames and --seconds past these are refused.
inline constexpr long long kMaxRunFrames = 60'000'000;
inline constexpr double kMaxRunSeconds = 1'000'000.0;
// A headless run without --seconds stops after this much run time all the same.
inline constexpr double kHeadlessSafetySeconds = 600.0;

// The default saved-progress file: the app's data folder ($XDG_DATA_HOME/twindays/ on Linux).
std::string defaultSavePath();

}  // namespace td::app
