// Drawing in tests: one offscreen GLES 3 context for the test binary (SDL's offscreen video
// driver with EGL, no display needed), a renderer and a picture to draw into and read back.
#pragma once

#include "platform/render/drawing_surface.h"
#include "platform/render/render_target.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace td::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A drawn picture, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The pixel at x from the left, y from the top.
    Rgb at(int x, int y) const;
    // The mean colour of a rectangle (x, y from the top left, w, h).
    Rgb mean(int x, int y, int w, int h) const;
    // How many pixels of the rectangle pass the test.
    template <typename Fn>
    int count(int x, int y, int w, int h, Fn&& fn) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (fn(at(i, j))) ++n;
        return n;
    }
    // Distinct colours in the whole picture (a blank one has one).
    int distinctColours() const;
};

// Colours within tolerance (each channel, 0..255).
bool near(const Rgb& a, const Rgb& b, int tolerance);

// The shared offscreen context; made current again on each call.
render::DrawingSurface& glSurface();

// Draws world once into a width x height picture with a renderer of its own.
class Drawer {
public:
    Drawer(int width = 640, int height = 360);
    ~Drawer();
    // Adds the renderer to world (its systems and its debug overlay service).
    void attach(World& world);
    Picture draw(World& world);
    Renderer& renderer() { return m_renderer; }

private:
    Renderer m_renderer;
    render::RenderTarget m_target;
    World* m_world = nullptr;
};

}  // namespace td::test
