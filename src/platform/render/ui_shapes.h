// The interface's image shapes, drawn procedurally. Each pictogram is a signed distance
// function over the square [-1, 1] x [-1, 1] (y up; negative inside), sampled once into the
// interface atlas and drawn with smooth edges at any size.
//
// Shapes (Image::shape):
//   basic, stretched to the image's rectangle:
//     "rect"     plain rectangle (the default)
//     "rounded"  rectangle with round corners (radius a quarter of the shorter side)
//     "circle"   disc (an ellipse in a non-square rectangle)
//     "ring"     circle outline
//   pictograms, centred in the rectangle at its shorter side, keeping their proportions:
//     "arrow" (pointing right; turn it with the rectangle's rotation), "back" (pointing left),
//     "next" and "prev" (chevrons), "play", "pause", "home", "restart", "sound", "mute",
//     "lock", "star", "heart", "check", "close", "coin", "clock", "gear", "bus"
#pragma once

#include "platform/base/math.h"

#include <string_view>
#include <vector>

namespace td::render {

enum class ShapeKind { Solid, Rounded, Distance };

struct ShapeInfo {
    ShapeKind kind = ShapeKind::Solid;
    bool keepAspect = false;  // pictograms: fit a square in the rectangle
    int index = -1;           // Distance shapes: which function
};

// How the named shape is drawn; false for a name that is not a shape.
bool findShape(std::string_view name, ShapeInfo& out);
// Every shape name, basic shapes first.
const std::vector<std::string_view>& shapeNames();
// Signed distance of p (in [-1, 1]^2, y up) to the edge of distance shape `index`; negative
// inside. Units of the square.
float shapeDistance(int index, Vec2 p);

}  // namespace td::render
