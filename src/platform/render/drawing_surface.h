// Somewhere to draw: an SDL window with an OpenGL ES 3.0 context, visible (the game's window)
// or offscreen (SDL's offscreen video driver with EGL: screenshots and tests without a
// display). Opening one starts SDL's video subsystem and closing it stops it again.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace td::render {

struct SurfaceOptions {
    bool offscreen = false;
    int width = 1280;   // window size (screen coordinates)
    int height = 720;
    bool resizable = true;
    bool vsync = true;  // asked for; a refusal is only logged
    std::string title = "twindays";
};

class DrawingSurface {
public:
    // Opens the window and makes its context current; nullptr with error when SDL or GL
    // cannot give one.
    static std::unique_ptr<DrawingSurface> open(const SurfaceOptions& options, std::string& error);
    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    SDL_Window* window() const { return m_window; }
    // The framebuffer's size in pixels (larger than the window's on high-density screens).
    void drawableSize(int& width, int& height) const;
    // The window's size in screen coordinates (the units of SDL's mouse events).
    void windowSize(int& width, int& height) const;
    void swap();
    // Makes this surface's context the current one (after another surface was opened).
    bool makeCurrent();
    // True when the driver took the request for a swap interval of 1 (which does not say that
    // the swap waits for the display: see the window loop's pacing).
    bool vsync() const { return m_vsync; }
    // False under SDL's offscreen driver, whose swaps show nothing anywhere.
    bool presents() const { return !m_offscreenDriver; }
    // The refresh rate of the window's display in Hz, or 0 where SDL does not know it.
    int refreshRate() const;
    // The GL implementation, as the driver names it ("llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& rendererName() const { return m_rendererName; }

private:
    DrawingSurface() = default;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_vsync = false;
    bool m_videoStarted = false;
    bool m_offscreenDriver = false;  // SDL's offscreen video driver: swaps present nothing
    std::string m_rendererName;
};

}  // namespace td::render
