/*
 * Packs glyph bitmaps and shape tiles into one byte image on demand and remembers where they went.
 * glyph and shapeUv look in their caches first; on a miss they reserve a rectangle with allocate,
 * write its texels and widen the dirty row range. Space is handed out in shelves and not freed
 * singly, so a failed reservation raises the overflow flag, which stays up until clear empties
 * image and caches together. Rectangles returned before a clear must not be used after it.
 */
#include "platform/render/ui_atlas.h"

#include "platform/render/ui_shapes.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace td::render {

struct UiAtlas::Face {
    // stb_truetype keeps a pointer into these bytes instead of copying them, so they must stay in
    // place and unchanged while info is in use.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    // Glyphs by (size << 21 | code point).
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs;
};

UiAtlas::UiAtlas() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, 0) {}
// Defined here, where Face is complete, because destroying the unique_ptrs needs the full type.
UiAtlas::~UiAtlas() = default;

bool UiAtlas::loadFont(FontFace face, const std::string& path, std::string& error) {
    auto f = std::make_unique<Face>();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the font " + path;
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    f->data.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    bool read = size > 0 && std::fread(f->data.data(), 1, f->data.size(), file) == f->data.size();
    std::fclose(file);
    int offset = read ? stbtt_GetFontOffsetForIndex(f->data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
        error = "not a TrueType font: " + path;
        return false;
    }
    // Stored only once parsing has succeeded, so a failed load leaves an earlier face in place.
    m_faces[static_cast<int>(face)] = std::move(f);
    return true;
}

bool UiAtlas::hasFont(FontFace face) const { return m_faces[static_cast<int>(face)] != nullptr; }

int UiAtlas::glyphSize(float pixels) {
    // The negated test also sends NaN to 1.
    if (!(pixels > 1)) return 1;
    if (pixels <= 24) return static_cast<int>(std::lround(pixels));
    // For 50 pixels this is 18.7 steps, rounded to 19; 24 * 1.04^19 is 50.6, so the glyphs are
    // made at 51.
    int step = static_cast<int>(std::lround(std::log(pixels / 24.0f) / std::log(1.04f)));
    return std::min(400, static_cast<int>(std::lround(24.0f * std::pow(1.04f, static_cast<float>(step)))));
}

FontMetrics UiAtlas::metrics(FontFace face, float size) const {
    const Face* f = m_faces[static_cast<int>(face)].get();
    if (!f) return {size * 0.8f, -size * 0.2f, 0};
    float scale = stbtt_ScaleForMappingEmToPixels(&f->info, size);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&f->info, &a, &d, &g);
    return {a * scale, d * scale, g * scale};
}

float UiAtlas::kerning(FontFace face, char32_t left, char32_t right, float size) const {
    const Face* f = m_faces[static_cast<int>(face)].get();
    if (!f) return 0;
    return stbtt_GetCodepointKernAdvance(&f->info, static_cast<int>(left), static_cast<int>(right)) *
           stbtt_ScaleForMappingEmToPixels(&f->info, size);
}

void UiAtlas::markDirty(int y, int h) {
    m_dirtyFirst = std::min(m_dirtyFirst, y);
    m_dirtyLast = std::max(m_dirtyLast, y + h);
}

bool UiAtlas::allocate(int w, int h, int& x, int& y) {
    const int gap = 1;  // an empty texel between neighbours, so filtering never mixes them
    // Items sit side by side on a shelf as tall as its tallest item, and one that would cross the
    // right edge opens a new shelf below. In an empty atlas ten 96-texel tiles take 970 columns,
    // so the eleventh starts the next shelf, at y = 98.
    if (m_shelfX + w + gap > kWidth) {
        m_shelfY += m_shelfH + gap;
        m_shelfX = 0;
        m_shelfH = 0;
    }
    if (w + gap > kWidth || m_shelfY + h + gap > kHeight) {
        m_overflowed = true;
        return false;
    }
    x = m_shelfX + gap;
    y = m_shelfY + gap;
    m_shelfX += w + gap;
    m_shelfH = std::max(m_shelfH, h);
    return true;
}

void UiAtlas::clear() {
    for (auto& f : m_faces)
        if (f) f->glyphs.clear();
    m_shapes.clear();
    // Rows below the last shelf are still zero, so the fill stops there. It must run before the
    // shelf is reset, and the gaps depend on it: stale texels would bleed into new neighbours.
    std::fill(m_pixels.begin(), m_pixels.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(m_shelfY + m_shelfH + 2, kHeight)) * kWidth,
              0);
    markDirty(0, std::min(m_shelfY + m_shelfH + 2, kHeight));
    m_shelfX = m_shelfY = m_shelfH = 0;
    m_overflowed = false;
}

GlyphInfo UiAtlas::glyph(FontFace face, char32_t codepoint, int size) {
    Face* f = m_faces[static_cast<int>(face)].get();
    if (!f) return {};
    size = std::clamp(size, 1, 400);
    // 21 bits hold any Unicode code point, up to 0x10FFFF, so size and code never overlap in the
    // key.
    std::uint64_t key = (static_cast<std::uint64_t>(size) << 21) | (codepoint & 0x1FFFFF);
    auto it = f->glyphs.find(key);
    if (it != f->glyphs.end()) return it->second;

    GlyphInfo g;
    const float scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(size));
    int index = stbtt_FindGlyphIndex(&f->info, static_cast<int>(codepoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&f->info, index, &advance, &bearing);
    g.advance = advance * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&f->info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    int x = 0, y = 0;
    if (w > 0 && h > 0 && allocate(w, h, x, y)) {
        stbtt_MakeGlyphBitmap(&f->info, &m_pixels[static_cast<std::size_t>(y) * kWidth + x], w, h,
                              kWidth, scale, scale, index);
        markDirty(y, h);
        g.hasImage = true;
        g.uv = {static_cast<float>(x) / kWidth, static_cast<float>(y) / kHeight,
                static_cast<float>(x + w) / kWidth, static_cast<float>(y + h) / kHeight};
        g.offset = {static_cast<float>(x0), static_cast<float>(y0)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
    } else if (w > 0 && h > 0) {
        // The advance is already set, so text keeps its spacing around the missing image.
        return g;  // not kept: made again after the atlas is cleared
    }
    // Blanks such as the space are kept too, with an advance but no image.
    f->glyphs.emplace(key, g);
    return g;
}

Vec4 UiAtlas::shapeUv(int shapeIndex) {
    auto it = m_shapes.find(shapeIndex);
    if (it != m_shapes.end()) return it->second;
    const int n = kShapeTile;
    // The tile covers [-1.2, 1.2]^2 so the spread of 0.2 fits around a shape that fills
    // [-1, 1]^2; the stored value is 128 at the edge, 255 at 0.2 inside, 0 at 0.2 outside.
    const float extent = 1.2f, spread = 0.2f;
    int x = 0, y = 0;
    // The zero rectangle is not cached, so the shape is tried again on the next call.
    if (!allocate(n, n, x, y)) return Vec4(0);
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            // Row 0 is the top of the tile, so p.y runs down from near +1.2 while row grows.
            Vec2 p{(-1 + 2 * (col + 0.5f) / n) * extent, (1 - 2 * (row + 0.5f) / n) * extent};
            float d = shapeDistance(shapeIndex, p);
            float v = std::clamp(0.5f - 0.5f * d / spread, 0.0f, 1.0f);
            m_pixels[static_cast<std::size_t>(y + row) * kWidth + x + col] =
                static_cast<std::uint8_t>(std::lround(v * 255));
        }
    markDirty(y, n);
    // Texture coordinates of the [-1, 1] square inside the tile.
    float inset = n * (1 - 1 / extent) / 2;
    // With n = 96 the inset is 8 texels a side, which leaves 80 for the shape itself.
    Vec4 uv{(x + inset) / kWidth, (y + inset) / kHeight, (x + n - inset) / kWidth,
            (y + n - inset) / kHeight};
    m_shapes.emplace(shapeIndex, uv);
    return uv;
}

}  // namespace td::render
