// Meshes made in code: the vertex and index lists of each named mesh (sizes in
// mesh_renderer.h), built on the CPU so that they can be checked without a GPU. The renderer
// uploads each once, the first time a MeshRenderer names it.
//
// Winding: every triangle's vertices a, b, c satisfy dot(cross(b - a, c - a), n) > 0 for its
// outward normal n, in the world's left-handed frame; the renderer sets its front face to match.
#pragma once

#include "platform/base/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace td::render {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;  // triangles
    float boundingRadius = 0;            // about the origin, enclosing every vertex
};

// How finely a round mesh is made: in full, or coarse for one that covers only a few pixels
// (the renderer's choice, by its size on screen).
enum class MeshDetail { Full, Coarse };

// The names makeMesh knows, in a fixed order.
const std::vector<std::string_view>& meshNames();
// Whether the named mesh is made coarser at MeshDetail::Coarse (the round ones).
bool hasCoarseForm(std::string_view name);
// Builds the named mesh; false (out untouched) for a name it does not know.
bool makeMesh(std::string_view name, MeshData& out, MeshDetail detail = MeshDetail::Full);

}  // namespace td::render
