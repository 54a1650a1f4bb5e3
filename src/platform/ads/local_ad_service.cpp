/*
 * Draws the game's own ads, a banner strip and an interstitial card, as one overlay kept across
 * scene loads. LocalAdService answers the availability questions and opens the card; LocalAdCard
 * then runs it in real time until it closes itself or Close is called. AdHold marks the frames in
 * which a picture must be seen first, in class-wide state, and the card stays hidden while that
 * mark is fresh. initialise() has to come first: without the overlay the show calls do nothing and
 * no interstitial is available.
 */
#include "platform/ads/local_ad_service.h"

#include "platform/base/log.h"
#include "platform/scene/binding.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_components.h"

#include <fmt/format.h>

#include <cmath>

namespace td {

TD_REGISTER_CLASS(LocalAdCard, "LocalAdCard") {
    c.field("card", &LocalAdCard::card);
    c.field("closeButton", &LocalAdCard::closeButton);
    c.field("closeHint", &LocalAdCard::closeHint);
    c.field("closeButtonAfter", &LocalAdCard::closeButtonAfter);
    c.field("autoCloseAfter", &LocalAdCard::autoCloseAfter);
    c.operation("Close", &LocalAdCard::Close);
}

// --- The card ---------------------------------------------------------------------------

TD_REGISTER_CLASS(AdHold, "AdHold") { c.field("seconds", &AdHold::seconds); }

// One mark shared by all holds: the world and the last frame in which a hold was still counting. A
// hold whose time is up just stops renewing it, and the mark goes stale.
const World* AdHold::s_world = nullptr;
std::uint64_t AdHold::s_heldFrame = 0;

void AdHold::onActiveChanged(bool activeInScene) {
    if (!activeInScene) return;
    // Shown again from now, and holding from this very frame.
    m_shownFor = 0;
    m_lastFrame = clock().frameCount();
    // Marked here as well as in onFrame, so that a card opened later in this same frame already
    // finds the hold. With seconds at 0 nothing is held.
    if (seconds > 0) {
        s_world = &world();
        s_heldFrame = m_lastFrame;
    }
}

void AdHold::onDetach() {
    if (s_world == &world()) s_world = nullptr;  // a later world may come at the same address
}

void AdHold::onFrame() {
    std::uint64_t frame = clock().frameCount();
    // With the last frame at 10, frame 11 carries on counting, while frame 12 or later starts the
    // hold over from zero.
    if (m_lastFrame + 1 < frame) m_shownFor = 0;  // missed frames: it was away
    m_lastFrame = frame;
    m_shownFor += clock().realFrameTime();
    if (m_shownFor < seconds) {
        s_world = &world();
        s_heldFrame = frame;
    }
}

bool AdHold::holding(const World& world) {
    // A mark made in frame 100 holds in 100 and 101 and is stale in 102. The spare frame covers a
    // card whose onFrame runs before the hold has renewed its mark.
    return s_world == &world && s_heldFrame + 1 >= world.clock().frameCount();
}

// Used both for a new interstitial and for the return from a wait, so the close button's delay and
// the automatic close count from the moment the card comes up.
void LocalAdCard::open() {
    m_shownFor = 0;
    if (AdHold::holding(world())) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    if (SceneObject* c = card.get()) c->setActive(true);
    updateCloseButton();
}

// The close button, the back key and the time limit all end here. Without clearing m_waiting,
// onFrame would open a card set aside by a hold again.
void LocalAdCard::Close() {
    if (SceneObject* c = card.get()) c->setActive(false);
    m_shownFor = 0;
    m_waiting = false;
}

// A waiting card counts as showing although its screen is off: onFrame goes on running it, and the
// service refuses a second interstitial meanwhile.
bool LocalAdCard::showing() const {
    SceneObject* c = card.get();
    return m_waiting || (c && c->activeSelf());
}

void LocalAdCard::onFrame() {
    if (!showing()) return;
    SceneObject* c = card.get();
    if (AdHold::holding(world())) {
        // Off the picture that must be seen first; up again when the hold ends.
        if (c && c->activeSelf()) c->setActive(false);
        m_waiting = true;
        return;
    }
    if (m_waiting) {
        open();
        return;
    }
    // Real time: the game's time scale is 0 while a dialog is open, and the card must close.
    m_shownFor += clock().realFrameTime();
    // With the defaults of 1 and 5 s, the close button comes on the first frame at or past 1 s and
    // the card closes at or past 5 s; 0 turns the automatic close off.
    if (autoCloseAfter > 0 && m_shownFor >= autoCloseAfter) {
        Close();
        return;
    }
    updateCloseButton();
}

void LocalAdCard::updateCloseButton() {
    bool ready = m_shownFor >= closeButtonAfter;
    if (SceneObject* b = closeButton.get()) b->setActive(ready);
    if (TextLabel* hint = closeHint.get()) {
        hint->enabled = !ready;
        // Rounded up: with closeButtonAfter at 2.5 the hint reads 3 at first, 2 from 0.5 s and 1
        // from 1.5 s until the button replaces it.
        int left = static_cast<int>(std::ceil(closeButtonAfter - m_shownFor));
        hint->text = fmt::format("Close in {}", left < 1 ? 1 : left);
    }
}

// --- Building the overlay ------------------------------------------------------------------

namespace {
using ui::centred;
using ui::hex;
using ui::pinned;
using ui::stretched;

SceneObject& element(World& w, SceneObject& parent, const char* name, const ui::RectPlace& r) {
    return ui::addPlacedRect(w, parent, name, r);
}
Image* image(SceneObject& o, const char* shape, Colour colour, bool blocksInput = false) {
    return ui::addImage(o, shape, colour, blocksInput);
}
TextLabel* label(SceneObject& o, const char* text, float size, Colour colour, bool bold,
                 const char* align = "center") {
    return ui::addLabel(o, text, size, colour, bold, align);
}
}  // namespace

LocalAdService::LocalAdService(World& world, AdSettings settings)
    : m_world(world), m_settings(settings) {}

LocalAdService::~LocalAdService() {
    // m_strips is part of this service, so the world must not keep its address; strips registered
    // by another owner are left alone.
    if (m_world.service<ScreenStrips>() == &m_strips) m_world.setService<ScreenStrips>(nullptr);
}

bool LocalAdService::initialised() const { return static_cast<bool>(m_overlay); }

LocalAdCard* LocalAdService::card() const {
    SceneObject* o = m_overlay.get();
    return o ? o->find<LocalAdCard>() : nullptr;
}

bool LocalAdService::bannerShowing() const {
    SceneObject* b = m_banner.get();
    return b && b->activeSelf();
}

bool LocalAdService::interstitialShowing() const {
    LocalAdCard* c = card();
    return c && c->showing();
}

void LocalAdService::initialise() {
    if (!m_overlay) build();
}

void LocalAdService::build() {
    World& w = m_world;
    SceneObject& root = w.buildObject("AdOverlay", nullptr);
    root.setLayer(5);
    Canvas* canvas = root.add<Canvas>();
    canvas->sortOrder = 1000;
    canvas->fullScreen = true;  // the banner's strip and the card's backdrop cover everything

    // The banner: a dark strip across the top with a yellow "Ad" tag.
    SceneObject& banner = element(w, root, "AdBanner",
                                  {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kBannerHeight}});
    image(banner, "rect", hex(0x263238, 0.96f), true);
    const Vec2 left{0, 0.5f};
    SceneObject& tag = element(w, banner, "AdBannerTag", pinned(left, left, {24, 0}, {84, 52}));
    image(tag, "rounded", hex(0xffca28));
    SceneObject& tagText = element(w, tag, "AdBannerTagText", stretched());
    label(tagText, "Ad", 30, hex(0x263238), true);
    SceneObject& icon = element(w, banner, "AdBannerIcon", pinned(left, left, {132, 0}, {60, 60}));
    image(icon, "heart", hex(0xff6f91));
    SceneObject& bannerText = element(w, banner, "AdBannerText",
                                      {{0, 0}, {1, 1}, {0, 0.5f}, {220, 0}, {-240, 0}});
    label(bannerText, "Cosy family games from Orrindale: bath time, bed time, play time!", 34,
          hex(0xffffff), false, "left");
    banner.setActive(false);
    m_banner = banner.ref();

    // The interstitial: a dimmed screen with a card in the middle and a close button that
    // appears after a moment.
    SceneObject& screen = element(w, root, "AdInterstitial", stretched());
    image(screen, "rect", hex(0x000000, 0.72f), true);
    SceneObject& cardPanel = element(w, screen, "AdCard", centred({0, 0}, {1180, 760}));
    image(cardPanel, "rounded", hex(0xfff8f0), true);
    SceneObject& header = element(w, cardPanel, "AdCardHeader",
                                  {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 130}});
    image(header, "rounded", hex(0x7e57c2));
    SceneObject& headerText = element(w, header, "AdCardHeaderText", stretched());
    label(headerText, "Sponsored", 54, hex(0xffffff), true);
    // The picture, its stars and the two lines keep equal room above (under the header) and
    // below (to the card's edge).
    SceneObject& picture = element(w, cardPanel, "AdCardPicture", centred({0, 30}, {230, 230}));
    image(picture, "heart", hex(0xff6f91));
    SceneObject& starLeft =
        element(w, cardPanel, "AdCardStarLeft", centred({-220, 80}, {110, 110}));
    image(starLeft, "star", hex(0xffca28));
    SceneObject& starRight =
        element(w, cardPanel, "AdCardStarRight", centred({220, 80}, {110, 110}));
    image(starRight, "star", hex(0xffca28));
    SceneObject& title = element(w, cardPanel, "AdCardTitle", centred({0, -150}, {1080, 90}));
    label(title, "Sweet dreams, little ones!", 64, hex(0x4a2c6f), true);
    SceneObject& body = element(w, cardPanel, "AdCardText", centred({0, -240}, {1080, 70}));
    label(body, "More cosy family games from the makers of Twin Days", 40, hex(0x5d4b6b), false);
    SceneObject& hint =
        element(w, cardPanel, "AdCloseHint", pinned({1, 1}, {1, 1}, {-30, -150}, {260, 50}));
    TextLabel* hintLabel = label(hint, "Close in 1", 32, hex(0x8d7b9b), false, "right");
    SceneObject& close = element(w, cardPanel, "AdCloseButton",
                                 pinned({1, 1}, {0.5f, 0.5f}, {-20, -20}, {100, 100}));
    image(close, "circle", hex(0x37474f), true);
    Button* closeButton = close.add<Button>();
    SceneObject& closeText = element(w, close, "AdCloseButtonText", stretched());
    label(closeText, "X", 56, hex(0xffffff), true);
    screen.setActive(false);

    // The runner sits on the root, not on the screen it switches off, so it still gets frames
    // while a hold keeps the screen hidden.
    LocalAdCard* runner = root.add<LocalAdCard>();
    runner->card = screen.ref();
    runner->closeButton = close.ref();
    runner->closeHint = hintLabel;
    runner->closeButtonAfter = m_settings.closeButtonAfter;
    runner->autoCloseAfter = m_settings.autoCloseAfter;

    Binding onClose;
    onClose.target = root.ref();
    onClose.targetPath = "AdOverlay";
    onClose.className = "LocalAdCard";
    onClose.operation = "Close";
    onClose.op = runner->classInfo().findOperation("Close");
    onClose.component = runner;
    closeButton->onClick.push_back(onClose);
    // The back key closes the card first, and reaches nothing behind it.
    screen.add<BackKey>()->onBack.push_back(onClose);

    w.place({&root});
    // A scene load often follows an interstitial at once and would otherwise take the card away
    // with the old scene.
    w.keepAcrossLoads(root);
    m_overlay = root.ref();
}

void LocalAdService::showBanner(BannerPosition position, BannerType) {
    SceneObject* b = m_banner.get();
    if (!b) return;  // not initialised: a banner needs the service started
    if (UiRect* r = b->find<UiRect>()) {
        // Anchors and pivot share one edge: at y = 1 the strip hangs down from the top, at y = 0
        // it stands up from the bottom.
        float y = position == BannerPosition::Top ? 1.0f : 0.0f;
        r->anchorMin = {0, y};
        r->anchorMax = {1, y};
        r->pivot = {0.5f, y};
    }
    b->setActive(true);
    // The rest of the interface keeps clear of the strip from now on.
    bool top = position == BannerPosition::Top;
    // Just one side is reserved, so a call with the other position moves the reservation instead
    // of adding to it.
    m_strips.top = top ? kBannerHeight : 0;
    m_strips.bottom = top ? 0 : kBannerHeight;
    m_world.setService<ScreenStrips>(&m_strips);
}

bool LocalAdService::interstitialAvailable() {
    // A refusal here never reaches next() and uses up no request: with "every 3", each yes takes
    // three questions asked while no card is up.
    if (!initialised() || interstitialShowing()) return false;
    return m_settings.interstitials.next();
}

void LocalAdService::showInterstitial() {
    LocalAdCard* c = card();
    if (!c || c->showing()) return;
    c->open();
    // Counts a card that starts out waiting for a hold as well.
    ++m_shown;
}

// Each question is a request, and the garage asks every frame, so "every 3" answers yes on every
// third frame there.
bool LocalAdService::videoAdReady() { return m_settings.videoAds.next(); }

}  // namespace td
