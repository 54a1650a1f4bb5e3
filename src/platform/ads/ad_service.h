// The advertising services the game calls: one shared advertising service (initialise, a banner,
// interstitials) and a video-ad query, reached through the world's services
// (world.service<AdService>(), world.service<VideoAdService>()).
//
// Contract the game relies on:
// - Every call returns at once and without error, whether or not an ad can be shown; showing is
//   fire and forget: the caller never waits for an ad to close and never learns whether it was
//   seen.
// - The service lives outside any scene and survives every scene load, including the one that
//   often follows a call at once.
// - Callers ask interstitialAvailable() before each showInterstitial() and show only on yes.
//
// Implementations: LocalAdService (the game's own banner strip and interstitial card, drawn over
// the scene) and RecordingAdService (keeps the calls in order, for tests).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace td {

enum class BannerPosition { Top, Bottom };
enum class BannerType { Standard };

std::string_view bannerPositionName(BannerPosition position);
std::string_view bannerTypeName(BannerType type);

class AdService {
public:
    virtual ~AdService() = default;
    // Starts the service; called on every opening of the main menu, so it must be idempotent.
    virtual void initialise() = 0;
    // Shows the banner (again) at the position; the game never hides it.
    virtual void showBanner(BannerPosition position, BannerType type) = 0;
    // Whether an interstitial could be shown now.
    virtual bool interstitialAvailable() = 0;
    // Shows an interstitial; returns at once, no completion is reported.
    virtual void showInterstitial() = 0;
};

class VideoAdService {
public:
    virtual ~VideoAdService() = default;
    // Whether a video ad of the default placement is ready (asked every frame by the garage).
    virtual bool videoAdReady() = 0;
};

// When an ad counts as available: always, never, or on every Nth request (the Nth, 2Nth, ...
// question answers yes). Written in settings as "always", "never" or "every N" (N from 1).
class AdAvailability {
public:
    enum class Mode { Always, Never, EveryNth };

    AdAvailability() = default;
    static AdAvailability always() { return AdAvailability(Mode::Always, 1); }
    static AdAvailability never() { return AdAvailability(Mode::Never, 1); }
    static AdAvailability everyNth(int n) { return AdAvailability(Mode::EveryNth, n < 1 ? 1 : n); }
    // Parses "always", "never" or "every N"; false with error filled otherwise.
    static bool parse(std::string_view text, AdAvailability& out, std::string& error);

    // Counts one request and answers it.
    bool next();
    Mode mode() const { return m_mode; }
    int every() const { return m_every; }
    int requests() const { return m_requests; }

private:
    AdAvailability(Mode mode, int every) : m_mode(mode), m_every(every) {}
    Mode m_mode = Mode::Always;
    int m_every = 1;
    int m_requests = 0;
};

// The settings of the local ad service, from the "ads" object of content/settings.json:
//   "interstitials": "always" | "never" | "every N"   (default "always")
//   "videoAds":      the same forms                   (default "never")
//   "closeButtonAfter": seconds of real time before the card's close button appears (default 1)
//   "autoCloseAfter":   seconds of real time after which the card closes itself; 0 never
//                       (default 5)
struct AdSettings {
    AdAvailability interstitials = AdAvailability::always();
    AdAvailability videoAds = AdAvailability::never();
    float closeButtonAfter = 1.0f;
    float autoCloseAfter = 5.0f;
};

// Reads the "ads" object of the settings (absent: the defaults). False with error naming the
// setting ("ads.interstitials: ...") when a value is bad.
bool readAdSettings(const nlohmann::json& settings, AdSettings& out, std::string& error);

}  // namespace td
