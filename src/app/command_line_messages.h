// The command line's own messages: a parse error of the command-line library turned into one
// line in the game's words that names the flag ("--autoplay: given more than once", "unknown
// flag --bogus"), and the checks of the flags that name a folder or a file.
#pragma once

#include <CLI/Error.hpp>
#include <CLI/Validators.hpp>

#include <string>

namespace td::app {

// One line (without "twindays: " and without a newline) for a parse error.
std::string commandLineMessage(const CLI::ParseError& error);

// Checks that a flag's value names an existing folder / an existing file ("no folder 'X'").
CLI::Validator existingFolder();
CLI::Validator existingFile();

}  // namespace td::app
