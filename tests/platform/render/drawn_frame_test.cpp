// Drawn frames, read back offscreen: a frame is not blank, and its sky, a button and the
// countdown label are where the scene puts them; the camera's frame (+x right, +z into the
// screen), which camera draws, shadows (their caching, their meeting the casters' feet), a
// ground drawn in tiles, round images, fills, the texture offset, the debug overlay, and the
// two skies of the game looking different.
#include "gl_fixture.h"

#include "platform/content/content_library.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/ui_components.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace td;
using td::test::Picture;
using td::test::Rgb;

namespace {

constexpr int kW = 640, kH = 360;
// One canvas unit in pixels on a 640x360 picture.
constexpr float kUnit = kH / 1080.0f;

const char* kMaterials = R"({ "materials": [
  { "name": "Test Sky", "kind": "sky", "skyTop": "#1a4de6", "skyHorizon": "#e6e6cc",
    "skyGround": "#4d3f33", "sunSize": 0, "clouds": 0 },
  { "name": "Checks", "kind": "surface", "colour": "#ffffff", "texture": "checker" }
] })";

// The level's look in small: a sky, a red box to the right and up, the countdown on a dark
// panel at the top, the pause button at the top right.
const char* kScene = R"({
  "settings": { "sky": "Test Sky", "clearColour": "#102030", "ambient": [0.6, 0.6, 0.6],
                "sunDirection": [0, -1, 0.3] },
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "components": [ { "class": "Camera", "fieldOfView": 60 } ] },
    { "name": "RedBox", "position": [3, 1.5, 10],
      "components": [ { "class": "MeshRenderer", "mesh": "box", "colour": [0.9, 0.1, 0.1] } ] },
    { "name": "Canvas", "components": [ { "class": "Canvas" } ], "children": [
      { "name": "TimerPanel", "components": [
          { "class": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
            "anchoredPosition": [0, -20], "size": [300, 110] },
          { "class": "Image", "shape": "rect", "colour": [0.1, 0.1, 0.1] } ], "children": [
        { "name": "Countdown", "components": [
            { "class": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0] },
            { "class": "TextLabel", "text": "1:59", "fontSize": 80, "bold": true, "colour": [1, 1, 1] } ] } ] },
      { "name": "Pause", "components": [
          { "class": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
            "anchoredPosition": [-30, -30], "size": [130, 130] },
          { "class": "Image", "shape": "rect", "colour": [1, 0.5, 0] },
          { "class": "Button", "pressedColour": [0.5, 0.5, 0.5] } ] }
    ] }
  ]
})";

// Pixels (left, top, width, height) of a rectangle given in canvas units from the bottom left.
struct Box {
    int x, y, w, h;
};
Box toPixels(float cx, float cy, float cw, float ch) {
    return {static_cast<int>(std::lround(cx * kUnit)),
            static_cast<int>(std::lround(kH - (cy + ch) * kUnit)),
            static_cast<int>(std::lround(cw * kUnit)), static_cast<int>(std::lround(ch * kUnit))};
}

bool isRed(const Rgb& c) { return c.r > 120 && c.g < 70 && c.b < 70; }
bool isWhite(const Rgb& c) { return c.r > 215 && c.g > 215 && c.b > 215; }

class DrawnFrame : public ::testing::Test {
protected:
    DrawnFrame() : tw(([this] {
                          content.addMaterials("test", kMaterials);
                          content.addScene("Level", kScene);
                          return content.dir();
                      })()),
                   drawer(kW, kH) {
        EXPECT_TRUE(tw.load("Level"));
        drawer.attach(tw.world());
    }
    Picture draw() { return drawer.draw(tw.world()); }
    SceneObject& find(const char* name) {
        SceneObject* o = tw.world().findByName(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    td::test::LogCapture log;
    td::test::ContentFixture content;
    td::test::TestWorld tw;
    td::test::Drawer drawer;
};

TEST_F(DrawnFrame, IsNotBlank) {
    Picture p = draw();
    EXPECT_GT(p.distinctColours(), 50);
    EXPECT_GT(drawer.renderer().stats().meshesDrawn, 0);
}

TEST_F(DrawnFrame, TheSkyFillsTheTopAndTheGroundColourTheBottom) {
    Picture p = draw();
    // High in the left of the picture (away from the interface): the sky, well above the
    // horizon, bluer than its horizon colour and nothing like the clear colour.
    Rgb high = p.mean(20, 10, 120, 30);
    EXPECT_GT(high.b, high.r + 60) << high.r << "," << high.g << "," << high.b;
    EXPECT_FALSE(td::test::near(high, {0x10, 0x20, 0x30}, 20));
    // At the horizon (the middle row) the light horizon colour.
    Rgb horizon = p.mean(20, kH / 2 - 2, 120, 4);
    EXPECT_TRUE(td::test::near(horizon, {0xe6, 0xe6, 0xcc}, 40))
        << horizon.r << "," << horizon.g << "," << horizon.b;
    // Low down: the sky's ground colour.
    Rgb low = p.mean(20, kH - 40, 120, 30);
    EXPECT_TRUE(td::test::near(low, {0x4d, 0x3f, 0x33}, 30)) << low.r << "," << low.g << "," << low.b;
}

TEST_F(DrawnFrame, WithoutASkyTheClearColourShows) {
    tw.world().sceneSettings().sky = nullptr;
    Picture p = draw();
    EXPECT_TRUE(td::test::near(p.mean(20, 10, 120, 30), {0x10, 0x20, 0x30}, 2));
}

TEST_F(DrawnFrame, ThePauseButtonIsAtTheTopRightAndLooksPressedWhileHeld) {
    Picture p = draw();
    // 30 units in from the top right corner, 130 units square.
    Box b = toPixels(kW / kUnit - 160, 1080 - 160, 130, 130);
    const Rgb orange{255, 128, 0};
    EXPECT_TRUE(td::test::near(p.mean(b.x + 4, b.y + 4, b.w - 8, b.h - 8), orange, 3));
    // Just outside it: not the button.
    EXPECT_FALSE(td::test::near(p.at(b.x - 4, b.y + b.h / 2), orange, 40));
    EXPECT_FALSE(td::test::near(p.at(b.x + b.w / 2, b.y + b.h + 4), orange, 40));

    find("Pause").find<Button>()->held = true;
    Picture held = draw();
    EXPECT_TRUE(td::test::near(held.at(b.x + b.w / 2, b.y + b.h / 2), {128, 64, 0}, 3));
}

TEST_F(DrawnFrame, TheCountdownIsDrawnInsideItsPanelAtTheTop) {
    Picture p = draw();
    Box panel = toPixels(960 - 150, 1080 - 20 - 110, 300, 110);
    int white = p.count(panel.x, panel.y, panel.w, panel.h, isWhite);
    int dark = p.count(panel.x, panel.y, panel.w, panel.h,
                       [](const Rgb& c) { return td::test::near(c, {26, 26, 26}, 6); });
    EXPECT_GT(white, 100) << "the digits";
    EXPECT_GT(dark, white) << "on the panel";
    // The digits are centred in the panel.
    int minX = kW, maxX = -1;
    for (int y = panel.y; y < panel.y + panel.h; ++y)
        for (int x = panel.x; x < panel.x + panel.w; ++x)
            if (isWhite(p.at(x, y))) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_NEAR((minX + maxX) / 2.0, panel.x + panel.w / 2.0, 4);
    // Nothing white around the panel.
    EXPECT_EQ(p.count(panel.x - 20, panel.y + panel.h + 2, panel.w + 40, 20, isWhite), 0);

    find("Countdown").find<TextLabel>()->text = "";
    Picture empty = draw();
    EXPECT_EQ(empty.count(panel.x, panel.y, panel.w, panel.h, isWhite), 0);
}

TEST_F(DrawnFrame, PlusXIsRightAndPlusYIsUpOnScreen) {
    Picture p = draw();
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (isRed(p.at(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    ASSERT_GT(n, 100) << "the red box is in view";
    // Where a left-handed perspective camera puts the box's front face, (3, 1.5, 9.5); a
    // mirrored frame would put it hundreds of pixels away.
    float f = 1 / std::tan(glm::radians(30.0f));
    float ex = (1 + 3 / 9.5f * f / (static_cast<float>(kW) / kH)) / 2 * kW;
    float ey = (1 - 1.5f / 9.5f * f) / 2 * kH;
    EXPECT_NEAR(static_cast<float>(sx) / n, ex, 12);
    EXPECT_NEAR(static_cast<float>(sy) / n, ey, 12);
}

TEST_F(DrawnFrame, FogHidesWhatLiesBeyondItsEnd) {
    SceneSettings& settings = tw.world().sceneSettings();
    settings.fog = true;
    settings.fogColour = {0.5f, 0.9f, 0.5f, 1};
    settings.fogStart = 2;
    settings.fogEnd = 6;  // the red box stands 9.5 units ahead
    Picture fogged = draw();
    EXPECT_EQ(fogged.count(0, 0, kW, kH, isRed), 0);
    settings.fogEnd = 60;
    Picture thin = draw();
    EXPECT_GT(thin.count(0, 0, kW, kH, isRed), 100) << "within the fog's reach it shows";
    // The box's middle stands 10 ahead, its far side 10.5: with the fog starting past its
    // middle, its far part is still fogged (and nothing of it once the fog starts beyond it).
    settings.sky = nullptr;
    auto fogColoured = [](const Rgb& c) { return td::test::near(c, {128, 230, 128}, 12); };
    settings.fogStart = 10.2f;
    settings.fogEnd = 10.3f;
    Picture edge = draw();
    EXPECT_GT(edge.count(0, 0, kW, kH, fogColoured), 20) << "the far part was drawn without fog";
    EXPECT_GT(edge.count(0, 0, kW, kH, isRed), 100) << "the near face is clear";
    settings.fogStart = 11;
    settings.fogEnd = 12;
    EXPECT_EQ(draw().count(0, 0, kW, kH, fogColoured), 0);
}

TEST_F(DrawnFrame, WhatIsOutOfViewIsLeftOut) {
    SceneObject& behind = tw.world().createObject("Behind");
    behind.setLocalPosition({0, 0, -10});
    behind.add<MeshRenderer>()->mesh = "sphere";
    draw();
    EXPECT_EQ(drawer.renderer().stats().meshesSeen, 2);
    EXPECT_EQ(drawer.renderer().stats().meshesDrawn, 1);
}

TEST_F(DrawnFrame, AnEnabledCameraOfHigherDepthTakesOverTheScreen) {
    SceneObject& crash = tw.world().createObject("CrashCamera");
    crash.setLocalPosition({3, 1.5f, 7});  // right in front of the red box
    auto* cam = crash.add<Camera>();
    cam->depth = 1;
    Picture close = draw();
    int centreRed = close.count(kW / 2 - 20, kH / 2 - 20, 40, 40, isRed);
    EXPECT_EQ(centreRed, 1600) << "the box fills the middle";
    cam->enabled = false;
    Picture back = draw();
    EXPECT_EQ(back.count(kW / 2 - 20, kH / 2 - 20, 40, 40, isRed), 0);
}

TEST_F(DrawnFrame, AnOpaqueFullScreenInterfaceHidesTheScene) {
    SceneObject& canvas = find("Canvas");
    SceneObject& cover = tw.world().createObject("Cover", &canvas);
    auto* r = cover.add<UiRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->size = {0, 0};
    cover.add<Image>()->colour = {0.4f, 0.2f, 0.6f, 1};
    Picture p = draw();
    EXPECT_EQ(p.count(0, 0, kW, kH, [](const Rgb& c) { return td::test::near(c, {102, 51, 153}, 1); }),
              kW * kH);
    EXPECT_EQ(drawer.renderer().stats().meshesDrawn, 0) << "the scene under it is not drawn";
}

TEST_F(DrawnFrame, AHorizontalFillShowsItsLeftPartOnly) {
    SceneObject& canvas = find("Canvas");
    SceneObject& bar = tw.world().createObject("Bar", &canvas);
    auto* r = bar.add<UiRect>();
    r->size = {800, 100};
    auto* img = bar.add<Image>();
    img->colour = {0, 1, 0, 1};
    img->fillMethod = "horizontal";
    img->fillAmount = 0.25f;
    Picture p = draw();
    Box b = toPixels(960 - 400, 540 - 50, 800, 100);
    auto green = [](const Rgb& c) { return c.g > 240 && c.r < 10 && c.b < 10; };
    int filled = p.count(b.x, b.y, b.w, b.h, green);
    EXPECT_NEAR(filled, b.w * b.h / 4, b.h * 2);
    EXPECT_EQ(p.count(b.x, b.y, b.w / 4 - 2, b.h, green), (b.w / 4 - 2) * b.h);
    EXPECT_EQ(p.count(b.x + b.w / 4 + 2, b.y, b.w - b.w / 4 - 2, b.h, green), 0);
}

// Discs and rings are drawn in pieces (a plain core, distance-shaded bands, nothing in a
// ring's hole or past the rim): all round, whichever piece a point falls in.
TEST_F(DrawnFrame, DiscsAndRingsAreRoundAndARingIsHollow) {
    tw.world().sceneSettings().sky = nullptr;
    find("RedBox").setActive(false);
    SceneObject& canvas = find("Canvas");
    auto shape = [&](const char* name, const char* kind, float x) {
        SceneObject& o = tw.world().createObject(name, &canvas);
        auto* r = o.add<UiRect>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->anchoredPosition = {x, 540};
        r->size = {600, 600};
        auto* img = o.add<Image>();
        img->shape = kind;
        img->colour = {0, 1, 0, 1};
    };
    shape("Disc", "circle", 450);
    shape("Ring", "ring", 1300);
    Picture p = draw();
    // Green, a little darker toward the bottom (the gloss of a raised disc).
    auto green = [](const Rgb& c) { return c.g > 200 && c.r < 20 && c.b < 20; };
    auto clear = [](const Rgb& c) { return td::test::near(c, {0x10, 0x20, 0x30}, 2); };
    for (int deg = 0; deg < 360; deg += 15) {
        const float a = glm::radians(static_cast<float>(deg));
        auto at = [&](float cx, float radius) {
            const float x = (cx + radius * 300 * std::cos(a)) * kUnit;
            const float y = kH - (540 + radius * 300 * std::sin(a)) * kUnit;
            return p.at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        };
        for (float r : {0.0f, 0.4f, 0.75f, 0.95f})
            EXPECT_TRUE(green(at(450, r))) << "disc " << deg << " at " << r;
        EXPECT_FALSE(green(at(450, 1.05f))) << "past the disc at " << deg;  // its shadow, below
        for (float r : {0.0f, 0.4f, 0.66f})
            EXPECT_TRUE(clear(at(1300, r))) << "ring's hole " << deg << " at " << r;
        for (float r : {0.78f, 0.86f, 0.95f})
            EXPECT_TRUE(green(at(1300, r))) << "ring " << deg << " at " << r;
        EXPECT_TRUE(clear(at(1300, 1.05f))) << "past the ring at " << deg;
    }
}

// A round mesh small on screen is drawn in its coarse form, in its place and as round; near
// again, in full.
TEST_F(DrawnFrame, ARoundMeshSmallOnScreenIsDrawnInFewerTriangles) {
    tw.world().sceneSettings().sky = nullptr;
    find("RedBox").setActive(false);
    SceneObject& ball = tw.world().createObject("Ball");
    auto* mr = ball.add<MeshRenderer>();
    mr->mesh = "sphere";
    mr->colour = {0.1f, 0.9f, 0.1f, 1};
    mr->unlit = true;
    const float focal = kH / (2 * std::tan(glm::radians(30.0f)));
    auto look = [&](float distance, int& triangles) {
        ball.setLocalPosition({0, 0, distance});
        Picture p = draw();
        triangles = drawer.renderer().stats().triangles;
        int green = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (p.at(x, y).g > 150 && p.at(x, y).r < 100) ++green;
        const float r = 0.5f * focal / std::sqrt(distance * distance - 0.25f);
        EXPECT_NEAR(green, 3.14159f * r * r, 3.14159f * r * r * 0.12f) << "at " << distance;
        EXPECT_TRUE(p.at(kW / 2, kH / 2).g > 150) << "not in the middle at " << distance;
    };
    int nearTriangles = 0, farTriangles = 0, againTriangles = 0;
    look(4, nearTriangles);     // about 40 pixels across its radius
    look(14, farTriangles);     // about 11
    look(4, againTriangles);
    EXPECT_LT(farTriangles * 2, nearTriangles);
    EXPECT_EQ(againTriangles, nearTriangles);
}

TEST_F(DrawnFrame, TheSunCastsShadows) {
    World& w = tw.world();
    w.sceneSettings().sky = nullptr;
    w.sceneSettings().sunDirection = {1, -1, 0};  // from the upper left, shadows fall to +x
    find("RedBox").setActive(false);
    SceneObject& cam = find("Main Camera");
    cam.setLocalPosition({0, 10, 0});
    cam.setLocalEuler({90, 0, 0});  // looking straight down: +x right, +z up on screen
    SceneObject& floor = w.createObject("Floor");
    floor.setLocalScale({30, 1, 30});
    auto* fr = floor.add<MeshRenderer>();
    fr->mesh = "plane";
    fr->castShadows = false;
    SceneObject& roof = w.createObject("Roof");
    roof.setLocalPosition({0, 3, 0});
    roof.setLocalScale({1, 0.2f, 1});
    roof.add<MeshRenderer>()->mesh = "box";
    Picture p = draw();
    float f = 1 / std::tan(glm::radians(30.0f));
    auto screenX = [&](float x) {
        return static_cast<int>((1 + x / 10.0f * f / (static_cast<float>(kW) / kH)) / 2 * kW);
    };
    // The roof's shadow lies 3 units to the right of it; the floor as far to the left is lit.
    Rgb shadowed = p.mean(screenX(3) - 2, kH / 2 - 2, 4, 4);
    Rgb lit = p.mean(screenX(-3) - 2, kH / 2 - 2, 4, 4);
    EXPECT_GT(lit.r, shadowed.r + 50) << "lit " << lit.r << " shadowed " << shadowed.r;
    // Nothing moved: last frame's map serves again, with the same picture.
    Picture again = draw();
    EXPECT_FALSE(drawer.renderer().stats().shadowMapDrawn);
    EXPECT_NEAR(again.at(screenX(3), kH / 2).r, shadowed.r, 3);
    // The roof moves 2 units to the left: its shadow follows at once.
    roof.setLocalPosition({-2, 3, 0});
    Picture moved = draw();
    EXPECT_TRUE(drawer.renderer().stats().shadowMapDrawn);
    EXPECT_GT(moved.at(screenX(3), kH / 2).r, shadowed.r + 50) << "the old shadow stayed";
    EXPECT_LT(moved.at(screenX(1), kH / 2).r, lit.r - 50) << "no shadow where the roof now casts it";
    roof.find<MeshRenderer>()->castShadows = false;
    Picture none = draw();
    EXPECT_NEAR(none.at(screenX(3), kH / 2).r, lit.r, 3) << "no shadow from a mesh that casts none";
}

TEST_F(DrawnFrame, ShadowsOfCastersAtRestStayWhileAnotherMoves) {
    World& w = tw.world();
    w.sceneSettings().sky = nullptr;
    w.sceneSettings().sunDirection = {1, -1, 0};  // shadows fall 3 units to +x of a box at 3 high
    find("RedBox").setActive(false);
    SceneObject& cam = find("Main Camera");
    cam.setLocalPosition({0, 10, 0});
    cam.setLocalEuler({90, 0, 0});
    SceneObject& floor = w.createObject("Floor");
    floor.setLocalScale({30, 1, 30});
    auto* fr = floor.add<MeshRenderer>();
    fr->mesh = "plane";
    fr->castShadows = false;
    auto box = [&](const char* name, float x) -> SceneObject& {
        SceneObject& o = w.createObject(name);
        o.setLocalPosition({x, 3, 0});
        o.setLocalScale({1, 0.2f, 1});
        o.add<MeshRenderer>()->mesh = "box";
        return o;
    };
    SceneObject& post = box("Post", -5);  // its shadow at -2
    SceneObject& roof = box("Roof", 0);   // its shadow at +3
    float f = 1 / std::tan(glm::radians(30.0f));
    auto red = [&](const Picture& p, float x) {
        return p.at(static_cast<int>((1 + x / 10.0f * f / (static_cast<float>(kW) / kH)) / 2 * kW), kH / 2).r;
    };
    Picture p;
    for (int i = 0; i < 40; ++i) p = draw();  // both come to rest
    const int lit = red(p, 5.5f);
    ASSERT_LT(red(p, -2), lit - 50);
    ASSERT_LT(red(p, 3), lit - 50);
    // The roof sets off: it leaves the resting map, which is drawn once more without it.
    roof.setLocalPosition({1, 3, 0});
    p = draw();
    EXPECT_TRUE(drawer.renderer().stats().restingShadowsDrawn);
    // On the move, only the moving caster is drawn, over a copy of the resting map.
    for (float x : {2.0f, 3.0f}) {
        roof.setLocalPosition({x, 3, 0});
        p = draw();
        EXPECT_FALSE(drawer.renderer().stats().restingShadowsDrawn);
        EXPECT_TRUE(drawer.renderer().stats().shadowMapDrawn);
        EXPECT_LT(red(p, -2), lit - 50) << "the resting post's shadow went";
        EXPECT_LT(red(p, x + 3), lit - 50) << "no shadow under the roof at " << x;
        EXPECT_GT(red(p, x + 2), lit - 10) << "the roof's shadow of the frame before stayed";
        EXPECT_GT(red(p, 3), lit - 10) << "the roof's shadow from its resting place stayed";
    }
    (void)post;
}

// Drawing another world in between (the benchmark's yardstick, a preview) leaves this one's
// casters at rest: neither shadow map is drawn again when it comes back unchanged.
TEST_F(DrawnFrame, CastersStayAtRestAcrossAFrameOfAnotherWorld) {
    World& w = tw.world();
    w.sceneSettings().sky = nullptr;
    w.sceneSettings().sunDirection = {1, -1, 0};
    find("RedBox").setActive(false);
    SceneObject& cam = find("Main Camera");
    cam.setLocalPosition({0, 10, 0});
    cam.setLocalEuler({90, 0, 0});
    SceneObject& floor = w.createObject("Floor");
    floor.setLocalScale({30, 1, 30});
    auto* fr = floor.add<MeshRenderer>();
    fr->mesh = "plane";
    fr->castShadows = false;
    SceneObject& roof = w.createObject("Roof");
    roof.setLocalPosition({0, 3, 0});
    roof.setLocalScale({1, 0.2f, 1});
    roof.add<MeshRenderer>()->mesh = "box";
    for (int i = 0; i < 40; ++i) draw();  // the roof comes to rest
    // Another world: a camera over a plane that casts nothing.
    World other;
    SceneObject& otherCam = other.createObject("Main Camera");
    otherCam.setTag("MainCamera");
    otherCam.setLocalPosition({0, 2, 0});
    otherCam.setLocalEuler({90, 0, 0});
    otherCam.add<Camera>();
    SceneObject& plane = other.createObject("Plane");
    plane.setLocalScale({10, 1, 10});
    auto* pr = plane.add<MeshRenderer>();
    pr->mesh = "plane";
    pr->castShadows = false;
    drawer.draw(other);
    draw();
    EXPECT_FALSE(drawer.renderer().stats().restingShadowsDrawn) << "the roof was taken as moving";
    EXPECT_FALSE(drawer.renderer().stats().shadowMapDrawn);
}

// Where a wall stands on the floor, its shadow starts at its foot: no line of light between
// them, however large the light's box (casters spread far apart make it so).
TEST_F(DrawnFrame, AWallsShadowMeetsItsFoot) {
    World& w = tw.world();
    w.sceneSettings().sky = nullptr;
    w.sceneSettings().sunDirection = {-1, -3, 0};  // from high on +x: shadows fall toward -x
    find("RedBox").setActive(false);
    SceneObject& cam = find("Main Camera");
    cam.setLocalPosition({-4, 2.5f, 0});
    cam.setLocalEuler({25, 90, 0});  // looking along +x and down, at the wall's shaded side
    SceneObject& floor = w.createObject("Floor");
    floor.setLocalScale({60, 1, 60});
    auto* fr = floor.add<MeshRenderer>();
    fr->mesh = "plane";
    fr->castShadows = false;
    auto box = [&](const char* name, Vec3 at, Vec3 size) {
        SceneObject& o = w.createObject(name);
        o.setLocalPosition(at);
        o.setLocalScale(size);
        o.add<MeshRenderer>()->mesh = "box";
    };
    box("Wall", {0, 2, 0}, {0.2f, 4, 8});
    for (float z : {-18.0f, 18.0f}) box("Post", {14, 1, z}, {0.5f, 2, 0.5f});
    Picture p = draw();
    // Up a column left of the countdown: the lit floor, the wall's shadow, then the wall's
    // shaded side up to the top of the picture; no lit pixel once the shadow has begun.
    const int x = kW / 4;
    const int lit = p.at(x, kH - 1).r;
    int y = kH - 1;
    while (y > 0 && p.at(x, y).r > lit - 40) --y;
    ASSERT_GT(y, kH / 4) << "no shadow in front of the wall";
    const int shadowStart = y;
    // Past the shadow's soft edge, a few rows up.
    const int shadowed = p.at(x, shadowStart - 3).r;
    ASSERT_LT(shadowed, lit - 60);
    for (y = shadowStart - 3; y >= 0; --y)
        EXPECT_LT(p.at(x, y).r, shadowed + (lit - shadowed) / 4)
            << "light under the wall at row " << y << ", " << shadowStart - y
            << " rows above where its shadow begins";
}

// A large ground that casts no shadow is drawn in pieces, and only those a shadow can reach
// read the shadow map: the picture is the one the whole plane gives, pattern and shadow alike.
TEST_F(DrawnFrame, AGroundDrawnInTilesLooksAsTheWholePlaneDoes) {
    World& w = tw.world();
    w.sceneSettings().sky = nullptr;
    w.sceneSettings().sunDirection = {1, -1, 0};
    find("RedBox").setActive(false);
    SceneObject& cam = find("Main Camera");
    cam.setLocalPosition({0, 6, -8});
    cam.setLocalEuler({40, 0, 0});
    SceneObject& ground = w.createObject("Ground");
    ground.setLocalScale({40, 1, 30});
    auto* gr = ground.add<MeshRenderer>();
    gr->mesh = "plane";
    gr->material = tw.content().findMaterial("Checks");
    ASSERT_NE(gr->material, nullptr);
    SceneObject& roof = w.createObject("Roof");
    roof.setLocalPosition({0, 3, 0});
    roof.setLocalScale({1, 0.2f, 1});
    roof.add<MeshRenderer>()->mesh = "box";
    // A tall pole: the low sun throws its shadow far along +x, over cells well away from it.
    SceneObject& pole = w.createObject("Pole");
    pole.setLocalPosition({-4, 4, 2});
    pole.setLocalScale({0.6f, 8, 0.6f});
    pole.add<MeshRenderer>()->mesh = "box";

    gr->castShadows = false;  // drawn in tiles
    Picture tiled = draw();
    const RenderStats tiledStats = drawer.renderer().stats();
    gr->castShadows = true;   // drawn whole, and read all over
    Picture whole = draw();
    // The parts within the shadows' reach read the map, the rest not; of the 14 x 10 cells of
    // the ground, those alike are drawn together.
    EXPECT_GT(tiledStats.unshadowedInstances, 0) << "all of the ground read the shadow map";
    EXPECT_GE(tiledStats.groundPieces, 2);
    EXPECT_LT(tiledStats.groundPieces, 140 / 4) << tiledStats.groundPieces;
    EXPECT_EQ(tiledStats.meshesDrawn, 3) << "the tiles count as the one ground";
    EXPECT_EQ(drawer.renderer().stats().unshadowedInstances, 0);
    EXPECT_EQ(drawer.renderer().stats().groundPieces, 0);
    // The checks run on across the tiles' edges and the roof's shadow lies on the ground.
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!td::test::near(tiled.at(x, y), whole.at(x, y), 12)) ++differ;
    EXPECT_LT(differ, kW * kH / 500) << differ << " pixels differ";
    EXPECT_GT(whole.distinctColours(), 20);
}

TEST_F(DrawnFrame, ScrollingTheTextureOffsetMovesThePattern) {
    World& w = tw.world();
    find("RedBox").setActive(false);
    const Material* checks = tw.content().findMaterial("Checks");
    ASSERT_NE(checks, nullptr);
    SceneObject& wall = w.createObject("Wall");
    wall.setLocalPosition({0, 0, 4});
    wall.setLocalScale({8, 8, 1});
    auto* mr = wall.add<MeshRenderer>();
    mr->mesh = "quad";
    mr->material = checks;
    mr->unlit = true;
    Picture a = draw();
    checks->textureOffset = {1 / 16.0f, 0};  // half a square of the 8 x 8 checks
    Picture b = draw();
    checks->textureOffset = {1 / 8.0f, 0};   // a whole square: light and dark swap
    Picture c = draw();
    checks->textureOffset = {0, 0};
    int changedHalf = 0, changedWhole = 0, total = 0;
    for (int y = kH / 2 - 40; y < kH / 2 + 40; y += 4)
        for (int x = kW / 2 - 40; x < kW / 2 + 40; x += 4) {
            ++total;
            if (std::abs(a.at(x, y).r - b.at(x, y).r) > 30) ++changedHalf;
            if (std::abs(a.at(x, y).r - c.at(x, y).r) > 30) ++changedWhole;
        }
    EXPECT_GT(changedHalf, total / 4);
    EXPECT_LT(changedHalf, total * 3 / 4);
    EXPECT_GT(changedWhole, total * 3 / 4);
}

TEST_F(DrawnFrame, F3ShowsTheDebugOverlayOfLinesAndBoxes) {
    World& w = tw.world();
    DebugOverlay* overlay = w.service<DebugOverlay>();
    ASSERT_NE(overlay, nullptr);
    auto magenta = [](const Rgb& c) { return c.r > 240 && c.g < 20 && c.b > 240; };
    auto fill = [&] {
        overlay->view.line({-3, 0, 6}, {3, 0, 6}, {1, 0, 1, 1});
        overlay->view.boxes.push_back({{3, 1.5f, 10}, {0.5f, 0.5f, 0.5f}, Quat(1, 0, 0, 0), {1, 0, 1, 1}});
    };
    fill();
    EXPECT_EQ(draw().count(0, 0, kW, kH, magenta), 0) << "hidden until F3";
    w.input().setKey(Key::F3, true);
    drawer.renderer().readInput(w);
    EXPECT_TRUE(overlay->shown);
    fill();
    Picture shown = draw();
    EXPECT_GT(shown.count(0, kH / 2 - 3, kW, 6, magenta), kW / 3) << "the line across the middle";
    EXPECT_GT(shown.count(kW / 2, 0, kW / 2, kH / 2, magenta), 40) << "the box's edges";
    EXPECT_TRUE(overlay->view.lines.empty()) << "cleared after drawing";
}

TEST_F(DrawnFrame, AnUnknownMeshIsAContentErrorNamingTheObject) {
    log.expectContentError("Odd: MeshRenderer names an unknown mesh 'teapot'");
    SceneObject& odd = tw.world().createObject("Odd");
    odd.setLocalPosition({0, 0, 5});
    odd.add<MeshRenderer>()->mesh = "teapot";
    draw();
    draw();
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

// The overlay draws the physics world's own picture: a box collider's edges in the colour of
// level geometry.
TEST(DebugOverlayPicture, ShowsThePhysicsWorldsColliders) {
    World world;
    auto physics = installPhysics(world);
    SceneObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>();
    SceneObject& wall = world.createObject("Wall");
    wall.setLocalPosition({0, 0, 6});
    wall.add<BoxCollider>()->size = {2, 2, 2};
    td::test::Drawer drawer(kW, kH);
    drawer.attach(world);
    auto grey = [](const Rgb& c) { return td::test::near(c, {153, 153, 153}, 3); };
    EXPECT_EQ(drawer.draw(world).count(0, 0, kW, kH, grey), 0);
    world.service<DebugOverlay>()->shown = true;
    Picture p = drawer.draw(world);
    EXPECT_GT(p.count(0, 0, kW, kH, grey), 200) << "the collider's edges";
    EXPECT_EQ(p.count(0, 0, kW / 4, kH, grey), 0) << "only around the box in the middle";
}

// The two skies of the game, from the content: the level set-up picks one per level.
TEST(GameSkies, TheTwoSkiesLookDifferent) {
    ContentLibrary library;
    std::string error;
    ASSERT_TRUE(library.open(findContentDir("", ""), error)) << error;
    const Material* a = library.findMaterial("SkyboxProcedural 1");
    const Material* b = library.findMaterial("Sunny2 Skybox 1");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    World world;
    SceneObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.setLocalEuler({-20, 0, 0});  // looking a little up
    cam.add<Camera>();
    td::test::Drawer drawer(kW, kH);
    drawer.attach(world);
    world.sceneSettings().sky = a;
    Picture pa = drawer.draw(world);
    world.sceneSettings().sky = b;
    Picture pb = drawer.draw(world);
    Rgb ma = pa.mean(0, 0, kW, kH), mb = pb.mean(0, 0, kW, kH);
    int difference = std::abs(ma.r - mb.r) + std::abs(ma.g - mb.g) + std::abs(ma.b - mb.b);
    EXPECT_GT(difference, 40) << "means " << ma.r << "," << ma.g << "," << ma.b << " and " << mb.r
                              << "," << mb.g << "," << mb.b;
    EXPECT_GT(pa.distinctColours(), 100) << "a gradient, not a flat colour";
}

}  // namespace
