/*
 * Finds the main camera by tag and picks the one that draws by enabled flag and depth, both by
 * walking the active objects.
 */
#include "platform/render/camera.h"

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace td {

TD_REGISTER_CLASS(Camera, "Camera") {
    c.field("enabled", &Camera::enabled);
    c.field("fieldOfView", &Camera::fieldOfView);
    c.field("aspect", &Camera::aspect);
    c.field("nearClip", &Camera::nearClip);
    c.field("farClip", &Camera::farClip);
    c.field("depth", &Camera::depth);
}

Camera* Camera::main(World& world) {
    Camera* found = nullptr;
    world.visitActive([&](SceneObject& o) {
        // A tagged object without a Camera leaves this null, so the walk continues.
        if (o.hasTag("MainCamera")) found = o.find<Camera>();
        return found == nullptr;
    });
    return found;
}

Camera* Camera::drawing(World& world) {
    Camera* best = nullptr;
    Camera* mainCam = main(world);
    world.visitActive([&](SceneObject& o) {
        for (Camera* c : o.findAll<Camera>()) {
            if (!c->enabled) continue;
            // On equal depth the first visited stays, unless the newcomer is the main camera:
            // depths 0, 0 (main), 1 pick each in turn.
            if (!best || c->depth > best->depth || (c->depth == best->depth && c == mainCam))
                best = c;
        }
        return true;
    });
    return best;
}

}  // namespace td
