// `twindays prefs list|get KEY|set KEY VALUE|reset`: reads and edits the saved progress from the
// command line.
//
//   list            one "KEY<TAB>VALUE" line per key, in key order
//   get KEY         the value; a missing key is an error (exit code 1)
//   set KEY VALUE   an int32 literal stores an integer, a decimal literal with '.' or an
//                   exponent stores a float; anything else is an error (exit code 2)
//   reset           deletes every key
//
// Floats are always printed with a decimal point ("0.5", "3.0", "1.0e+20") and with the
// fewest digits that read back as the same float, so `set KEY $(get KEY)` keeps value and type.
// Exit codes: 0 done; 1 missing key or the store cannot be opened or saved; 2 bad arguments.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace td {

// Opens the store at storePath, carries out args (the words after "prefs"), syncs and closes.
// Results go to out, errors (one line each) to err; returns the exit code.
int runPrefsCommand(const std::string& storePath, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err);

// A value as `prefs` prints it.
std::string formatStoreValue(const StoreValue& value);

// A value as `prefs set` reads it; nullopt (and the reason in error) when text is neither.
std::optional<StoreValue> parseStoreValue(std::string_view text, std::string& error);

}  // namespace td
