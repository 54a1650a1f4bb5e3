#include "platform/render/drawing_surface.h"

#include "platform/base/log.h"
#include "platform/render/gl.h"

#include <string_view>

namespace td::render {

std::unique_ptr<DrawingSurface> DrawingSurface::open(const SurfaceOptions& o, std::string& error) {
    std::unique_ptr<DrawingSurface> s(new DrawingSurface());
    if (o.offscreen) {
        // Never a window on someone's display, whatever SDL_VIDEODRIVER says.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    // On X11, OpenGL ES through EGL (as phones have it) rather than GLX: SDL's GLX start
    // makes and drops a context of its own first, which costs the start-up a third of its
    // time. SDL_VIDEO_X11_FORCE_EGL=0 in the environment still chooses GLX.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (o.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    s->m_videoStarted = true;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.offscreen) flags |= SDL_WINDOW_HIDDEN;
    else if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    s->m_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   o.width, o.height, flags);
    if (!s->m_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    s->m_context = SDL_GL_CreateContext(s->m_window);
    if (!s->m_context) {
        error = std::string("cannot get an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(s->m_window, s->m_context) != 0) {
        error = std::string("cannot use the OpenGL ES context: ") + SDL_GetError();
        return nullptr;
    }
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) {
        error = "the OpenGL ES context is older than 3.0";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    s->m_offscreenDriver = driver && std::string_view(driver) == "offscreen";
    if (const GLubyte* name = glGetString(GL_RENDERER))
        s->m_rendererName = reinterpret_cast<const char*>(name);
    if (!o.offscreen && o.vsync) {
        s->m_vsync = SDL_GL_SetSwapInterval(1) == 0;
        if (!s->m_vsync) Log::info(std::string("no vsync: ") + SDL_GetError());
    }
    return s;
}

DrawingSurface::~DrawingSurface() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DrawingSurface::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(m_window, &width, &height);
}

void DrawingSurface::windowSize(int& width, int& height) const {
    SDL_GetWindowSize(m_window, &width, &height);
}

void DrawingSurface::swap() {
    SDL_GL_SwapWindow(m_window);
    // SDL's offscreen driver (no display) presents nothing and does not flush: without a wait
    // here each frame's drawing would pile up in the software rasteriser's queue, unrun, and
    // memory with it.
    if (m_offscreenDriver) glFinish();
}

int DrawingSurface::refreshRate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    int display = SDL_GetWindowDisplayIndex(m_window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 0;
}

bool DrawingSurface::makeCurrent() { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }

}  // namespace td::render
