// Device services: open a store link, and quit the application; and the store identity the
// links are made from (the game's application identifier and the publisher name), read from
// content/settings.json and checked at start-up.
//
// Reached through world.service<DeviceService>(). Implementations: SdlDeviceService (hands the
// link to the platform with SDL_OpenURL, which takes the URL as one argument and runs no shell)
// and RecordingDeviceService (keeps the calls in order; used by tests and headless runs, where
// no link is opened).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace td {

class World;

// The settings the store links use:
//   "store": { "applicationId": "com.example.game", "publisherName": "Example Games" }
struct StoreIdentity {
    // The game's identifier on the store: dot-separated parts of letters, digits and '_', each
    // part starting with a letter ("com.orrindale.twindays").
    std::string applicationId;
    // The name the store lists the maker's games under: letters, digits, '.', '_', '-' and
    // single spaces between words (a space becomes %20 in a link).
    std::string publisherName;
};

// Whether text may serve as an application identifier / a publisher name (rules above). On
// false, why says which character or part is wrong.
bool isStoreApplicationId(std::string_view text, std::string& why);
bool isStorePublisherName(std::string_view text, std::string& why);

// Reads and checks "store.applicationId" and "store.publisherName" from the settings. False
// with error naming the setting ("store.applicationId: ...") when one is missing or bad.
bool readStoreIdentity(const nlohmann::json& settings, StoreIdentity& out, std::string& error);

// The URL schemes a store link may have: "market:" and "https:".
bool isAllowedStoreLink(std::string_view url, std::string& why);

// Query-value encoding for a link: spaces become %20; every other character is passed on
// (callers hand in checked identity values only).
std::string encodeLinkValue(std::string_view text);

class DeviceService {
public:
    virtual ~DeviceService() = default;
    // Hands the link to the platform, which opens the store; the game does not wait or learn
    // the outcome. A link of another scheme is refused (logged). True when handed over.
    virtual bool openStoreLink(std::string_view url) = 0;
    // Ends the application after this frame.
    virtual void quit() = 0;
    // The identity the store links are made from.
    virtual const StoreIdentity& storeIdentity() const = 0;
};

}  // namespace td
