/*
 * Gives render tests a world drawn offscreen and its pixels back in memory. The one shared context
 * opens on first use, and Drawer makes it current before it builds, draws or tears down. A draw
 * goes through the renderer into the target, is resolved, then read into a Picture whose methods
 * measure it.
 */
#include "gl_fixture.h"

#include <cstdlib>
#include <set>

namespace td::test {

Rgb Picture::at(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

Rgb Picture::mean(int x, int y, int w, int h) const {
    long r = 0, g = 0, b = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            Rgb c = at(i, j);
            r += c.r;
            g += c.g;
            b += c.b;
        }
    // The floor of 1 keeps an empty rectangle from dividing by zero; it comes out black.
    long n = std::max(1L, static_cast<long>(w) * h);
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

int Picture::distinctColours() const {
    std::set<std::uint32_t> seen;
    // Alpha is left out, so pixels differing only in alpha count once; an empty picture gives 0.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        seen.insert(rgba[i] | (rgba[i + 1] << 8) | (rgba[i + 2] << 16));
    return static_cast<int>(seen.size());
}

bool near(const Rgb& a, const Rgb& b, int t) {
    return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
}

render::DrawingSurface& glSurface() {
    static std::unique_ptr<render::DrawingSurface> surface = [] {
        render::SurfaceOptions o;
        o.offscreen = true;
        o.width = 64;
        o.height = 64;
        std::string error;
        auto s = render::DrawingSurface::open(o, error);
        if (!s) ADD_FAILURE() << "no offscreen GL context: " << error;
        return s;
    }();
    // A failed open leaves the static null for good, so the run stops here rather than dereference
    // it.
    if (!surface) std::abort();
    surface->makeCurrent();
    return *surface;
}

Drawer::Drawer(int width, int height) {
    glSurface();
    std::string error;
    EXPECT_TRUE(m_renderer.init(error)) << error;
    EXPECT_TRUE(m_target.create(width, height, 0, error)) << error;
}

Drawer::~Drawer() {
    // The members are destroyed after this body, so the context must be current by then. An
    // attached world must still be alive here.
    glSurface();
    if (m_world) m_renderer.detach(*m_world);
}

void Drawer::attach(World& world) {
    m_world = &world;
    m_renderer.attach(world);
}

Picture Drawer::draw(World& world) {
    glSurface();
    m_renderer.setOutput(m_target.drawFramebuffer(), m_target.width(), m_target.height());
    m_renderer.draw(world);
    m_target.resolve();
    Picture p;
    p.width = m_target.width();
    p.height = m_target.height();
    m_target.read(p.rgba);
    return p;
}

}  // namespace td::test
