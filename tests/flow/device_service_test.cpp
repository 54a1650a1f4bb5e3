// Device services: the store identity's checks, the link schemes that may be opened, and the
// recording implementation.
#include "platform/device/recording_device_service.h"
#include "platform/scene/world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace td;

namespace {

// Checks the text rules for store identities and links, then the service that applies the link
// rule. Identifiers and publisher names are tried directly first; readStoreIdentity is then seen
// to report a bad value under the name of its setting. Links go through isAllowedStoreLink on
// their own and again through RecordingDeviceService, which keeps openings, refusals and quit as
// text in call order and passes the quit on to the World.
TEST(StoreIdentity, ApplicationIdentifiers) {
    struct Case {
        const char* id;
        bool ok;
        const char* why;
    };
    // Positions in the reasons count from 1: "com.example" fills characters 1 to 11, so the space
    // after it is character 12, and the empty part in "com..example" is noticed at the second dot,
    // character 5. The non-ASCII letter is refused at the first of its two UTF-8 bytes, 0xc3.
    const Case cases[] = {
        {"com.orrindale.twindays", true, ""},
        {"twins", true, ""},
        {"com.example.game_2", true, ""},
        {"", false, "is empty"},
        {"com.example game", false, "holds ' ' at character 12"},
        {"com.example;rm -rf", false, "holds ';'"},
        {"com..example", false, "has an empty part at character 5"},
        {".com", false, "has an empty part at character 1"},
        {"com.", false, "ends with '.'"},
        {"com.1up", false, "starts with '1'"},
        {"com.ex\xc3\xa4mple", false, "holds byte 0xc3"},
        {"com.ex&id=x", false, "holds '&'"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(isStoreApplicationId(c.id, why), c.ok) << c.id;
        // Accepted rows expect an empty reason, and searching for an empty string succeeds at 0,
        // so this check only bites on the refused rows.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.id << ": " << why;
    }
}

TEST(StoreIdentity, PublisherNames) {
    struct Case {
        const char* name;
        bool ok;
    };
    // A space is accepted only between words and one at a time: leading, trailing and doubled
    // spaces are refused, as are characters with a meaning in a link or in quoted text.
    const Case cases[] = {{"Orrindale Games", true}, {"Studio-9.Ltd_", true}, {"Solo", true},
                          {"", false}, {" Lead", false}, {"Trail ", false}, {"Two  Spaces", false},
                          {"Pub&q=x", false}, {"Pub\"x", false}, {"Pub\nx", false}};
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(isStorePublisherName(c.name, why), c.ok) << c.name << ": " << why;
    }
}

TEST(StoreIdentity, SettingsErrorsNameTheSetting) {
    StoreIdentity id;
    std::string error;
    ASSERT_TRUE(readStoreIdentity(
        nlohmann::json::parse(R"({"store": {"applicationId": "com.a.b", "publisherName": "A B"}})"), id, error));
    EXPECT_EQ(id.applicationId, "com.a.b");
    EXPECT_EQ(id.publisherName, "A B");

    struct Case {
        const char* json;
        const char* starts;
    };
    // Both known settings are valid in the last row, so the extra key alone makes the read fail. A
    // value of the wrong type, such as the number 5, is reported as missing too.
    const Case bad[] = {
        {R"({})", "store: missing"},
        {R"({"store": {"publisherName": "A"}})", "store.applicationId: missing"},
        {R"({"store": {"applicationId": 5, "publisherName": "A"}})", "store.applicationId: missing; expected a string"},
        {R"({"store": {"applicationId": "a b", "publisherName": "A"}})", "store.applicationId: 'a b' holds ' '"},
        {R"({"store": {"applicationId": "a.b"}})", "store.publisherName: missing"},
        {R"({"store": {"applicationId": "a.b", "publisherName": "A/B"}})", "store.publisherName: 'A/B' holds '/'"},
        {R"({"store": {"applicationId": "a.b", "publisherName": "A", "url": "x"}})", "store.url: unknown setting"},
    };
    for (const Case& c : bad) {
        // Filled beforehand so that a failed read which wrote to the output would show.
        StoreIdentity out{"kept", "kept"};
        std::string e;
        EXPECT_FALSE(readStoreIdentity(nlohmann::json::parse(c.json), out, e)) << c.json;
        // rfind with start 0 can match only at index 0, which makes this a prefix test; the
        // message may go on after it.
        EXPECT_EQ(e.rfind(c.starts, 0), 0u) << e;
        EXPECT_EQ(out.applicationId, "kept");  // nothing is half-written
    }
}

TEST(StoreLinks, OnlyMarketAndHttpsLinksWithoutSpacesOrControls) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {{"market://details?id=com.a.b", true}, {"https://example.org/x", true},
                          {"http://example.org", false},          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},         {"market://search?q=pub:A B", false},
                          {"market://x\n", false},               {"", false},
                          {"MARKET://details", false}};
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(isAllowedStoreLink(c.url, why), c.ok) << c.url;
    }
    // Spaces become %20 because a link holding a raw space is refused, as the table shows.
    EXPECT_EQ(encodeLinkValue("Orrindale Games Ltd"), "Orrindale%20Games%20Ltd");
}

TEST(RecordingDeviceService, RecordsLinksRefusalsAndQuit) {
    test::LogCapture log;
    World world;
    RecordingDeviceService device(&world, {"com.a.b", "A"});
    EXPECT_TRUE(device.openStoreLink("market://details?id=com.a.b"));
    EXPECT_FALSE(device.openStoreLink("file:///tmp/x"));
    // Looked at before quit() so that the later true can only come from that call.
    EXPECT_FALSE(world.quitRequested());
    device.quit();
    EXPECT_TRUE(world.quitRequested());
    EXPECT_EQ(device.calls(), (std::vector<std::string>{"open market://details?id=com.a.b",
                                                        "refused file:///tmp/x", "quit"}));
    EXPECT_TRUE(log.contains("store link 'file:///tmp/x' refused"));
    EXPECT_EQ(device.storeIdentity().applicationId, "com.a.b");
}

}  // namespace
