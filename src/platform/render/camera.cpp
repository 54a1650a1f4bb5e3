/*
 * Registers the camera's fields by name, picks the camera that draws the screen, and reports
 * unusable lens settings; the choice is worked out afresh on each call, so changes to depth or
 * enabled need no notification.
 */
#include "platform/render/camera.h"

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <fmt/format.h>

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
        // A tagged object without a Camera leaves found null, so the search goes on; a disabled
        // camera is still returned.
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
            // On equal depth the main camera wins wherever it comes in the visit; otherwise the
            // first one visited stays. Depths 0, 1, 1 give the first 1.
            if (!best || c->depth > best->depth || (c->depth == best->depth && c == mainCam))
                best = c;
        }
        return true;
    });
    return best;
}

void Camera::checkContent(std::vector<std::string>& problems) const {
    // Negated comparisons also catch NaN, which fails every ordering test.
    if (!(nearClip > 0) || !(farClip > nearClip))
        problems.push_back(fmt::format("Camera clip planes near {} and far {}: the near one must be "
                                       "above 0 and the far one beyond it",
                                       nearClip, farClip));
    if (!(fieldOfView > 0 && fieldOfView < 180))
        problems.push_back(fmt::format("Camera fieldOfView {} is not between 0 and 180 degrees",
                                       fieldOfView));
}

}  // namespace td
