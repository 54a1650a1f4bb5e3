// The main menu: the ad service and banner at every opening, the rate prompt rule, the exit
// prompt on the back key, the play button, the store links and quitting.
#include "flow_fixture.h"

#include "platform/audio/audio_source.h"

using namespace td;
using td::test::FlowWorld;

namespace {

// Both prompts are stored active on purpose, so a test can tell that start-up hides them. The
// loading picture is the other way round: its object is active and only its Image is disabled,
// which is the part the play button switches on.
std::string menuScene() {
    return std::string(R"({ "objects": [ )") + test::kClickSound + R"(,
      { "name": "Buttons" },
      { "name": "Rate", "active": true },
      { "name": "Exit", "active": true },
      { "name": "Loading", "components": [ { "class": "Image", "enabled": false } ] },
      { "name": "Menu", "components": [ { "class": "MainMenuScriptNew", "MainMenuButtons": "Buttons",
          "RateUsDialog": "Rate", "ExitDialog": "Exit" } ] } ] })";
}

// The scene for level selection is there for the play button to ask for, and the template is there
// because the menu makes a copy of it when it is created.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        content.addScene("MainMenu", menuScene());
        content.addScene("LevelSelection", R"({ "objects": [] })");
        content.addTemplate("Orrindale", R"({ "object": { "name": "Orrindale", "components": [ { "class": "MyVellumSingleton" } ] } })");
    }
    // The step is part of opening the menu: the load only creates the objects, while start-up,
    // with its counter, prompts and ad calls, runs in the first frame. The assertion ends only
    // this helper, so the calling test goes on after a failed load.
    void open(FlowWorld& f) {
        ASSERT_TRUE(f.load("MainMenu"));
        f.step();
    }
    // Looked up on every call because each load builds a new menu; a pointer kept from an earlier
    // opening would be stale.
    MainMenuScriptNew* menu(FlowWorld& f) { return f.behaviour<MainMenuScriptNew>(); }
    AudioSource* click(FlowWorld& f) { return f.find("buttonclick")->find<AudioSource>(); }

    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(MainMenu, StartUpStartsTheAdsAndShowsTheButtons) {
    FlowWorld f(content.dir());
    // Starts with game time stopped, as a dialog could leave it, to show that start-up runs all
    // the same and sets the scale back to 1.
    f.world().clock().setTimeScale(0);
    ASSERT_TRUE(f.load("MainMenu"));
    EXPECT_NE(f.find("Orrindale"), nullptr);  // copied at creation
    // Creating the menu must not touch the ad service; its calls come only with start-up in the
    // step below.
    EXPECT_TRUE(f.ads.calls().empty());
    f.step();
    EXPECT_EQ(f.timeScale(), 1.0f);
    EXPECT_EQ(f.ads.names(), (std::vector<std::string>{"initialise", "showBanner top standard"}));
    EXPECT_TRUE(f.active("Buttons"));
    EXPECT_FALSE(f.active("Rate"));
    EXPECT_FALSE(f.active("Exit"));
}

TEST_F(MainMenu, RatePromptOnEveryThirdOpeningUntilRated) {
    // One world serves all the openings, since the counter is kept in its store and has to carry
    // over from load to load.
    FlowWorld f(content.dir());
    // Openings 1 to 7: the counter is stored as the next opening's number whatever happens.
    const bool shown[] = {false, false, true, false, false, true, false};
    // With nothing stored, the first opening counts as number 1 and leaves 2 behind. The prompt
    // comes when the opening's number is a multiple of 3, here at 3 and 6, and hides the buttons
    // while it is up.
    for (int opening = 1; opening <= 7; ++opening) {
        open(f);
        EXPECT_EQ(f.active("Rate"), shown[opening - 1]) << "opening " << opening;
        EXPECT_EQ(f.active("Buttons"), !shown[opening - 1]) << "opening " << opening;
        EXPECT_EQ(f.store().getInt("ShowRateDialog"), opening + 1);
        if (shown[opening - 1]) menu(f)->LaterButtonClicked();
    }
    // Opening 9 would show it; once rated, it never shows again.
    open(f);  // 8
    // The prompt is not up at opening 8, yet the call still stores the rating.
    menu(f)->LikeButtonClicked();
    EXPECT_EQ(f.store().getInt("AlreadyRated"), 1);
    // Openings 9 and 12 are the multiples of 3 in this range, so they are the ones that would show
    // the prompt had the rating not been stored.
    for (int opening = 9; opening <= 13; ++opening) {
        open(f);
        EXPECT_FALSE(f.active("Rate")) << "opening " << opening;
    }
    // The counter goes on after the rating: opening 13 leaves 14.
    EXPECT_EQ(f.store().getInt("ShowRateDialog"), 14);
}

TEST_F(MainMenu, RatingOpensTheStorePageAndMoreGamesThePublisher) {
    FlowWorld f(content.dir());
    // Stores the number of an opening that shows the prompt, which saves two openings before it.
    f.store().setInt("ShowRateDialog", 3);
    open(f);
    ASSERT_TRUE(f.active("Rate"));
    menu(f)->LikeButtonClicked();
    EXPECT_FALSE(f.active("Rate"));
    EXPECT_TRUE(f.active("Buttons"));
    EXPECT_TRUE(click(f)->isPlaying());
    menu(f)->MoreAppsButtonClicked();
    // Both links are built from the identity given to the device service in the fixture. The space
    // in the publisher's name has to be written as %20 in the search link.
    EXPECT_EQ(f.device.calls(), (std::vector<std::string>{
                                    "open market://details?id=com.example.twins",
                                    "open market://search?q=pub:Example%20Games"}));
}

TEST_F(MainMenu, BackKeyOpensTheExitPrompt) {
    FlowWorld f(content.dir());
    open(f);
    // Frames without the key must leave the prompt closed, so the key press below is what opens
    // it.
    f.step(3);
    EXPECT_FALSE(f.active("Exit"));
    f.pressBack();
    EXPECT_TRUE(f.active("Exit"));
    EXPECT_FALSE(f.active("Buttons"));
    EXPECT_TRUE(click(f)->isPlaying());
    // Only the frame the key went down counts.
    menu(f)->NoButtonClicked();
    f.step(5);
    EXPECT_FALSE(f.active("Exit"));
    EXPECT_TRUE(f.active("Buttons"));
}

TEST_F(MainMenu, BackKeyOverTheRatePromptAndAgainOverTheExitPrompt) {
    FlowWorld f(content.dir());
    // Opening 6 is a multiple of 3, so the rate prompt is up before the back key is pressed.
    f.store().setInt("ShowRateDialog", 6);
    open(f);
    ASSERT_TRUE(f.active("Rate"));
    f.pressBack();
    EXPECT_TRUE(f.active("Exit"));
    // The exit prompt opens on top and the rate prompt stays active beneath it.
    EXPECT_TRUE(f.active("Rate"));
    // Again while the exit prompt is open: nothing changes but the sound.
    f.run(1.5);
    // The time just run lets the first click finish, so the sound heard after the next press must
    // come from that press.
    EXPECT_FALSE(click(f)->isPlaying());
    f.pressBack();
    EXPECT_TRUE(click(f)->isPlaying());
    EXPECT_TRUE(f.active("Exit"));
    EXPECT_FALSE(f.active("Buttons"));
    // Answering no brings the buttons back even though the rate prompt, which had hidden them at
    // start-up, is still open.
    menu(f)->NoButtonClicked();
    EXPECT_TRUE(f.active("Buttons"));
    EXPECT_TRUE(f.active("Rate"));
    EXPECT_FALSE(f.active("Exit"));
}

TEST_F(MainMenu, QuitThroughTheExitPrompt) {
    FlowWorld f(content.dir());
    open(f);
    menu(f)->QuitButtonClicked();
    EXPECT_TRUE(f.active("Exit"));
    // The quit button only opens the prompt; the world is asked to quit once yes is pressed.
    EXPECT_FALSE(f.world().quitRequested());
    menu(f)->YesButtonClicked();
    EXPECT_EQ(f.device.calls(), std::vector<std::string>{"quit"});
    EXPECT_TRUE(f.world().quitRequested());
}

TEST_F(MainMenu, PlayShowsLoadingOffersAnAdAndLoadsLevelSelection) {
    for (bool available : {true, false}) {
        FlowWorld f(content.dir());
        f.ads.interstitials = available ? AdAvailability::always() : AdAvailability::never();
        open(f);
        // Drops the calls that start-up made, so the list below holds only what the play button
        // caused.
        f.ads.clear();
        Image* loading = f.find("Loading")->find<Image>();
        loading->enabled = false;
        menu(f)->PlayButtonClicked();
        EXPECT_TRUE(loading->enabled);
        EXPECT_TRUE(f.find("Loading")->activeSelf());
        std::vector<std::string> expected{"interstitialAvailable no"};
        if (available) expected = {"interstitialAvailable yes", "showInterstitial"};
        // The service is asked exactly once, and a card is shown only after a yes. The level
        // selection is requested in both cases.
        EXPECT_EQ(f.ads.names(), expected);
        // The load is still pending at this point, as no step has run since the button was
        // pressed.
        EXPECT_EQ(f.world().pendingLoad(), "LevelSelection");
    }
}

TEST_F(MainMenu, WithoutServicesTheMenuStillWorks) {
    // A plain test world is used because FlowWorld would install the ad and device services.
    // Without them the store link is only logged, play does not fail, and yes still sets the
    // world's quit request.
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("MainMenu"));
    w.step();
    auto* m = w.world().findByClass<MainMenuScriptNew>();
    m->LikeButtonClicked();
    m->PlayButtonClicked();
    m->YesButtonClicked();
    EXPECT_TRUE(w.world().quitRequested());
    EXPECT_TRUE(log.contains("no device service: the store link is not opened"));
}

TEST_F(MainMenu, MissingMenuContentIsReported) {
    // Replaces the scene that SetUp wrote under the same name with one that has only the menu, its
    // three fields unset and no sound or loading object.
    content.addScene("MainMenu", R"({ "objects": [ { "name": "Menu", "components": [ { "class": "MainMenuScriptNew" } ] } ] })");
    log.expectContentError("Menu: MainMenuScriptNew.RateUsDialog is empty");
    log.expectContentError("Menu: MainMenuScriptNew.ExitDialog is empty");
    log.expectContentError("Menu: MainMenuScriptNew.MainMenuButtons is empty");
    log.expectContentError("for the click sound");
    log.expectContentError("no active scene object named \"Loading\"");
    // The same reports come from start-up and from the back key, so they are counted after
    // each step: each path must report what it found missing.
    auto count = [&](const std::string& field) { return log.contentErrorCount("MainMenuScriptNew." + field + " is empty"); };
    FlowWorld f(content.dir());
    open(f);
    // Start-up handles all three fields, so each is reported once, and it plays no click.
    EXPECT_EQ(count("RateUsDialog"), 1);
    EXPECT_EQ(count("ExitDialog"), 1);
    EXPECT_EQ(count("MainMenuButtons"), 1);
    EXPECT_EQ(log.contentErrorCount("for the click sound"), 0);
    f.pressBack();
    // The back key uses the exit prompt and the buttons but not the rate prompt, so only the first
    // two counts rise to 2. It also tries the click sound for the first time.
    EXPECT_EQ(count("ExitDialog"), 2);
    EXPECT_EQ(count("MainMenuButtons"), 2);
    EXPECT_EQ(count("RateUsDialog"), 1);
    EXPECT_EQ(log.contentErrorCount("for the click sound"), 1);
    menu(f)->PlayButtonClicked();
    EXPECT_EQ(log.contentErrorCount("for the click sound"), 2);
    EXPECT_EQ(log.contentErrorCount("no active scene object named \"Loading\""), 1);
    // The missing sound and loading picture are reported, but they do not stop the play button
    // from requesting the next scene.
    EXPECT_EQ(f.world().pendingLoad(), "LevelSelection");
}

}  // namespace
