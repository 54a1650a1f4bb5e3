#include "platform/render/ui_atlas.h"

#include "platform/base/log.h"
#include "platform/render/ui_shapes.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace td::render {

struct UiAtlas::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;  // font units to baking pixels
    std::unordered_map<char32_t, GlyphInfo> glyphs;
};

UiAtlas::UiAtlas() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, 0) {}
UiAtlas::~UiAtlas() = default;

bool UiAtlas::loadFont(FontFace face, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + path;
        return false;
    }
    auto f = std::make_unique<Face>();
    f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
        error = "not a TrueType font: " + path;
        return false;
    }
    f->scale = stbtt_ScaleForMappingEmToPixels(&f->info, kBakeEm);
    m_faces[static_cast<int>(face)] = std::move(f);
    return true;
}

bool UiAtlas::hasFont(FontFace face) const { return m_faces[static_cast<int>(face)] != nullptr; }

FontMetrics UiAtlas::metrics(FontFace face) const {
    const Face* f = m_faces[static_cast<int>(face)].get();
    if (!f) return {kBakeEm * 0.8f, -kBakeEm * 0.2f, 0};
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&f->info, &a, &d, &g);
    return {a * f->scale, d * f->scale, g * f->scale};
}

float UiAtlas::kerning(FontFace face, char32_t left, char32_t right) const {
    const Face* f = m_faces[static_cast<int>(face)].get();
    if (!f) return 0;
    return stbtt_GetCodepointKernAdvance(&f->info, static_cast<int>(left),
                                         static_cast<int>(right)) *
           f->scale;
}

void UiAtlas::markDirty(int y, int h) {
    m_dirtyFirst = std::min(m_dirtyFirst, y);
    m_dirtyLast = std::max(m_dirtyLast, y + h);
}

bool UiAtlas::allocate(int w, int h, int& x, int& y) {
    const int gap = 1;
    if (m_shelfX + w + gap > kWidth) {
        m_shelfY += m_shelfH + gap;
        m_shelfX = 0;
        m_shelfH = 0;
    }
    if (w + gap > kWidth || m_shelfY + h + gap > kHeight) {
        if (!m_full) Log::warnf("interface atlas is full: some glyphs or shapes are not drawn");
        m_full = true;
        return false;
    }
    x = m_shelfX + gap;
    y = m_shelfY + gap;
    m_shelfX += w + gap;
    m_shelfH = std::max(m_shelfH, h);
    return true;
}


namespace {

constexpr float kFar = 1e20f;

// The exact one-dimensional squared distance transform (Felzenszwalb and Huttenlocher):
// d[q] = min over p of (q - p)^2 + f[p]. v and z are scratch of n and n + 1 entries.
void distance1d(const float* f, float* d, int n, int* v, float* z) {
    const float inf = std::numeric_limits<float>::infinity();
    auto cross = [&](int q, int p) {
        return ((f[q] + static_cast<float>(q * q)) - (f[p] + static_cast<float>(p * p))) /
               static_cast<float>(2 * q - 2 * p);
    };
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        float s = cross(q, v[k]);
        while (s <= z[k]) {
            --k;
            s = cross(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < static_cast<float>(q)) ++k;
        float dq = static_cast<float>(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// Squared distance from every pixel to the nearest pixel where seed is set, in place.
void distance2d(std::vector<float>& grid, int w, int h) {
    int n = std::max(w, h);
    std::vector<float> f(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n));
    std::vector<float> z(static_cast<std::size_t>(n) + 1);
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[static_cast<std::size_t>(y)] = grid[static_cast<std::size_t>(y) * w + x];
        distance1d(f.data(), d.data(), h, v.data(), z.data());
        for (int y = 0; y < h; ++y) grid[static_cast<std::size_t>(y) * w + x] = d[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
        float* row = &grid[static_cast<std::size_t>(y) * w];
        std::copy_n(row, w, f.data());
        distance1d(f.data(), row, w, v.data(), z.data());
    }
}

}  // namespace

// A glyph's signed distance image at the baking size, with `pad` pixels around it: the glyph
// is rasterised at kSuper times the size, the exact distances inside and outside are taken
// there and averaged down. Far cheaper than measuring distances to the outline directly.
bool UiAtlas::glyphDistance(const stbtt_fontinfo& info, float scale, int glyph, int pad,
                            std::vector<std::uint8_t>& out, int& w, int& h, int& xoff,
                            int& yoff) {
    constexpr int kSuper = 3;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return false;
    w = x1 - x0 + 2 * pad;
    h = y1 - y0 + 2 * pad;
    xoff = x0 - pad;
    yoff = y0 - pad;
    const int sw = w * kSuper, sh = h * kSuper;
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    const float ss = scale * kSuper;
    stbtt_GetGlyphBitmapBox(&info, glyph, ss, ss, &sx0, &sy0, &sx1, &sy1);
    const int ox = sx0 - xoff * kSuper, oy = sy0 - yoff * kSuper;
    std::vector<unsigned char> cover(static_cast<std::size_t>(sw) * sh, 0);
    if (ox < 0 || oy < 0 || ox + (sx1 - sx0) > sw || oy + (sy1 - sy0) > sh) return false;
    stbtt_MakeGlyphBitmap(&info, &cover[static_cast<std::size_t>(oy) * sw + ox], sx1 - sx0,
                          sy1 - sy0, sw, ss, ss, glyph);
    std::vector<float> toInside(cover.size()), toOutside(cover.size());
    for (std::size_t i = 0; i < cover.size(); ++i) {
        bool in = cover[i] >= 128;
        toInside[i] = in ? 0 : kFar;
        toOutside[i] = in ? kFar : 0;
    }
    distance2d(toInside, sw, sh);
    distance2d(toOutside, sw, sh);
    out.assign(static_cast<std::size_t>(w) * h, 0);
    const float toValue = 128.0f / static_cast<float>(pad);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int j = 0; j < kSuper; ++j)
                for (int i = 0; i < kSuper; ++i) {
                    std::size_t k = static_cast<std::size_t>(y * kSuper + j) * sw + x * kSuper + i;
                    // The outline lies half a pixel from the nearest pixel of the other side.
                    sum += toOutside[k] > 0 ? std::sqrt(toOutside[k]) - 0.5f
                                            : -(std::sqrt(toInside[k]) - 0.5f);
                }
            float d = sum / (kSuper * kSuper) / kSuper;  // baking pixels, positive inside
            out[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint8_t>(std::clamp(128.0f + d * toValue, 0.0f, 255.0f));
        }
    return true;
}

const GlyphInfo& UiAtlas::glyph(FontFace face, char32_t codepoint) {
    static const GlyphInfo kNone{};
    Face* f = m_faces[static_cast<int>(face)].get();
    if (!f) return kNone;
    auto it = f->glyphs.find(codepoint);
    if (it != f->glyphs.end()) return it->second;

    GlyphInfo g;
    int index = stbtt_FindGlyphIndex(&f->info, static_cast<int>(codepoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&f->info, index, &advance, &bearing);
    g.advance = advance * f->scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    std::vector<std::uint8_t> sdf;
    int x = 0, y = 0;
    if (glyphDistance(f->info, f->scale, index, kGlyphPadding, sdf, w, h, xoff, yoff) &&
        allocate(w, h, x, y)) {
        for (int row = 0; row < h; ++row)
            std::copy_n(sdf.data() + static_cast<std::ptrdiff_t>(row) * w, w,
                        &m_pixels[static_cast<std::size_t>(y + row) * kWidth + x]);
        markDirty(y, h);
        g.hasImage = true;
        g.uv = {static_cast<float>(x) / kWidth, static_cast<float>(y) / kHeight,
                static_cast<float>(x + w) / kWidth, static_cast<float>(y + h) / kHeight};
        g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
    }
    return f->glyphs.emplace(codepoint, g).first->second;
}

Vec4 UiAtlas::shapeUv(int shapeIndex) {
    auto it = m_shapes.find(shapeIndex);
    if (it != m_shapes.end()) return it->second;
    const int n = kShapeTile;
    // The tile covers [-1.2, 1.2]^2 so the spread of 0.2 fits around a shape that fills
    // [-1, 1]^2; the stored value is 128 at the edge, 255 at 0.2 inside, 0 at 0.2 outside.
    const float extent = 1.2f, spread = 0.2f;
    int x = 0, y = 0;
    Vec4 uv{0};
    if (allocate(n, n, x, y)) {
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col) {
                Vec2 p{(-1 + 2 * (col + 0.5f) / n) * extent, (1 - 2 * (row + 0.5f) / n) * extent};
                float d = shapeDistance(shapeIndex, p);
                float v = std::clamp(0.5f - 0.5f * d / spread, 0.0f, 1.0f);
                m_pixels[static_cast<std::size_t>(y + row) * kWidth + x + col] =
                    static_cast<std::uint8_t>(std::lround(v * 255));
            }
        markDirty(y, n);
        // Texture coordinates of the [-1, 1] square inside the tile.
        float inset = n * (1 - 1 / extent) / 2;
        uv = {(x + inset) / kWidth, (y + inset) / kHeight, (x + n - inset) / kWidth,
              (y + n - inset) / kHeight};
    }
    m_shapes.emplace(shapeIndex, uv);
    return uv;
}

}  // namespace td::render
