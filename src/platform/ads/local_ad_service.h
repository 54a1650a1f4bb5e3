// The game's own advertising service: a banner strip and a full-screen interstitial card of the
// game's own (a house ad), drawn over the scene by scene objects that it builds on its first
// initialise() and keeps across scene loads.
//
// - initialise() builds the overlay (a canvas drawn above every other, sort order 1000) unless
//   it is there already; before it, no banner shows and no interstitial is available.
// - showBanner() shows the strip at the top or the bottom; nothing hides it.
// - interstitialAvailable() answers by the availability setting (always, never, every Nth
//   request); it is no while a card is up, and such a question is not counted.
// - showInterstitial() puts the card up and returns at once. The card's close button appears
//   after `closeButtonAfter` seconds and the card closes itself after `autoCloseAfter` seconds
//   (0: never), both counted in real time, because dialogs hold game time at 0.
// - videoAdReady() answers by its own availability setting; the game shows no videos.
#pragma once

#include "platform/ads/ad_service.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"

namespace td {

class World;
class SceneObject;
class TextLabel;

// The behaviour on the overlay's root that runs the interstitial card in real time.
class LocalAdCard : public Behaviour {
public:
    ObjectRef card;         // the full-screen card with its backdrop
    ObjectRef closeButton;  // appears after closeButtonAfter
    Ref<TextLabel> closeHint;
    float closeButtonAfter = 1.0f;  // seconds, real time
    float autoCloseAfter = 0.0f;    // seconds, real time; 0 never

    // Puts the card up with its timer at 0 (the close button hidden until it is due).
    void open();
    // Takes the card down (the close button's operation).
    void Close();
    bool showing() const;
    // Seconds of real time the card has been up.
    float shownFor() const { return m_shownFor; }

    void onFrame() override;

private:
    void updateCloseButton();
    float m_shownFor = 0;
};

class LocalAdService : public AdService, public VideoAdService {
public:
    LocalAdService(World& world, AdSettings settings);
    LocalAdService(const LocalAdService&) = delete;
    LocalAdService& operator=(const LocalAdService&) = delete;

    void initialise() override;
    void showBanner(BannerPosition position, BannerType type) override;
    bool interstitialAvailable() override;
    void showInterstitial() override;
    bool videoAdReady() override;

    bool initialised() const;
    bool bannerShowing() const;
    bool interstitialShowing() const;
    int interstitialsShown() const { return m_shown; }
    // The overlay's root, or nullptr before initialise().
    SceneObject* overlay() const { return m_overlay.get(); }
    LocalAdCard* card() const;

private:
    void build();

    World& m_world;
    AdSettings m_settings;
    ObjectRef m_overlay;
    ObjectRef m_banner;
    int m_shown = 0;
};

}  // namespace td
