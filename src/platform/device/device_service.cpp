/*
 * Checks the store settings and the text that goes into store links. The two name checks scan
 * ASCII text and, on failure, fill why with a phrase that has no subject; readStoreIdentity puts
 * the key and value in front of it to make a whole message. The link check reports the same way,
 * while the encoder relies on its input having passed a name check. Nothing here keeps state
 * between calls.
 */
#include "platform/device/device_service.h"

#include <fmt/format.h>

namespace td {

namespace {

// Plain ASCII ranges, so the result doesn't depend on the locale and bytes of multi-byte UTF-8
// characters are refused.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Printable ASCII is quoted; other bytes appear in hex, so the first byte of a UTF-8 'é' reads
// "byte 0xc3". The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
std::string shown(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) return fmt::format("byte 0x{:02x}", u);
    return fmt::format("'{}'", c);
}

}  // namespace

bool isStoreApplicationId(std::string_view text, std::string& why) {
    if (text.empty()) {
        why = "is empty";
        return false;
    }
    if (text.size() > 150) {
        why = "is longer than 150 characters";
        return false;
    }
    // True while the next character would begin a part. In "a..b" the second dot finds it still
    // true, giving "has an empty part at character 3"; positions count from 1.
    bool partStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            if (partStart) {
                why = fmt::format("has an empty part at character {}", i + 1);
                return false;
            }
            partStart = true;
            continue;
        }
        if (!isLetter(c) && !isDigit(c) && c != '_') {
            why = fmt::format("holds {} at character {}, which a store identifier may not hold "
                              "(letters, digits, '.', '_')",
                              shown(c), i + 1);
            return false;
        }
        if (partStart && !isLetter(c)) {
            why = fmt::format("has a part that starts with {} at character {}; each part starts "
                              "with a letter",
                              shown(c), i + 1);
            return false;
        }
        partStart = false;
    }
    // Empty text was refused above, so a part still waiting to start means the last character was
    // a dot, as in "a.".
    if (partStart) {
        why = "ends with '.'";
        return false;
    }
    return true;
}

bool isStorePublisherName(std::string_view text, std::string& why) {
    if (text.empty()) {
        why = "is empty";
        return false;
    }
    if (text.size() > 100) {
        why = "is longer than 100 characters";
        return false;
    }
    if (text.front() == ' ' || text.back() == ' ') {
        why = "starts or ends with a space";
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Reading text[i - 1] is in range because a leading space was refused above, so i is at
        // least 1 here.
        if (c == ' ' && text[i - 1] == ' ') {
            why = fmt::format("has two spaces in a row at character {}", i + 1);
            return false;
        }
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '_' && c != '-' && c != ' ') {
            why = fmt::format("holds {} at character {}, which a publisher name may not hold "
                              "(letters, digits, '.', '_', '-', spaces)",
                              shown(c), i + 1);
            return false;
        }
    }
    return true;
}

bool readStoreIdentity(const nlohmann::json& settings, StoreIdentity& out, std::string& error) {
    const nlohmann::json* store = nullptr;
    if (settings.is_object() && settings.contains("store")) store = &settings["store"];
    if (!store || !store->is_object()) {
        error = "store: missing; expected {\"applicationId\": ..., \"publisherName\": ...}";
        return false;
    }
    // Runs before the required keys are read, so a misspelt key is reported as unknown rather than
    // as missing.
    for (auto it = store->begin(); it != store->end(); ++it)
        if (it.key() != "applicationId" && it.key() != "publisherName") {
            error = fmt::format("store.{}: unknown setting", it.key());
            return false;
        }
    auto read = [&](const char* key, std::string& into,
                    bool (*check)(std::string_view, std::string&)) {
        if (!store->contains(key) || !(*store)[key].is_string()) {
            error = fmt::format("store.{}: missing; expected a string", key);
            return false;
        }
        std::string value = (*store)[key].get<std::string>();
        std::string why;
        if (!check(value, why)) {
            error = fmt::format("store.{}: '{}' {}", key, value, why);
            return false;
        }
        into = std::move(value);
        return true;
    };
    // Filled locally and moved out at the end, so out is unchanged on failure.
    StoreIdentity id;
    if (!read("applicationId", id.applicationId, &isStoreApplicationId)) return false;
    if (!read("publisherName", id.publisherName, &isStorePublisherName)) return false;
    out = std::move(id);
    return true;
}

bool isAllowedStoreLink(std::string_view url, std::string& why) {
    // substr clamps to the text's length, so a short or empty url just fails to match. The
    // comparison is case-sensitive: "HTTPS:" is refused.
    if (url.substr(0, 7) != "market:" && url.substr(0, 6) != "https:") {
        why = "is neither a market: nor an https: link";
        return false;
    }
    for (char c : url) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) {
            why = fmt::format("holds {}", u == 0x20 ? std::string("a space") : shown(c));
            return false;
        }
    }
    return true;
}

// Only spaces need escaping in text that passed a check above, since letters, digits, '.', '_' and
// '-' may stand in a URL as they are. Other characters, such as '&' or '%', pass through
// unchanged.
std::string encodeLinkValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

}  // namespace td
