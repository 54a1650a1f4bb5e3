// What a pointer event hands the operation it is bound to: where the pointer is on the canvas
// (reference units of the 1920x1080 canvas, origin bottom left, +y up), how far it moved since
// the last event, and which finger it is.
#pragma once

#include "platform/base/math.h"

namespace td {

struct PointerData {
    Vec2 position{0};
    Vec2 delta{0};
    Vec2 pressPosition{0};
    int pointerId = 0;
};

}  // namespace td
