// What a scene says about its look: sky, ambient light, fog and the sun. Set from the scene
// file when it loads and changed by behaviours (the level set-up sets the sky).
#pragma once

#include "platform/base/math.h"
#include "platform/scene/field_codec.h"

namespace td {

struct Material;

struct SceneSettings {
    const Material* sky = nullptr;  // none: the renderer clears to clearColour
    Colour clearColour{0.2f, 0.2f, 0.25f, 1};
    Colour ambient{0.45f, 0.45f, 0.5f, 1};
    bool fog = false;
    Colour fogColour{0.7f, 0.75f, 0.8f, 1};
    float fogStart = 30;
    float fogEnd = 120;
    Vec3 sunDirection{-0.4f, -1.0f, 0.5f};  // the direction the light travels
    Colour sunColour{1, 0.96f, 0.9f, 1};
    float sunIntensity = 1.0f;
};

}  // namespace td
