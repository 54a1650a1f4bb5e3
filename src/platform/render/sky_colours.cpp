/*
 * Builds each sky colour in layers, each blended over the result of the one before: gradient, sun
 * glow, clouds, then haze, so clouds cover the glow and haze veils both. skyColours runs skyColour
 * once per direction, and noiseAt supplies the cloud pattern. Nothing is kept between calls.
 */
#include "platform/render/sky_colours.h"

#include <algorithm>
#include <cmath>

namespace td::render {
namespace {

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The red channel at (u, v), bilinear, repeating.
float noiseAt(const TextureData& t, float u, float v) {
    // An empty texture reads as 0, which avoids a modulo by zero below and leaves the sky
    // cloudless.
    if (t.size <= 0) return 0;
    const int n = t.size;
    // Texel centres sit at half steps: with n = 4, u = 0 gives x = -0.5, an even blend of texels 3
    // and 0.
    float x = u * n - 0.5f, y = v * n - 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    float ax = x - fx, ay = y - fy;
    auto wrap = [n](float f) { return ((static_cast<int>(f) % n) + n) % n; };
    int x0 = wrap(fx), y0 = wrap(fy), x1 = (x0 + 1) % n, y1 = (y0 + 1) % n;
    auto at = [&](int px, int py) {
        return t.rgba[(static_cast<std::size_t>(py) * n + px) * 4] / 255.0f;
    };
    float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * ax;
    float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * ax;
    return top + (bottom - top) * ay;
}

}  // namespace

Vec3 skyColour(const SkyLook& look, const TextureData& cloudNoise, Vec3 dir) {
    const float h = dir.y;
    // The root quickens the change near the horizon: h = 0.25 is already halfway to the top
    // colour.
    Vec3 colour = h >= 0 ? glm::mix(look.horizon, look.top, std::sqrt(h))
                         : glm::mix(look.horizon, look.ground, smoothstep(0, 0.4f, -h));
    const float c = std::max(glm::dot(dir, look.toSun), 0.0f);
    const float c2 = c * c, c4 = c2 * c2;
    colour += look.sunColour * (c4 * c4 * 0.3f) * smoothstep(-0.1f, 0.05f, h);
    if (look.clouds > 0 && h > 0) {
        // Cloud cover on a plane above: its texture coordinates from the direction, drifting.
        float k = 0.22f / (h + 0.25f);
        float u = dir.x * k + look.time * 0.004f, v = dir.z * k + look.time * 0.0015f;
        float n = noiseAt(cloudNoise, u, v) * 0.7f +
                  noiseAt(cloudNoise, u * 2.3f + 0.31f, v * 2.3f + 0.31f) * 0.3f;
        // With clouds = 0.4, noise below 0.6 stays clear and 0.9 gives full cover. The second
        // factor starts at 0 on the horizon, so no seam shows there.
        float cover = smoothstep(1 - look.clouds, 1 - look.clouds + 0.3f, n) * smoothstep(0, 0.25f, h);
        Vec3 cloud = glm::mix(Vec3(1), look.horizon, 0.2f) * (0.88f + 0.2f * c);
        cloud = glm::mix(cloud, cloud * 0.8f, smoothstep(0.55f, 1, n));
        colour = glm::mix(colour, cloud, cover * 0.9f);
    }
    if (look.fog)
        colour = glm::mix(colour, look.fogColour, (1 - smoothstep(0, 0.2f, std::abs(h))) * 0.7f);
    return colour;
}

void skyColours(const SkyLook& look, const TextureData& cloudNoise, const std::vector<Vec3>& dirs,
                std::vector<float>& out) {
    // Size first: resizing may move the storage p points into.
    out.resize(dirs.size() * 3);
    float* p = out.data();
    for (const Vec3& d : dirs) {
        Vec3 c = skyColour(look, cloudNoise, d);
        *p++ = c.x;
        *p++ = c.y;
        *p++ = c.z;
    }
}

}  // namespace td::render
