/*
 * Runs the preferences command on a database file in a scratch directory and checks its exit code,
 * its output, its error text and what is stored afterwards. A table of cases drives most of it:
 * each case runs its preparing commands, then the command under test, then a listing, and these
 * runs share only the path. Codes are 0 for success, 1 for a missing key or a store that cannot be
 * opened, and 2 for wrong arguments or values. The remaining tests read the store directly, turn
 * floats into text and back, and try a path that cannot exist.
 */
#include "platform/store/prefs_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/store/store_test_util.h"

namespace td {
namespace {

using td::testing::ScratchDir;

using Args = std::vector<std::string>;

struct PrefsRun {
    // Starts at a value that no test expects.
    int code = -1;
    std::string out;
    std::string err;
};

// Each run gets its own streams, so the text returned belongs to that run alone.
PrefsRun prefs(const std::string& path, const Args& args) {
    std::ostringstream out, err;
    PrefsRun r;
    r.code = runPrefsCommand(path, args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

struct PrefsCase {
    const char* name;
    std::vector<Args> before;  // run first, each must succeed
    Args args;
    int code;
    std::string out;          // exact
    std::string errHas;       // a part of the one error line; empty: no error output
    // This matters most for refused commands, which must leave the store as it was: in "bad word"
    // the key a still holds 1.
    std::string listAfter;    // `list` afterwards, exact
};

// The spelling of a value chooses its type: "2" is an integer, while "2.0" and "1e3" are floats.
// An integer outside -2147483648 to 2147483647 is refused, not turned into a float. Floats are
// listed with a decimal point so that their type stays visible. Keys are listed with capitals
// before small letters, hence C, a, b.
const PrefsCase kCases[] = {
    {"set int", {}, {"set", "UserCash", "1500"}, 0, "", "", "UserCash\t1500\n"},
    {"set negative int", {}, {"set", "x", "-7"}, 0, "", "", "x\t-7\n"},
    {"set int32 max", {}, {"set", "x", "2147483647"}, 0, "", "", "x\t2147483647\n"},
    {"set float", {}, {"set", "BusSpeed", "0.5"}, 0, "", "", "BusSpeed\t0.5\n"},
    {"set whole float", {}, {"set", "x", "3.0"}, 0, "", "", "x\t3.0\n"},
    {"set float by exponent", {}, {"set", "x", "1e3"}, 0, "", "", "x\t1000.0\n"},
    {"set large float", {}, {"set", "x", "1e20"}, 0, "", "", "x\t1.0e+20\n"},
    {"set over another type", {{"set", "x", "2"}}, {"set", "x", "2.0"}, 0, "", "", "x\t2.0\n"},
    {"get int", {{"set", "Bus2Status", "1"}}, {"get", "Bus2Status"}, 0, "1\n", "",
     "Bus2Status\t1\n"},
    {"get float", {{"set", "f", "0.1"}}, {"get", "f"}, 0, "0.1\n", "", "f\t0.1\n"},
    {"get missing", {{"set", "a", "1"}}, {"get", "nope"}, 1, "", "\"nope\"", "a\t1\n"},
    {"list in key order",
     {{"set", "b", "2"}, {"set", "a", "1.5"}, {"set", "C", "-3"}},
     {"list"}, 0, "C\t-3\na\t1.5\nb\t2\n", "", "C\t-3\na\t1.5\nb\t2\n"},
    {"list empty", {}, {"list"}, 0, "", "", ""},
    {"reset", {{"set", "a", "1"}, {"set", "b", "0.5"}}, {"reset"}, 0, "", "", ""},
    {"bad word", {{"set", "a", "1"}}, {"set", "a", "abc"}, 2, "", "\"abc\"", "a\t1\n"},
    {"above int32", {}, {"set", "a", "2147483648"}, 2, "", "\"2147483648\"", ""},
    {"below int32", {}, {"set", "a", "-2147483649"}, 2, "", "\"-2147483649\"", ""},
    {"above float", {}, {"set", "a", "1e50"}, 2, "", "\"1e50\"", ""},
    {"nan", {}, {"set", "a", "nan"}, 2, "", "\"nan\"", ""},
    {"hex", {}, {"set", "a", "0x10"}, 2, "", "\"0x10\"", ""},
    {"trailing text", {}, {"set", "a", "1.5x"}, 2, "", "\"1.5x\"", ""},
    {"empty value", {}, {"set", "a", ""}, 2, "", "empty", ""},
    {"unknown action", {}, {"frobnicate"}, 2, "", "\"frobnicate\"", ""},
    {"no action", {}, {}, 2, "", "no action", ""},
    {"get without key", {}, {"get"}, 2, "", "KEY", ""},
    {"set without value", {}, {"set", "a"}, 2, "", "KEY VALUE", ""},
    {"list with extra", {}, {"list", "x"}, 2, "", "no arguments", ""},
};

// GoogleTest finds this through the namespace of PrefsCase and uses it to print the parameter;
// without it a failure would show raw bytes.
void PrintTo(const PrefsCase& c, std::ostream* os) { *os << c.name; }

class PrefsCommand : public ::testing::TestWithParam<PrefsCase> {};

TEST_P(PrefsCommand, Acts) {
    const PrefsCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("progress.db");
    for (const Args& step : c.before) {
        PrefsRun r = prefs(path, step);
        // A failed preparation would make the checks below meaningless, so it ends the case.
        // Reading step[0] needs every preparing command to have at least one word.
        ASSERT_EQ(r.code, 0) << step[0] << ": " << r.err;
    }
    PrefsRun r = prefs(path, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.errHas.empty()) {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        // Exactly one line break means that the error is a single, finished line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The listing must succeed after failed commands too, even when nothing was ever stored.
    PrefsRun list = prefs(path, {"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, c.listAfter);
}

INSTANTIATE_TEST_SUITE_P(Store, PrefsCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PrefsCase>& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // "set int32 max" becomes set_int32_max. Two cases must not end up
                             // with the same name.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(StorePrefsCommand, SetStoresTheTypeTheGameReads) {
    ScratchDir dir;
    const std::string path = dir.file("progress.db");
    ASSERT_EQ(prefs(path, {"set", "totalLevels", "4"}).code, 0);
    ASSERT_EQ(prefs(path, {"set", "BusSpeed", "3.0"}).code, 0);
    Store store;
    ASSERT_TRUE(store.open(path).ok);
    // The fallback of 1 differs from the stored 4, so a key that was not found would show.
    EXPECT_EQ(store.getInt("totalLevels", 1), 4);
    EXPECT_EQ(store.getFloat("BusSpeed", -1.0f), 3.0f);
    // Asking for an integer where a float is stored gives the fallback, here -1. Had the command
    // stored an integer, this would read 3.
    EXPECT_EQ(store.getInt("BusSpeed", -1), -1) << "3.0 was stored as an integer";
}

TEST(StorePrefsCommand, PrintedFloatsReadBackAsTheSameFloat) {
    // The values include a negative zero, a fraction with no exact form, and the largest, the
    // smallest normal and the smallest denormal float.
    const float values[] = {0.1f,
                            3.0f,
                            -0.0f,
                            1e20f,
                            1e-7f,
                            123456789.0f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min()};
    for (float f : values) {
        const std::string text = formatStoreValue(f);
        SCOPED_TRACE(text);
        // The point is what makes the text read back as a float: "3" would come back as an
        // integer.
        EXPECT_NE(text.find('.'), std::string::npos);
        std::string error;
        std::optional<StoreValue> back = parseStoreValue(text, error);
        ASSERT_TRUE(back.has_value()) << error;
        ASSERT_TRUE(std::holds_alternative<float>(*back));
        const float g = std::get<float>(*back);
        // The bytes are compared because -0.0 == 0.0 is true, so a lost sign would go unnoticed
        // with a plain comparison.
        EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0) << g;
    }
}

TEST(StorePrefsCommand, AStoreThatCannotBeOpenedIsAnError) {
    ScratchDir dir;
    // An ordinary file stands where the path needs a directory, so the database cannot be created
    // there.
    td::testing::writeBytes(dir.file("plain-file"), "x");
    const std::string path = dir.file("plain-file/progress.db");
    PrefsRun r = prefs(path, {"set", "a", "1"});
    // The arguments are correct, so the code is 1 and not 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
}

}  // namespace
}  // namespace td
