// Level selection: the lock covers by "totalLevels", the timed sequence from a level button to
// the level scene in both variants, the interstitial, and the back buttons.
#include "flow_fixture.h"

#include <fmt/format.h>

#include <functional>

using namespace td;
using td::test::FlowWorld;

namespace {

// Generates two level selection scenes, one for LevelSelectionScript with its lock covers listed
// by path and one for LevelSelectionScript11 with empty slots filled from the children of a parent
// object. The tests read the covers back as a pattern of letters, then press level buttons and
// time the steps to the level scene. A press stores "CurrentLevel" at once; the ad, the loading
// image and the load follow from it. The helpers can also leave out covers or slots, which the
// last test uses to provoke reports.
std::string locksJson(const std::string& prefix, int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += fmt::format("{}\"{}{}\"", i > 1 ? ", " : "", prefix, i);
    return out;
}

// All ten covers are placed whatever the argument; locks only shortens the list given to the
// script, so the covers beyond it exist but are out of its reach.
std::string selectionScene(int locks = 10) {
    std::string covers;
    for (int i = 1; i <= 10; ++i) covers += fmt::format(R"({}{{ "name": "Lock{}" }})", i > 1 ? ", " : "", i);
    return fmt::format(R"({{ "objects": [ {click},
      {{ "name": "Covers", "children": [ {covers} ] }},
      {{ "name": "Wait", "active": false }},
      {{ "name": "Loading", "components": [ {{ "class": "Image" }} ] }},
      {{ "name": "Screen", "components": [ {{ "class": "LevelSelectionScript", "locks": [ {locks} ], "Pleasewait": "Wait" }} ] }} ] }})",
                       fmt::arg("click", test::kClickSound), fmt::arg("covers", covers),
                       fmt::arg("locks", locksJson("Covers/Lock", locks)));
}

// The number of cover objects and the number of slots vary separately, because a shortage of
// either is reported in its own way.
std::string variantScene(int children = 10, int slots = 10) {
    std::string covers;
    for (int i = 1; i <= children; ++i) covers += fmt::format(R"({}{{ "name": "Lock{}" }})", i > 1 ? ", " : "", i);
    std::string nulls;
    for (int i = 0; i < slots; ++i) nulls += i ? ", null" : "null";
    return fmt::format(R"({{ "objects": [ {click},
      {{ "name": "Covers", "children": [ {covers} ] }},
      {{ "name": "Loading", "components": [ {{ "class": "Image" }} ] }},
      {{ "name": "Screen", "components": [ {{ "class": "LevelSelectionScript11", "LocksParent": "Covers", "locks": [ {nulls} ] }} ] }} ] }})",
                       fmt::arg("click", test::kClickSound), fmt::arg("covers", covers),
                       fmt::arg("nulls", nulls));
}

class LevelSelection : public ::testing::Test {
protected:
    void SetUp() override {
        content.addScene("LevelSelection", selectionScene());
        content.addScene("Variant", variantScene());
        content.addScene("Level1", R"({ "objects": [] })");
        content.addScene("GamePlayVask", R"({ "objects": [] })");
        content.addScene("MainMenu", R"({ "objects": [] })");
    }
    void open(FlowWorld& f, const std::string& scene) {
        ASSERT_TRUE(f.load(scene));
        f.step();
    }
    // Which levels are locked: "LLLLLLLLLL" style, one letter a level (L locked, o open).
    std::string lockPattern(FlowWorld& f, int covers = 10) {
        // Callers with fewer covers must pass their number, since active() records a failure for a
        // path that does not exist.
        std::string out;
        for (int i = 1; i <= covers; ++i) out += f.active(fmt::format("Covers/Lock{}", i)) ? 'L' : 'o';
        return out;
    }
    // The run time from now until pred holds, or -1.
    double timeUntil(FlowWorld& f, const std::function<bool()>& pred) {
        // This clock holds game time; it matches run time here because the screens set the time
        // scale to 1.
        double t0 = f.world().clock().time();
        // Up to 600 frames, or 10 s, with the condition tested after each step, so the result is
        // at least one frame.
        for (int i = 0; i < 600; ++i) {
            f.step();
            if (pred()) return f.world().clock().time() - t0;
        }
        return -1;
    }
    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(LevelSelection, LocksFollowTheHighestUnlockedLevel) {
    struct Case {
        int total;  // -1: absent (a fresh installation)
        const char* locks;
    };
    // Level n is open when n is at most "totalLevels": 5 opens the first five. An absent value
    // acts as 1, zero and below lock everything, and 11, which completing level 10 stores, opens
    // no more than the ten there are.
    const Case cases[] = {{-1, "oLLLLLLLLL"}, {1, "oLLLLLLLLL"}, {5, "oooooLLLLL"},
                          {10, "oooooooooo"}, {11, "oooooooooo"}, {0, "LLLLLLLLLL"},
                          {-4, "LLLLLLLLLL"}, {99, "oooooooooo"}};  // -1 stands for absent
    for (const char* scene : {"LevelSelection", "Variant"}) {
        for (const Case& c : cases) {
            FlowWorld f(content.dir());
            // Only -1 is skipped; -4 really is stored, to test a negative save.
            if (c.total != -1) f.store().setInt("totalLevels", c.total);
            // Stopped time, as a level's dialog may leave it, must not carry over into this
            // screen.
            f.world().clock().setTimeScale(0);
            open(f, scene);
            EXPECT_EQ(lockPattern(f), c.locks) << scene << " totalLevels " << c.total;
            EXPECT_EQ(f.timeScale(), 1.0f);
        }
    }
}

TEST_F(LevelSelection, TheSequenceStoresTheLevelOffersAnAdAndLoadsLevel1) {
    for (bool available : {true, false}) {
        FlowWorld f(content.dir());
        f.ads.interstitials = available ? AdAvailability::always() : AdAvailability::never();
        open(f, "LevelSelection");
        SceneObject* loadingObject = f.find("Loading");
        Image* loading = loadingObject->find<Image>();
        // The fixture places the image enabled, so it is switched off here to make the moment the
        // script enables it visible.
        loading->enabled = false;
        double t0 = f.world().clock().time();
        // Buttons pass an index from 0, so 2 means level 3, and the level number is what gets
        // stored.
        f.behaviour<LevelSelectionScript>()->LevelButtonClicked(2);
        EXPECT_EQ(f.store().getInt("CurrentLevel"), 3);
        EXPECT_EQ(f.behaviour<LevelSelectionScript>()->chosenLevel(), 3);
        EXPECT_TRUE(f.active("Wait"));
        EXPECT_TRUE(f.ads.calls().empty());
        EXPECT_NEAR(timeUntil(f, [&] { return !f.ads.calls().empty(); }), 0.7, 1e-3);
        // With an interstitial available both the query and the showing are recorded, otherwise
        // the query alone. The timings below are the same either way, as the sequence does not
        // wait on the ad.
        EXPECT_EQ(f.ads.names().size(), available ? 2u : 1u);
        EXPECT_TRUE(f.active("Wait"));
        // timeUntil counts from its own call, so the 0.7 s already passed is added: the image
        // comes 0.5 s after the ad, and the load another 0.3 s later.
        EXPECT_NEAR(timeUntil(f, [&] { return loading->enabled; }) + 0.7, 1.2, 1e-3);
        EXPECT_FALSE(f.active("Wait"));
        EXPECT_NEAR(timeUntil(f, [&] { return f.world().sceneName() == "Level1"; }) + 1.2, 1.5, 1e-3);
        EXPECT_NEAR(f.world().clock().time() - t0, 1.5, 1e-3);
    }
}

TEST_F(LevelSelection, TheVariantOffersTheAdAtOnceAndLoadsGamePlayVask) {
    FlowWorld f(content.dir());
    open(f, "Variant");
    Image* loading = f.find("Loading")->find<Image>();
    loading->enabled = false;
    double t0 = f.world().clock().time();
    f.behaviour<LevelSelectionScript11>()->LevelButtonClicked(9);
    EXPECT_EQ(f.store().getInt("CurrentLevel"), 10);
    EXPECT_EQ(f.behaviour<LevelSelectionScript11>()->chosenLevel(), 10);
    // No step has been made yet, so the offer belongs to the press itself. Without the 0.7 s the
    // other screen waits first, the whole sequence takes 0.5 + 0.3 = 0.8 s.
    EXPECT_EQ(f.ads.names(), (std::vector<std::string>{"interstitialAvailable yes", "showInterstitial"}));
    EXPECT_NEAR(timeUntil(f, [&] { return loading->enabled; }), 0.5, 1e-3);
    // The result is not needed, as the next line measures the whole time from the press; a timeout
    // after 10 s would fail there.
    timeUntil(f, [&] { return f.world().sceneName() == "GamePlayVask"; });
    EXPECT_NEAR(f.world().clock().time() - t0, 0.8, 1e-3);
}

TEST_F(LevelSelection, ASecondPressWritesTheNewLevelAndTheFirstLoadEndsBoth) {
    FlowWorld f(content.dir());
    open(f, "LevelSelection");
    f.behaviour<LevelSelectionScript>()->LevelButtonClicked(0);
    f.step(30);
    f.behaviour<LevelSelectionScript>()->LevelButtonClicked(4);
    EXPECT_EQ(f.store().getInt("CurrentLevel"), 5);
    // The presses are 0.5 s apart, so this reaches 1.6 s: past the first load at 1.5 s and before
    // the second, which would be due at 2.0 s.
    f.run(1.1);
    EXPECT_EQ(f.world().sceneName(), "Level1");
    int loads = f.world().loadCount();
    // Goes well beyond 2.0 s to show that the second sequence ended with the scene it was started
    // in.
    f.run(2);
    EXPECT_EQ(f.world().loadCount(), loads);
}

TEST_F(LevelSelection, BackButtonsReturnToTheMainMenu) {
    for (const char* scene : {"LevelSelection", "Variant"}) {
        FlowWorld f(content.dir());
        open(f, scene);
        auto* click = f.find("buttonclick")->find<AudioSource>();
        // Each scene holds only one of the two scripts, so one lookup gives null and is skipped.
        if (auto* a = f.behaviour<LevelSelectionScript>()) a->BackButtonClicked();
        if (auto* b = f.behaviour<LevelSelectionScript11>()) b->BackButtonClicked();
        // Checked before any step, while the screen is still there; the load is only pending at
        // this point.
        EXPECT_TRUE(click->isPlaying()) << scene;
        EXPECT_EQ(f.world().pendingLoad(), "MainMenu") << scene;
    }
}

TEST_F(LevelSelection, ShortLockListsAreReported) {
    content.addScene("ShortList", selectionScene(8));
    content.addScene("FewChildren", variantScene(7, 10));
    content.addScene("FewSlots", variantScene(10, 6));
    log.expectContentError("Screen: LevelSelectionScript.locks has 8 entries; the buttons of levels 9 to 10");
    log.expectContentError("LocksParent 'Covers' has 7 children; 10 lock covers are needed");
    // Seven children fill slots 0 to 6, so indexes 7 to 9 stay empty and are each named.
    for (int i : {7, 8, 9}) log.expectContentError(fmt::format("LevelSelectionScript11.locks[{}] is empty", i));
    log.expectContentError("LevelSelectionScript11.locks has 6 slots; 10 are needed");
    log.expectContentError("LevelSelectionScript11.locks has 6 entries");
    {
        FlowWorld f(content.dir());
        f.store().setInt("totalLevels", 3);
        open(f, "ShortList");
        EXPECT_EQ(lockPattern(f), "oooLLLLLLL");  // 9 and 10 keep the state they were placed in
    }
    {
        FlowWorld f(content.dir());
        open(f, "FewChildren");
        EXPECT_EQ(lockPattern(f, 7), "oLLLLLL");
    }
    {
        FlowWorld f(content.dir());
        open(f, "FewSlots");
        // Six slots reach levels 1 to 6 only; the covers of 7 to 10 read as locked because they
        // were placed active.
        EXPECT_EQ(lockPattern(f), "oLLLLLLLLL");
    }
    // The log gathers errors from all three worlds. Each must name the object "Screen" directly
    // after the "[content] " prefix, so that the faulty object can be found from the message.
    for (const std::string& e : log.contentErrors())
        EXPECT_EQ(e.find("Screen"), std::string("[content] ").size()) << e;
}

}  // namespace
