// Support for the flow tests: a test world with the recording ad and device services, and
// helpers to press buttons and step game time. Scenes are small fixtures written per test.
#pragma once

#include "flow/flow.h"
#include "platform/ads/recording_ad_service.h"
#include "platform/audio/audio_source.h"
#include "platform/device/recording_device_service.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace td::test {

inline constexpr double kFrame = 1.0 / 60.0;

// A world over a fixture folder, with recording services installed and time scale 1.
class FlowWorld {
public:
    explicit FlowWorld(const std::string& contentDir)
        : w(contentDir), ads(&w.world()), device(&w.world(), {"com.example.twins", "Example Games"}) {
        w.world().setService<AdService>(&ads);
        w.world().setService<VideoAdService>(&ads);
        w.world().setService<DeviceService>(&device);
        w.world().clock().setTimeScale(1);
    }

    World& world() { return w.world(); }
    Store& store() { return w.store(); }
    bool load(const std::string& scene) { return w.load(scene); }
    void step(int frames = 1) { w.step(frames, kFrame); }
    // Steps until `seconds` of run time have passed (game time stands still at time scale 0).
    void run(double seconds) { w.run(seconds, kFrame); }
    SceneObject* find(const std::string& name) { return w.world().findByName(name); }
    // An object by path, active or not.
    SceneObject* at(const std::string& path) { return w.world().findPath(path); }
    bool active(const std::string& path) {
        SceneObject* o = at(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInScene();
    }
    template <typename T>
    T* behaviour() {
        return w.world().findByClass<T>();
    }
    float timeScale() { return w.world().clock().timeScale(); }
    // Presses the back key for one frame.
    void pressBack() {
        Input& in = w.world().input();
        in.beginFrame();
        in.setKey(Key::Escape, true);
        step();
        in.beginFrame();
        in.setKey(Key::Escape, false);
    }

    TestWorld w;
    RecordingAdService ads;
    RecordingDeviceService device;
};

// The click sound object, as every screen has it.
inline const char* kClickSound =
    R"({ "name": "buttonclick", "components": [ { "class": "AudioSource", "clip": "buttonclick" } ] })";

}  // namespace td::test
