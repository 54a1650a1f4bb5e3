// The drawn runs of twindays: the game in a window, and headless offscreen drawing for
// --screenshot.
//
// The window (runWindow): an SDL window with an OpenGL ES 3.0 context, resizable, vsync on
// (without it the loop holds itself to about 60 frames a second). Each turn of the loop reads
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
// are drawn, offscreen (SDL's offscreen driver with EGL, 1280x720, no display needed).
#pragma once

#include "app/options.h"

#include <string>

namespace td {
class World;
}

namespace td::app {

inline constexpr double kMaxFrameTime = 0.1;  // seconds; a longer real frame counts as this
inline constexpr int kSettleFrames = 10;      // frames after a scene load before its screenshot
inline constexpr int kScreenshotWidth = 1280;
inline constexpr int kScreenshotHeight = 720;

// Plays in a window (also writes screenshots with --screenshot). Returns the exit code.
int runWindow(const Options& options);
// A headless run that draws offscreen and writes a PNG of each scene into --screenshot DIR.
int runScreenshots(const Options& options);
// The window, or offscreen screenshots for --headless --screenshot.
int runDrawn(const Options& options);

// The file name (without folder) a screenshot of the world's running scene gets.
std::string screenshotName(World& world);

}  // namespace td::app
