// An advertising and video-ad service for tests: keeps every call in order, with the game time,
// run time and scene at which it came, and answers availability by a rule the test sets.
#pragma once

#include "platform/ads/ad_service.h"

#include <string>
#include <vector>

namespace td {

class World;

class RecordingAdService : public AdService, public VideoAdService {
public:
    struct Call {
        // "initialise", "showBanner top standard", "interstitialAvailable yes",
        // "interstitialAvailable no", "showInterstitial", "videoAdReady yes|no".
        std::string what;
        double gameTime = 0;  // seconds of scaled time (0 without a world)
        double runTime = 0;   // seconds of unscaled time
        std::string scene;
    };

    // world may be null: calls are then recorded without times and scene.
    explicit RecordingAdService(const World* world = nullptr) : m_world(world) {}

    void initialise() override;
    void showBanner(BannerPosition position, BannerType type) override;
    bool interstitialAvailable() override;
    void showInterstitial() override;
    bool videoAdReady() override;

    AdAvailability interstitials = AdAvailability::always();
    AdAvailability videoAds = AdAvailability::never();

    const std::vector<Call>& calls() const { return m_calls; }
    // Just the `what` of every call, in order.
    std::vector<std::string> names() const;
    // The calls whose `what` is exactly this.
    std::vector<Call> callsOf(const std::string& what) const;
    void clear() { m_calls.clear(); }

private:
    void record(std::string what);
    const World* m_world;
    std::vector<Call> m_calls;
};

}  // namespace td
