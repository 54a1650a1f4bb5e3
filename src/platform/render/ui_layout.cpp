/*
 * Turns the world's active canvases into a flat list of quads in window pixels. build first fixes
 * the canvas space that the later steps read, then visit walks each canvas depth first and copies
 * a Frame per object, so one sibling's turn or scale does not reach the next. addImage and
 * addLabel work in canvas units within that frame and make pixels at the end, through toCanvas and
 * then m_space.scale. Text and distance shapes both draw on the shared atlas, so the uv values in
 * the quads hold only until it is cleared.
 */
#include "platform/render/ui_layout.h"

#include "platform/base/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_space.h"
#include "platform/ui/ui_components.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace td::render {

namespace {

// A 2D affine map: p -> a * p.x + b * p.y + t.
struct Affine2 {
    Vec2 a{1, 0}, b{0, 1}, t{0, 0};
    Vec2 apply(Vec2 p) const { return a * p.x + b * p.y + t; }
    Vec2 applyDir(Vec2 v) const { return a * v.x + b * v.y; }
    // The right-hand map is applied first: (A * B).apply(p) equals A.apply(B.apply(p)). Only o.t
    // goes through apply, since the axes are directions and must not pick up this map's
    // translation.
    Affine2 operator*(const Affine2& o) const { return {applyDir(o.a), applyDir(o.b), apply(o.t)}; }
};

// Turning by degrees (counter-clockwise) and scaling about a point.
Affine2 about(Vec2 pivot, float degrees, Vec2 scale) {
    float r = glm::radians(degrees);
    float c = std::cos(r), s = std::sin(r);
    Affine2 m;
    m.a = Vec2(c, s) * scale.x;
    m.b = Vec2(-s, c) * scale.y;
    // Chosen so that the pivot maps to itself. Turning by 90 degrees about (10, 0) at scale 1
    // takes the pivot to (0, 10), so t is (10, -10) and brings it back to (10, 0).
    m.t = pivot - m.applyDir(pivot);
    return m;
}

Vec4 toVec4(const Colour& c) { return {c.r, c.g, c.b, c.a}; }

// Decodes UTF-8; a malformed byte becomes U+FFFD, and so does a whole sequence that is well
// formed but names no character: an overlong form, a value past U+10FFFF, or a surrogate on its
// own (a label typed one UTF-16 unit at a time ends in half of a pair for a moment), so the
// font is only ever asked for characters and the rest of the line keeps its place.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Width of a run of code points, pixels of glyph size `size`.
float runWidth(UiAtlas& atlas, FontFace face, const std::u32string& s, int size) {
    float w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The pen must advance here just as it does when layoutText places the glyphs, or centred
        // and right-aligned lines would sit off their mark. glyph also rasterises on first use, so
        // measuring alone can fill the atlas.
        if (i > 0) w += atlas.kerning(face, s[i - 1], s[i], static_cast<float>(size));
        w += atlas.glyph(face, s[i], size).advance;
    }
    return w;
}

// Greedy wrapping of one paragraph at spaces to maxWidth (pixels of glyph size `size`).
void wrapParagraph(UiAtlas& atlas, FontFace face, const std::u32string& para, float maxWidth,
                   int size, std::vector<std::u32string>& lines) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : para) {
        if (c == U' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) {
        // A blank paragraph still takes up a line. This also keeps the line list from being empty,
        // which the unsigned lines.size() - 1 in layoutText relies on.
        lines.emplace_back();
        return;
    }
    std::u32string line;
    for (std::u32string& w : words) {
        if (line.empty()) {
            line = std::move(w);
            continue;
        }
        std::u32string candidate = line + U' ' + w;
        // The whole candidate is measured again because kerning on both sides of the space counts.
        // A single word wider than maxWidth is not broken; it gets a line of its own, and
        // layoutText then tries a smaller size.
        if (runWidth(atlas, face, candidate, size) <= maxWidth) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = std::move(w);
        }
    }
    lines.push_back(std::move(line));
}

}  // namespace

CanvasSpace canvasSpaceFor(Vec2 screen, const ScreenStrips& strips) {
    CanvasSpace s;
    s.screen = glm::max(screen, Vec2(1));
    s.scale = canvasScale(s.screen, strips);
    s.size = canvasSize(s.screen, strips);
    return s;
}

TextBlock layoutText(UiAtlas& atlas, FontFace face, std::string_view text, float fontSize,
                     std::string_view align, const Vec4& rect, float pixelsPerUnit) {
    TextBlock block;
    if (fontSize <= 0 || pixelsPerUnit <= 0) return block;
    std::u32string all = decodeUtf8(text);
    std::vector<std::u32string> paragraphs(1);
    for (char32_t c : all) {
        if (c == U'\n') paragraphs.emplace_back();
        else if (c != U'\r') paragraphs.back().push_back(c == U'\t' ? U' ' : c);
    }

    // Glyphs are measured and drawn at the size step nearest to the size on screen; k turns
    // their pixels into canvas units.
    float size = fontSize;
    int px = 1;
    float k = 1;
    FontMetrics m;
    std::vector<std::u32string> lines;
    std::vector<float> widths;
    // Both lambdas read m and k by reference, so they follow the latest attempt. A block of n
    // lines is n - 1 line heights plus one box height, as no gap follows the last line.
    auto lineHeight = [&] { return (m.ascent - m.descent + m.lineGap) * k; };
    auto boxHeight = [&] { return (m.ascent - m.descent) * k; };
    for (int attempt = 0; attempt < 6; ++attempt) {
        px = UiAtlas::glyphSize(size * pixelsPerUnit);
        k = size / static_cast<float>(px);
        m = atlas.metrics(face, static_cast<float>(px));
        lines.clear();
        float maxWidth = rect.z > 0 ? rect.z / k : 1e9f;
        for (const std::u32string& p : paragraphs) wrapParagraph(atlas, face, p, maxWidth, px, lines);
        widths.clear();
        float widest = 0;
        for (const std::u32string& l : lines) {
            widths.push_back(runWidth(atlas, face, l, px) * k);
            widest = std::max(widest, widths.back());
        }
        float height = (lines.size() - 1) * lineHeight() + boxHeight();
        float fit = 1;
        if (rect.z > 0 && widest > rect.z) fit = std::min(fit, rect.z / widest);
        if (rect.w > 0 && height > rect.w) fit = std::min(fit, rect.w / height);
        if (fit >= 1 || size <= fontSize * 0.5f) break;
        // One step takes away at most about a fifth, because smaller text may wrap into fewer
        // lines and need less shrinking than the ratio says. With font size 40 and text twice too
        // tall, the next size is 40 * 0.8 * 0.99 = 31.68; the floor is 20.
        size = std::max(fontSize * 0.5f, size * std::max(fit, 0.8f) * 0.99f);
    }

    block.fontSize = size;
    block.lines = static_cast<int>(lines.size());
    float blockHeight = (lines.size() - 1) * lineHeight() + boxHeight();
    // y grows upward, so this is the block's upper edge. In a rectangle at y 100 and 60 high, a
    // block of 40 starts at 150; one that is too tall sticks out equally above and below.
    float top = rect.y + rect.w - (rect.w - blockHeight) * 0.5f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        float baseline = top - m.ascent * k - static_cast<float>(i) * lineHeight();
        float x = rect.x;
        if (align == "center") x = rect.x + (rect.z - widths[i]) * 0.5f;
        else if (align == "right") x = rect.x + rect.z - widths[i];
        const std::u32string& line = lines[i];
        for (std::size_t j = 0; j < line.size(); ++j) {
            if (j > 0) x += atlas.kerning(face, line[j - 1], line[j], static_cast<float>(px)) * k;
            GlyphInfo g = atlas.glyph(face, line[j], px);
            if (g.hasImage) {
                // Glyph offsets run downward from the baseline while canvas y runs upward, hence
                // the subtraction. With k 1, baseline 100, offset.y -10 and height 12, the image
                // spans 98 to 110.
                Vec2 min{x + g.offset.x * k, baseline - (g.offset.y + g.size.y) * k};
                Vec2 max{x + (g.offset.x + g.size.x) * k, baseline - g.offset.y * k};
                block.glyphs.push_back({min, max, g.uv});
            }
            x += g.advance * k;
        }
    }
    return block;
}

// What a parent hands to its children. rect stays upright and unscaled; turning and scaling gather
// in toCanvas alone, so a child's rectangle is worked out without regard to how its parents are
// turned.
struct UiLayout::Frame {
    Vec4 rect{0};       // canvas units, in the frame of `toCanvas`
    Affine2 toCanvas;   // this element's frame to canvas units
    float unitScale = 1;  // how much `toCanvas` scales lengths
};

void UiLayout::build(World& world, Vec2 screenPixels, std::vector<UiQuad>& out) {
    ScreenStrips strips = stripsOf(world);
    m_space = canvasSpaceFor(screenPixels, strips);
    for (SceneObject* canvas : outerCanvasesInDrawOrder(world)) {
        Frame root;
        root.rect = canvasArea(m_space.screen, strips, canvas->find<Canvas>()->fullScreen);
        visit(*canvas, root, out);
    }
}

void UiLayout::visit(SceneObject& o, const Frame& parent, std::vector<UiQuad>& out) {
    if (!o.activeInScene()) return;
    Frame f = parent;
    Button* button = o.find<Button>();
    bool pressed = button && button->held && button->interactable;
    if (UiRect* r = o.find<UiRect>()) {
        f.rect = r->rectIn(parent.rect);
        float turn = r->rotation;
        if (o.localRotation() != Quat(1, 0, 0, 0)) {
            float z = o.localEuler().z;
            turn += z > 180 ? z - 360 : z;
        }
        Vec2 scale{o.localScale().x, o.localScale().y};
        if (pressed) scale *= 0.95f;
        if (turn != 0 || scale != Vec2(1)) {
            Vec2 pivot{f.rect.x + f.rect.z * r->pivot.x, f.rect.y + f.rect.w * r->pivot.y};
            // The pivot is given in the parent's frame, so the element's own turn and scale come
            // first and the parent's map after. Swapping the factors would turn the element about
            // the wrong point.
            f.toCanvas = parent.toCanvas * about(pivot, turn, scale);
            // The geometric mean of the two axes stands in for a single scale: (2, 0.5) gives 1.
            // Taking abs lets a mirrored element, with one negative axis, through the root.
            f.unitScale = parent.unitScale * std::sqrt(std::abs(scale.x * scale.y));
        }
    }
    if (Image* img = o.find<Image>(); img && img->enabled) {
        Vec4 colour = toVec4(img->colour);
        if (button && !button->interactable) colour *= Vec4(0.7f, 0.7f, 0.7f, 1);
        else if (pressed) colour *= toVec4(button->pressedColour);
        addImage(o, f, colour, out);
    }
    addLabel(o, f, out);
    for (SceneObject* c : o.children()) visit(*c, f, out);
}

void UiLayout::addImage(SceneObject& o, const Frame& f, Vec4 colour, std::vector<UiQuad>& out) {
    const Image& img = *o.find<Image>();
    if (colour.w <= 0.001f) return;
    ShapeInfo shape;
    bool known = findShape(img.shape, shape);
    FillMode fill = FillMode::None;
    if (img.fillMethod == "horizontal") fill = FillMode::Horizontal;
    else if (img.fillMethod == "vertical") fill = FillMode::Vertical;
    else if (img.fillMethod == "radial") fill = FillMode::Radial;
    else if (img.fillMethod != "none" && img.fillMethod != "") known = false;
    // One entry per object, so a wrong name is logged once and not with each build. The image is
    // still drawn: an unknown fill method leaves fill at None, an unknown shape leaves ShapeInfo's
    // initial values.
    if (!known && std::find(m_reported.begin(), m_reported.end(), &o) == m_reported.end()) {
        m_reported.push_back(&o);
        Log::contentf("{}: Image has an unknown shape '{}' or fill method '{}'", o.path(),
                      img.shape, img.fillMethod);
    }
    float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (fill != FillMode::None && amount <= 0) return;

    Vec4 r = f.rect;
    if (shape.keepAspect) {
        float side = std::min(r.z, r.w);
        r = {r.x + (r.z - side) * 0.5f, r.y + (r.w - side) * 0.5f, side, side};
    }
    if (r.z <= 0 || r.w <= 0) return;
    const float px = m_space.scale;
    auto makeQuad = [&](Vec2 offset) {
        UiQuad q;
        Vec2 c[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
        for (int i = 0; i < 4; ++i) q.corner[i] = f.toCanvas.apply(c[i] + offset) * px;
        q.kind = shape.kind;
        q.sizePx = Vec2(r.z, r.w) * f.unitScale * px;
        // Round corners: a quarter of the shorter side, at most 36 canvas units.
        q.radiusPx = std::min(std::min(q.sizePx.x, q.sizePx.y) * 0.25f, 36 * f.unitScale * px);
        if (shape.kind == ShapeKind::Distance) q.uv = m_atlas.shapeUv(shape.index);
        q.fill = fill;
        q.fillAmount = amount;
        q.source = &o;
        return q;
    };
    // Rounded buttons and discs get a soft shadow and a gentle gloss, as buttons in a phone
    // game do; plain rectangles (backgrounds, dimmers), large panels and pictograms stay flat.
    bool raised = (shape.kind == ShapeKind::Rounded || img.shape == "circle") &&
                  fill == FillMode::None && colour.w > 0.5f && std::min(r.z, r.w) >= 40 &&
                  std::max(r.z, r.w) <= 600;
    if (raised) {
        // A button 100 units on its shorter side drops its shadow by 6; one of 40 is raised from
        // 2.4 to 3, and one of 300 is held to 12.
        float drop = std::clamp(std::min(r.z, r.w) * 0.06f, 3.0f, 12.0f);
        UiQuad s = makeQuad({0, -drop});
        s.colour = {0, 0, 0, 0.22f * colour.w};
        s.softness = shape.kind == ShapeKind::Rounded ? drop * px * 1.5f : 0.12f;
        out.push_back(s);
    }
    UiQuad q = makeQuad({0, 0});
    q.colour = colour;
    if (raised) q.shade = 0.12f;
    // Discs and rings: only the band around their edges needs the shape's distances.
    auto roundShape = [&](UiQuad& u) {
        if (img.shape == "circle") {
            u.round = true;
            u.coreRadius = 1.0f;
        } else if (img.shape == "ring") {
            u.round = true;
            u.coreRadius = 0.72f;  // the ring's inner edge
            u.hollow = true;
        }
    };
    roundShape(q);
    // out.back() is still the shadow here, as the image itself goes in on the next line. Pushing q
    // first would leave the shadow unmarked.
    if (raised) roundShape(out.back());
    out.push_back(q);
}

void UiLayout::addLabel(SceneObject& o, const Frame& f, std::vector<UiQuad>& out) {
    TextLabel* label = o.find<TextLabel>();
    if (!label || !label->enabled || label->text.empty() || label->colour.a <= 0.001f) return;
    FontFace face = label->bold ? FontFace::Bold : FontFace::Regular;
    if (!m_atlas.hasFont(face)) face = label->bold ? FontFace::Regular : FontFace::Bold;
    if (!m_atlas.hasFont(face)) return;
    // The pixel scale includes unitScale so that glyphs are rasterised near the size they have on
    // screen; the block itself stays in unscaled canvas units, and toCanvas does the scaling.
    TextBlock block = layoutText(m_atlas, face, label->text, label->fontSize, label->align, f.rect,
                                 m_space.scale * f.unitScale);
    const float px = m_space.scale;
    Vec4 colour = toVec4(label->colour);
    auto emit = [&](Vec2 offset, Vec4 c, float softness) {
        for (const TextBlock::Glyph& g : block.glyphs) {
            UiQuad q;
            Vec2 p[4] = {{g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y}, {g.min.x, g.max.y}};
            for (int i = 0; i < 4; ++i) q.corner[i] = f.toCanvas.apply(p[i] + offset) * px;
            q.kind = ShapeKind::Distance;
            q.coverage = true;
            q.uv = g.uv;
            q.colour = c;
            q.softness = softness;
            q.source = &o;
            out.push_back(q);
        }
    };
    // Light text gets a soft dark shadow so it reads over the scene and the sky.
    float luminance = 0.3f * colour.x + 0.59f * colour.y + 0.11f * colour.z;
    if (luminance > 0.6f) {
        // At font size 40 the shadow sits 1.8 units lower and 1.08 to the right. It is emitted for
        // the whole text before the text itself, so no glyph's shadow covers its neighbour.
        float d = block.fontSize * 0.045f;
        emit({d * 0.6f, -d}, {0, 0, 0, 0.4f * colour.w}, 0);
    }
    emit({0, 0}, colour, 0);
}

}  // namespace td::render
