#include "platform/render/ui_atlas.h"

#include "platform/base/log.h"
#include "platform/render/ui_shapes.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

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
    unsigned char* sdf =
        stbtt_GetGlyphSDF(&f->info, f->scale, index, kGlyphPadding, 128,
                          128.0f / kGlyphPadding, &w, &h, &xoff, &yoff);
    int x = 0, y = 0;
    if (sdf && w > 0 && h > 0 && allocate(w, h, x, y)) {
        for (int row = 0; row < h; ++row)
            std::copy_n(sdf + static_cast<std::ptrdiff_t>(row) * w, w,
                        &m_pixels[static_cast<std::size_t>(y + row) * kWidth + x]);
        markDirty(y, h);
        g.hasImage = true;
        g.uv = {static_cast<float>(x) / kWidth, static_cast<float>(y) / kHeight,
                static_cast<float>(x + w) / kWidth, static_cast<float>(y + h) / kHeight};
        g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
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
