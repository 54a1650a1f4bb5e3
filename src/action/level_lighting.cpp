// The light of a level played at dusk or by night: the scene's ambient, sun, fog and sky, set
// when the level starts.
#include "action/action.h"

#include "platform/base/log.h"
#include "platform/render/material.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace td {

// Copies one level's light, fog and sky into the shared scene settings, once, at start-up.
// Ambient, sun colour and sun intensity are overwritten every time, while direction, fog and sky
// each have a value that leaves the scene's own in place. The sky comes last because its early
// returns leave the method.
TD_REGISTER_CLASS(LevelLightingScript, "LevelLightingScript") {
    c.field("sky", &LevelLightingScript::sky);
    c.field("ambient", &LevelLightingScript::ambient);
    c.field("sunColour", &LevelLightingScript::sunColour);
    c.field("sunIntensity", &LevelLightingScript::sunIntensity);
    c.field("sunDirection", &LevelLightingScript::sunDirection);
    c.field("fogColour", &LevelLightingScript::fogColour);
    c.field("fogStart", &LevelLightingScript::fogStart);
    c.field("fogEnd", &LevelLightingScript::fogEnd);
}

void LevelLightingScript::onStartup() {
    SceneSettings& s = world().sceneSettings();
    s.ambient = ambient;
    s.sunColour = sunColour;
    s.sunIntensity = sunIntensity;
    // Normalising a zero vector would divide by zero, so the length is tested first; any other
    // length is accepted.
    if (glm::dot(sunDirection, sunDirection) > 0) s.sunDirection = glm::normalize(sunDirection);
    if (fogEnd > fogStart) {
        s.fog = true;
        s.fogColour = fogColour;
        s.fogStart = fogStart;
        s.fogEnd = fogEnd;
    }
    if (sky.empty()) return;
    const Material* m = nullptr;
    if (SceneSource* source = world().sceneSource()) m = source->findMaterial(sky);
    if (!m || m->kind != MaterialKind::Sky) {
        Log::contentf("{}: LevelLightingScript: \"{}\" is not a sky material; the sky stays",
                      object().path(), sky);
        return;
    }
    s.sky = m;
    // Uses fogColour even when the fog range above was not applied.
    s.clearColour = fogColour;
}

}  // namespace td
