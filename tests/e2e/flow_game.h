// An in-process run of the game over the real content (headless, fixed frame time), with the
// recording ad service in place of the game's own (unless asked to keep it), for the end-to-end
// flow tests. Presses buttons the way a player does: only active, interactable buttons, found
// by object name.
#pragma once

#include "app/game_session.h"
#include "flow/flow.h"
#include "platform/ads/recording_ad_service.h"
#include "platform/audio/audio_source.h"
#include "platform/device/recording_device_service.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace td::test {

// A fresh save file in its own temporary folder, removed at the end.
class SaveFile {
public:
    SaveFile() {
        static int n = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("twindays-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(m_dir);
    }
    ~SaveFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path() const { return (m_dir / "progress.sqlite").string(); }
    // Writes a key into the file before a game opens it.
    void setInt(const std::string& key, int value) const {
        Store s;
        s.open(path());
        s.setInt(key, value);
        s.close();
    }

private:
    std::filesystem::path m_dir;
};

class FlowGame {
public:
    static constexpr double kDt = 1.0 / 60.0;

    // ownAds: the game's own ad service stays (its banner strip and card are drawn), instead of
    // the recording one.
    explicit FlowGame(const SaveFile& save, const std::string& scene = "MainMenu",
                      bool ownAds = false)
        : ads(&session.world()) {
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.savePath = save.path();
        o.fixedDt = kDt;
        std::string error;
        int code = 0;
        started = session.start(o, error, code);
        EXPECT_TRUE(started) << error;
        if (ownAds) return;
        session.world().setService<AdService>(&ads);
        session.world().setService<VideoAdService>(&ads);
    }
    ~FlowGame() { session.finish(); }

    World& world() { return session.world(); }
    Store& store() { return session.store(); }
    const std::string& scene() { return world().sceneName(); }
    float timeScale() { return world().clock().timeScale(); }
    double gameTime() { return world().clock().time(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) session.frame(kDt);
    }
    void run(double seconds) {
        double end = world().clock().realTime() + seconds - kDt * 0.5;
        while (world().clock().realTime() < end) session.frame(kDt);
    }
    // Steps until pred holds (at most `limit` seconds of run time); false when it never did.
    template <typename Pred>
    bool runUntil(Pred pred, double limit = 10) {
        for (int i = 0; i < static_cast<int>(limit / kDt); ++i) {
            if (pred()) return true;
            session.frame(kDt);
        }
        return pred();
    }
    // An object by path from a root (active or not), else the first active one of that name.
    SceneObject* find(const std::string& name) {
        if (name.find('/') != std::string::npos) return world().findPath(name);
        return world().findByName(name);
    }
    bool active(const std::string& name) {
        SceneObject* o = find(name);
        if (!o) {
            // An inactive object is not found by name: look through everything.
            world().visitAll([&](SceneObject& x) {
                if (!o && x.name() == name) o = &x;
            });
        }
        EXPECT_NE(o, nullptr) << "no object " << name;
        return o && o->activeInScene();
    }
    // Presses the button as a player would: it must be active and interactable.
    void click(const std::string& name) {
        SceneObject* o = find(name);
        ASSERT_NE(o, nullptr) << "no active button " << name << " in " << scene();
        ASSERT_TRUE(o->activeInScene()) << name;
        Button* b = o->find<Button>();
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->interactable) << name;
        b->press();
    }
    // A finger's tap at the centre of the named element as it is drawn, through the same hit
    // test as a person's finger (down in one frame, up in the next), so that whatever is drawn
    // over it takes the tap. Returns the path of what the tap reached: the button or other
    // handler there, else the element that only blocks it ("" for nothing).
    std::string tap(const std::string& name) {
        SceneObject* o = find(name);
        InterfaceSystem* ui = world().service<InterfaceSystem>();
        EXPECT_NE(o, nullptr) << "no object " << name << " in " << scene();
        EXPECT_NE(ui, nullptr) << "no interface in this run";
        if (!o || !ui) return "";
        std::optional<Vec2> at = ui->drawnCentre(*o);
        EXPECT_TRUE(at.has_value()) << name << " is not drawn";
        if (!at) return "";
        return fingerTap(*at);
    }
    std::string fingerTap(const Vec2& canvasPoint) {
        InterfaceSystem* ui = world().service<InterfaceSystem>();
        // What the finger will reach, named before the tap (which may unload it): the handler
        // there, else the element that only blocks.
        InterfaceSystem::Hit hit = ui ? ui->hitTest(canvasPoint) : InterfaceSystem::Hit{};
        SceneObject* reached = hit.handler ? hit.handler : hit.element;
        std::string path = reached ? reached->path() : std::string();
        Input& in = world().input();
        in.touchDown(0, canvasPoint);
        step();
        in.touchUp(0, canvasPoint);
        step();
        return path;
    }
    // Presses the objective dialog's OK once it shows: its text is typed in first.
    void pressOk() {
        ASSERT_TRUE(runUntil([&] { return find("OkButton") != nullptr; }, 5))
            << "the objective's OK button never showed in " << scene();
        click("OkButton");
    }
    void pressBack() {
        Input& in = world().input();
        in.beginFrame();
        in.setKey(Key::Escape, true);
        step();
        in.beginFrame();
        in.setKey(Key::Escape, false);
    }
    GameplayScript* gameplay() { return world().findByClass<GameplayScript>(); }
    RecordingDeviceService* device() {
        return dynamic_cast<RecordingDeviceService*>(world().service<DeviceService>());
    }
    std::string text(const std::string& name) {
        SceneObject* o = find(name);
        return o && o->find<TextLabel>() ? o->find<TextLabel>()->text : "<no label>";
    }

    // From the main menu through level selection into level `level` (1..10), OK pressed.
    void playLevel(int level) {
        step();  // the screen's start-up
        if (scene() == "MainMenu") {
            click("PlayButton");
            step(2);
        }
        ASSERT_EQ(scene(), "LevelSelection");
        click("Level" + std::to_string(level) + "Button");
        ASSERT_TRUE(runUntil([&] { return scene() == "Level1"; }, 3));
        pressOk();
        step();
    }
    // Completes the running level as the mission's last step does, and waits for the dialog.
    void completeLevel() {
        ASSERT_NE(gameplay(), nullptr) << "no level running in " << scene();
        gameplay()->ShowGameComplete();
        ASSERT_TRUE(runUntil([&] { return active("GameCompleteDialog"); }, 5));
    }

    app::GameSession session;
    RecordingAdService ads;
    bool started = false;
};

}  // namespace td::test
