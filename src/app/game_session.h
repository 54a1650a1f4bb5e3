// One run of the game: the content, the saved progress, the world and the log file, set up
// from the command line, and the frames stepped by whichever loop drives it (the headless
// loop here, the window's loop elsewhere).
#pragma once

#include "app/options.h"
#include "platform/base/log.h"
#include "platform/content/content_library.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

#include <cstdio>
#include <memory>
#include <string>

namespace td::app {

struct GameServices;
class AutoPlayer;

class GameSession {
public:
    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Opens content, store and log, and loads the first scene. False with a one-line error
    // (naming the flag or file) when it cannot start; exitCode says 1 or 2.
    bool start(const Options& options, std::string& error, int& exitCode);
    // Steps one frame of dt seconds (before the time scale).
    void frame(double dt);
    // The scenario script's verdict at the end of a run: its exit code (lines not reached
    // fail); 0 without a script.
    int finishScript();
    // The built-in player of this run, or nullptr without --autoplay.
    const AutoPlayer* autoPlayer() const;
    // Writes the run report (--report), syncs the store and closes the log. Safe to call twice.
    // False when the report could not be written (the reason is printed).
    bool finish(int exitCode = 0);

    World& world() { return m_world; }
    ContentLibrary& content() { return m_content; }
    Store& store() { return m_store; }
    const Options& options() const { return m_options; }
    long framesRun() const { return m_frames; }
    long logLines() const { return m_logLines; }

private:
    Options m_options;
    std::unique_ptr<GameServices> m_services;
    ContentLibrary m_content;
    Store m_store;
    World m_world;
    LogFile m_logFile;
    std::FILE* m_reportFile = nullptr;  // --report, opened at the start so that a place that
                                        // cannot be written is found before the run
    int m_stderrSink = -1;
    int m_countSink = -1;
    long m_frames = 0;
    long m_logLines = 0;
    bool m_finished = false;
};

// The run time at which a run without a window stops: --seconds when given, else the safety
// limit (600 s, or five minutes a level for the built-in player, whichever is longer).
double headlessSafetyLimit(const Options& options, const AutoPlayer* player);

// Whether a run has reached its end after framesDone frames at runTime seconds, with frames
// of dt seconds: --frames or the time limit, whichever comes first.
bool runLengthReached(const Options& options, double timeLimit, long framesDone, double runTime,
                      double dt);

// The built-in player's end of run, in a window as headless: prints a line per level and the
// count completed, and turns an exit code of 0 into 1 when a level it was asked to play was not
// completed. The exit code as it was without the player.
int finishAutoplay(const GameSession& session, int exitCode);

// The headless loop: fixed frame time (1/60 s unless --fixed-dt), until --frames, --seconds,
// a quit, or a safety limit of 600 s of run time. Prints a summary. Returns the exit code.
int runHeadless(GameSession& session);

}  // namespace td::app
