// The game's own advertising service: a banner strip and a full-screen interstitial card of the
// game's own (a house ad), drawn over the scene by scene objects that it builds on its first
// initialise() and keeps across scene loads.
//
// - initialise() builds the overlay (a canvas drawn above every other, sort order 1000) unless
//   it is there already; before it, no banner shows and no interstitial is available.
// - showBanner() shows the strip at the top or the bottom; nothing hides it. While it shows, the
//   service keeps that strip of the screen (a ScreenStrips world service): every other canvas
//   lays its elements out in the rest of the screen, so nothing of the game sits under it.
// - interstitialAvailable() answers by the availability setting (always, never, every Nth
//   request); it is no while a card is up, and such a question is not counted.
// - showInterstitial() puts the card up and returns at once. The card's close button appears
//   after `closeButtonAfter` seconds and the card closes itself after `autoCloseAfter` seconds
//   (0: never), both counted in real time, because dialogs hold game time at 0.
// - videoAdReady() answers by its own availability setting; the game shows no videos.
// - While an AdHold holds (a picture the player must see first: a level's complete and fail
//   pictures), a card that is up or asked for waits, off the screen, and comes up when the
//   hold ends; it counts as showing meanwhile.
#pragma once

#include "platform/ads/ad_service.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"
#include "platform/ui/canvas_space.h"

#include <cstdint>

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
    float autoCloseAfter = 5.0f;    // seconds, real time; 0 never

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
    bool m_waiting = false;  // asked for, or up, while an AdHold holds
};

// Keeps the ad card off the screen while its object has been shown for less than `seconds` of
// real time (put on the pictures that must be seen before any card covers them).
class AdHold : public Behaviour {
public:
    float seconds = 1.5f;

    void onActiveChanged(bool activeInScene) override;
    void onDetach() override;
    void onFrame() override;
    // True while an AdHold of this world holds (as of its last frame step, this frame's or the
    // one before).
    static bool holding(const World& world);

private:
    float m_shownFor = 0;
    std::uint64_t m_lastFrame = 0;
    static const World* s_world;
    static std::uint64_t s_heldFrame;
};

class LocalAdService : public AdService, public VideoAdService {
public:
    LocalAdService(World& world, AdSettings settings);
    ~LocalAdService() override;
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

    // The banner strip's height, canvas units.
    static constexpr float kBannerHeight = 96;

private:
    void build();

    World& m_world;
    AdSettings m_settings;
    ScreenStrips m_strips;  // the banner's strip, set as the world's ScreenStrips once shown
    ObjectRef m_overlay;
    ObjectRef m_banner;
    int m_shown = 0;
};

}  // namespace td
