// The twindays command line: plays (in a window, or headless), and the tools
// `prefs`, `validate` and `bench`. Bad flags or values give a one-line error naming the flag
// and exit code 2.
#pragma once

#include <chrono>

namespace td::app {

int runApp(int argc, char** argv);

// When the process started, as near as the program can tell: a static of the executable,
// made before main runs (the drawn module, loaded later, counts from here too).
std::chrono::steady_clock::time_point processStart();

}  // namespace td::app
