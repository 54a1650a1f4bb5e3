// The drawn runs of twindays: the game in a window, and headless offscreen drawing for
// --screenshot.
//
// The window (runWindow): an SDL window with an OpenGL ES 3.0 context, resizable, vsync asked
// for. Vsync can be accepted and not honoured (Mesa through EGL under X11 swaps at once), so the
// loop measures each frame from the start of its work to its swap's return: where that is
// clearly shorter than the display's refresh (60 Hz where SDL knows none), the display does not
// pace the loop and it sleeps until the next frame is due (FramePacer). Runs without a display
// (SDL's offscreen driver) and headless runs are not paced, nor is a window with
// TWINDAYS_PACING=off in the environment (the bench's unpaced figure). Each turn of the loop reads
// the window's events (the input backend turns them into the world's input), steps one frame
// with the real time since the last one (at most kMaxFrameTime, so a long stall does not jump
// the game ahead; --fixed-dt replaces it), draws it and shows it. When the window loses focus
// or is minimised (or the phone sends the app to the background) the app pauses as a phone game
// does: time stands still (no frames are stepped), the saved progress is synced to the disk and
// the sound is paused; it goes on where it stopped when the window comes back. The run ends on
// the window's close, the game's quit, or --frames / --seconds.
//
// Screenshots (--screenshot DIR), in a window or headless: a PNG of each scene the run visits,
// written a few frames after the scene loads (kSettleFrames) and again on the run's last frame,
// named after the scene ("MainMenu.png"; the level scene with its level, "Level1-L3.png").
// Headless, the frames are stepped as in any headless run and only the frames that are written
// are drawn, offscreen (SDL's offscreen driver with EGL, --window-size or 1280x720, no display
// needed).
#pragma once

#include "app/options.h"

#include <string>

namespace td {
class World;
}

namespace td::app {

inline constexpr double kMaxFrameTime = 0.1;  // seconds; a longer real frame counts as this
inline constexpr int kSettleFrames = 10;      // frames after a scene load before its screenshot
inline constexpr int kScreenshotWidth = 1280;  // the default --window-size
inline constexpr int kScreenshotHeight = 720;

// Holds a loop to the display's refresh where the swap does not. Times are seconds on one
// steady clock.
class FramePacer {
public:
    // refreshHz: the display's refresh rate; 0 or less (unknown) counts as 60.
    explicit FramePacer(double refreshHz);
    double period() const { return m_period; }
    // A frame's work began at frameStart and its swap returned at swapReturned: returns when the
    // next frame should begin. That is swapReturned itself (no wait) when the frame took at
    // least 0.9 of the refresh period, so that a swap that waits for the display, or a slow
    // frame, is never held back further. A quicker frame waits for its due time: one period
    // after the previous due time while the loop keeps to its beat (so that sleeping's small
    // lateness does not add up), else one period after its own start; a late frame never
    // brings a burst of quick frames after it.
    double nextFrameAt(double frameStart, double swapReturned);
    // Frames after which the loop was told to wait, and frames the swap or the work filled.
    long framesWaited() const { return m_waited; }
    long framesFilled() const { return m_filled; }

private:
    double m_period;
    double m_due = -1;  // the last due time given, or -1 after a frame that filled its period
    long m_waited = 0;
    long m_filled = 0;
};

// Plays in a window (also writes screenshots with --screenshot). Returns the exit code. With
// --frames or --seconds it prints a summary: frames a second, CPU time a frame, what a swap
// took, and where the start to the first drawn frame went, part by part.
int runWindow(const Options& options);
// A headless run that draws offscreen and writes a PNG of each scene into --screenshot DIR.
int runScreenshots(const Options& options);
// The window, or offscreen screenshots for --headless --screenshot.
int runDrawn(const Options& options);

// The file name (without folder) a screenshot of the world's running scene gets.
std::string screenshotName(World& world);

}  // namespace td::app
