// --screenshot: a PNG of each scene a headless run visits, named after the scene (the level
// scene with its level), drawn offscreen; and the PNG writer itself.
#include "app/options.h"
#include "app/window_loop.h"
#include "platform/render/png.h"
#include "platform/scene/registry.h"
#include "platform/store/store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace td;

namespace {

// Asks for a scene load after a number of frames, writing "CurrentLevel" first when asked,
// as the level buttons do.
class LoadAfter : public Behaviour {
public:
    std::string scene;
    int frames = 1;
    int level = 0;
    void onFrame() override {
        // The count drops on each call and matches zero just once: with frames at 20 the 20th call
        // asks for the load, and later calls go negative and return here. A starting value of 0
        // would go straight to -1 and not fire.
        if (--frames != 0) return;
        // The level is stored before the load is asked for, so it is already in place whenever the
        // new scene starts. A level of 0 leaves the key as it was.
        if (level > 0) store().setInt("CurrentLevel", level);
        world().requestLoad(scene);
    }
};
// Registration lets the scene JSON below name this class and set these three fields; a field the
// JSON leaves out keeps its initialiser.
TD_REGISTER_CLASS(LoadAfter, "LoadAfter") {
    c.field("scene", &LoadAfter::scene);
    c.field("frames", &LoadAfter::frames);
    c.field("level", &LoadAfter::level);
}

// A scene that is one colour on the screen (a full-screen interface rectangle).
std::string flatScene(const char* colour, const std::string& extra) {
    // The extra text lands inside the "objects" array right after the Canvas object, so it must be
    // empty or begin with a comma to keep the JSON valid.
    return std::string(R"({ "objects": [ { "name": "Canvas", "components": [ { "class": "Canvas" } ],
      "children": [ { "name": "Fill", "components": [
        { "class": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0] },
        { "class": "Image", "colour": ")") +
           colour + R"(" } ] } ] })" + extra + " ] }";
}

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // Asks for four channels whatever the file holds, so rgba is always width * height * 4 bytes;
    // n only receives the file's own channel count. The pixels are copied out because stb's buffer
    // has to be freed here. Returns false when the file is missing or cannot be decoded.
    bool load(const fs::path& p) {
        int n = 0;
        unsigned char* data = stbi_load(p.string().c_str(), &width, &height, &n, 4);
        if (!data) return false;
        rgba.assign(data, data + static_cast<std::size_t>(width) * height * 4);
        stbi_image_free(data);
        return true;
    }
    // Needs a loaded, non-empty picture. Halves round down: in a 5x3 picture this is column 2 of
    // row 1, pixel 7, starting at byte 28. Alpha is left out of the result.
    std::array<int, 3> centre() const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height / 2) * width + width / 2) * 4];
        return {p[0], p[1], p[2]};
    }
};

class Screenshots : public ::testing::Test {
protected:
    // The screenshots and the save file both sit under the content fixture's own folder, so each
    // test works with its own paths.
    Screenshots() {
        content.addFile("settings.json",
                        R"({ "store": { "applicationId": "com.example.test", "publisherName": "Tests" } })");
        dir = fs::path(content.dir()) / "shots";
        save = (fs::path(content.dir()) / "save.sqlite").string();
    }
    app::Options options(const std::string& scene, long frames) {
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.contentDir = content.dir();
        o.savePath = save;
        o.screenshotDir = dir.string();
        o.frames = frames;
        return o;
    }
    td::test::ContentFixture content;
    fs::path dir;
    std::string save;
};

TEST_F(Screenshots, AHeadlessRunWritesEachSceneItVisitsByName) {
    // The load is asked for on frame 20 of a 40-frame run, which leaves frames for both scenes to
    // be drawn. Red and blue tell the two pictures apart if they were swapped or taken too late.
    content.addScene("First", flatScene("#ff0000", R"(, { "name": "Next", "components": [
        { "class": "LoadAfter", "scene": "Level1", "frames": 20, "level": 4 } ] })"));
    content.addScene("Level1", flatScene("#0000ff", ""));
    ASSERT_EQ(app::runScreenshots(options("First", 40)), 0);
    Png first, level;
    ASSERT_TRUE(first.load(dir / "First.png"));
    ASSERT_TRUE(level.load(dir / "Level1-L4.png")) << "the level scene is named with its level";
    EXPECT_EQ(first.width, app::kScreenshotWidth);
    EXPECT_EQ(first.height, app::kScreenshotHeight);
    EXPECT_EQ(first.centre(), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(level.centre(), (std::array<int, 3>{0, 0, 255}));
    // Counts every entry in the folder, so a stray extra picture, such as one per frame, fails the
    // test too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(Screenshots, TheExecutableWritesTheRunningSceneAfterTheFramesAskedFor) {
    content.addScene("MainMenu", flatScene("#33cc66", ""));
    std::string cmd = std::string(TD_TWINDAYS_EXE) + " --headless --scene MainMenu --frames 3" +
                      " --content " + content.dir() + " --save " + save + " --screenshot " +
                      dir.string() + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    // std::system gives back a wait status, not the exit code; WEXITSTATUS means something only
    // once WIFEXITED has shown a normal exit.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    Png shot;
    ASSERT_TRUE(shot.load(dir / "MainMenu.png"));
    EXPECT_EQ(shot.centre(), (std::array<int, 3>{0x33, 0xcc, 0x66}));
}

TEST(ScreenshotName, IsTheSceneAndForTheLevelSceneItsLevel) {
    td::test::ContentFixture content;
    content.addScene("Level1", R"({ "objects": [] })");
    content.addScene("Garage", R"({ "objects": [] })");
    td::test::TestWorld tw(content.dir());
    ASSERT_TRUE(tw.load("Garage"));
    EXPECT_EQ(app::screenshotName(tw.world()), "Garage");
    ASSERT_TRUE(tw.load("Level1"));
    // Written after the scene has loaded, so the name has to follow the store's value at the time
    // of the call.
    tw.store().setInt("CurrentLevel", 7);
    EXPECT_EQ(app::screenshotName(tw.world()), "Level1-L7");
}

TEST(PngWriter, WritesWhatIsReadBackAndNamesAFileItCannotWrite) {
    td::test::ContentFixture scratch;
    std::vector<std::uint8_t> rgba;
    // Red grows with x and green with y (at most 200 each, so they fit a byte), which makes every
    // pixel unique: a flipped or transposed picture would not compare equal.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7, 255});
    std::string error;
    fs::path p = fs::path(scratch.dir()) / "small.png";
    ASSERT_TRUE(render::writePng(p.string(), 5, 3, rgba, error)) << error;
    Png back;
    ASSERT_TRUE(back.load(p));
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.rgba, rgba) << "rows from the top, as given";
    // With some transparency the alpha is kept.
    rgba[3] = 0;
    // Bytes 3 and 7 are the alphas of the first two pixels. The first is now fully transparent yet
    // still holds blue 7, so the comparison also demands that colour under zero alpha survives.
    rgba[7] = 128;
    ASSERT_TRUE(render::writePng(p.string(), 5, 3, rgba, error)) << error;
    ASSERT_TRUE(back.load(p));
    EXPECT_EQ(back.rgba, rgba);

    std::string bad = (fs::path(scratch.dir()) / "no-such-folder" / "x.png").string();
    EXPECT_FALSE(render::writePng(bad, 5, 3, rgba, error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    // The path was writable a moment ago, so only the size can cause the refusal: 4x3 needs 48
    // bytes and the buffer holds 60.
    EXPECT_FALSE(render::writePng(p.string(), 4, 3, rgba, error)) << "size and pixels disagree";
}

}  // namespace
