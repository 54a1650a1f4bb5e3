// Shared test support: a headless world that steps frames, content fixtures written to a
// temporary folder, a recording behaviour that proves call order, and a guard that turns
// unexpected content errors into failures.
#pragma once

#include "platform/base/log.h"
#include "platform/content/content_library.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <vector>

namespace td::test {

// A content folder in a fresh temporary directory, removed at the end.
class ContentFixture {
public:
    ContentFixture();
    ~ContentFixture();
    ContentFixture(const ContentFixture&) = delete;
    ContentFixture& operator=(const ContentFixture&) = delete;

    void addScene(const std::string& name, const std::string& json);
    void addTemplate(const std::string& name, const std::string& json);
    void addMaterials(const std::string& file, const std::string& json);
    void addFile(const std::string& relative, const std::string& text);
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};

// Collects log lines while alive; at its end it fails the test on a content error it was not
// told to expect, and on an expected content error that never came.
class LogCapture {
public:
    explicit LogCapture(bool failOnContentErrors = true);
    ~LogCapture();
    const std::vector<std::string>& lines() const { return m_lines; }
    std::vector<std::string> gameLines() const;
    std::vector<std::string> contentErrors() const;
    // Content errors that contain this text are expected: they are not failures, and at least one
    // must come before the capture ends, or the test fails naming the text and this call's line.
    void expectContentError(const std::string& containing,
                            std::source_location where = std::source_location::current()) {
        m_expected.push_back({containing, where});
    }
    // How many content errors so far contain this text (all of them for an empty text).
    int contentErrorCount(const std::string& containing = {}) const;
    bool contains(const std::string& text) const;

private:
    std::vector<std::string> m_lines;
    std::vector<std::pair<LogLevel, std::string>> m_all;
    struct Expected {
        std::string text;
        std::source_location where;
    };
    std::vector<Expected> m_expected;
    int m_sink = -1;
    bool m_fail;
};

// A world with its content folder and an in-memory store.
class TestWorld {
public:
    explicit TestWorld(const std::string& contentDir);
    World& world() { return m_world; }
    ContentLibrary& content() { return m_content; }
    Store& store() { return m_store; }
    bool load(const std::string& scene) { return m_world.loadNow(scene); }
    // Steps n frames of dt seconds each.
    void step(int n = 1, double dt = 1.0 / 60.0);
    // Steps until `seconds` of run time have passed.
    void run(double seconds, double dt = 1.0 / 60.0);
    SceneObject* find(const std::string& name) { return m_world.findByName(name); }

private:
    ContentLibrary m_content;
    Store m_store;
    World m_world;
};

// Records every lifecycle call of its object, as "NAME:event", into a list shared by all.
class Recorder : public Behaviour {
public:
    static std::vector<std::string>& calls();
    std::string label;  // defaults to the object's name

    void onCreate() override { record("create"); }
    void onStartup() override { record("start"); }
    void onFrame() override {
        if (recordFrames) record("frame");
    }
    void onAfterFrame() override {
        if (recordFrames) record("after");
    }
    void onZoneEnter(const ZoneEvent& e) override;
    void onZoneExit(const ZoneEvent& e) override;
    void Ping() { record("Ping"); }
    void PingInt(int v) { record("PingInt " + std::to_string(v)); }
    void PingFloat(float v);
    bool recordFrames = false;

    void record(const std::string& what);
};

}  // namespace td::test
