// The garage through the real scene "Garage": buses 2 to 4 locked with their prices on a fresh
// save, buying with the in-game cash, the dialogs holding the browse buttons, selection storing
// "SelectedBus" and leading to level selection, the camera glide and the video-ad button; and
// the screen buttons that lead to the garage.
#include "e2e/flow_game.h"
#include "garage/garage.h"
#include "support/test_world.h"

#include <cmath>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

class Garage : public ::testing::Test {
protected:
    // Opens the garage over a save holding `cash` and runs its start-up.
    std::unique_ptr<FlowGame> open(int cash = 0) {
        if (cash) save.setInt("UserCash", cash);
        auto g = std::make_unique<FlowGame>(save, "Garage");
        g->step();
        return g;
    }
    BusSelectionScriptNew& garage(FlowGame& g) {
        auto* s = g.world().findByClass<BusSelectionScriptNew>();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // The lock marker, the buy button and the price label as a player sees them.
    struct Shown {
        bool locked, buy;
        std::string price;
    };
    Shown shown(FlowGame& g) {
        return {g.active("Canvas/locked"), g.active("Canvas/Buy"), g.text("Canvas/BusPrice")};
    }
    SaveFile save;
    test::LogCapture log;
};

TEST_F(Garage, AFreshSaveShowsBusOneFreeAndTheOthersLockedWithTheirPrices) {
    auto g = open(2500);
    EXPECT_EQ(g->text("Canvas/CashPanel/CashText"), " 2500");
    EXPECT_EQ(g->timeScale(), 1.0f);
    EXPECT_EQ(garage(*g).currentBus, 1);
    Shown one = shown(*g);
    EXPECT_FALSE(one.locked);
    EXPECT_FALSE(one.buy);
    EXPECT_TRUE(g->active("Showroom/Bus1"));
    for (int bus = 2; bus <= 4; ++bus) EXPECT_FALSE(g->active("Showroom/Bus" + std::to_string(bus)));

    const char* prices[] = {"2000XP", "8000XP", "15000XP"};
    for (int bus = 2; bus <= 4; ++bus) {
        g->click("RightButton");
        g->step();
        EXPECT_EQ(garage(*g).currentBus, bus);
        Shown s = shown(*g);
        EXPECT_TRUE(s.locked) << bus;
        EXPECT_TRUE(s.buy) << bus;
        EXPECT_EQ(s.price, prices[bus - 2]);
    }
    // Browsing 1 to 4 leaves every model active; the right button is gone at bus 4.
    for (int bus = 1; bus <= 4; ++bus) EXPECT_TRUE(g->active("Showroom/Bus" + std::to_string(bus)));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(g->active("Canvas/RightButton"));
        EXPECT_TRUE(g->active("Canvas/LeftButton"));
        g->step();
    }
    for (int bus = 3; bus >= 1; --bus) {
        g->click("LeftButton");
        g->step();
    }
    Shown back = shown(*g);
    EXPECT_FALSE(back.locked);
    EXPECT_FALSE(back.buy);
    EXPECT_EQ(back.price, "");
    EXPECT_FALSE(g->active("Canvas/LeftButton"));
    EXPECT_TRUE(g->active("Canvas/RightButton"));
}

TEST_F(Garage, CashEqualToThePriceBuysTheBusAndLeavesZero) {
    auto g = open(2000);
    g->click("RightButton");
    g->step();
    g->click("Buy");
    g->step();
    EXPECT_TRUE(g->active("BuyDialog"));
    EXPECT_FALSE(g->active("NotEnoughCashDialog"));
    g->click("Canvas/BuyDialog/Panel/YesButton");
    g->step();
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_EQ(g->store().getInt("Bus2Status"), 1);
    EXPECT_EQ(g->store().getInt("UserCash", -1), 0);
    EXPECT_EQ(g->text("Canvas/CashPanel/CashText"), "0");
    Shown s = shown(*g);
    EXPECT_FALSE(s.locked);
    EXPECT_FALSE(s.buy);
    EXPECT_TRUE(g->active("Canvas/LeftButton"));
    EXPECT_TRUE(g->active("Canvas/RightButton"));

    // The bus stays bought: on the next visit it shows no lock and selecting it works.
    g->click("RightButton");
    g->step();
    g->click("LeftButton");
    g->step();
    EXPECT_FALSE(shown(*g).locked);
    EXPECT_EQ(shown(*g).price, "");
}

TEST_F(Garage, TooLittleCashOpensTheNotEnoughCashDialogAndDeductsNothing) {
    auto g = open(1999);
    g->click("RightButton");
    g->step();
    g->click("Buy");
    g->step();
    EXPECT_TRUE(g->active("NotEnoughCashDialog"));
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_FALSE(shown(*g).locked);  // hidden under the dialog
    g->click("Canvas/NotEnoughCashDialog/Panel/OkButton");
    g->step();
    EXPECT_FALSE(g->active("NotEnoughCashDialog"));
    EXPECT_TRUE(shown(*g).locked);
    EXPECT_TRUE(shown(*g).buy);
    EXPECT_EQ(g->store().getInt("UserCash"), 1999);
    EXPECT_EQ(g->store().getInt("Bus2Status", -1), -1);

    // No closes the buy dialog in the same way.
    g->store().setInt("UserCash", 5000);
    g->click("Buy");
    g->step();
    ASSERT_TRUE(g->active("BuyDialog"));
    g->click("Canvas/BuyDialog/Panel/NoButton");
    g->step();
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_TRUE(shown(*g).buy);
    EXPECT_EQ(g->store().getInt("UserCash"), 5000);
}

TEST_F(Garage, SelectOnALockedBusOpensTheBuyFlowAndStoresNothing) {
    struct Case {
        int cash;
        const char* dialog;
    } cases[] = {{8000, "BuyDialog"}, {7999, "NotEnoughCashDialog"}};
    for (const Case& c : cases) {
        SaveFile fresh;
        fresh.setInt("UserCash", c.cash);
        FlowGame g(fresh, "Garage");
        g.step();
        g.click("RightButton");
        g.step();
        g.click("RightButton");  // bus 3, 8000
        g.step();
        g.click("SelectButton");
        g.step();
        EXPECT_TRUE(g.active(c.dialog)) << c.cash;
        EXPECT_FALSE(g.active("Canvas/Buy")) << c.cash;
        EXPECT_EQ(g.store().getInt("SelectedBus", -1), -1) << c.cash;
        g.run(3);
        EXPECT_EQ(g.scene(), "Garage");
    }
}

TEST_F(Garage, SelectOnABoughtBusStoresItAndLoadsLevelSelectionAfterTwoAndAHalfSeconds) {
    save.setInt("Bus3Status", 1);
    auto g = open();
    g->click("RightButton");
    g->step();
    g->click("RightButton");
    g->step();
    EXPECT_FALSE(shown(*g).locked);
    double pressed = g->gameTime();
    g->click("SelectButton");
    EXPECT_EQ(g->store().getInt("SelectedBus"), 3);
    g->step();
    SceneObject* loading = g->find("Canvas/Loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->find<Image>()->enabled);
    ASSERT_TRUE(g->runUntil([&] { return g->scene() == "LevelSelection"; }, 4));
    EXPECT_NEAR(g->gameTime() - pressed, 2.5, 2 * FlowGame::kDt);
}

TEST_F(Garage, SelectOnBusOneAlwaysSucceedsWhateverItsStatusKeyHolds) {
    for (int status : {0, 1, 7}) {
        SaveFile fresh;
        fresh.setInt("Bus1Status", status);
        fresh.setInt("SelectedBus", 4);  // the screen opens on bus 1 whatever was selected
        FlowGame g(fresh, "Garage");
        g.step();
        g.click("SelectButton");
        EXPECT_EQ(g.store().getInt("SelectedBus"), 1) << status;
        EXPECT_FALSE(g.active("BuyDialog")) << status;
        g.run(2.6);
        EXPECT_EQ(g.scene(), "LevelSelection") << status;
    }
}

TEST_F(Garage, AStoredStatusOtherThanZeroOrOneLeavesTheScreenAndSelectStartsTheBuyFlow) {
    save.setInt("Bus2Status", 2);
    save.setInt("Bus3Status", 0);
    auto g = open(100);
    // Bus 1 to bus 2: the lock stays hidden as bus 1 left it.
    g->click("RightButton");
    g->step();
    EXPECT_FALSE(shown(*g).locked);
    EXPECT_FALSE(shown(*g).buy);
    EXPECT_EQ(shown(*g).price, "");
    // Bus 3 (locked) and back to bus 2: the lock, buy button and price stay as bus 3 left them.
    g->click("RightButton");
    g->step();
    g->click("LeftButton");
    g->step();
    EXPECT_TRUE(shown(*g).locked);
    EXPECT_TRUE(shown(*g).buy);
    EXPECT_EQ(shown(*g).price, "8000XP");
    g->click("SelectButton");
    g->step();
    EXPECT_TRUE(g->active("NotEnoughCashDialog"));
    EXPECT_EQ(g->store().getInt("SelectedBus", -1), -1);
}

TEST_F(Garage, TheCameraGlidesBySmoothStepOfTenTimesTheFrameTime) {
    // The fraction of the remaining distance per frame, from the frame time.
    struct Case {
        float dt, fraction;
    } cases[] = {{0.0f, 0.0f}, {1.0f / 60, 0.0740741f}, {0.05f, 0.5f}, {0.1f, 1.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(BusSelectionScriptNew::glideFraction(c.dt), c.fraction, 1e-5f) << c.dt;

    auto g = open();
    SceneObject* cam = g->find("Showroom/Cam");
    ASSERT_NE(cam, nullptr);
    Vec3 start = cam->localPosition();
    EXPECT_FLOAT_EQ(start.z, 993.0f);
    g->click("RightButton");
    g->step();  // the frame of the press glides already
    Vec3 p = cam->localPosition();
    EXPECT_NEAR(p.z, 993.0f + 9.0f * 0.0740741f, 1e-3f);
    EXPECT_FLOAT_EQ(p.x, 1037.545f);
    EXPECT_FLOAT_EQ(p.y, start.y);  // height stays
    g->step();
    float remaining = 1002.0f - p.z;
    EXPECT_NEAR(cam->localPosition().z, p.z + remaining * 0.0740741f, 1e-3f);
    g->run(2);
    EXPECT_NEAR(cam->localPosition().z, 1002.0f, 1e-3f);
}

TEST_F(Garage, TheVideoButtonFollowsTheVideoAdService) {
    auto g = open();
    EXPECT_FALSE(g->active("Canvas/VideoButton"));  // "never" by default
    g->ads.videoAds = AdAvailability::always();
    g->step();
    EXPECT_TRUE(g->active("Canvas/VideoButton"));
    g->ads.videoAds = AdAvailability::everyNth(2);  // asked once a frame: every other says yes
    bool seen[4];
    for (bool& s : seen) {
        g->step();
        s = g->active("Canvas/VideoButton");
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_GE(g->ads.callsOf("videoAdReady yes").size(), 3u);
}

TEST_F(Garage, BackLoadsTheMainMenu) {
    auto g = open();
    g->click("BackButton");
    g->step();
    EXPECT_EQ(g->scene(), "MainMenu");
}

// --- What the dialogs guard ---------------------------------------------------------------------

TEST_F(Garage, TheBrowseButtonsStayHiddenWhileADialogIsOpen) {
    auto g = open(20000);
    g->click("RightButton");
    g->step();
    g->click("Buy");
    for (int frame = 0; frame < 5; ++frame) {
        g->step();
        EXPECT_FALSE(g->active("Canvas/LeftButton")) << frame;
        EXPECT_FALSE(g->active("Canvas/RightButton")) << frame;
    }
    g->click("Canvas/BuyDialog/Panel/YesButton");
    g->step();
    EXPECT_EQ(g->store().getInt("Bus2Status"), 1);
    EXPECT_EQ(g->store().getInt("Bus3Status", -1), -1);  // the bus the dialog was opened for
    EXPECT_EQ(g->store().getInt("UserCash"), 18000);
    EXPECT_TRUE(g->active("Canvas/LeftButton"));
}

TEST_F(Garage, YesChecksTheCashAgainAndNeverLeavesItBelowZero) {
    auto g = open(8000);
    g->click("RightButton");
    g->step();
    g->click("RightButton");  // bus 3, 8000
    g->step();
    g->click("Buy");
    g->step();
    ASSERT_TRUE(g->active("BuyDialog"));
    g->store().setInt("UserCash", 7000);  // spent elsewhere meanwhile
    g->click("Canvas/BuyDialog/Panel/YesButton");
    g->step();
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_TRUE(g->active("NotEnoughCashDialog"));
    EXPECT_EQ(g->store().getInt("UserCash"), 7000);
    EXPECT_EQ(g->store().getInt("Bus3Status", -1), -1);
    g->click("Canvas/NotEnoughCashDialog/Panel/OkButton");
    g->step();
    EXPECT_TRUE(shown(*g).locked);
    EXPECT_TRUE(shown(*g).buy);
}

TEST_F(Garage, BuyAndYesDoNothingWhileBusOneIsShown) {
    auto g = open(50000);
    BusSelectionScriptNew& s = garage(*g);
    s.BuyButtonClicked();
    g->step();
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_FALSE(g->active("NotEnoughCashDialog"));
    EXPECT_TRUE(g->active("Canvas/RightButton"));
    // A buy dialog left open on bus 1 by the content: Yes buys nothing.
    g->find("Canvas")->findPath("BuyDialog")->setActive(true);
    s.YesButtonClickedBuyDialog();
    g->step();
    EXPECT_EQ(g->store().getInt("UserCash"), 50000);
    for (int bus = 1; bus <= 4; ++bus)
        EXPECT_EQ(g->store().getInt("Bus" + std::to_string(bus) + "Status", -1), -1) << bus;
}

TEST_F(Garage, YesOnABusAlreadyBoughtChargesNothing) {
    save.setInt("Bus4Status", 1);
    auto g = open(40000);
    BusSelectionScriptNew& s = garage(*g);
    for (int i = 0; i < 3; ++i) {
        g->click("RightButton");
        g->step();
    }
    ASSERT_EQ(s.currentBus, 4);
    s.BuyButtonClicked();  // the buy button is hidden for a bought bus; called all the same
    g->step();
    ASSERT_TRUE(g->active("BuyDialog"));
    g->click("Canvas/BuyDialog/Panel/YesButton");
    g->step();
    EXPECT_EQ(g->store().getInt("UserCash"), 40000);
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_FALSE(shown(*g).buy);
}

TEST_F(Garage, ANegativePriceIsAContentErrorAndThatBusIsNotForSale) {
    log.expectContentError("busPrices[0] is -100");
    auto g = open(5000);
    BusSelectionScriptNew& s = garage(*g);
    s.busPrices = {-100, 8000, 15000};
    g->click("RightButton");
    g->step();
    ASSERT_EQ(s.currentBus, 2);
    EXPECT_EQ(shown(*g).price, "");
    g->click("SelectButton");  // a locked bus: the buy flow, which has no price to ask
    g->step();
    s.YesButtonClickedBuyDialog();
    g->step();
    EXPECT_FALSE(g->active("BuyDialog"));
    EXPECT_EQ(g->store().getInt("UserCash"), 5000);
    EXPECT_EQ(g->store().getInt("Bus2Status"), 0);
    EXPECT_GE(log.contentErrorCount("busPrices[0] is -100"), 1);
}

// --- The ways in -----------------------------------------------------------------------------

TEST_F(Garage, TheMenuAndLevelSelectionLeadToTheGarage) {
    for (const char* screen : {"MainMenu", "LevelSelection"}) {
        SaveFile fresh;
        FlowGame g(fresh, screen);
        g.step();
        g.click("GarageButton");
        g.step();
        EXPECT_EQ(g.scene(), "Garage") << screen;
    }
}

TEST_F(Garage, ASceneButtonNamingNoSceneStaysWithAContentError) {
    log.expectContentError("names no scene");
    SaveFile fresh;
    FlowGame g(fresh, "MainMenu");
    g.step();
    SceneObject* b = g.find("GarageButton");
    ASSERT_NE(b, nullptr);
    b->find<SceneButtonScript>()->sceneName = "Nowhere";
    g.click("GarageButton");
    g.step();
    EXPECT_EQ(g.scene(), "MainMenu");
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace

// --- The real game, played by a scenario script --------------------------------------------------

#include "garage/scenario_run.h"

namespace {

TEST(GarageScenario, APlayerBuysBusTwoAndParksItInTheNextLevel) {
    td::test::ScenarioRun run;
    run.setInt("UserCash", 2500);
    run.setInt("totalLevels", 4);
    EXPECT_TRUE(run.run("garage_buy.txt")) << run.output;
    EXPECT_EQ(run.output.find("[content]"), std::string::npos) << run.output;
    EXPECT_EQ(run.savedInt("SelectedBus"), 2);
    EXPECT_EQ(run.savedInt("Bus2Status"), 1);
    EXPECT_EQ(run.savedInt("UserCash"), 500 + 1000);  // the purchase, then level 2's pay
    EXPECT_NE(run.log().find("\tTruck: 1 in trigger\n"), std::string::npos) << run.log();
}

}  // namespace
