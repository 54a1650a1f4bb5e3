// The one log of the process: the game's own diagnostic lines, written exactly as the game
// writes them, and the runtime's messages, which carry a bracketed level first
// ("[content] ...", "[warn] ...") so the two never mix.
//
// Sinks receive every line with the run time it was written at (seconds since the run began,
// unscaled; under a fixed frame time this is frames x frame time, so runs are repeatable).
// Single-threaded, like everything in the runtime.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace td {

enum class LogLevel { Game, Info, Warn, Content, Error };

class Log {
public:
    using Sink = std::function<void(double runTime, LogLevel level, std::string_view line)>;

    // A game line, written as given ("Level: 3").
    static void game(std::string_view line);
    // Runtime messages; the bracketed prefix is added here.
    static void info(std::string_view text);
    static void warn(std::string_view text);
    static void content(std::string_view text);
    static void error(std::string_view text);

    template <typename... Args>
    static void contentf(fmt::format_string<Args...> f, Args&&... args) {
        content(fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void warnf(fmt::format_string<Args...> f, Args&&... args) {
        warn(fmt::format(f, std::forward<Args>(args)...));
    }

    // Adds a sink; returns an id for removeSink. Sinks are called in the order added.
    static int addSink(Sink sink);
    static void removeSink(int id);

    // The run time stamped on each line; the frame loop sets it once a frame.
    static void setRunTime(double seconds);
    static double runTime();

    // Number of content errors logged since start (tests turn them into failures).
    static int contentErrorCount();

    // Formats one line as the log file holds it: time with three decimals, a tab, the text.
    static std::string formatFileLine(double runTime, std::string_view line);

private:
    static void write(LogLevel level, std::string_view line);
};

// Writes every line to a file in the log-file format; closes it on destruction.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    // Opens (truncates) the file; false with the reason in error on failure.
    bool open(const std::string& path, std::string& error);
    // Flushes and closes; false with the reason in error when a line could not be written
    // (a full disk) at any time since the file was opened.
    bool close(std::string& error);
    void close();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    int m_sink = -1;
    int m_writeError = 0;  // the errno of the first line that could not be written
};

}  // namespace td
