// MeshRenderer: draws a mesh made in code ("box", "sphere", "capsule", "cylinder", "plane",
// "cone", "torus", "quad") with a material, tinted by colour, at its object's world transform.
// Models are assembled in templates from objects carrying these.
//
// Mesh sizes, before the object's scale, all centred on the object's origin:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   capsule   diameter 1, height 2 along y (hemispherical ends)
//   cylinder  diameter 1, height 2 along y
//   cone      base diameter 1 at y = -0.5, tip at y = +0.5
//   torus     a ring lying in the x-z plane: outer diameter 1, tube diameter 0.2
//   plane     1 x 1 in the x-z plane, seen from above (+y)
//   quad      1 x 1 in the x-y plane, seen from -z (faces a camera that looks along +z)
// Texture coordinates run 0..1 across each face (box), around and along (sphere, capsule,
// cylinder, cone, torus) or across the surface (plane, quad); a material's textureScale tiles.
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
