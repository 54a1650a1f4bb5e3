/*
 * Writes each advertising call down as one line of text, stamped with time and scene when there is
 * a world, and lets tests read the list back. Nothing is shown, and showInterstitial is recorded
 * even after an answer of no.
 */
#include "platform/ads/recording_ad_service.h"

#include "platform/scene/world.h"

#include <fmt/format.h>

namespace td {

// Without a world the times stay 0 and the scene stays empty.
void RecordingAdService::record(std::string what) {
    Call c;
    c.what = std::move(what);
    if (m_world) {
        c.gameTime = m_world->clock().time();
        c.runTime = m_world->clock().realTime();
        c.scene = m_world->sceneName();
    }
    m_calls.push_back(std::move(c));
}

void RecordingAdService::initialise() { record("initialise"); }

void RecordingAdService::showBanner(BannerPosition position, BannerType type) {
    record(fmt::format("showBanner {} {}", bannerPositionName(position), bannerTypeName(type)));
}

bool RecordingAdService::interstitialAvailable() {
    // The rule is asked first because its answer is part of the recorded text.
    bool yes = interstitials.next();
    record(yes ? "interstitialAvailable yes" : "interstitialAvailable no");
    return yes;
}

void RecordingAdService::showInterstitial() { record("showInterstitial"); }

bool RecordingAdService::videoAdReady() {
    bool yes = videoAds.next();
    record(yes ? "videoAdReady yes" : "videoAdReady no");
    return yes;
}

std::vector<std::string> RecordingAdService::names() const {
    std::vector<std::string> out;
    for (const Call& c : m_calls) out.push_back(c.what);
    return out;
}

// Compares the full text, answer included: "interstitialAvailable yes" finds calls,
// "interstitialAvailable" alone finds none.
std::vector<RecordingAdService::Call> RecordingAdService::callsOf(const std::string& what) const {
    std::vector<Call> out;
    for (const Call& c : m_calls)
        if (c.what == what) out.push_back(c);
    return out;
}

}  // namespace td
