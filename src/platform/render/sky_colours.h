// The procedural sky's colours, worked out on the CPU for each direction of the sky dome once a
// frame: the gradient from the ground below the horizon to the top, the sun's broad glow, soft
// drifting clouds and the fog's haze at the horizon. The dome's vertex program then only places
// the vertices: a software rasteriser runs vertex programs on one thread, and the clouds' two
// noise reads per vertex cost it more than this loop costs the CPU.
#pragma once

#include "platform/base/math.h"
#include "platform/render/texture_data.h"

#include <vector>

namespace td::render {

struct SkyLook {
    Vec3 top{0.3f, 0.5f, 0.9f};
    Vec3 horizon{0.8f, 0.85f, 0.9f};
    Vec3 ground{0.4f, 0.4f, 0.4f};
    Vec3 toSun{0, 1, 0};  // unit
    Vec3 sunColour{1, 1, 1};
    float clouds = 0;     // cover, 0..1
    float time = 0;       // seconds: the clouds drift with it
    bool fog = false;
    Vec3 fogColour{0.7f, 0.7f, 0.7f};
};

// The colour seen along the unit direction dir. cloudNoise is the tiling noise of
// makeCloudNoise (its red channel is read, filtered and wrapped).
Vec3 skyColour(const SkyLook& look, const TextureData& cloudNoise, Vec3 dir);

// skyColour for each direction, as rgb triples into out.
void skyColours(const SkyLook& look, const TextureData& cloudNoise, const std::vector<Vec3>& dirs,
                std::vector<float>& out);

}  // namespace td::render
