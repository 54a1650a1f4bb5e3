// The interface atlas: one single-channel image holding the glyphs of DejaVu Sans (regular and
// bold) and the image shapes (ui_shapes.h), made as they are first used.
//
// Glyphs are coverage images rasterised with stb_truetype at the pixel size they are drawn at,
// rounded to a size step (glyphSize) so that a few sizes serve all labels; they are drawn at
// most a few percent larger or smaller than rasterised, so text stays crisp. Shapes are
// signed-distance tiles (0..255, the edge at 128, larger inside) that draw smooth edges at
// any size. When the atlas fills up it is emptied and refilled with what is drawn next.
// CPU only: the renderer uploads the rows that changed.
#pragma once

#include "platform/base/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace td::render {

enum class FontFace { Regular, Bold };

// Where the fonts live on this system (fonts-dejavu-core).
inline constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A glyph, in pixels of its rasterised size.
struct GlyphInfo {
    bool hasImage = false;  // false for blanks (space) and when the atlas is full
    Vec4 uv{0};             // u0, v0 (top), u1, v1 (bottom) in the atlas, 0..1
    Vec2 offset{0};         // the image's top-left corner from the pen, x right, y down
    Vec2 size{0};           // the image's size
    float advance = 0;      // pen advance
};

struct FontMetrics {
    float ascent = 0, descent = 0, lineGap = 0;  // pixels of the size asked; descent negative
};

class UiAtlas {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 1024;
    static constexpr int kShapeTile = 96;  // texels of a shape tile

    UiAtlas();
    ~UiAtlas();
    UiAtlas(const UiAtlas&) = delete;
    UiAtlas& operator=(const UiAtlas&) = delete;

    // Reads a TrueType file for the face; false with error naming the file when it cannot.
    bool loadFont(FontFace face, const std::string& path, std::string& error);
    bool hasFont(FontFace face) const;

    // The size step glyphs of `pixels` em size are rasterised at: whole pixels up to 24, then
    // steps of 4 %. [Limits: 1 <= result <= 400]
    static int glyphSize(float pixels);

    // The glyph of a code point at em size `size` (a glyphSize), rasterised into the atlas the
    // first time (the font's missing-glyph box for a code point it lacks).
    GlyphInfo glyph(FontFace face, char32_t codepoint, int size);
    // Kerning between two code points at em size `size`, pixels (usually negative or 0).
    float kerning(FontFace face, char32_t left, char32_t right, float size) const;
    FontMetrics metrics(FontFace face, float size) const;

    // The atlas rectangle (u0, v0 top, u1, v1 bottom) of a distance shape, made the first time.
    Vec4 shapeUv(int shapeIndex);

    // True once something did not fit since the last clear(); what did not fit is drawn
    // blank. The renderer then clears the atlas and lays the interface out again.
    bool overflowed() const { return m_overflowed; }
    // Forgets every glyph and shape; everything is made again as it is asked for.
    void clear();

    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    // Rows [first, last) changed since clearDirty(); empty when first >= last.
    int dirtyFirst() const { return m_dirtyFirst; }
    int dirtyLast() const { return m_dirtyLast; }
    void clearDirty() {
        m_dirtyFirst = kHeight;
        m_dirtyLast = 0;
    }

private:
    struct Face;
    // Reserves a w x h rectangle; false when the atlas is full.
    bool allocate(int w, int h, int& x, int& y);
    void markDirty(int y, int h);

    std::unique_ptr<Face> m_faces[2];
    std::vector<std::uint8_t> m_pixels;
    std::unordered_map<int, Vec4> m_shapes;
    int m_shelfX = 0, m_shelfY = 0, m_shelfH = 0;
    int m_dirtyFirst = kHeight, m_dirtyLast = 0;
    bool m_overflowed = false;
};

}  // namespace td::render
