// The sky's colours by direction: the gradient's ends, the haze of fog at the horizon, clouds
// that cover part of the sky and drift with time, and noise reads that wrap at any coordinate.
#include "platform/render/sky_colours.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace td;
using namespace td::render;

namespace {

SkyLook plainLook() {
    SkyLook l;
    l.top = {0.2f, 0.4f, 0.9f};
    l.horizon = {0.8f, 0.85f, 0.9f};
    l.ground = {0.3f, 0.25f, 0.2f};
    l.toSun = glm::normalize(Vec3(1, -0.2f, 0));  // below the horizon: no glow overhead
    l.sunColour = {1, 1, 1};
    return l;
}

float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

TEST(SkyColours, GradientRunsFromGroundThroughHorizonToTop) {
    const TextureData noise = makeCloudNoise(64);
    const SkyLook l = plainLook();
    struct Case {
        Vec3 dir;
        Vec3 expected;
    } cases[] = {
        {{0, 1, 0}, l.top},
        {glm::normalize(Vec3(0, 0, 1)), l.horizon},
        {{0, -1, 0}, l.ground},
    };
    for (const Case& c : cases)
        EXPECT_LT(distance(skyColour(l, noise, c.dir), c.expected), 0.02f)
            << c.dir.x << "," << c.dir.y << "," << c.dir.z;
}

TEST(SkyColours, SunGlowsAroundItsDirectionAndFogHazesTheHorizon) {
    const TextureData noise = makeCloudNoise(64);
    SkyLook l = plainLook();
    l.toSun = glm::normalize(Vec3(0, 0.3f, 1));
    const Vec3 towardSun = skyColour(l, noise, l.toSun);
    const Vec3 away = skyColour(l, noise, glm::normalize(Vec3(0, 0.3f, -1)));
    EXPECT_GT(towardSun.x + towardSun.y + towardSun.z, away.x + away.y + away.z + 0.5f);

    l.fog = true;
    l.fogColour = {1, 0, 0};
    const Vec3 horizon = skyColour(l, noise, {1, 0, 0});
    const Vec3 top = skyColour(l, noise, {0, 1, 0});
    EXPECT_GT(horizon.x - horizon.z, 0.3f);             // tinted toward the fog
    EXPECT_LT(distance(top, plainLook().top), 0.02f);  // overhead untouched
}

TEST(SkyColours, CloudsCoverPartOfTheSkyAndDrift) {
    const TextureData noise = makeCloudNoise(64);
    SkyLook l = plainLook();
    l.clouds = 0.5f;
    std::vector<Vec3> dirs;
    for (int i = 0; i < 400; ++i) {
        float a = i * 0.7f, h = 0.3f + 0.6f * (i % 20) / 20.0f;
        dirs.push_back(glm::normalize(Vec3(std::cos(a), h, std::sin(a))));
    }
    std::vector<float> now, later, clear;
    skyColours(l, noise, dirs, now);
    ASSERT_EQ(now.size(), dirs.size() * 3);
    SkyLook none = l;
    none.clouds = 0;
    skyColours(none, noise, dirs, clear);
    int clouded = 0;
    for (std::size_t i = 0; i < now.size(); i += 3)
        if (std::abs(now[i] - clear[i]) > 0.05f) ++clouded;
    EXPECT_GT(clouded, 40);   // some of the sky is cloud
    EXPECT_LT(clouded, 380);  // and some is not

    l.time = 200;  // the clouds have moved on
    skyColours(l, noise, dirs, later);
    int changed = 0;
    for (std::size_t i = 0; i < now.size(); i += 3)
        if (std::abs(now[i] - later[i]) > 0.02f) ++changed;
    EXPECT_GT(changed, 20);

    // Far-off drift and every direction read the tiling noise without leaving it.
    l.time = -1e5f;
    for (const Vec3& d : dirs) {
        Vec3 c = skyColour(l, noise, d);
        EXPECT_TRUE(std::isfinite(c.x) && c.x >= 0 && c.x <= 2);
    }
}

}  // namespace
