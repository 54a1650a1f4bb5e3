// The garage screen: browsing the four buses with the gliding camera, buying a locked bus with
// the in-game cash, selecting one for the levels; and the buttons that open the garage.
#include "garage/garage.h"

#include "flow/flow.h"
#include "platform/ads/ad_service.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace td {

// Keeps one number, currentBus, in step with the camera, the lock display and the purchase
// dialogs. A browse click activates the neighbouring model, changes the number and refreshes the
// lock display, while the frame step glides the camera there and sets the browse buttons. Buying
// runs from openBuyFlow, which picks a dialog, to the yes handler, which checks everything again
// before it charges. Ownership, cash and the selected bus live in the store under keys from flow.
// SceneButtonScript stands apart and just opens a scene by name.
TD_REGISTER_CLASS(BusSelectionScriptNew, "BusSelectionScriptNew") {
    c.loadsScene(flow::kMainMenuScene);
    c.loadsScene(flow::kLevelSelectionScene);
    c.field("cashText", &BusSelectionScriptNew::cashText);
    c.field("BuyButton", &BusSelectionScriptNew::BuyButton);
    c.field("Locked", &BusSelectionScriptNew::Locked);
    c.field("busPrices", &BusSelectionScriptNew::busPrices);
    c.field("BusPriceText", &BusSelectionScriptNew::BusPriceText);
    c.field("BuyDialog", &BusSelectionScriptNew::BuyDialog);
    c.field("NotEnoughCashDialog", &BusSelectionScriptNew::NotEnoughCashDialog);
    c.field("leftButton", &BusSelectionScriptNew::leftButton);
    c.field("rightButton", &BusSelectionScriptNew::rightButton);
    c.field("VideoButton", &BusSelectionScriptNew::VideoButton);
    c.field("Bus5", &BusSelectionScriptNew::Bus5);
    c.field("Bus6", &BusSelectionScriptNew::Bus6);
    c.field("Bus7", &BusSelectionScriptNew::Bus7);
    c.field("Bus8", &BusSelectionScriptNew::Bus8);
    c.field("Cam", &BusSelectionScriptNew::Cam);
    c.operation("BackButtonClicked", &BusSelectionScriptNew::BackButtonClicked);
    c.operation("LeftButtonClicked", &BusSelectionScriptNew::LeftButtonClicked);
    c.operation("RightButtonClicked", &BusSelectionScriptNew::RightButtonClicked);
    c.operation("BuyButtonClicked", &BusSelectionScriptNew::BuyButtonClicked);
    c.operation("YesButtonClickedBuyDialog", &BusSelectionScriptNew::YesButtonClickedBuyDialog);
    c.operation("NoButtonClickedBuyDialog", &BusSelectionScriptNew::NoButtonClickedBuyDialog);
    c.operation("OkButtonNotEnoughCash", &BusSelectionScriptNew::OkButtonNotEnoughCash);
    c.operation("SelectButtonClicked", &BusSelectionScriptNew::SelectButtonClicked);
    c.operation("HideLockAndResetPrice", &BusSelectionScriptNew::HideLockAndResetPrice);
    c.operation("HideLockedButtons", &BusSelectionScriptNew::HideLockedButtons);
    c.operation("ShowLockedButtons", &BusSelectionScriptNew::ShowLockedButtons);
    c.operation("loadlevel", &BusSelectionScriptNew::loadlevel);
    c.operation("showad", &BusSelectionScriptNew::showad);
    c.operation("HideAllBuses", &BusSelectionScriptNew::HideAllBuses);
    c.operation("Cheat", &BusSelectionScriptNew::Cheat);
}

TD_REGISTER_CLASS(SceneButtonScript, "SceneButtonScript") {
    c.field("sceneName", &SceneButtonScript::sceneName);
    c.operation("OpenSceneClicked", &SceneButtonScript::OpenSceneClicked);
}

namespace {

// Sets the active flag of an object that the frame step drives; an empty reference was
// reported once at start-up and is skipped here.
void setActiveIfSet(const ObjectRef& ref, bool active) {
    // The frame step calls this every frame, so a message here would flood the log.
    if (SceneObject* o = ref.get()) o->setActive(active);
}

}  // namespace

// Camera targets, indexed by bus number less 1. The x values are equal and the z values lie 9
// apart, so browsing slides the camera along z: bus 1 is at 993 and bus 2 at 1002.
BusSelectionScriptNew::BusSelectionScriptNew() {
    myzval = {993.0f, 1002.0f, 1011.0f, 1020.0f};
    myxval = {1037.545f, 1037.545f, 1037.545f, 1037.545f};
}

void BusSelectionScriptNew::onCreate() {
    if (TextLabel* label = cashText.get())
        label->text = fmt::format(" {}", store().getInt(flow::kUserCash, 0));
    else
        Log::contentf("{}: BusSelectionScriptNew.cashText is empty", object().path());
}

void BusSelectionScriptNew::onStartup() {
    // Has to agree with the model activated below, since modelOf maps bus 1 to Bus5.
    currentBus = 1;
    flow::setTimeScale(world(), 1);
    flow::setActiveRef(Bus5, true, *this, "Bus5");
    // The frame step drives these every frame; an empty one is named once, here.
    const std::pair<const ObjectRef*, const char*> driven[] = {
        {&leftButton, "leftButton"}, {&rightButton, "rightButton"},
        {&VideoButton, "VideoButton"}, {&Cam, "Cam"}};
    for (const auto& [ref, field] : driven)
        if (!ref->get())
            Log::contentf("{}: BusSelectionScriptNew.{} is empty", object().path(), field);
}

float BusSelectionScriptNew::glideFraction(float dt) {
    return smoothStep(0.0f, 1.0f, std::clamp(dt * 10.0f, 0.0f, 1.0f));
}

// A dialog counts as open only if it is active together with its parents; an empty reference
// counts as closed.
bool BusSelectionScriptNew::dialogOpen() const {
    const SceneObject* buy = BuyDialog.get();
    const SceneObject* noCash = NotEnoughCashDialog.get();
    return (buy && buy->activeInScene()) || (noCash && noCash->activeInScene());
}

void BusSelectionScriptNew::onFrame() {
    // Browse buttons: hidden at the ends of the row, and for as long as a dialog is open, so
    // that the bus a dialog answers for is the bus it was opened for.
    bool browsing = !dialogOpen();
    // These flags are worked out again every frame, so what HideLockedButtons and
    // ShowLockedButtons set on the browse buttons lasts only until this step runs. A new rule for
    // their visibility belongs here.
    setActiveIfSet(leftButton, browsing && currentBus != 1);
    setActiveIfSet(rightButton, browsing && currentBus != garage::kBusCount);

    VideoAdService* video = world().service<VideoAdService>();
    // Hidden both when there is no video service and while no video is ready.
    setActiveIfSet(VideoButton, video && video->videoAdReady());

    if (SceneObject* cam = Cam.get()) {
        // The clamp keeps the table index within 0 to 3 whatever currentBus holds.
        int index = std::clamp(currentBus, 1, garage::kBusCount) - 1;
        float s = glideFraction(frameTime());
        Vec3 p = cam->localPosition();
        // Covers a share of the distance still left, so the camera slows as it gets near. From z
        // 993 towards 1002, a share of 0.5 moves it to 997.5. The height stays as the content set
        // it.
        p.x = p.x + (myxval[index] - p.x) * s;
        p.z = p.z + (myzval[index] - p.z) * s;
        cam->setLocalPosition(p);
    }
}

// Maps the bus numbers 1 to 4 to their models; numbers outside 1 to 3 all give Bus8.
const ObjectRef& BusSelectionScriptNew::modelOf(int bus) const {
    switch (bus) {
        case 1: return Bus5;
        case 2: return Bus6;
        case 3: return Bus7;
        default: return Bus8;
    }
}

// The bus must be 1 to 4, since the name table is indexed without a check; the browse handlers
// keep to that range. It activates a model and hides none, so the bus being left stays in view
// while the camera moves off.
void BusSelectionScriptNew::showModel(int bus) {
    static const char* const kFields[] = {"Bus5", "Bus6", "Bus7", "Bus8"};
    flow::setActiveRef(modelOf(bus), true, *this, kFields[bus - 1]);
}

// Bus 1 has no entry, so the list starts at bus 2: bus 3 reads index 1. The result is -1 when
// there is no usable price, and callers test for a negative value because 0 is a valid price.
std::int32_t BusSelectionScriptNew::priceOf(int bus) const {
    std::size_t index = static_cast<std::size_t>(bus - 2);
    // For bus 1 the subtraction wraps to a huge unsigned index; the test on the bus number rejects
    // it before the list is read.
    if (bus < 2 || index >= busPrices.size()) {
        Log::contentf("{}: BusSelectionScriptNew.busPrices has {} entries; bus {} has no price",
                      object().path(), busPrices.size(), bus);
        return -1;
    }
    if (busPrices[index] < 0) {
        // A price below 0 would pay the player for the bus: it is not for sale.
        Log::contentf("{}: BusSelectionScriptNew.busPrices[{}] is {}; bus {} is not for sale",
                      object().path(), index, busPrices[index], bus);
        return -1;
    }
    return busPrices[index];
}

void BusSelectionScriptNew::BackButtonClicked() {
    flow::playClickSound(world());
    flow::setTimeScale(world(), 1);
    world().requestLoad(flow::kMainMenuScene);
}

void BusSelectionScriptNew::LeftButtonClicked() {
    flow::playClickSound(world());
    // Going from bus 3 to bus 2 activates Bus6 here; currentBus then becomes 2, and the lock
    // display is refreshed for that new number.
    if (currentBus >= 2 && currentBus <= 4) showModel(currentBus - 1);
    currentBus = currentBus == 1 ? garage::kBusCount : currentBus - 1;
    BusStatus(currentBus);
}

void BusSelectionScriptNew::RightButtonClicked() {
    flow::playClickSound(world());
    if (currentBus >= 1 && currentBus <= 3) showModel(currentBus + 1);
    currentBus = currentBus == garage::kBusCount ? 1 : currentBus + 1;
    BusStatus(currentBus);
}

// Bus 1 is free, so its stored status is never read here. For the others, 1 means owned and 0 or a
// missing entry means locked.
void BusSelectionScriptNew::BusStatus(int busNumber) {
    if (busNumber == 1) {
        HideLockAndResetPrice();
        return;
    }
    std::int32_t status = store().getInt(flow::busStatusKey(busNumber), 0);
    if (status == 1) {
        HideLockAndResetPrice();
    } else if (status == 0) {
        flow::setActiveRef(Locked, true, *this, "Locked");
        flow::setActiveRef(BuyButton, true, *this, "BuyButton");
        // A bus without a usable price still shows its lock, but with a blank price label.
        std::int32_t price = priceOf(busNumber);
        if (TextLabel* label = BusPriceText.get())
            label->text = price < 0 ? std::string() : fmt::format("{}XP", price);
        else
            Log::contentf("{}: BusSelectionScriptNew.BusPriceText is empty", object().path());
    }
    // Any other stored value leaves the screen as it is.
}

// Serves owned buses. Where a reference is empty it looks the object up by name in the world, and
// if that finds nothing either, the item is skipped without a message.
void BusSelectionScriptNew::HideLockAndResetPrice() {
    auto hide = [this](const ObjectRef& ref, std::string_view fallbackName) {
        if (SceneObject* o = ref.get()) {
            o->setActive(false);
        } else if (SceneObject* found = world().findByName(fallbackName)) {
            found->setActive(false);
        }
    };
    hide(Locked, garage::kLockedObject);
    hide(BuyButton, garage::kBuyObject);
    if (TextLabel* label = BusPriceText.get()) {
        label->text.clear();
    } else if (SceneObject* found = world().findByName(garage::kBusPriceObject)) {
        if (TextLabel* l = found->find<TextLabel>()) l->text.clear();
    }
}

// Clears the screen behind a purchase dialog. ShowLockedButtons is its counterpart, called when
// the player declines or confirms the lack of cash.
void BusSelectionScriptNew::HideLockedButtons() {
    flow::setActiveRef(BuyButton, false, *this, "BuyButton");
    flow::setActiveRef(Locked, false, *this, "Locked");
    flow::setActiveRef(leftButton, false, *this, "leftButton");
    flow::setActiveRef(rightButton, false, *this, "rightButton");
}

void BusSelectionScriptNew::ShowLockedButtons() {
    flow::setActiveRef(BuyButton, true, *this, "BuyButton");
    flow::setActiveRef(Locked, true, *this, "Locked");
    flow::setActiveRef(leftButton, true, *this, "leftButton");
    flow::setActiveRef(rightButton, true, *this, "rightButton");
}

// Shared by the buy button and by selecting a locked bus. It opens one of the two dialogs, or
// returns with the screen unchanged when the bus has no usable price.
void BusSelectionScriptNew::openBuyFlow() {
    // Bus 1 has no price and is never for sale.
    if (currentBus < 2 || currentBus > garage::kBusCount) return;
    std::int32_t price = priceOf(currentBus);
    if (price < 0) return;
    std::int32_t cash = store().getInt(flow::kUserCash, 0);
    // Cash equal to the price is enough: 500 against 500 opens the buy dialog, 499 opens the other
    // one.
    if (cash < price)
        flow::setActiveRef(NotEnoughCashDialog, true, *this, "NotEnoughCashDialog");
    else
        flow::setActiveRef(BuyDialog, true, *this, "BuyDialog");
    HideLockedButtons();
}

void BusSelectionScriptNew::BuyButtonClicked() {
    flow::playClickSound(world());
    openBuyFlow();
}

// Reads status, price and cash again instead of relying on what held when the dialog opened, so a
// charge rests on the values stored at the moment of the click.
void BusSelectionScriptNew::YesButtonClickedBuyDialog() {
    if (currentBus < 2 || currentBus > garage::kBusCount) return;  // no price: nothing to buy
    flow::playClickSound(world());
    flow::setActiveRef(BuyDialog, false, *this, "BuyDialog");
    std::string statusKey = flow::busStatusKey(currentBus);
    if (store().getInt(statusKey, 0) == 1) {
        // Already bought: nothing is charged a second time.
        ShowLockedButtons();
        // Has to follow ShowLockedButtons, which turns the lock and the buy button on along with
        // the browse buttons; this call turns those two off again for an owned bus.
        HideLockAndResetPrice();
        return;
    }
    std::int32_t price = priceOf(currentBus);
    std::int32_t cash = store().getInt(flow::kUserCash, 0);
    if (price < 0 || cash < price) {
        // The cash no longer covers the price: nothing is bought.
        if (price >= 0)
            flow::setActiveRef(NotEnoughCashDialog, true, *this, "NotEnoughCashDialog");
        return;
    }
    // Only the browse buttons return. The lock and the buy button stay hidden from openBuyFlow,
    // because the bus is now owned.
    flow::setActiveRef(leftButton, true, *this, "leftButton");
    flow::setActiveRef(rightButton, true, *this, "rightButton");
    store().setInt(statusKey, 1);
    // Cannot go below zero, as the price was found to be neither negative nor above the cash: 1200
    // less 500 leaves 700.
    std::int32_t left = cash - price;
    store().setInt(flow::kUserCash, left);
    if (TextLabel* label = cashText.get())
        label->text = std::to_string(left);
    else
        Log::contentf("{}: BusSelectionScriptNew.cashText is empty", object().path());
}

void BusSelectionScriptNew::NoButtonClickedBuyDialog() {
    flow::playClickSound(world());
    flow::setActiveRef(BuyDialog, false, *this, "BuyDialog");
    ShowLockedButtons();
}

void BusSelectionScriptNew::OkButtonNotEnoughCash() {
    flow::playClickSound(world());
    flow::setActiveRef(NotEnoughCashDialog, false, *this, "NotEnoughCashDialog");
    // Brings back what openBuyFlow hid. The bus is still locked, so the lock and the buy button
    // belong on the screen.
    ShowLockedButtons();
}

void BusSelectionScriptNew::SelectButtonClicked() {
    flow::playClickSound(world());
    std::int32_t status = store().getInt(flow::busStatusKey(currentBus), 0);
    // Bus 1 passes whatever its stored status; another bus has to be owned, or the click leads
    // into the purchase instead.
    if (status != 1 && currentBus != 1) {
        openBuyFlow();
        return;
    }
    store().setInt(flow::kSelectedBus, currentBus);
    callLater("showad", 0.5f);
    // Both delays count from the click and are not chained, so level selection is requested 2.5
    // seconds after it, not 3. The names must match the registered operations.
    callLater("loadlevel", 2.5f);
    flow::showLoadingPicture(world());
}

void BusSelectionScriptNew::loadlevel() { world().requestLoad(flow::kLevelSelectionScene); }

void BusSelectionScriptNew::showad() {}

void BusSelectionScriptNew::HideAllBuses() {
    flow::setActiveRef(Bus5, false, *this, "Bus5");
    flow::setActiveRef(Bus6, false, *this, "Bus6");
    flow::setActiveRef(Bus7, false, *this, "Bus7");
    flow::setActiveRef(Bus8, false, *this, "Bus8");
}

// Marks every bus as owned without touching the cash. The lock display is not refreshed here; it
// follows at the next browse click, when BusStatus reads the store.
void BusSelectionScriptNew::Cheat() {
    for (int n = 1; n <= garage::kBusCount; ++n) store().setInt(flow::busStatusKey(n), 1);
}

void SceneButtonScript::OpenSceneClicked() {
    flow::playClickSound(world());
    SceneSource* source = world().sceneSource();
    // The name can be checked against the known scenes only when there is a scene source; without
    // one, any name that is not empty goes through. A rejected name returns before the loading
    // picture is shown, so the player is not left looking at it.
    if (sceneName.empty() || (source && !source->hasScene(sceneName))) {
        Log::contentf("{}: SceneButtonScript.sceneName \"{}\" names no scene", object().path(),
                      sceneName);
        return;
    }
    flow::showLoadingPicture(world());
    flow::setTimeScale(world(), 1);
    world().requestLoad(sceneName);
}

}  // namespace td
