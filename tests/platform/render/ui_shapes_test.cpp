// The interface's pictograms: each is inside where the picture is drawn and outside where it
// is not, and every documented name is known.
#include "platform/render/ui_shapes.h"

#include <gtest/gtest.h>

using namespace td;
using namespace td::render;

namespace {

struct ShapeCase {
    const char* name;
    Vec2 inside;   // a point the picture covers
    Vec2 outside;  // a point inside the square it leaves empty
};

const ShapeCase kShapes[] = {
    {"circle", {0, 0}, {0.95f, 0.95f}},
    {"ring", {0.86f, 0}, {0, 0}},
    {"arrow", {0.7f, 0}, {-0.6f, 0.6f}},
    {"back", {-0.7f, 0}, {0.6f, 0.6f}},
    {"next", {0.3f, 0.05f}, {-0.6f, 0}},
    {"prev", {-0.3f, 0.05f}, {0.6f, 0}},
    {"play", {0, 0}, {0.6f, 0.6f}},
    {"pause", {0.36f, 0}, {0, 0}},
    {"home", {0, 0.5f}, {0, -0.7f}},  // the roof; the door is empty
    {"restart", {-0.62f, 0}, {0, 0}},
    {"sound", {-0.6f, 0}, {0.9f, 0.9f}},
    {"mute", {0.58f, 0}, {0.58f, 0.6f}},  // the cross's centre; above it is empty
    {"lock", {0.5f, -0.6f}, {0, -0.3f}},  // the body; the keyhole is empty
    {"star", {0, 0}, {0.9f, -0.9f}},
    {"heart", {0, 0}, {0, -0.95f}},
    {"check", {-0.22f, -0.5f}, {-0.6f, 0.6f}},
    {"close", {0, 0}, {0, 0.6f}},
    {"coin", {0.85f, 0}, {0, 0.7f}},   // the rim; the groove is empty
    {"clock", {0, 0.8f}, {-0.4f, -0.3f}},
    {"gear", {0, 0.5f}, {0, 0}},       // the body; the hole is empty
    {"bus", {-0.5f, -0.4f}, {-0.34f, 0.3f}},  // a wheel; the windows are empty
};

class Pictogram : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Pictogram, CoversItsPictureAndLeavesTheRestEmpty) {
    ShapeInfo info;
    ASSERT_TRUE(findShape(GetParam().name, info));
    ASSERT_EQ(info.kind, ShapeKind::Distance);
    EXPECT_LT(shapeDistance(info.index, GetParam().inside), 0.0f);
    EXPECT_GT(shapeDistance(info.index, GetParam().outside), 0.0f);
    // Nothing reaches the corners of the square, so a shape never looks cut off.
    for (Vec2 corner : {Vec2(1.15f, 1.15f), Vec2(-1.15f, 1.15f), Vec2(1.15f, -1.15f), Vec2(-1.15f, -1.15f)})
        EXPECT_GT(shapeDistance(info.index, corner), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Pictogram, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiShapes, BasicShapesAndUnknownNames) {
    ShapeInfo info;
    ASSERT_TRUE(findShape("rect", info));
    EXPECT_EQ(info.kind, ShapeKind::Solid);
    ASSERT_TRUE(findShape("rounded", info));
    EXPECT_EQ(info.kind, ShapeKind::Rounded);
    ASSERT_TRUE(findShape("lock", info));
    EXPECT_TRUE(info.keepAspect) << "pictograms keep their proportions";
    ASSERT_TRUE(findShape("circle", info));
    EXPECT_FALSE(info.keepAspect) << "a circle stretches to an ellipse";
    EXPECT_FALSE(findShape("Lock", info)) << "names are exact";
    EXPECT_FALSE(findShape("", info));
    EXPECT_EQ(shapeNames().size(), std::size(kShapes) + 2);
}

}  // namespace
