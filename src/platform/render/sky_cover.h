// Which triangles of the sky dome can still be seen once the opaque scene is drawn. The dome
// is drawn last, on the far plane, so each of its pixels costs the rasteriser a depth test
// even where the ground hides it; a dome triangle whose three corners all look onto the same
// flat top face (the ground, a floor) can only ever show that face, and is left out.
#pragma once

#include "platform/base/math.h"

#include <cstdint>
#include <vector>

namespace td::render {

// An opaque, flat top face: the square |x|, |z| <= 0.5 at height `top` in the local frame of
// `model`, whose y axis points straight up.
struct FlatFace {
    Mat4 model{1};
    float top = 0;
};

struct SkyView {
    Vec3 eye{0};
    Vec3 forward{0, 0, 1};  // unit
    float nearClip = 0.3f;
    float farClip = 1000;
};

// True when model's y axis points straight up and its x and z axes lie flat (within a hair),
// unmirrored, so that its top face is level and drawn from above.
bool isLevel(const Mat4& model);

// The triangles of `all` (index triples into the unit directions `dirs`) that are not hidden
// behind one of the faces, into out. Up to 32 faces are considered; the rest are ignored.
void visibleSkyTriangles(const std::vector<Vec3>& dirs, const std::vector<std::uint16_t>& all,
                         const std::vector<FlatFace>& faces, const SkyView& view,
                         std::vector<std::uint16_t>& out);

}  // namespace td::render
