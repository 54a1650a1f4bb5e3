// The typewriter: units typed on the game clock, the button one pause after the last unit, an
// empty text, a text replaced while typing, a character outside the basic plane typed in two
// steps, and the held typing while the time scale is 0.
#include "mission_fixture.h"

#include <nlohmann/json.hpp>

using namespace td;

namespace {

class Typer : public ::testing::Test {
protected:
    // Loads a label carrying the text and a TextTyper with the pause, and an inactive button.
    void open(const std::string& text, float pause = 0.02f) {
        content.addScene("T", fmt::format(R"({{ "objects": [
  {{ "name": "Text", "components": [ {{ "class": "TextLabel", "text": {} }},
      {{ "class": "TextTyper", "letterPause": {}, "tapButton": "Tap" }} ] }},
  {{ "name": "Tap", "active": false }} ] }})",
                                          nlohmann::json(text).dump(), pause));
        tw = std::make_unique<test::TestWorld>(content.dir());
        tw->world().clock().setTimeScale(1);
        ASSERT_TRUE(tw->load("T"));
    }
    void step() { tw->step(1, test::kFrame); }
    std::string& shown() { return tw->world().findPath("Text")->find<TextLabel>()->text; }
    bool tapShown() { return tw->world().findPath("Tap")->activeSelf(); }
    double now() { return tw->world().clock().time(); }

    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<test::TestWorld> tw;
};

TEST_F(Typer, UnitNShowsAfterNMinusOnePausesAndTheButtonOnePauseLater) {
    struct Case {
        const char* text;
        float pause;
    };
    for (const Case& c : {Case{"Hello", 0.02f}, Case{"Take her to bed", 0.1f}, Case{"ab", 0.5f}}) {
        SCOPED_TRACE(c.text);
        open(c.text, c.pause);
        const std::string text = c.text;
        step();  // start-up: the first unit at once
        const double start = now();
        EXPECT_EQ(shown(), text.substr(0, 1));
        std::vector<double> shownAt(text.size() + 1, -1);
        shownAt[1] = start;
        double tapAt = -1;
        for (int i = 0; i < 600 && tapAt < 0; ++i) {
            step();
            if (shownAt[shown().size()] < 0) shownAt[shown().size()] = now();
            if (tapShown()) tapAt = now();
        }
        // Each on the first frame at or past its time.
        auto firstFrameAtOrPast = [&](double t) {
            double f = start;
            while (f < t - 1e-6) f += test::kFrame;
            return f;
        };
        for (std::size_t n = 1; n <= text.size(); ++n)
            EXPECT_NEAR(shownAt[n], firstFrameAtOrPast(start + (n - 1) * c.pause), 1e-6) << n;
        EXPECT_NEAR(tapAt, firstFrameAtOrPast(start + text.size() * c.pause), 1e-6);
        EXPECT_EQ(shown(), text);
    }
}

TEST_F(Typer, FiftyUnitsShowTheButtonAboutOneSecondAfterStartUp) {
    open(std::string(50, 'x'));
    step();
    const double start = now();
    while (!tapShown() && now() < start + 5) step();
    EXPECT_NEAR(now() - start, 1.0, test::kFrame + 1e-6);
}

TEST_F(Typer, AnEmptyTextShowsTheButtonAtStartUp) {
    open("");
    step();
    EXPECT_TRUE(tapShown());
    EXPECT_EQ(shown(), "");
}

TEST_F(Typer, TheRestIsAppendedToATextWrittenOverTheLabelMeanwhile) {
    open("abcd", 0.1f);
    step();
    while (shown() != "ab") step();
    shown() = "XY";
    while (!tapShown()) step();
    EXPECT_EQ(shown(), "XYcd");
}

TEST_F(Typer, ACharacterOutsideTheBasicPlaneTakesTwoStepsAndEndsWhole) {
    // U+1F600 is two UTF-16 units; between them the label ends in the first half alone, kept in
    // its three-byte form, and the second unit makes the whole character.
    open("a\xF0\x9F\x98\x80" "b", 0.1f);
    std::vector<std::string> seen;
    for (int i = 0; i < 60 && !tapShown(); ++i) {
        step();
        if (seen.empty() || seen.back() != shown()) seen.push_back(shown());
    }
    const std::vector<std::string> expected = {"a", "a\xED\xA0\xBD", "a\xF0\x9F\x98\x80",
                                               "a\xF0\x9F\x98\x80" "b"};
    EXPECT_EQ(seen, expected);
}

TEST_F(Typer, TypingStandsStillWhileTheTimeScaleIsZero) {
    open("abcdef", 0.05f);
    step();
    for (int i = 0; i < 4; ++i) step();
    const std::string before = shown();
    tw->world().clock().setTimeScale(0);
    for (int i = 0; i < 120; ++i) step();
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(tapShown());
    tw->world().clock().setTimeScale(1);
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(shown(), "abcdef");
    EXPECT_TRUE(tapShown());
}

TEST_F(Typer, TheLevelInterfacesObjectiveIsTypedInAndItsOkButtonShowsWhenItEnds) {
    content.addTemplate("LevelUI", test::readContentFile("templates/LevelUI.json"));
    content.addScene("L", R"({ "objects": [ { "template": "LevelUI", "name": "LevelUI" } ] })");
    tw = std::make_unique<test::TestWorld>(content.dir());
    tw->world().clock().setTimeScale(1);
    ASSERT_TRUE(tw->load("L"));
    const std::string text =
        tw->world().findPath("LevelUI/Canvas/ObjectiveDialog/Panel/ObjectiveText")->find<TextLabel>()->text;
    ASSERT_GT(text.size(), 10u);
    SceneObject* ok = tw->world().findPath("LevelUI/Canvas/ObjectiveDialog/Panel/OkButton");
    step();
    const double start = now();
    EXPECT_FALSE(ok->activeSelf());
    while (!ok->activeSelf() && now() < start + 10) step();
    EXPECT_NEAR(now() - start, text.size() * 0.02, test::kFrame + 1e-6);
    EXPECT_EQ(tw->world().findPath("LevelUI/Canvas/ObjectiveDialog/Panel/ObjectiveText")->find<TextLabel>()->text,
              text);
}

TEST_F(Typer, BelowOneFrameAPauseItTypesOneUnitAFrameAndSkipsNone) {
    open("abcdefgh", 0.02f);
    std::vector<std::size_t> shownPerFrame;
    for (int i = 0; i < 12; ++i) {
        tw->step(1, 1.0 / 30);
        shownPerFrame.push_back(shown().size());
    }
    const std::vector<std::size_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8};
    EXPECT_EQ(shownPerFrame, expected);
    EXPECT_TRUE(tapShown());
}

TEST(Utf16, RoundTripsTextAndKeepsALoneHalfOfAPair) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xED\xA0\xBD", std::u16string(1, char16_t(0xD83D))},  // a lone first half
        {"\xED\xB8\x80", std::u16string(1, char16_t(0xDE00))},  // a lone second half
    };
    for (const Case& c : cases) {
        EXPECT_EQ(missions::toUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(missions::toUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // Malformed bytes, overlong forms and values past U+10FFFF read as U+FFFD, one per byte.
    EXPECT_EQ(missions::toUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(missions::toUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(missions::toUtf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(missions::toUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
}

}  // namespace
