/*
 * Passes each log line, with the run time last set, to a list of registered sinks. The sinks, that
 * time and the content-error count sit in one process-wide state shared by the static methods. A
 * log file is one such sink: opening it registers a callback that holds the object's address,
 * closing removes it, and a write failure in between is kept for close to report.
 */
#include "platform/base/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace td {
namespace {

struct LogState {
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    double runTime = 0.0;
    int contentErrors = 0;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void Log::write(LogLevel level, std::string_view line) {
    LogState& s = state();
    if (level == LogLevel::Content) ++s.contentErrors;
    // A sink must not add or remove sinks while it runs, because this loop is walking the same
    // vector.
    for (auto& [id, sink] : s.sinks) sink(s.runTime, level, line);
}

void Log::game(std::string_view line) { write(LogLevel::Game, line); }
void Log::info(std::string_view text) { write(LogLevel::Info, "[info] " + std::string(text)); }
void Log::warn(std::string_view text) { write(LogLevel::Warn, "[warn] " + std::string(text)); }
void Log::content(std::string_view text) {
    write(LogLevel::Content, "[content] " + std::string(text));
}
void Log::error(std::string_view text) { write(LogLevel::Error, "[error] " + std::string(text)); }

int Log::addSink(Sink sink) {
    LogState& s = state();
    s.sinks.emplace_back(s.nextId, std::move(sink));
    // Ids start at 1 and are not reused, which leaves -1 free to mean no sink in LogFile.
    return s.nextId++;
}

void Log::removeSink(int id) {
    auto& sinks = state().sinks;
    std::erase_if(sinks, [id](const auto& p) { return p.first == id; });
}

void Log::setRunTime(double seconds) { state().runTime = seconds; }
double Log::runTime() { return state().runTime; }
int Log::contentErrorCount() { return state().contentErrors; }

std::string Log::formatFileLine(double runTime, std::string_view line) {
    return fmt::format("{:.3f}\t{}\n", runTime, line);
}

LogFile::~LogFile() { close(); }

bool LogFile::open(const std::string& path, std::string& error) {
    close();
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = fmt::format("cannot write {}: {}", path, std::strerror(errno));
        return false;
    }
    // A line at a time, so that the file can be followed while the game runs and keeps every
    // line up to a crash.
    std::setvbuf(m_file, nullptr, _IOLBF, 4096);
    m_path = path;
    m_writeError = 0;
    m_sink = Log::addSink([this](double t, LogLevel, std::string_view line) {
        std::string text = Log::formatFileLine(t, line);
        // Cleared first so that a stale errno is not recorded as the cause; EIO stands in when the
        // library sets none.
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() || std::ferror(m_file))
            if (!m_writeError) m_writeError = errno ? errno : EIO;
    });
    return true;
}

bool LogFile::close(std::string& error) {
    // The sink goes before the file is closed, since its callback writes through m_file.
    if (m_sink >= 0) Log::removeSink(m_sink);
    m_sink = -1;
    if (!m_file) return true;
    errno = 0;
    // Buffered text may reach the disk only now, so a full disk can first show up here or in
    // fclose.
    if ((std::fflush(m_file) != 0 || std::ferror(m_file)) && !m_writeError)
        m_writeError = errno ? errno : EIO;
    if (std::fclose(m_file) != 0 && !m_writeError) m_writeError = errno ? errno : EIO;
    m_file = nullptr;
    if (!m_writeError) return true;
    error = fmt::format("cannot write {}: {}", m_path, std::strerror(m_writeError));
    return false;
}

void LogFile::close() {
    std::string ignored;
    close(ignored);
}

}  // namespace td
