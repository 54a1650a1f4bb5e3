// The main menu: starts the advertising service and its banner, asks for a rating on every
// third opening until the player rates, opens the exit prompt on the back key or the quit
// button, leads to level selection, and opens the two store links.
#include "flow/flow.h"

#include "platform/ads/ad_service.h"
#include "platform/base/log.h"
#include "platform/device/device_service.h"
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <cstdint>

namespace td {

// Runs the opening screen as a set of panels, where showing a dialog hides the menu buttons and
// closing it brings them back. Start-up puts the panels into a known state, then decides from two
// stored values whether the rating prompt covers the menu. The rating buttons change what later
// openings do: one marks the player as having rated, the other leaves the mark unset. Quitting and
// the store links go through the device service, which may be absent.
TD_REGISTER_CLASS(MainMenuScriptNew, "MainMenuScriptNew") {
    c.placesTemplate(flow::kOrrindaleTemplate);
    c.loadsScene(flow::kLevelSelectionScene);
    c.field("MainMenuButtons", &MainMenuScriptNew::MainMenuButtons);
    c.field("RateUsDialog", &MainMenuScriptNew::RateUsDialog);
    c.field("ExitDialog", &MainMenuScriptNew::ExitDialog);
    c.operation("ShowRateDialog", &MainMenuScriptNew::ShowRateDialog);
    c.operation("ShowExitDialog", &MainMenuScriptNew::ShowExitDialog);
    c.operation("PlayButtonClicked", &MainMenuScriptNew::PlayButtonClicked);
    c.operation("QuitButtonClicked", &MainMenuScriptNew::QuitButtonClicked);
    c.operation("YesButtonClicked", &MainMenuScriptNew::YesButtonClicked);
    c.operation("NoButtonClicked", &MainMenuScriptNew::NoButtonClicked);
    c.operation("LikeButtonClicked", &MainMenuScriptNew::LikeButtonClicked);
    c.operation("LaterButtonClicked", &MainMenuScriptNew::LaterButtonClicked);
    c.operation("MoreAppsButtonClicked", &MainMenuScriptNew::MoreAppsButtonClicked);
}

void MainMenuScriptNew::onCreate() { world().instantiate(flow::kOrrindaleTemplate); }

void MainMenuScriptNew::onStartup() {
    flow::setTimeScale(world(), 1);
    // Advertising is optional: without the service the menu starts with no banner. The service is
    // initialised before the banner is requested.
    if (AdService* ads = world().service<AdService>()) {
        ads->initialise();
        ads->showBanner(BannerPosition::Top, BannerType::Standard);
    }
    // The panels are reset before the rating check; done afterwards, this would hide a prompt that
    // had just been opened.
    flow::setActiveRef(RateUsDialog, false, *this, "RateUsDialog");
    flow::setActiveRef(ExitDialog, false, *this, "ExitDialog");
    flow::setActiveRef(MainMenuButtons, true, *this, "MainMenuButtons");

    // Rate prompt rule: every third opening, until the player has rated; every opening counts.
    std::int32_t opening = store().getInt(flow::kShowRateDialog, 1);
    // The count starts at 1, so the prompt comes at openings 3, 6, 9 and so on.
    if (opening % 3 == 0 && store().getInt(flow::kAlreadyRated, 0) == 0) ShowRateDialog();
    // Counted after the check and also once the player has rated. The count stops at 2147483647
    // instead of overflowing; that number is not a multiple of 3, so no prompt comes there.
    store().setInt(flow::kShowRateDialog, opening == INT32_MAX ? opening : opening + 1);
}

void MainMenuScriptNew::onFrame() {
    if (world().input().backKeyWentDown()) ShowExitDialog();
}

void MainMenuScriptNew::ShowRateDialog() {
    flow::setActiveRef(RateUsDialog, true, *this, "RateUsDialog");
    flow::setActiveRef(MainMenuButtons, false, *this, "MainMenuButtons");
}

// Reached from both the back key and the quit button, and undone by NoButtonClicked.
void MainMenuScriptNew::ShowExitDialog() {
    flow::playClickSound(world());
    flow::setActiveRef(MainMenuButtons, false, *this, "MainMenuButtons");
    flow::setActiveRef(ExitDialog, true, *this, "ExitDialog");
}

void MainMenuScriptNew::PlayButtonClicked() {
    flow::playClickSound(world());
    flow::showLoadingPicture(world());
    flow::offerInterstitial(world());
    world().requestLoad(flow::kLevelSelectionScene);
}

void MainMenuScriptNew::QuitButtonClicked() {
    flow::playClickSound(world());
    ShowExitDialog();
}

void MainMenuScriptNew::YesButtonClicked() {
    flow::playClickSound(world());
    // The device service is preferred for quitting; the world's own quit request is the fallback
    // when there is none.
    if (DeviceService* device = world().service<DeviceService>())
        device->quit();
    else
        world().requestQuit();
}

void MainMenuScriptNew::NoButtonClicked() {
    flow::playClickSound(world());
    flow::setActiveRef(MainMenuButtons, true, *this, "MainMenuButtons");
    flow::setActiveRef(ExitDialog, false, *this, "ExitDialog");
}

void MainMenuScriptNew::LikeButtonClicked() {
    // Stored first and whatever happens to the link, so the prompt stops even when no device
    // service can open the store.
    store().setInt(flow::kAlreadyRated, 1);
    flow::playClickSound(world());
    flow::setActiveRef(RateUsDialog, false, *this, "RateUsDialog");
    flow::setActiveRef(MainMenuButtons, true, *this, "MainMenuButtons");
    if (DeviceService* device = storeLinks())
        device->openStoreLink("market://details?id=" + device->storeIdentity().applicationId);
}

// Leaves the rated mark unset, so a player who puts off the prompt at opening 3 sees it again at
// opening 6.
void MainMenuScriptNew::LaterButtonClicked() {
    flow::playClickSound(world());
    flow::setActiveRef(RateUsDialog, false, *this, "RateUsDialog");
    flow::setActiveRef(MainMenuButtons, true, *this, "MainMenuButtons");
}

void MainMenuScriptNew::MoreAppsButtonClicked() {
    flow::playClickSound(world());
    // The publisher name is encoded because a space or an ampersand in it could break the query.
    if (DeviceService* device = storeLinks())
        device->openStoreLink("market://search?q=pub:" +
                              encodeLinkValue(device->storeIdentity().publisherName));
}

// Gives null after logging a warning when there is no device service, so callers have to test the
// result before using it.
DeviceService* MainMenuScriptNew::storeLinks() const {
    DeviceService* device = world().service<DeviceService>();
    if (!device) Log::warn("no device service: the store link is not opened");
    return device;
}

}  // namespace td
