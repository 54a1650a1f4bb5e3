// MeshRenderer: draws a mesh made in code ("box", "sphere", "capsule", "cylinder", "plane",
// "cone", "torus", "quad") with a material, tinted by colour, at its object's world transform.
// Models are assembled in templates from objects carrying these.
#pragma once

#include "platform/render/material.h"
#include "platform/scene/component.h"

#include <string>

namespace td {

class MeshRenderer : public Component {
public:
    bool enabled = true;
    std::string mesh = "box";
    const Material* material = nullptr;  // none: a plain lit surface in colour
    Colour colour{1, 1, 1, 1};
    bool castShadows = true;
    // Drawn without light (markers, glowing rings).
    bool unlit = false;

    void setEnabled(bool e) { enabled = e; }
};

}  // namespace td
