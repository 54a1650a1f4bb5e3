// Where the interface lands on the screen: anchors and pivots at several screen shapes, turns,
// the drawing order, the pressed look, what is hidden, pictograms' proportions and labels.
#include "platform/render/ui_layout.h"
#include "platform/ui/ui_components.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace td;
using namespace td::render;

namespace {

// Takes the minimum and maximum over all four corners, so the result is the upright box around the
// quad even when it is turned and corner[0] is no longer its lowest left point. Corners (1010,
// 440) and (910, 640) at opposite ends give {910, 440, 100, 200}.
Vec4 bounds(const UiQuad& q) {
    Vec2 lo = glm::min(glm::min(q.corner[0], q.corner[1]), glm::min(q.corner[2], q.corner[3]));
    Vec2 hi = glm::max(glm::max(q.corner[0], q.corner[1]), glm::max(q.corner[2], q.corner[3]));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty world and a
// layout that has reported nothing yet. The helpers describe elements in canvas units, build()
// turns the world into quads measured in screen pixels, and own() finds the quad a given object
// produced.
class Layout : public ::testing::Test {
protected:
    Layout() : layout(atlas) {
        std::string error;
        // A constructor cannot hold ASSERT_ macros, since they return from the function. A missing
        // font is therefore recorded as a failure while the test body still runs.
        EXPECT_TRUE(atlas.loadFont(FontFace::Regular, kRegularFontPath, error)) << error;
        EXPECT_TRUE(atlas.loadFont(FontFace::Bold, kBoldFontPath, error)) << error;
    }
    // Callers keep the returned reference while they create further objects, so these tests rely
    // on the world leaving existing objects where they are in memory.
    SceneObject& canvas(int sortOrder = 0) {
        SceneObject& c = world.createObject("Canvas");
        c.add<Canvas>()->sortOrder = sortOrder;
        return c;
    }
    // Both anchors are set to the same point, which makes `size` the element's full extent in
    // canvas units. Elements that stretch between two different anchors are set up by hand in
    // their own test.
    SceneObject& element(SceneObject& parent, const char* name, Vec2 anchor, Vec2 pivot, Vec2 pos,
                         Vec2 size) {
        SceneObject& o = world.createObject(name, &parent);
        auto* r = o.add<UiRect>();
        r->anchorMin = r->anchorMax = anchor;
        r->pivot = pivot;
        r->anchoredPosition = pos;
        r->size = size;
        return o;
    }
    // Returns the component itself, so a test can change it between two builds and see the
    // difference without adding it again.
    Image& image(SceneObject& o, const char* shape, Colour c = {1, 1, 1, 1}) {
        auto* i = o.add<Image>();
        i->shape = shape;
        i->colour = c;
        return *i;
    }
    // Each call lays out the world as it is now into a new list, so quads from an earlier call can
    // be compared with later ones. Their `source` pointers refer to objects in `world`.
    std::vector<UiQuad> build(Vec2 screen) {
        std::vector<UiQuad> out;
        layout.build(world, screen, out);
        return out;
    }
    // The quad drawn for the object's own image or label (not a shadow under it).
    static const UiQuad* own(const std::vector<UiQuad>& quads, const SceneObject& o) {
        // The last match wins, and black below half opacity counts as a shadow: {0, 0, 0, 0.4} is
        // skipped, {0, 0, 0, 1} is not. The result points into `quads`, so it must not be followed
        // once that vector is gone or replaced; null means the object drew nothing of its own.
        const UiQuad* found = nullptr;
        for (const UiQuad& q : quads)
            if (q.source == &o && !(q.colour.x == 0 && q.colour.y == 0 && q.colour.z == 0 && q.colour.w < 0.5f))
                found = &q;
        return found;
    }

    World world;
    // Must stay declared before `layout`, whose initialiser takes it: members are constructed in
    // the order of declaration, whatever the constructor's list says.
    UiAtlas atlas;
    UiLayout layout;
};

// `screen` and `pixels` are in pixels, while `pos` and `size` are in canvas units; the expected
// values carry the scale between the two.
struct AnchorCase {
    Vec2 screen;
    Vec2 anchor, pivot, pos, size;
    Vec4 pixels;  // expected x, y, w, h (origin bottom left)
};

class Anchors : public Layout, public ::testing::WithParamInterface<AnchorCase> {};

// For the first case a unit is min(1280 / 1920, 720 / 1080) = 0.667 pixels. The pivot is the
// element's top right corner, 30 units in from the screen's, so its left edge lies 30 + 130 = 160
// units from the right: x = 1280 - 106.67 = 1173.33, and the width is 130 * 0.667 = 86.67. In the
// lifted case the centre is at 540 + 100 = 640, so the bottom edge is at 640 - 150 = 490.
TEST_P(Anchors, PlaceTheElementWhereTheCanvasSays) {
    const AnchorCase& c = GetParam();
    SceneObject& e = element(canvas(), "E", c.anchor, c.pivot, c.pos, c.size);
    image(e, "rect");
    auto quads = build(c.screen);
    const UiQuad* q = own(quads, e);
    ASSERT_NE(q, nullptr);
    Vec4 b = bounds(*q);
    // The tolerance absorbs float rounding, as scales such as 720 / 1080 have no exact binary
    // form.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], c.pixels[i], 0.05f) << "component " << i;
}

// One canvas unit is min(width / 1920, height / 1080) pixels; the canvas covers the screen.
INSTANTIATE_TEST_SUITE_P(
    Screens, Anchors,
    ::testing::Values(
        // The pause button at the top right, 30 units in from the corner.
        AnchorCase{{1280, 720}, {1, 1}, {1, 1}, {-30, -30}, {130, 130},
                   {1280 - 160 * (720 / 1080.0f), 720 - 160 * (720 / 1080.0f), 130 * (720 / 1080.0f), 130 * (720 / 1080.0f)}},
        AnchorCase{{2400, 1080}, {1, 1}, {1, 1}, {-30, -30}, {130, 130}, {2400 - 160, 1080 - 160, 130, 130}},
        // 4:3: the 1920 units fit the width (1024 / 1920 pixels a unit), the canvas is taller.
        AnchorCase{{1024, 768}, {1, 1}, {1, 1}, {-30, -30}, {130, 130},
                   {1024 - 160 * (1024 / 1920.0f), 768 - 160 * (1024 / 1920.0f), 130 * (1024 / 1920.0f), 130 * (1024 / 1920.0f)}},
        // An upright phone: the same corner, at 720 / 1920 pixels a unit.
        AnchorCase{{720, 1280}, {1, 1}, {1, 1}, {-30, -30}, {130, 130},
                   {720 - 160 * 0.375f, 1280 - 160 * 0.375f, 130 * 0.375f, 130 * 0.375f}},
        // A centred panel stays centred on an upright phone.
        AnchorCase{{720, 1280}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080},
                   {0, 640 - 540 * 0.375f, 720, 1080 * 0.375f}},
        // A centred panel lifted by 100 units.
        AnchorCase{{1920, 1080}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {600, 300}, {660, 490, 600, 300}},
        // Bottom left, pivot at its own bottom left.
        AnchorCase{{2400, 1080}, {0, 0}, {0, 0}, {40, 20}, {300, 300}, {40, 20, 300, 300}}));

// With the anchors at opposite corners the extent comes from the screen, and a `size` of zero
// still fills it. At 800 x 600 a unit is min(0.4167, 0.5556) = 0.4167 pixels, so the canvas is
// 1920 x 1440 units and the quad still ends at 800 x 600. One world is built for three screens, so
// nothing measured for one may carry over to the next.
TEST_F(Layout, StretchedAnchorsCoverTheWholeScreenWhateverItsShape) {
    SceneObject& c = canvas();
    SceneObject& bg = world.createObject("Background", &c);
    auto* r = bg.add<UiRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->size = {0, 0};
    image(bg, "rect");
    for (Vec2 screen : {Vec2(1280, 720), Vec2(2400, 1080), Vec2(800, 600)}) {
        auto quads = build(screen);
        // Stops here when the count is wrong, since quads[0] is read next.
        ASSERT_EQ(quads.size(), 1u);
        Vec4 b = bounds(quads[0]);
        EXPECT_NEAR(b.x, 0, 0.01f);
        EXPECT_NEAR(b.y, 0, 0.01f);
        EXPECT_NEAR(b.z, screen.x, 0.05f);
        EXPECT_NEAR(b.w, screen.y, 0.05f);
    }
}

// From the pivot in the centre, the bottom left corner of a 200 x 100 element is at (-100, -50). A
// quarter turn counter-clockwise takes (x, y) to (-y, x), which gives (50, -100), or (1010, 440)
// on the screen. The corner is checked as well as the box, because a clockwise turn would give the
// same box.
TEST_F(Layout, RotationTurnsCounterClockwiseAboutThePivot) {
    SceneObject& e = element(canvas(), "E", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    e.find<UiRect>()->rotation = 90;
    image(e, "rect");
    auto quads = build({1920, 1080});
    const UiQuad* q = own(quads, e);
    ASSERT_NE(q, nullptr);
    // The local bottom-left corner (0, 0) turns a quarter counter-clockwise about the centre.
    EXPECT_NEAR(q->corner[0].x, 960 + 50, 0.01f);
    EXPECT_NEAR(q->corner[0].y, 540 - 100, 0.01f);
    Vec4 b = bounds(*q);
    EXPECT_NEAR(b.z, 100, 0.01f);
    EXPECT_NEAR(b.w, 200, 0.01f);
    // The object's own z turn adds to it: -90 brings it back.
    e.setLocalEuler({0, 0, -90});
    // This replaces the vector that `q` points into, so the quad is looked up again instead of
    // using `q`.
    quads = build({1920, 1080});
    b = bounds(*own(quads, e));
    EXPECT_NEAR(b.z, 200, 0.01f);
    EXPECT_NEAR(b.w, 100, 0.01f);
}

// The canvas with the higher sort order is created first, so going by creation order alone would
// put A at the front of the list and fail.
TEST_F(Layout, CanvasesDrawBySortOrderThenInSceneOrderParentsFirst) {
    SceneObject& top = canvas(5);
    SceneObject& bottom = canvas(1);
    SceneObject& a = element(top, "A", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    image(a, "rect");
    SceneObject& p = element(bottom, "P", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    image(p, "rect");
    SceneObject& child = element(p, "Child", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    image(child, "rect");
    SceneObject& sibling = element(bottom, "Sibling", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20});
    image(sibling, "rect");
    auto quads = build({1920, 1080});
    std::vector<const SceneObject*> order;
    for (const UiQuad& q : quads) order.push_back(q.source);
    // Later quads cover earlier ones. Child comes before Sibling, so a whole subtree is drawn
    // before the next element at its parent's level. The exact list also shows that each image
    // gave one quad.
    EXPECT_EQ(order, (std::vector<const SceneObject*>{&p, &child, &sibling, &a}));
}

// The pressed colour multiplies the image's own: green 0.8 * 0.5 = 0.4. The idle build is the
// baseline for both the colour and the size.
TEST_F(Layout, AHeldButtonLooksPressedAndAnIdleOneDoesNot) {
    SceneObject& b = element(canvas(), "Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
    image(b, "rect", {0.2f, 0.8f, 0.4f, 1});
    auto* button = b.add<Button>();
    button->pressedColour = {0.5f, 0.5f, 0.5f, 1};
    auto idle = build({1920, 1080});
    ASSERT_NE(own(idle, b), nullptr);
    EXPECT_FLOAT_EQ(own(idle, b)->colour.y, 0.8f);
    Vec4 idleBounds = bounds(*own(idle, b));

    button->held = true;
    auto held = build({1920, 1080});
    const UiQuad* q = own(held, b);
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q->colour.y, 0.4f) << "tinted by pressedColour";
    Vec4 heldBounds = bounds(*q);
    EXPECT_LT(heldBounds.z, idleBounds.z) << "a little smaller while held";
    // The middle stays put, so the button shrinks towards its centre and does not slide sideways
    // under the finger.
    EXPECT_NEAR(heldBounds.x + heldBounds.z / 2, idleBounds.x + idleBounds.z / 2, 0.01f);

    // Released first, so that the darker colour below can come only from `interactable`.
    button->held = false;
    button->interactable = false;
    auto off = build({1920, 1080});
    EXPECT_LT(own(off, b)->colour.y, 0.8f) << "dimmed when it cannot be pressed";
}

// One scene holds five separate reasons not to draw: a disabled image, an inactive object, a
// disabled label, an inactive parent and no canvas above. An empty result covers them all at once.
TEST_F(Layout, HiddenImagesLabelsAndObjectsAreNotDrawn) {
    SceneObject& c = canvas();
    SceneObject& off = element(c, "Off", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    image(off, "rect").enabled = false;
    SceneObject& inactive = element(c, "Inactive", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    image(inactive, "rect");
    inactive.setActive(false);
    SceneObject& quiet = element(c, "Quiet", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    auto* l = quiet.add<TextLabel>();
    l->text = "hello";
    l->enabled = false;
    // This object is active itself; only its parent's state hides it.
    SceneObject& under = element(inactive, "Under", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    image(under, "rect");
    // Created without a parent, so it has a rectangle and an image but no canvas to be laid out
    // on.
    SceneObject& loose = world.createObject("NoCanvas");
    loose.add<UiRect>();
    image(loose, "rect");
    EXPECT_TRUE(build({1920, 1080}).empty());
}

// In a 300 x 100 rectangle the lock takes the shorter side, 100 x 100, and is centred, so it
// starts at 960 - 50 = 910. The circle fills the full 300.
TEST_F(Layout, PictogramsKeepTheirProportionsAndBasicShapesStretch) {
    SceneObject& c = canvas();
    SceneObject& lock = element(c, "Lock", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    image(lock, "lock");
    SceneObject& disc = element(c, "Disc", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    // White at low opacity still counts as the object's own quad, since own() passes over black
    // only.
    image(disc, "circle", {1, 1, 1, 0.4f});
    auto quads = build({1920, 1080});
    Vec4 l = bounds(*own(quads, lock));
    EXPECT_NEAR(l.z, 100, 0.01f);
    EXPECT_NEAR(l.w, 100, 0.01f);
    EXPECT_NEAR(l.x, 960 - 50, 0.01f) << "centred";
    Vec4 d = bounds(*own(quads, disc));
    EXPECT_NEAR(d.z, 300, 0.01f);
    EXPECT_EQ(own(quads, lock)->kind, ShapeKind::Distance);
}

TEST_F(Layout, AnUnknownShapeIsAContentErrorOnceAndDrawsAsARectangle) {
    // Must exist before the first build, as the error is logged while the quads are made.
    // Expecting the text also keeps the guard from failing the test over it.
    td::test::LogCapture log;
    log.expectContentError("unknown shape 'teapot'");
    SceneObject& e = element(canvas(), "E", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    image(e, "teapot");
    auto first = build({1920, 1080});
    // Built again for the log's sake: the interface is laid out repeatedly, and a bad name must
    // not add a line each time.
    auto second = build({1920, 1080});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, ShapeKind::Solid);
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

TEST_F(Layout, FillsCarryTheirMethodAndAnEmptyFillDrawsNothing) {
    SceneObject& c = canvas();
    SceneObject& bar = element(c, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
    Image& i = image(bar, "rect");
    i.fillMethod = "horizontal";
    i.fillAmount = 0.25f;
    auto quads = build({1920, 1080});
    ASSERT_NE(own(quads, bar), nullptr);
    EXPECT_EQ(own(quads, bar)->fill, FillMode::Horizontal);
    EXPECT_FLOAT_EQ(own(quads, bar)->fillAmount, 0.25f);
    i.fillAmount = 0;
    // The pointer refers to a temporary vector, so it is compared with null and never followed.
    EXPECT_EQ(own(build({1920, 1080}), bar), nullptr);
    i.fillMethod = "none";  // without a fill method the amount does not matter
    EXPECT_NE(own(build({1920, 1080}), bar), nullptr);
}

// Labels.

struct TextBox {
    // Starts inside out so that the first glyph replaces all four limits. A block without glyphs
    // keeps these values, and `glyphs` stays 0 to tell.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    int glyphs = 0;
};
// Joins the glyphs' drawn quads, whose edges need not meet the text rectangle exactly; the tests
// below allow a few pixels for that.
TextBox textBox(const TextBlock& b) {
    TextBox t;
    for (const auto& g : b.glyphs) {
        t.minX = std::min(t.minX, g.min.x);
        t.minY = std::min(t.minY, g.min.y);
        t.maxX = std::max(t.maxX, g.max.x);
        t.maxY = std::max(t.maxY, g.max.y);
        ++t.glyphs;
    }
    return t;
}

// The rectangle runs from x 100 to 700 and from y 200 to 300, so left text starts near 100, right
// text ends near 700 and centred text has its middle near (400, 250).
TEST_F(Layout, LabelsAlignInsideTheirRectangle) {
    const Vec4 rect{100, 200, 600, 100};
    TextBox left = textBox(layoutText(atlas, FontFace::Regular, "1:59", 48, "left", rect, 1));
    TextBox centre = textBox(layoutText(atlas, FontFace::Regular, "1:59", 48, "center", rect, 1));
    TextBox right = textBox(layoutText(atlas, FontFace::Regular, "1:59", 48, "right", rect, 1));
    EXPECT_EQ(left.glyphs, 4);
    EXPECT_NEAR(left.minX, rect.x, 6);
    EXPECT_NEAR(right.maxX, rect.x + rect.z, 6);
    EXPECT_NEAR((centre.minX + centre.maxX) / 2, rect.x + rect.z / 2, 4);
    // Centred vertically: the digits sit around the middle of the rectangle.
    EXPECT_NEAR((centre.minY + centre.maxY) / 2, rect.y + rect.w / 2, 8);
    EXPECT_GT(centre.maxY - centre.minY, 48 * 0.6f) << "drawn at its size";
}

// Wrapping comes before shrinking: the sentence has spaces to break at and keeps its size of 40,
// while a single long word cannot be broken and gets smaller instead.
TEST_F(Layout, LongLabelsWrapAndShrinkToStayInside) {
    const Vec4 narrow{0, 0, 300, 400};
    TextBlock wrapped = layoutText(atlas, FontFace::Regular,
                                   "Carry the baby to the play mat in the living room", 40,
                                   "center", narrow, 1);
    EXPECT_GT(wrapped.lines, 2);
    EXPECT_FLOAT_EQ(wrapped.fontSize, 40) << "fits once wrapped";
    TextBox w = textBox(wrapped);
    EXPECT_GE(w.minX, narrow.x - 1);
    EXPECT_LE(w.maxX, narrow.x + narrow.z + 1);

    const Vec4 small{0, 0, 320, 60};
    TextBlock shrunk = layoutText(atlas, FontFace::Bold, "Congratulations", 60, "center", small, 1);
    EXPECT_EQ(shrunk.lines, 1);
    // Strictly between 60 and 30, so this width is met by shrinking before the lower limit is
    // reached.
    EXPECT_LT(shrunk.fontSize, 60);
    EXPECT_GT(shrunk.fontSize, 30);
    TextBox s = textBox(shrunk);
    EXPECT_LE(s.maxX - s.minX, small.z + 1);
    // Never below half its size, even when that still does not fit.
    TextBlock tiny = layoutText(atlas, FontFace::Bold, "Congratulations", 60, "center", {0, 0, 100, 60}, 1);
    EXPECT_FLOAT_EQ(tiny.fontSize, 30);

    // The rectangle is far wider than either word, so the second line can come only from the
    // newline.
    TextBlock twoLines = layoutText(atlas, FontFace::Regular, "one\ntwo", 40, "left", {0, 0, 900, 300}, 1);
    EXPECT_EQ(twoLines.lines, 2) << "a newline breaks the line";
}

// At 1280 x 720 a unit is 0.667 pixels, so the rectangle spans x 540 to 740 and y 633.3 to 706.7.
// Every quad is held to it, shadows included, with more slack to the right and below than to the
// left and above.
TEST_F(Layout, LabelsFollowTheirElementAndLightTextGetsAShadow) {
    SceneObject& e = element(canvas(), "Timer", {0.5f, 1}, {0.5f, 1}, {0, -20}, {300, 110});
    auto* l = e.add<TextLabel>();
    l->text = "2:00";
    l->fontSize = 72;
    l->colour = {1, 1, 1, 1};
    auto quads = build({1280, 720});
    int white = 0, dark = 0;
    const float k = 720 / 1080.0f;
    for (const UiQuad& q : quads) {
        // Shadow glyphs name the label's object as their source too, which is why own() has to
        // tell them apart by colour.
        ASSERT_EQ(q.source, &e);
        Vec4 b = bounds(q);
        EXPECT_GE(b.x, (960 - 150) * k - 2);
        EXPECT_LE(b.x + b.z, (960 + 150) * k + 6);
        EXPECT_GE(b.y, (1080 - 20 - 110) * k - 6);
        EXPECT_LE(b.y + b.w, (1080 - 20) * k + 2);
        (q.colour.x > 0.9f ? white : dark)++;
    }
    EXPECT_EQ(white, 4);
    EXPECT_EQ(dark, 4) << "a shadow glyph under each light glyph";
}

TEST_F(Layout, TextThatNamesNoCharacterDrawsOneReplacementMarkAndKeepsTheRestInPlace) {
    // A lone half of a UTF-16 pair in its three-byte form (a label typed one unit at a time
    // ends in one for a moment), an overlong form of "/", and a value past U+10FFFF: each one
    // replacement mark, as U+FFFD written out draws, with the letters around it where they were.
    const Vec4 rect{0, 0, 900, 100};
    // The literal is split before "b" because a hex escape takes every hex digit that follows, and
    // b is one of them.
    TextBlock mark = layoutText(atlas, FontFace::Regular, "a\xEF\xBF\xBD" "b", 48, "left", rect, 1);
    ASSERT_EQ(mark.glyphs.size(), 3u) << "the font draws U+FFFD";
    TextBlock slash = layoutText(atlas, FontFace::Regular, "a/b", 48, "left", rect, 1);
    ASSERT_EQ(slash.glyphs.size(), 3u);
    // Each sequence is three or four bytes long but must give a single mark. One mark per byte
    // would make five or six glyphs here instead of three.
    for (const char* odd : {"\xED\xA0\xBD", "\xED\xB8\x80", "\xE0\x80\xAF", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(odd)));
        TextBlock t = layoutText(atlas, FontFace::Regular, std::string("a") + odd + "b", 48, "left",
                                 rect, 1);
        // Guards the indexing below, which reads both glyph lists with the same index.
        ASSERT_EQ(t.glyphs.size(), mark.glyphs.size());
        for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
            EXPECT_EQ(t.glyphs[i].min, mark.glyphs[i].min) << i;
            EXPECT_EQ(t.glyphs[i].max, mark.glyphs[i].max) << i;
            EXPECT_EQ(t.glyphs[i].uv, mark.glyphs[i].uv) << i;
        }
        // Position alone would not tell a mark from a slash, so the place in the atlas is
        // compared.
        EXPECT_NE(t.glyphs[1].uv, slash.glyphs[1].uv) << "an overlong form is not its character";
    }
}

}  // namespace
