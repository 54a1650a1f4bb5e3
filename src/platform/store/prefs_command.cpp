/*
 * Checks the words of one `prefs` action, opens the store, carries out the action and turns the
 * outcome into an exit code. Arguments are judged completely first, so a mistyped command returns
 * before opening could create or move a file. The two conversion functions mirror each other: a
 * decimal point or exponent in the text is what carries the type, int32 or float, from output back
 * to input. Edits go through the store's memory and reach the file at the sync, except a reset,
 * which runs its own transaction.
 */
#include "platform/store/prefs_command.h"

#include <fmt/format.h>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <system_error>

namespace td {

namespace {

constexpr const char* kUsage = "usage: twindays prefs list | get KEY | set KEY VALUE | reset";

}  // namespace

std::string formatStoreValue(const StoreValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return fmt::format("{}", *i);
    const float f = std::get<float>(value);
    // Shortest text that reads back as the same float; a decimal point marks it as a float.
    std::string text = fmt::format("{}", f);
    // Infinities and NaN have no point either, so without the finite test "inf" would become
    // "inf.0". Text such as "0.5" is already marked and leaves here.
    if (!std::isfinite(f) || text.find('.') != std::string::npos) return text;
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text + ".0";
    // The point has to go before the exponent: "1e+20" becomes "1.0e+20", while appending would
    // give "1e+20.0", which does not parse.
    return text.insert(e, ".0");
}

std::optional<StoreValue> parseStoreValue(std::string_view text, std::string& error) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The spelling alone picks the type: "3" is an integer, "3.0" and "3e0" are floats. "inf" and
    // "nan" contain none of these characters, so they fall to the integer branch and are refused
    // there.
    const bool decimal = text.find_first_of(".eE") != std::string_view::npos;
    if (text.empty()) {
        error = "the value is empty: expected an int32 or a decimal number";
        return std::nullopt;
    }
    if (decimal) {
        float f = 0.0f;
        auto [ptr, ec] = std::from_chars(first, last, f, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            error = fmt::format("the value \"{}\" is outside the float range", text);
            return std::nullopt;
        }
        // from_chars stops at the first character it cannot use and still reports success, so
        // "1.5x" is caught only by comparing ptr with last.
        if (ec != std::errc() || ptr != last || !std::isfinite(f)) {
            error = fmt::format("the value \"{}\" is not a decimal number", text);
            return std::nullopt;
        }
        return StoreValue{f};
    }
    std::int32_t i = 0;
    auto [ptr, ec] = std::from_chars(first, last, i, 10);
    // "2147483648" is out of range, but "99999999999x" stops short of last and is reported below
    // as not being a number.
    if (ec == std::errc::result_out_of_range && ptr == last) {
        error = fmt::format("the value \"{}\" is outside the int32 range", text);
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != last) {
        error = fmt::format("the value \"{}\" is neither an int32 nor a decimal number", text);
        return std::nullopt;
    }
    return StoreValue{i};
}

int runPrefsCommand(const std::string& storePath, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "prefs: no action given; " << kUsage << "\n";
        return 2;
    }
    const std::string& action = args[0];
    // Counts the action word too, so `set KEY VALUE` needs 3.
    std::size_t expected = 0;
    if (action == "list" || action == "reset")
        expected = 1;
    else if (action == "get")
        expected = 2;
    else if (action == "set")
        expected = 3;
    else {
        err << "prefs: unknown action \"" << action << "\"; " << kUsage << "\n";
        return 2;
    }
    if (args.size() != expected) {
        err << "prefs " << action << ": expects "
            << (expected == 1 ? "no arguments" : expected == 2 ? "KEY" : "KEY VALUE") << "; "
            << kUsage << "\n";
        return 2;
    }

    // Bad input is refused before the store is touched. A key is one line of text with no
    // tab: `prefs list` prints KEY<TAB>VALUE a line, which such a key would break.
    if (action == "get" || action == "set") {
        const std::string& key = args[1];
        const char* why = key.empty()                                ? "is empty"
                          : key.find('\t') != std::string::npos     ? "holds a tab"
                          : key.find_first_of("\n\r") != std::string::npos ? "holds a line break"
                                                                     : nullptr;
        if (why) {
            err << "prefs " << action << ": the key " << why << "\n";
            return 2;
        }
    }
    std::optional<StoreValue> value;
    if (action == "set") {
        std::string error;
        value = parseStoreValue(args[2], error);
        if (!value) {
            err << "prefs set: " << error << "\n";
            return 2;
        }
    }

    Store store;
    StoreOpenResult opened = store.open(storePath);
    // Must come before the ok test: the store reports a foreign file with ok set, playing on from
    // empty memory.
    if (opened.foreign) {
        err << "prefs: " << storePath << " is not a twindays save; it is left as it was\n";
        return 1;
    }
    // A message can accompany a successful open, for instance when a damaged file was moved aside;
    // the action then still runs on the fresh store.
    if (!opened.message.empty()) err << "prefs: " << opened.message << "\n";
    if (!opened.ok) return 1;
    // A kept store has no open database, and its sync drops pending changes and returns true, so
    // without this test an edit would seem to succeed. Reading what was loaded is still allowed.
    if (opened.kept && (action == "set" || action == "reset")) {
        err << "prefs " << action << ": nothing was changed\n";
        return 1;
    }

    int code = 0;
    if (action == "list") {
        for (const auto& [key, v] : store.entries()) out << key << '\t' << formatStoreValue(v) << '\n';
    } else if (action == "get") {
        if (auto v = store.find(args[1])) {
            out << formatStoreValue(*v) << '\n';
        } else {
            err << "prefs get: no key \"" << args[1] << "\" in " << storePath << "\n";
            code = 1;
        }
    } else if (action == "set") {
        if (const auto* i = std::get_if<std::int32_t>(&*value))
            store.setInt(args[1], *i);
        else
            store.setFloat(args[1], std::get<float>(*value));
    } else if (action == "reset") {
        std::string error;
        if (!store.reset(error)) {
            err << "prefs reset: cannot delete the keys: " << error << "\n";
            code = 1;
        }
    }

    // Runs after list and get as well; with nothing pending it still checkpoints the WAL, and a
    // failure there also gives exit code 1.
    if (!store.syncToDisk()) {
        err << "prefs " << action << ": cannot save " << storePath << "\n";
        code = 1;
    }
    store.close();
    // What list and get print is the answer itself: a write that fails (a full disk) fails the
    // command instead of passing for an empty list.
    errno = 0;
    // Buffered text may not have been written yet, so the stream state is tested only after
    // flushing.
    out.flush();
    if (!out) {
        // errno was cleared just before the flush, so a stale reason is not printed; if it is
        // still 0, the reason is left out.
        err << "prefs " << action << ": cannot write the output"
            << (errno ? fmt::format(": {}", std::strerror(errno)) : std::string()) << "\n";
        code = 1;
    }
    return code;
}

}  // namespace td
