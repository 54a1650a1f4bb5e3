// The advertising services: availability rules and settings, the local service's banner and
// interstitial card (kept across scene loads, closed in real time while play is stopped), and
// the recording service.
#include "flow_fixture.h"

#include "platform/ads/local_ad_service.h"

using namespace td;

namespace {

// Takes the rule by value, so the calls to next() are made on a copy, and temporaries such as
// always() can be passed directly. The answers come back in the order of asking.
std::vector<bool> answers(AdAvailability a, int n) {
    std::vector<bool> out;
    for (int i = 0; i < n; ++i) out.push_back(a.next());
    return out;
}

// With "every 3" the count starts at the first ask, so of seven asks only the third and the sixth
// are answered yes. An N of 1 therefore answers yes each time, just as always() does.
TEST(AdAvailability, AnswersByItsRule) {
    AdAvailability a;
    std::string error;
    ASSERT_TRUE(AdAvailability::parse("every 3", a, error));
    EXPECT_EQ(answers(a, 7), (std::vector<bool>{false, false, true, false, false, true, false}));
    EXPECT_EQ(answers(AdAvailability::always(), 3), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(answers(AdAvailability::never(), 3), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(answers(AdAvailability::everyNth(1), 2), (std::vector<bool>{true, true}));
}

TEST(AdAvailability, BadTextsAreRefused) {
    // Among these are an unknown word, a missing number, a zero or negative N, text left over
    // after the number, and a capital letter: the match is exact and N must be at least 1.
    for (const char* bad : {"", "sometimes", "every", "every 0", "every -2", "every 2x", "Always"}) {
        AdAvailability a;
        std::string error;
        EXPECT_FALSE(AdAvailability::parse(bad, a, error)) << bad;
        // Whatever was wrong with the text, the message has to quote the accepted form, so that
        // whoever edits the settings can see how to write it.
        EXPECT_NE(error.find("\"every N\""), std::string::npos) << error;
    }
}

TEST(AdSettings, ReadsValuesAndNamesTheBadOne) {
    AdSettings s;
    std::string error;
    // An object with no "ads" entry is valid and leaves the defaults: interstitials are offered on
    // every ask, video ads on none.
    ASSERT_TRUE(readAdSettings(nlohmann::json::object(), s, error));
    EXPECT_EQ(s.interstitials.mode(), AdAvailability::Mode::Always);
    EXPECT_EQ(s.videoAds.mode(), AdAvailability::Mode::Never);
    ASSERT_TRUE(readAdSettings(nlohmann::json::parse(
                                   R"({"ads": {"interstitials": "every 4", "closeButtonAfter": 2.5}})"),
                               s, error));
    EXPECT_EQ(s.interstitials.every(), 4);
    EXPECT_FLOAT_EQ(s.closeButtonAfter, 2.5f);

    struct Case {
        const char* json;
        const char* names;
    };
    // Each case pairs a settings text with the start of its message, which is the full path of the
    // offending entry. A wrong type, a value out of range and an unknown key are all refused; the
    // unknown key is not skipped over.
    const Case bad[] = {{R"({"ads": 3})", "ads: expected an object"},
                        {R"({"ads": {"interstitials": "often"}})", "ads.interstitials: "},
                        {R"({"ads": {"videoAds": 2}})", "ads.videoAds: "},
                        {R"({"ads": {"closeButtonAfter": -1}})", "ads.closeButtonAfter: "},
                        {R"({"ads": {"autoCloseAfter": "soon"}})", "ads.autoCloseAfter: "},
                        {R"({"ads": {"bannerColour": "red"}})", "ads.bannerColour: unknown setting"}};
    for (const Case& c : bad) {
        std::string e;
        EXPECT_FALSE(readAdSettings(nlohmann::json::parse(c.json), s, e)) << c.json;
        // rfind with position 0 can match only at the start of the string, so this checks a prefix
        // and leaves the rest of the wording free.
        EXPECT_EQ(e.rfind(c.names, 0), 0u) << e;
    }
}

TEST(RecordingAdService, KeepsCallsInOrderWithTheirTimes) {
    test::ContentFixture content;
    content.addScene("A", R"({ "objects": [] })");
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("A"));
    RecordingAdService ads(&w.world());
    // With an N of 2 the first ask is answered no and the second yes, so one run records both
    // answers.
    ads.interstitials = AdAvailability::everyNth(2);
    ads.initialise();
    // Thirty frames of a sixtieth of a second put the banner call at 0.5 s of game time, which the
    // recorded time is compared with below.
    w.step(30);
    ads.showBanner(BannerPosition::Top, BannerType::Standard);
    EXPECT_FALSE(ads.interstitialAvailable());
    EXPECT_TRUE(ads.interstitialAvailable());
    ads.showInterstitial();
    EXPECT_FALSE(ads.videoAdReady());
    EXPECT_EQ(ads.names(), (std::vector<std::string>{"initialise", "showBanner top standard",
                                                     "interstitialAvailable no", "interstitialAvailable yes",
                                                     "showInterstitial", "videoAdReady no"}));
    // Index 1 is the showBanner call, since initialise was recorded first. Each entry also carries
    // the name of the scene that was loaded at the time.
    EXPECT_NEAR(ads.calls()[1].gameTime, 0.5, 1e-9);
    EXPECT_EQ(ads.calls()[1].scene, "A");
}

// A test that needs other settings changes them before it constructs its LocalAdService. The close
// button's delay is cut to one second so that the tests can reach it in about sixty frames.
class LocalAds : public ::testing::Test {
protected:
    void SetUp() override {
        content.addScene("A", R"({ "objects": [ { "name": "Thing" } ] })");
        content.addScene("B", R"({ "objects": [] })");
        settings.closeButtonAfter = 1.0f;
    }
    SceneObject* find(test::TestWorld& w, const char* path) { return w.world().findPath(path); }
    // A missing object counts as not shown. For an object that exists the answer is about the
    // scene as a whole and not its own flag alone, so the banner's path can be asked about
    // whatever holds it.
    bool shown(test::TestWorld& w, const char* path) {
        SceneObject* o = find(w, path);
        return o && o->activeInScene();
    }
    test::ContentFixture content;
    test::LogCapture log;
    AdSettings settings;
};

TEST_F(LocalAds, NothingBeforeInitialiseAndOneOverlayAfter) {
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("A"));
    LocalAdService ads(w.world(), settings);
    // Until initialise() is called, asking gives no and the show calls do nothing: no overlay is
    // made and no card is counted.
    EXPECT_FALSE(ads.interstitialAvailable());
    ads.showBanner(BannerPosition::Top, BannerType::Standard);
    ads.showInterstitial();
    EXPECT_EQ(ads.overlay(), nullptr);
    EXPECT_EQ(ads.interstitialsShown(), 0);

    ads.initialise();
    ads.initialise();  // every opening of the menu initialises again
    int overlays = 0;
    // Adds the comparison's true or false as 1 or 0, which counts the root objects of that name. A
    // second overlay from the second initialise() would make it 2.
    for (SceneObject* r : w.world().roots()) overlays += r->name() == "AdOverlay";
    EXPECT_EQ(overlays, 1);
    ASSERT_NE(ads.overlay()->find<Canvas>(), nullptr);
    EXPECT_GT(ads.overlay()->find<Canvas>()->sortOrder, 100);  // over the game's own canvases
    // The banner stays hidden after initialise() until showBanner() is called.
    EXPECT_FALSE(shown(w, "AdOverlay/AdBanner"));
    ads.showBanner(BannerPosition::Top, BannerType::Standard);
    EXPECT_TRUE(ads.bannerShowing());
    // Canvas y grows upwards, so an anchor of 1 is the top edge.
    EXPECT_EQ(find(w, "AdOverlay/AdBanner")->find<UiRect>()->anchorMin.y, 1.0f);
}

// The banner keeps its strip of the screen at the edge it is shown at: a game canvas's element
// anchored to that edge sits just beside the strip, the banner itself at the edge; the strip
// goes with the service.
TEST_F(LocalAds, TheBannersStripIsKeptFromTheGamesCanvasesAtItsEdge) {
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("A"));
    World& world = w.world();
    SceneObject& canvas = world.createObject("GameCanvas");
    canvas.add<Canvas>();
    // Uses y as both anchor and pivot, so the element lies against its edge and extends inwards:
    // at 1 its top side is on the canvas's top, at 0 its bottom side is on the canvas's bottom.
    // The x anchors 0 and 1 with a width of 0 stretch it across the whole canvas, and it is 110
    // high.
    auto edgeElement = [&](const char* name, float y) {
        SceneObject& o = world.createObject(name, &canvas);
        UiRect* r = o.add<UiRect>();
        r->anchorMin = {0, y};
        r->anchorMax = {1, y};
        r->pivot = {0.5f, y};
        r->size = {0, 110};
        return r;
    };
    UiRect* top = edgeElement("TopBar", 1);
    UiRect* bottom = edgeElement("BottomBar", 0);
    {
        // The service lives in an inner block so that it is destroyed before the checks at the end
        // of the test, while the world and the two bars are still there.
        LocalAdService ads(world, settings);
        ads.showBanner(BannerPosition::Top, BannerType::Standard);  // not initialised: nothing
        EXPECT_EQ(world.service<ScreenStrips>(), nullptr);
        ads.initialise();
        UiRect* banner = find(w, "AdOverlay/AdBanner")->find<UiRect>();
        struct Case {
            BannerPosition position;
            float stripTop, stripBottom;
        };
        // The bottom comes first and the top second on the same service, so the second round also
        // shows that moving the banner gives back the old strip: the pair goes from 0 and 96 to 96
        // and 0.
        for (const Case& c : {Case{BannerPosition::Bottom, 0, 96}, Case{BannerPosition::Top, 96, 0}}) {
            SCOPED_TRACE(bannerPositionName(c.position));
            ads.showBanner(c.position, BannerType::Standard);
            ScreenStrips strips = stripsOf(world);
            EXPECT_EQ(strips.top, c.stripTop);
            EXPECT_EQ(strips.bottom, c.stripBottom);
            Vec2 size = canvasSizeOf(world);
            // In a canvas rectangle x and y are the lower left corner, z is the width and w the
            // height, so y plus w is the upper side.
            Vec4 b = banner->canvasRect();
            EXPECT_FLOAT_EQ(b.w, 96);
            EXPECT_FLOAT_EQ(b.z, size.x);
            // The banner at the screen's edge; the game's bars beside it, not under it.
            if (c.position == BannerPosition::Top) {
                // On a canvas 1080 high the banner runs from 984 to 1080, and the top bar's upper
                // side moves down to 984. The bottom bar stays at 0.
                EXPECT_FLOAT_EQ(b.y + b.w, size.y);
                Vec4 t = top->canvasRect();
                EXPECT_FLOAT_EQ(t.y + t.w, b.y);
                EXPECT_FLOAT_EQ(bottom->canvasRect().y, 0);
            } else {
                EXPECT_FLOAT_EQ(b.y, 0);
                // The banner takes 0 to 96, so the bottom bar starts at 96 while the top bar
                // reaches the full height.
                EXPECT_FLOAT_EQ(bottom->canvasRect().y, b.y + b.w);
                Vec4 t = top->canvasRect();
                EXPECT_FLOAT_EQ(t.y + t.w, size.y);
            }
        }
    }
    // Destroying the service also takes its strips out of the world, and the top bar goes back to
    // the full height of 1080.
    EXPECT_EQ(world.service<ScreenStrips>(), nullptr);
    Vec4 t = top->canvasRect();
    EXPECT_FLOAT_EQ(t.y + t.w, 1080);
}

TEST_F(LocalAds, TheCardClosesInRealTimeWhilePlayIsStopped) {
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("A"));
    LocalAdService ads(w.world(), settings);
    ads.initialise();
    ASSERT_TRUE(ads.interstitialAvailable());
    ads.showInterstitial();
    EXPECT_TRUE(ads.interstitialShowing());
    EXPECT_FALSE(ads.interstitialAvailable());  // not while one is up
    // A second request while a card is up is ignored, so the number shown stays at 1.
    ads.showInterstitial();
    EXPECT_EQ(ads.interstitialsShown(), 1);

    w.world().clock().setTimeScale(0);  // a dialog holds game time
    // Half a second of real time has passed out of one. The button is still hidden, and the hint
    // rounds the remaining 0.5 up to 1.
    w.step(30);
    EXPECT_FALSE(shown(w, "AdOverlay/AdInterstitial/AdCard/AdCloseButton"));
    EXPECT_EQ(find(w, "AdOverlay/AdInterstitial/AdCard/AdCloseHint")->find<TextLabel>()->text, "Close in 1");
    // Makes 61 frames in all, one more than the second needs, so the check does not hang on
    // rounding at the exact boundary.
    w.step(31);
    ASSERT_TRUE(shown(w, "AdOverlay/AdInterstitial/AdCard/AdCloseButton"));
    // Game time has not moved at all, so the countdown can only have used real time.
    EXPECT_EQ(w.world().clock().time(), 0.0);
    find(w, "AdOverlay/AdInterstitial/AdCard/AdCloseButton")->find<Button>()->press();
    EXPECT_FALSE(ads.interstitialShowing());
    EXPECT_TRUE(ads.interstitialAvailable());
}

TEST_F(LocalAds, TheOverlaySurvivesSceneLoadsAndTheCardCanCloseItself) {
    settings.autoCloseAfter = 2.0f;
    settings.interstitials = AdAvailability::everyNth(2);
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("A"));
    LocalAdService ads(w.world(), settings);
    ads.initialise();
    ads.showBanner(BannerPosition::Top, BannerType::Standard);
    // The rule says yes on every second ask, so this first no is needed to reach the yes on the
    // next line.
    EXPECT_FALSE(ads.interstitialAvailable());
    ASSERT_TRUE(ads.interstitialAvailable());
    ads.showInterstitial();
    // The game goes on at once: a load in the same frame keeps the card up.
    w.world().requestLoad("B");
    // The requested load is carried out within this step, with the card and the banner both up.
    w.step();
    EXPECT_EQ(w.world().sceneName(), "B");
    EXPECT_TRUE(ads.interstitialShowing());
    EXPECT_TRUE(ads.bannerShowing());
    // Runs just past the two seconds of autoCloseAfter; nobody presses the close button here.
    w.run(2.1);
    EXPECT_FALSE(ads.interstitialShowing());
    ASSERT_TRUE(w.load("A"));
    EXPECT_TRUE(ads.bannerShowing());
    EXPECT_FALSE(ads.videoAdReady());
}

}  // namespace

namespace {

// A picture that must be seen first (a level's complete picture) holds any card off the
// screen for its time; the card comes up when the hold ends.
class AdHolds : public ::testing::Test {
protected:
    // The picture is stored inactive so that its hold does not begin with the load; each test
    // starts it by making the picture active. With autoCloseAfter at 0 the card does not close by
    // itself, so when it leaves the screen the hold is the cause.
    void SetUp() override {
        content.addScene("A", R"({ "objects": [
            { "name": "Picture", "active": false,
              "components": [ { "class": "AdHold", "seconds": 1.5 } ] } ] })");
        settings.autoCloseAfter = 0;
    }
    // Looks at the scene object and not at the service, because interstitialShowing() stays true
    // while a card waits out a hold.
    bool cardOnScreen(test::TestWorld& w) {
        SceneObject* o = w.world().findPath("AdOverlay/AdInterstitial");
        return o && o->activeInScene();
    }
    test::ContentFixture content;
    test::LogCapture log;
    AdSettings settings;
};

TEST_F(AdHolds, ACardUpWhenThePictureComesGoesOffItForItsTimeAndComesBack) {
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("A"));
    LocalAdService ads(w.world(), settings);
    ads.initialise();
    ads.showInterstitial();
    w.step();
    ASSERT_TRUE(cardOnScreen(w));
    w.world().findPath("Picture")->setActive(true);
    w.step();
    EXPECT_FALSE(cardOnScreen(w));
    EXPECT_TRUE(ads.interstitialShowing());  // waiting counts as up: no second card is asked for
    EXPECT_FALSE(ads.interstitialAvailable());
    // With the step before it this comes to about 1.32 s, still inside the hold of 1.5 s. The next
    // 0.4 s brings it to about 1.72 s, and the card is back.
    w.run(1.3);
    EXPECT_FALSE(cardOnScreen(w));
    w.run(0.4);
    EXPECT_TRUE(cardOnScreen(w));
}

TEST_F(AdHolds, ACardAskedForDuringTheHoldWaitsAndAHoldOfNoTimeHoldsNothing) {
    for (float seconds : {1.5f, 0.0f}) {
        SCOPED_TRACE(seconds);
        test::TestWorld w(content.dir());
        ASSERT_TRUE(w.load("A"));
        // The time is changed while the picture is still inactive, before its hold can begin.
        w.world().findPath("Picture")->find<AdHold>()->seconds = seconds;
        LocalAdService ads(w.world(), settings);
        ads.initialise();
        w.world().findPath("Picture")->setActive(true);
        w.step();
        ads.showInterstitial();
        w.step();
        // With 1.5 s the card must wait; with 0 it is on the screen at the first step.
        EXPECT_EQ(cardOnScreen(w), seconds == 0);
        w.run(1.6);
        EXPECT_TRUE(cardOnScreen(w));
        // Hidden and shown again: it holds again.
        ads.card()->Close();
        w.world().findPath("Picture")->setActive(false);
        w.step();
        w.world().findPath("Picture")->setActive(true);
        ads.showInterstitial();
        w.step();
        // More than 1.5 s have gone by since the first showing, so the card can be held back here
        // only if the time starts afresh when the picture is shown again.
        EXPECT_EQ(cardOnScreen(w), seconds == 0);
    }
}

}  // namespace
