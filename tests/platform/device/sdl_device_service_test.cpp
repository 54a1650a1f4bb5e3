// Store links on the desktop: a link that cannot be opened (a refused scheme, no xdg-open, no
// app for the scheme) is logged with the reason and shown as a notice on screen, which goes by
// itself; a link the desktop can open shows none.
#include "platform/device/sdl_device_service.h"
#include "platform/ui/screen_notice.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace td;
namespace fs = std::filesystem;

namespace {

// PATH set to a folder of our own for the test's length, with the given programs in it.
class FakePath {
public:
    FakePath() {
        m_dir = fs::temp_directory_path() / ("twindays-path-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        if (const char* p = std::getenv("PATH")) m_old = p;
        setenv("PATH", m_dir.c_str(), 1);
    }
    ~FakePath() {
        setenv("PATH", m_old.c_str(), 1);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void add(const std::string& name, const std::string& script) {
        fs::path p = m_dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << script << "\n";
        chmod(p.c_str(), 0755);
    }

private:
    fs::path m_dir;
    std::string m_old;
};

struct OneEmptyScene {
    OneEmptyScene() { content.addScene("Empty", R"({ "objects": [] })"); }
    test::ContentFixture content;
};

class StoreLinks : public ::testing::Test {
protected:
    OneEmptyScene scene;
    test::ContentFixture& content = scene.content;
    test::LogCapture log;
    test::TestWorld w{content.dir()};
    SdlDeviceService device{w.world(), {"com.example.twins", "Example Games"}};
};

TEST_F(StoreLinks, ALinkThatCannotBeOpenedShowsWhyOnScreenAndInTheLog) {
    struct Case {
        const char* what;
        const char* url;
        bool xdgOpen;
        const char* handler;  // what xdg-mime prints; nullptr: no xdg-mime
        const char* why;
    };
    const Case cases[] = {
        {"no xdg-open", "market://details?id=com.example.twins", false, nullptr,
         "xdg-open is not installed"},
        {"no app for market:", "market://details?id=com.example.twins", true, "",
         "no app here opens market: links"},
        {"a refused scheme", "file:///etc/passwd", true, "files.desktop", "nor an https: link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePath path;
        if (c.xdgOpen) path.add("xdg-open", "exit 0");
        if (c.handler) path.add("xdg-mime", std::string("printf '") + c.handler + "'");
        EXPECT_FALSE(device.openStoreLink(c.url));
        ScreenNotice* notice = screenNotice(w.world());
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->showing());
        EXPECT_EQ(notice->message().rfind("Could not open the store: ", 0), 0u) << notice->message();
        EXPECT_NE(notice->message().find(c.why), std::string::npos) << notice->message();
        EXPECT_TRUE(log.contains(std::string("store link '") + c.url + "' could not be opened"));
    }
}

TEST_F(StoreLinks, TheNoticeGoesByItselfAfterAFewSecondsOfRealTime) {
    FakePath path;  // nothing on it
    device.openStoreLink("market://search?q=pub:Example%20Games");
    ScreenNotice* notice = screenNotice(w.world());
    ASSERT_NE(notice, nullptr);
    w.world().clock().setTimeScale(0);  // under a dialog: real time still counts
    w.run(kNoticeSeconds - 0.5);
    EXPECT_TRUE(notice->showing());
    w.run(1.0);
    EXPECT_FALSE(notice->showing());
    // A second failure shows it again, on the same overlay.
    device.openStoreLink("market://search?q=pub:Example%20Games");
    EXPECT_EQ(screenNotice(w.world()), notice);
    EXPECT_TRUE(notice->showing());
}

TEST_F(StoreLinks, ALinkTheDesktopCanOpenShowsNoNotice) {
    FakePath path;
    path.add("xdg-open", "exit 0");
    path.add("xdg-mime", "echo store.desktop");
    EXPECT_TRUE(device.openStoreLink("market://details?id=com.example.twins"));
    EXPECT_EQ(screenNotice(w.world()), nullptr);
    // The opener runs on its own in the background: let it finish before its folder goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace
