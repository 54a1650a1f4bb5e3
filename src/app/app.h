// The twindays command line: plays (in a window, or headless), and the tools
// `prefs`, `validate` and `bench`. Bad flags or values give a one-line error naming the flag
// and exit code 2.
#pragma once

namespace td::app {

int runApp(int argc, char** argv);

}  // namespace td::app
