// The dashboard and the bus's dressing: the speedometer, spinning wheels, scrolling textures.
#include "vehicle/vehicle.h"

#include "flow/flow.h"
#include "platform/base/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/time/clock.h"

#include <cmath>
#include <limits>
#include <string>

namespace td {

TD_REGISTER_CLASS(SpeedMeter, "SpeedMeter") {
    c.field("busSpeedText", &SpeedMeter::busSpeedText);
    c.field("needle", &SpeedMeter::needle);
}

TD_REGISTER_CLASS(rotateTire, "rotateTire") { c.field("speed", &rotateTire::speed); }

TD_REGISTER_CLASS(offSetScript, "offSetScript") {
    c.field("scrollSpeed", &offSetScript::scrollSpeed);
}

void SpeedMeter::onFrame() {
    float v = store().getFloat(flow::kBusSpeed, 0.0f);
    BusSpeed = std::abs(v * 3);
    finalAngle = BusSpeed / maxSpeed * maxAngle * 0.5f;

    TextLabel* text = busSpeedText.get();
    SceneObject* hand = needle.get();
    if (text) {
        // Cut toward zero; a speed past what a whole number holds shows the largest one.
        double whole = std::trunc(static_cast<double>(BusSpeed));
        constexpr double kMax = std::numeric_limits<int>::max();
        int shown = std::isfinite(whole) && whole < kMax ? static_cast<int>(whole)
                                                        : std::numeric_limits<int>::max();
        text->text = std::to_string(shown);
    }
    if (hand) hand->setLocalEuler(Vec3(0, 0, finalAngle));
    if ((!text || !hand) && !m_reported) {
        m_reported = true;
        Log::contentf("{}: SpeedMeter.{} is empty", object().path(),
                      !text ? "busSpeedText" : "needle");
    }
}

void rotateTire::onFrame() {
    float degrees = speed * frameTime();
    // Normalised each frame, so that a wheel turning for minutes keeps a unit rotation.
    object().setLocalRotation(glm::normalize(object().localRotation() *
                                             glm::angleAxis(glm::radians(degrees), kRight)));
}

void offSetScript::onStartup() {
    rend = object().find<MeshRenderer>();
    if (!rend || !rend->material) {
        Log::contentf("{}: offSetScript found no MeshRenderer with a material on its object",
                      object().path());
        return;
    }
    // The object's own copy of its material, so that other objects with it do not scroll.
    m_ownMaterial = std::make_unique<Material>(*rend->material);
    rend->material = m_ownMaterial.get();
}

void offSetScript::onFrame() {
    if (!rend || !m_ownMaterial) return;
    m_ownMaterial->textureOffset =
        Vec2(0, static_cast<float>(clock().time() * static_cast<double>(scrollSpeed)));
}

}  // namespace td
