// The test world's log guard: a content error nobody expected fails the test, and so does an
// expected one that never comes, naming the text and the line that expected it.
#include "support/test_world.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace td;

namespace {

// Runs `body` with its failures captured rather than reported.
template <typename Body>
std::vector<testing::TestPartResult> failuresOf(Body body) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    std::vector<testing::TestPartResult> out;
    for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i));
    return out;
}

TEST(LogCapture, AnExpectedContentErrorThatNeverComesFailsAtTheLineThatExpectedIt) {
    int expectLine = 0;
    auto failures = failuresOf([&] {
        test::LogCapture log;
        expectLine = __LINE__ + 1;
        log.expectContentError("unknown scene 'Nowhere'");
        log.expectContentError("staying in 'One'");  // met by an error of another scene
        Log::content("unknown scene 'Elsewhere': staying in 'One'");
    });
    ASSERT_EQ(failures.size(), 1u);
    const testing::TestPartResult& missing = failures[0];
    EXPECT_TRUE(missing.nonfatally_failed());
    EXPECT_EQ(std::string(missing.message()),
              "Failed\nexpected a content error containing \"unknown scene 'Nowhere'\"; none came");
    ASSERT_NE(missing.file_name(), nullptr);
    EXPECT_NE(std::string(missing.file_name()).find("log_capture_test.cpp"), std::string::npos);
    EXPECT_EQ(missing.line_number(), expectLine);
}

TEST(LogCapture, ErrorsThatCameAsExpectedPassAndAreCounted) {
    auto failures = failuresOf([] {
        test::LogCapture log;
        log.expectContentError("is empty");
        Log::content("Menu: MainMenuScriptNew.ExitDialog is empty");
        Log::content("Menu: MainMenuScriptNew.ExitDialog is empty");
        Log::content("Menu: MainMenuScriptNew.RateUsDialog is empty");
        Log::game("Level: 1");
        EXPECT_EQ(log.contentErrorCount("ExitDialog is empty"), 2);
        EXPECT_EQ(log.contentErrorCount("RateUsDialog"), 1);
        EXPECT_EQ(log.contentErrorCount("Level: 1"), 0);  // a game line is no content error
        EXPECT_EQ(log.contentErrorCount(), 3);
    });
    EXPECT_TRUE(failures.empty()) << failures.front().message();
}

TEST(LogCapture, AQuietCaptureAllowsAnyErrorButStillWantsTheExpectedOnes) {
    auto allowed = failuresOf([] {
        test::LogCapture quiet(false);
        Log::content("anything at all");
    });
    EXPECT_TRUE(allowed.empty());
    auto missing = failuresOf([] {
        test::LogCapture quiet(false);
        quiet.expectContentError("the one that matters");
        Log::content("another one");
    });
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(std::string(missing[0].message()).find("\"the one that matters\"; none came"), std::string::npos);
}

}  // namespace
