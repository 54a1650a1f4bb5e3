/*
 * Turns the advertising settings into values and decides which availability requests get a yes.
 * readAdSettings walks the "ads" object and hands the availability texts to AdAvailability::parse;
 * the ad services then call next on the resulting rules. Each rule carries its own request count,
 * so interstitials and video ads are counted apart.
 */
#include "platform/ads/ad_service.h"

#include <fmt/format.h>

#include <charconv>

namespace td {

std::string_view bannerPositionName(BannerPosition position) {
    return position == BannerPosition::Top ? "top" : "bottom";
}

std::string_view bannerTypeName(BannerType) { return "standard"; }

// Leaves out untouched on failure. A successful parse replaces the whole rule, so its request
// count starts again at 0.
bool AdAvailability::parse(std::string_view text, AdAvailability& out, std::string& error) {
    if (text == "always") {
        out = always();
        return true;
    }
    if (text == "never") {
        out = never();
        return true;
    }
    constexpr std::string_view kEvery = "every ";
    if (text.substr(0, kEvery.size()) == kEvery) {
        std::string_view digits = text.substr(kEvery.size());
        int n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The number must fill the rest of the text: "every 3" passes, while "every 3x", "every 0"
        // and "every " fail.
        if (ec == std::errc() && end == digits.data() + digits.size() && n >= 1) {
            out = everyNth(n);
            return true;
        }
    }
    error = fmt::format("'{}' is not \"always\", \"never\" or \"every N\" with N from 1", text);
    return false;
}

bool AdAvailability::next() {
    // Counting before the test makes "every 3" answer no, no, yes: requests 1 and 2 leave a
    // remainder, request 3 does not.
    ++m_requests;
    switch (m_mode) {
        case Mode::Always: return true;
        case Mode::Never: return false;
        case Mode::EveryNth: return m_requests % m_every == 0;
    }
    return false;
}

// Starts from the defaults, so a key left out keeps its default. Reading stops at the first bad
// key, and the values read before it stay in out.
bool readAdSettings(const nlohmann::json& settings, AdSettings& out, std::string& error) {
    out = AdSettings{};
    if (!settings.is_object() || !settings.contains("ads")) return true;
    const nlohmann::json& ads = settings["ads"];
    if (!ads.is_object()) {
        error = "ads: expected an object";
        return false;
    }
    for (auto it = ads.begin(); it != ads.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        // An empty why means the value was accepted; parse fills it whenever it fails, so its
        // return value need not be checked.
        std::string why;
        if (key == "interstitials" || key == "videoAds") {
            AdAvailability& into = key == "interstitials" ? out.interstitials : out.videoAds;
            if (!v.is_string())
                why = "expected \"always\", \"never\" or \"every N\"";
            else
                AdAvailability::parse(v.get<std::string>(), into, why);
        } else if (key == "closeButtonAfter" || key == "autoCloseAfter") {
            float& into = key == "closeButtonAfter" ? out.closeButtonAfter : out.autoCloseAfter;
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 3600)
                why = "expected a number of seconds from 0 to 3600";
            else
                into = v.get<float>();
        } else {
            why = "unknown setting";
        }
        if (!why.empty()) {
            error = fmt::format("ads.{}: {}", key, why);
            return false;
        }
    }
    return true;
}

}  // namespace td
