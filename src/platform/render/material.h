// Materials: the look of a surface, or a sky. Data only; the renderer reads them. Made from
// content/materials/*.json and found by name ("Sunny2 Skybox 1").
#pragma once

#include "platform/base/math.h"
#include "platform/scene/field_codec.h"

#include <string>

namespace td {

enum class MaterialKind { Surface, Sky };

struct Material {
    std::string name;
    MaterialKind kind = MaterialKind::Surface;
    Colour colour{};
    // A texture made in code, by name ("none", "checker", "stripes", "tiles", "wood", "grass",
    // "noise", "dots"); the renderer knows how to make each.
    std::string texture = "none";
    Vec2 textureScale{1, 1};
    // The main texture offset; scrolled at run time by behaviours (so not const in use).
    mutable Vec2 textureOffset{0, 0};
    Colour emission{0, 0, 0, 1};
    float shininess = 0.2f;
    // Sky: a procedural gradient from ground to horizon to top, with a sun.
    Colour skyTop{0.25f, 0.5f, 0.9f, 1};
    Colour skyHorizon{0.75f, 0.85f, 0.95f, 1};
    Colour skyGround{0.35f, 0.33f, 0.3f, 1};
    float sunSize = 0.04f;
    float clouds = 0.0f;  // 0 none .. 1 overcast
};

}  // namespace td
