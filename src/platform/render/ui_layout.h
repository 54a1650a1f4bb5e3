// The interface, laid out for drawing: every active canvas of the world becomes a list of
// quads in window pixels (origin bottom left), in drawing order. CPU only, so that where
// things land can be checked without a GPU; the renderer turns the quads into vertices.
//
// Canvas space is the interface's (platform/ui/canvas_space.h): the 1920x1080 frame fitted
// inside the screen, the canvas covering it, one scale for both axes, so a finger lands on what
// is drawn under it; each canvas is laid out in its area (below the ad banner's strip unless
// it is fullScreen).
//
// Drawing order: canvases by sortOrder (lowest first; equal ones in scene order), and inside a
// canvas depth first in scene order: an object's image, then its label, then its children.
// An element's rectangle comes from its UiRect within its parent's (objects without a UiRect
// pass their parent's rectangle on); UiRect::rotation plus the object's own z turn it about
// its pivot, counter-clockwise, and the object's scale scales it about the pivot, children
// included. A held button is drawn in its pressed look (its image tinted by pressedColour,
// its subtree a little smaller); a button that is not interactable is drawn dimmed.
#pragma once

#include "platform/base/math.h"
#include "platform/render/ui_atlas.h"
#include "platform/render/ui_shapes.h"
#include "platform/ui/canvas_space.h"

#include <string_view>
#include <vector>

namespace td {
class World;
class SceneObject;
}  // namespace td

namespace td::render {

struct CanvasSpace {
    Vec2 screen{0};  // pixels
    Vec2 size{0};    // canvas units
    float scale = 1;  // pixels per canvas unit
};
// The canvas on a screen of this many pixels (any pixel unit: only the ratio of pixels to
// canvas units depends on it), with the strips kept along its edges.
CanvasSpace canvasSpaceFor(Vec2 screenPixels, const ScreenStrips& strips = {});

enum class FillMode { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

struct UiQuad {
    // Pixels, origin bottom left, for the quad's local corners (0,0), (1,0), (1,1), (0,1).
    Vec2 corner[4];
    Vec4 uv{0};  // Distance quads: atlas rectangle (u0, v0 top, u1, v1 bottom)
    Vec4 colour{1};  // straight alpha
    ShapeKind kind = ShapeKind::Solid;
    Vec2 sizePx{0};       // the quad's own size in pixels, before turning
    float radiusPx = 0;   // Rounded: corner radius
    FillMode fill = FillMode::None;
    float fillAmount = 1;
    float softness = 0;   // widens the edge (soft shadows): pixels for Rounded, else 0..0.5
    float shade = 0;      // darkens toward the bottom by this much (a gentle gloss)
    // Distance quads of round shapes (discs, rings): the shape lies within the ellipse inscribed
    // in the quad, and within `coreRadius` of it (a fraction of that ellipse) it is wholly
    // inside (drawn as plain colour) or, for a `hollow` shape, wholly outside (not drawn).
    bool round = false;
    float coreRadius = 0;
    bool hollow = false;
    bool coverage = false;  // Distance quads: the atlas holds coverage (glyphs), not distance
    const SceneObject* source = nullptr;  // the object it was made for
};

// Laid-out text: glyph quads in a rectangle (canvas units, origin bottom left).
struct TextBlock {
    struct Glyph {
        Vec2 min, max;  // corners, canvas units
        Vec4 uv;
    };
    std::vector<Glyph> glyphs;
    float fontSize = 0;  // the size used after shrinking to fit
    int lines = 0;
};

// Lays text out in rect (x, y, w, h): wrapped at spaces to the width, lines centred
// vertically, aligned left, centre or right; shrunk (to half the size at most) when it would
// not fit. Text is UTF-8; '\n' breaks a line. pixelsPerUnit: the screen pixels of one canvas
// unit there, which picks the glyphs' size.
TextBlock layoutText(UiAtlas& atlas, FontFace face, std::string_view text, float fontSize,
                     std::string_view align, const Vec4& rect, float pixelsPerUnit);

class UiLayout {
public:
    explicit UiLayout(UiAtlas& atlas) : m_atlas(atlas) {}
    // Appends the quads of every active canvas of world for a screen of screenPixels.
    void build(World& world, Vec2 screenPixels, std::vector<UiQuad>& out);

private:
    struct Frame;
    void visit(SceneObject& o, const Frame& parent, std::vector<UiQuad>& out);
    void addImage(SceneObject& o, const Frame& f, Vec4 colour, std::vector<UiQuad>& out);
    void addLabel(SceneObject& o, const Frame& f, std::vector<UiQuad>& out);

    UiAtlas& m_atlas;
    CanvasSpace m_space;
    std::vector<const SceneObject*> m_reported;  // unknown shapes, reported once
};

}  // namespace td::render
