// The interface atlas: one single-channel image holding signed-distance tiles of the glyphs of
// DejaVu Sans (regular and bold, rasterised with stb_truetype as they are first used, their
// distances measured on a three times finer raster) and of
// the image shapes (ui_shapes.h). Distances are stored as 0..255 with the edge at 128 and
// larger inside, so that one shader draws text and shapes with smooth edges at any size.
// CPU only: the renderer uploads the rows that changed (dirtyRows).
#pragma once

#include "platform/base/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct stbtt_fontinfo;

namespace td::render {

enum class FontFace { Regular, Bold };

// Where the fonts live on this system (fonts-dejavu-core).
inline constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A glyph, in pixels of the baking size (kBakeEm); scale by fontSize / kBakeEm to draw.
struct GlyphInfo {
    bool hasImage = false;  // false for blanks (space) and when the atlas is full
    Vec4 uv{0};             // u0, v0 (top), u1, v1 (bottom) in the atlas, 0..1
    Vec2 offset{0};         // the image's top-left corner from the pen, x right, y down
    Vec2 size{0};           // the image's size
    float advance = 0;      // pen advance
};

struct FontMetrics {
    float ascent = 0, descent = 0, lineGap = 0;  // baking pixels; descent is negative
};

class UiAtlas {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 2048;
    static constexpr float kBakeEm = 44;   // em size of baked glyphs, pixels
    static constexpr int kGlyphPadding = 6;  // distance spread around a glyph, pixels
    static constexpr int kShapeTile = 96;    // texels of a shape tile

    UiAtlas();
    ~UiAtlas();
    UiAtlas(const UiAtlas&) = delete;
    UiAtlas& operator=(const UiAtlas&) = delete;

    // Reads a TrueType file for the face; false with error naming the file when it cannot.
    bool loadFont(FontFace face, const std::string& path, std::string& error);
    bool hasFont(FontFace face) const;

    // The glyph of a code point (the font's missing-glyph box for one it lacks), rasterised into
    // the atlas the first time. Only valid while no other glyph is asked for.
    const GlyphInfo& glyph(FontFace face, char32_t codepoint);
    // Kerning between two code points, baking pixels (usually negative or 0).
    float kerning(FontFace face, char32_t left, char32_t right) const;
    FontMetrics metrics(FontFace face) const;

    // The atlas rectangle (u0, v0 top, u1, v1 bottom) of a distance shape, made the first time.
    Vec4 shapeUv(int shapeIndex);

    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    // Rows [first, last) changed since clearDirty(); empty when first >= last.
    int dirtyFirst() const { return m_dirtyFirst; }
    int dirtyLast() const { return m_dirtyLast; }
    void clearDirty() {
        m_dirtyFirst = kHeight;
        m_dirtyLast = 0;
    }
    // False once something did not fit (reported once as a warning).
    bool full() const { return m_full; }

private:
    struct Face;
    static bool glyphDistance(const ::stbtt_fontinfo& info, float scale, int glyph, int pad,
                              std::vector<std::uint8_t>& out, int& w, int& h, int& xoff,
                              int& yoff);
    // Reserves a w x h rectangle; false when the atlas is full.
    bool allocate(int w, int h, int& x, int& y);
    void markDirty(int y, int h);

    std::unique_ptr<Face> m_faces[2];
    std::vector<std::uint8_t> m_pixels;
    std::unordered_map<int, Vec4> m_shapes;
    int m_shelfX = 0, m_shelfY = 0, m_shelfH = 0;
    int m_dirtyFirst = kHeight, m_dirtyLast = 0;
    bool m_full = false;
};

}  // namespace td::render
