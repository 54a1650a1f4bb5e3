/*
 * Content goes through a temporary folder on disk into a TestWorld, and a test then reads the
 * outcome from the captured log lines and from the call list that Recorder objects share. Scene
 * files have to be written before they are loaded. A LogCapture has to be alive during the load to
 * hear its errors, and it gives its verdict only when it is destroyed.
 */
#include "support/test_world.h"

#include "platform/scene/registry.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace td::test {

TD_REGISTER_CLASS(Recorder, "Recorder") {
    c.field("label", &Recorder::label);
    c.field("recordFrames", &Recorder::recordFrames);
    c.operation("Ping", &Recorder::Ping);
    c.operation("PingInt", &Recorder::PingInt);
    c.operation("PingFloat", &Recorder::PingFloat);
}

ContentFixture::ContentFixture() {
    std::string tmpl = (fs::temp_directory_path() / "twindays-content-XXXXXX").string();
    // mkdtemp writes the unique name over the trailing XXXXXX in place, so it needs the string's
    // own writable buffer.
    char* made = mkdtemp(tmpl.data());
    m_dir = made ? made : tmpl;
    fs::create_directories(fs::path(m_dir) / "scenes");
    fs::create_directories(fs::path(m_dir) / "templates");
    fs::create_directories(fs::path(m_dir) / "materials");
}

ContentFixture::~ContentFixture() {
    std::error_code ec;
    // With an error code, a failed removal is reported in ec instead of thrown, since an exception
    // leaving a destructor would end the test program.
    fs::remove_all(m_dir, ec);
}

void ContentFixture::addFile(const std::string& relative, const std::string& text) {
    fs::path p = fs::path(m_dir) / relative;
    fs::create_directories(p.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on disk before a load
    // reads it. A second write to the same path replaces the first.
    std::ofstream(p) << text;
}

void ContentFixture::addScene(const std::string& name, const std::string& json) {
    addFile("scenes/" + name + ".json", json);
}
void ContentFixture::addTemplate(const std::string& name, const std::string& json) {
    addFile("templates/" + name + ".json", json);
}
void ContentFixture::addMaterials(const std::string& file, const std::string& json) {
    addFile("materials/" + file + ".json", json);
}

LogCapture::LogCapture(bool failOnContentErrors) : m_fail(failOnContentErrors) {
    m_sink = Log::addSink([this](double, LogLevel level, std::string_view line) {
        m_lines.emplace_back(line);
        m_all.emplace_back(level, std::string(line));
    });
}

LogCapture::~LogCapture() {
    // The sink's lambda holds `this`, so it must be gone before the members it writes to are.
    Log::removeSink(m_sink);
    std::vector<bool> met(m_expected.size(), false);
    for (const auto& [level, line] : m_all) {
        if (level != LogLevel::Content) continue;
        bool expected = false;
        // There is no early exit: one line may meet several expectations, and one expectation may
        // cover many lines.
        for (size_t i = 0; i < m_expected.size(); ++i) {
            if (line.find(m_expected[i].text) == std::string::npos) continue;
            expected = true;
            met[i] = true;
        }
        if (!expected && m_fail) ADD_FAILURE() << "unexpected content error: " << line;
    }
    for (size_t i = 0; i < m_expected.size(); ++i) {
        if (met[i]) continue;
        const Expected& e = m_expected[i];
        // Reported whatever m_fail says, since that flag only silences the unexpected errors.
        ADD_FAILURE_AT(e.where.file_name(), static_cast<int>(e.where.line()))
            << "expected a content error containing \"" << e.text << "\"; none came";
    }
}

int LogCapture::contentErrorCount(const std::string& containing) const {
    int n = 0;
    for (const auto& [level, line] : m_all)
        if (level == LogLevel::Content && line.find(containing) != std::string::npos) ++n;
    return n;
}

std::vector<std::string> LogCapture::gameLines() const {
    std::vector<std::string> out;
    for (const auto& [level, line] : m_all)
        if (level == LogLevel::Game) out.push_back(line);
    return out;
}

std::vector<std::string> LogCapture::contentErrors() const {
    std::vector<std::string> out;
    for (const auto& [level, line] : m_all)
        if (level == LogLevel::Content) out.push_back(line);
    return out;
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& l : m_lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TestWorld::TestWorld(const std::string& contentDir) {
    std::string error;
    if (!m_content.open(contentDir, error)) ADD_FAILURE() << error;
    m_store.open(":memory:");
    m_world.setStore(&m_store);
    m_world.setSceneSource(&m_content);
}

void TestWorld::step(int n, double dt) {
    for (int i = 0; i < n; ++i) m_world.frame(dt);
}

void TestWorld::run(double seconds, double dt) {
    // Stopping half a step early absorbs rounding in the summed time: one second at 1/60 takes 60
    // frames, not a 61st when the sum falls just under 1.
    double end = m_world.clock().realTime() + seconds - dt * 0.5;
    while (m_world.clock().realTime() < end) m_world.frame(dt);
}

std::vector<std::string>& Recorder::calls() {
    // Lives for the whole program and is not emptied here, so calls from earlier tests stay in it
    // until someone clears it.
    static std::vector<std::string> c;
    return c;
}

void Recorder::record(const std::string& what) {
    // With the label "A", PingInt(3) adds "A:PingInt 3".
    calls().push_back((label.empty() ? object().name() : label) + ":" + what);
}

void Recorder::onZoneEnter(const ZoneEvent& e) { record("enter " + e.other.name()); }
void Recorder::onZoneExit(const ZoneEvent& e) { record("exit " + e.other.name()); }
void Recorder::PingFloat(float v) { record(fmt::format("PingFloat {}", v)); }

}  // namespace td::test
