/*
 * Registers MeshRenderer under its class name and ties six text names to its data members, each
 * spelled as the member is.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/scene/registry.h"

namespace td {

TD_REGISTER_CLASS(MeshRenderer, "MeshRenderer") {
    c.field("enabled", &MeshRenderer::enabled);
    c.field("mesh", &MeshRenderer::mesh);
    c.field("material", &MeshRenderer::material);
    c.field("colour", &MeshRenderer::colour);
    c.field("castShadows", &MeshRenderer::castShadows);
    c.field("unlit", &MeshRenderer::unlit);
}

}  // namespace td
