// The benchmark's autoplay figure is named after what the run did: the ten-level name only when
// the built-in player completed all ten levels.
#include "bench/bench.h"

#include <gtest/gtest.h>

#include <string>

using namespace td;

namespace {

// Hand-written console outputs go to readAutoplayOutcome, and the outcome it returns goes on to
// autoplayFigureName, whose text must match the case exactly. A case with an empty name expects an
// empty outcome and stops there.
TEST(AutoplayFigure, NamesTheLevelsTheRunCompletedFailedAndFoundLocked) {
    std::string allTen;
    // The ten lines differ only in the level number; chain, time and cash are the same in each, so
    // the expected names rest on the number and the result alone.
    for (int level = 1; level <= 10; ++level)
        allTen += "autoplay: level " + std::to_string(level) + ", chain A: completed in 9.5 s of game time, cash 500\n";
    struct Case {
        const char* what;
        std::string output;
        std::string name;
    };
    // Neighbouring levels join into a range and gaps split it: completed 1, 3, 4 and 7 read "1,
    // 3-4, 7". A level that failed and was completed later counts in both lists, so the ten-level
    // name then ends in "; failed 4".
    const Case cases[] = {
        {"one level failed, the rest locked",
         "autoplay: tap PlayButton\nautoplay: level 1: failed (the countdown ran out)\n"
         "autoplay: level 2: locked\nautoplay: level 3: locked\nautoplay: level 4: locked\n"
         "autoplay: level 5: locked\nautoplay: level 6: locked\nautoplay: level 7: locked\n"
         "autoplay: level 8: locked\nautoplay: level 9: locked\nautoplay: level 10: locked\n"
         "autoplay: 0 of 10 levels completed\n",
         "autoplay, fresh save, headless: completed none; failed 1; locked 2-10"},
        {"all ten completed", allTen + "autoplay: 10 of 10 levels completed\n",
         "autoplay of all ten levels, fresh save, headless"},
        {"nine completed, the last failed",
         allTen.substr(0, allTen.rfind("autoplay: level 10")) + "autoplay: level 10, chain I: failed (the countdown ran out)\n",
         "autoplay, fresh save, headless: completed 1-9; failed 10"},
        {"gaps between the completed levels",
         "autoplay: level 1: completed\nautoplay: level 2: failed\nautoplay: level 3: completed\n"
         "autoplay: level 4: completed\nautoplay: level 7: completed\n",
         "autoplay, fresh save, headless: completed 1, 3-4, 7; failed 2"},
        {"all ten in the end, after one failed try",
         "autoplay: level 4: failed\n" + allTen,
         "autoplay of all ten levels, fresh save, headless; failed 4"},
        {"the summary and taps alone are no results", "autoplay: 10 of 10 levels completed\nautoplay: tap Next\n", ""},
    };
    for (const Case& c : cases) {
        bench::AutoplayOutcome outcome = bench::readAutoplayOutcome(c.output);
        // An empty outcome has no name to compare, so the naming step is skipped.
        if (c.name.empty()) {
            EXPECT_TRUE(outcome.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(bench::autoplayFigureName(outcome), c.name) << c.what;
    }
}

}  // namespace
