// Cameras: field of view (vertical, degrees), aspect (width / height; 0 follows the screen),
// near and far clip planes, and an enabled flag. The main camera is the active, enabled
// camera on the object tagged "MainCamera"; a second enabled camera with a higher depth (the
// hammer's crash camera) takes over the screen while it is enabled.
#pragma once

#include "platform/scene/component.h"

namespace td {

class World;

class Camera : public Component {
public:
    bool enabled = true;
    float fieldOfView = 60.0f;
    float aspect = 0.0f;
    float nearClip = 0.3f;
    float farClip = 500.0f;
    int depth = 0;

    void setEnabled(bool e) { enabled = e; }
    void checkContent(std::vector<std::string>& problems) const override;
    // The camera on the active object tagged "MainCamera", or nullptr.
    static Camera* main(World& world);
    // The camera that draws the screen: the enabled camera of highest depth, the main camera
    // among equals; nullptr when there is none.
    static Camera* drawing(World& world);
};

}  // namespace td
