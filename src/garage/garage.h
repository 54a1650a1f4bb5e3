// The bus garage: a screen of its own on which the player browses the four buses standing side
// by side, buys the locked ones with the in-game cash and selects the one to drive.
//
// BusSelectionScriptNew runs the whole screen from one scene object: the cash label, browsing
// left and right with a camera gliding between the four camera spots, the lock marker and
// price of a bus not yet bought, the buy and not-enough-cash dialogs, the video-ad button
// (shown while the video-ad service has an ad ready) and selection, which stores "SelectedBus"
// and loads level selection 2.5 s later. Bus 1 is always available; buses 2 to 4 are bought
// once ("Bus2Status" .. "Bus4Status" = 1).
//
// The screen's dialogs hold the browse buttons hidden for as long as either is open, and Yes
// checks the cash again before it buys: the bus bought is the one the dialog was opened for,
// and cash never goes below 0. Neither the buy button nor Yes acts while bus 1 is shown (it
// has no price).
//
// SceneButtonScript carries the buttons of the screens' content that lead to a screen by name:
// the garage buttons of the main menu and level selection, and level selection's button to the
// bus levels. No class of the game loads the garage by name otherwise.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui_components.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace td {

namespace garage {

// The garage's scene name, as the garage buttons load it.
inline constexpr std::string_view kGarageScene = "Garage";
// Scene objects found by name when a field is empty.
inline constexpr std::string_view kLockedObject = "locked";
inline constexpr std::string_view kBuyObject = "Buy";
inline constexpr std::string_view kBusPriceObject = "BusPrice";
inline constexpr int kBusCount = 4;

}  // namespace garage

class BusSelectionScriptNew : public Behaviour {
public:
    BusSelectionScriptNew();

    Ref<TextLabel> cashText;
    ObjectRef BuyButton;
    ObjectRef Locked;
    std::vector<std::int32_t> busPrices;  // element n - 2 is the price of bus n (n = 2..4)
    Ref<TextLabel> BusPriceText;
    ObjectRef BuyDialog;
    ObjectRef NotEnoughCashDialog;
    ObjectRef leftButton;
    ObjectRef rightButton;
    ObjectRef VideoButton;
    ObjectRef Bus5;  // display model of bus 1
    ObjectRef Bus6;  // bus 2
    ObjectRef Bus7;  // bus 3
    ObjectRef Bus8;  // bus 4
    ObjectRef Cam;   // the garage camera; only its local position is driven
    int currentBus = 1;
    // Camera local z and x per bus (index = bus number - 1): spots 9 units apart along z.
    std::array<float, garage::kBusCount> myzval{};
    std::array<float, garage::kBusCount> myxval{};

    void onCreate() override;   // the cash label, opening format (" 2500")
    void onStartup() override;  // bus 1, time scale 1, bus 1's model shown
    void onFrame() override;    // browse and video buttons, the camera glide

    void BackButtonClicked();
    void LeftButtonClicked();
    void RightButtonClicked();
    void BuyButtonClicked();
    void YesButtonClickedBuyDialog();
    void NoButtonClickedBuyDialog();
    void OkButtonNotEnoughCash();
    void SelectButtonClicked();

    void BusStatus(int busNumber);
    void HideLockAndResetPrice();
    void HideLockedButtons();
    void ShowLockedButtons();
    void loadlevel();  // delayed call: loads "LevelSelection"
    void showad();     // delayed call: the garage shows no advertisement itself
    void HideAllBuses();
    void Cheat();  // every bus counts as bought; no control calls it

    // The camera glide's fraction of the remaining distance for one frame of dt seconds:
    // smooth step of dt x 10, clamped to [0, 1].
    static float glideFraction(float dt);

private:
    // The price of bus n (2..4), or -1 with a content error when busPrices has no entry for it
    // or holds a price below 0.
    std::int32_t priceOf(int bus) const;
    // The display model of bus n (1..4): Bus5 .. Bus8.
    const ObjectRef& modelOf(int bus) const;
    void showModel(int bus);
    // Opens the buy dialog or, when the cash does not cover the price, the not-enough-cash
    // dialog, for the bus shown now.
    void openBuyFlow();
    bool dialogOpen() const;
};

// A button that opens the screen named in sceneName: click sound, the loading picture, time
// scale 1 and the scene at the end of the frame. A name the content does not hold is a content
// error naming the object, and the screen stays.
class SceneButtonScript : public Behaviour {
public:
    std::string sceneName;

    void OpenSceneClicked();
    void scenesNamed(std::vector<std::string>& names) const override { names.push_back(sceneName); }
};

}  // namespace td
