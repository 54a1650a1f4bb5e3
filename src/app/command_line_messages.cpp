/*
 * Turns a parse error into one line by testing its dynamic type and then picking the flag's name
 * out of the library's English text. The result therefore depends on that wording, and a text that
 * matches no known pattern is returned unchanged. The two validators are separate: they look at
 * the file system and word their own failures.
 */
#include "app/command_line_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

namespace td::app {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    // A text shorter than the prefix compares unequal, so it needs no length check.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The library's texts begin with the option's name ("--save: At Most 1 required ..."); the
// name is what comes before the first ": ", when that is a flag.
std::string flagOf(const std::string& text) {
    std::size_t colon = text.find(": ");
    if (colon == std::string::npos) return {};
    std::string name = text.substr(0, colon);
    // A prefix that is not a single dashed word gives an empty string, which callers take as "no
    // flag named".
    return startsWith(name, "-") && name.find(' ') == std::string::npos ? name : std::string();
}

// "The following arguments were not expected: c b a": the library lists them last first.
std::string extrasMessage(const std::string& text) {
    std::size_t colon = text.find(": ");
    std::vector<std::string> args;
    std::istringstream words(colon == std::string::npos ? std::string() : text.substr(colon + 2));
    for (std::string w; words >> w;) args.push_back(w);
    std::reverse(args.begin(), args.end());
    std::string out;
    for (const std::string& a : args) {
        if (!out.empty()) out += "; ";
        out += startsWith(a, "-") ? "unknown flag " + a : "unexpected argument '" + a + "'";
    }
    // Without a ": " in the text no words were collected, so the library's message stands.
    if (out.empty()) return text;
    return out + " (twindays --help lists the flags)";
}

}  // namespace

std::string commandLineMessage(const CLI::ParseError& error) {
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) return extrasMessage(text);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        const std::string flag = flagOf(text);
        // Tested before the general case below, which would otherwise report a repeated flag as
        // lacking a value.
        if (text.find(": At Most ") != std::string::npos && !flag.empty())
            return flag + ": given more than once";
        if (!flag.empty()) return flag + ": needs a value";
        // "Expected exactly 1 arguments to --save, got 0"
        std::size_t to = text.find(" arguments to ");
        if (to != std::string::npos) {
            // 14 is the length of " arguments to "; the rest, "--save, got 0", is then cut at the
            // comma to "--save".
            std::string name = text.substr(to + 14);
            name = name.substr(0, name.find(','));
            return name + ": needs a value";
        }
        return text;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        // "--save is required"
        const std::string suffix = " is required";
        // The size test comes first because the unsigned subtraction would wrap on a shorter text.
        if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            return text.substr(0, text.size() - suffix.size()) + ": must be given";
    }
    return text;
}

CLI::Validator existingFolder() {
    // An empty string tells the library that the value is accepted.
    return CLI::Validator(
        [](std::string& v) -> std::string {
            std::error_code ec;
            if (std::filesystem::is_directory(v, ec)) return {};
            if (std::filesystem::exists(v, ec)) return fmt::format("'{}' is a file, not a folder", v);
            return fmt::format("no folder '{}'", v);
        },
        "FOLDER");
}

CLI::Validator existingFile() {
    return CLI::Validator(
        [](std::string& v) -> std::string {
            // With an error code these queries return false instead of throwing, so a failed
            // lookup ends in the last message.
            std::error_code ec;
            if (std::filesystem::is_regular_file(v, ec)) return {};
            if (std::filesystem::is_directory(v, ec)) return fmt::format("'{}' is a folder, not a file", v);
            return fmt::format("no file '{}'", v);
        },
        "FILE");
}

}  // namespace td::app
