// The sky dome's triangles hidden by level ground: only those that can show nothing but the
// ground are left out, and never when the ground is seen from below, lies beyond the far clip
// or is not level.
#include "platform/render/sky_cover.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <set>

using namespace td;
using namespace td::render;

namespace {

// A dome like the renderer's: rings from the bottom to the top, segments around.
struct Dome {
    std::vector<Vec3> dirs;
    std::vector<std::uint16_t> indices;
};

Dome makeDome(int segments = 48, int rings = 30) {
    Dome d;
    for (int r = 0; r <= rings; ++r) {
        float lat = (static_cast<float>(r) / rings * 2 - 1) * 1.5707963f;
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / segments * 6.2831853f;
            d.dirs.push_back(glm::normalize(
                Vec3(std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a))));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            auto i0 = static_cast<std::uint16_t>(r * (segments + 1) + s);
            auto i2 = static_cast<std::uint16_t>(i0 + segments + 1);
            d.indices.insert(d.indices.end(), {i0, i2, static_cast<std::uint16_t>(i0 + 1),
                                               static_cast<std::uint16_t>(i0 + 1), i2,
                                               static_cast<std::uint16_t>(i2 + 1)});
        }
    return d;
}

// A ground of size x size at height 0, as a plane mesh's model.
FlatFace ground(float size, float height = 0) {
    Mat4 m = glm::translate(Mat4(1), Vec3(0, height, 0)) * glm::scale(Mat4(1), Vec3(size, 1, size));
    return {m, 0};
}

SkyView above() { return {{0, 5, -10}, glm::normalize(Vec3(0, -0.5f, 1)), 0.3f, 500}; }

// Triangles of `all` that are not in `shown`, as index triples.
std::vector<std::array<std::uint16_t, 3>> leftOut(const Dome& d, const std::vector<std::uint16_t>& shown) {
    std::set<std::array<std::uint16_t, 3>> kept;
    for (std::size_t i = 0; i + 2 < shown.size(); i += 3) kept.insert({shown[i], shown[i + 1], shown[i + 2]});
    std::vector<std::array<std::uint16_t, 3>> out;
    for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        std::array<std::uint16_t, 3> t{d.indices[i], d.indices[i + 1], d.indices[i + 2]};
        if (!kept.count(t)) out.push_back(t);
    }
    return out;
}

TEST(SkyCover, GroundSeenFromAboveHidesOnlyWhatLiesOnIt) {
    const Dome d = makeDome();
    const FlatFace g = ground(60);
    const SkyView v = above();
    std::vector<std::uint16_t> shown;
    visibleSkyTriangles(d.dirs, d.indices, {g}, v, shown);
    auto hidden = leftOut(d, shown);
    ASSERT_GT(hidden.size(), d.indices.size() / 3 / 8);  // a good part goes
    // Every point of a left-out triangle looks onto the ground, below the horizon.
    const Mat4 toLocal = glm::inverse(g.model);
    for (const auto& t : hidden)
        for (Vec3 w : {Vec3(1, 1, 1) / 3.0f, Vec3(0.98f, 0.01f, 0.01f), Vec3(0.01f, 0.98f, 0.01f),
                       Vec3(0.01f, 0.01f, 0.98f), Vec3(0.49f, 0.49f, 0.02f)}) {
            Vec3 dir = glm::normalize(d.dirs[t[0]] * w.x + d.dirs[t[1]] * w.y + d.dirs[t[2]] * w.z);
            ASSERT_LT(dir.y, 0);
            float s = -v.eye.y / dir.y;
            Vec4 local = toLocal * Vec4(v.eye + dir * s, 1);
            EXPECT_LE(std::abs(local.x), 0.5f);
            EXPECT_LE(std::abs(local.z), 0.5f);
        }
    // Nothing above the horizon goes.
    for (const auto& t : hidden)
        for (std::uint16_t i : t) EXPECT_LT(d.dirs[i].y, 0);
}

TEST(SkyCover, NothingIsLeftOutWhenTheGroundCannotHideIt) {
    const Dome d = makeDome();
    struct Case {
        const char* what;
        std::vector<FlatFace> faces;
        SkyView view;
    } cases[] = {
        {"no faces", {}, above()},
        {"seen from below", {ground(60, 10)}, above()},
        // Looking straight down from 50 m: the ground is 50 m deep in the view everywhere.
        {"beyond the far clip", {ground(400)}, {{0, 50, 0}, {0, -1, 0}, 0.3f, 40}},
        {"too small to hold a corner", {ground(0.01f)}, above()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> shown;
        visibleSkyTriangles(d.dirs, d.indices, c.faces, c.view, shown);
        EXPECT_EQ(shown, d.indices) << c.what;
    }
}

TEST(SkyCover, OnlyLevelTopsCount) {
    EXPECT_TRUE(isLevel(glm::scale(glm::translate(Mat4(1), Vec3(3, 1, 2)), Vec3(60, 0.1f, 40))));
    EXPECT_TRUE(isLevel(glm::rotate(Mat4(1), 0.7f, Vec3(0, 1, 0))));                // turned about up
    EXPECT_FALSE(isLevel(glm::rotate(Mat4(1), 0.05f, Vec3(1, 0, 0))));              // tilted
    EXPECT_FALSE(isLevel(glm::scale(Mat4(1), Vec3(1, -1, 1))));                     // upside down
    EXPECT_FALSE(isLevel(glm::scale(Mat4(1), Vec3(-60, 1, 60))));                   // mirrored
    // A turned child of an unevenly scaled parent, turned back until its up points up, is
    // sheared: its top is not level.
    Mat4 sheared = glm::scale(Mat4(1), Vec3(1, 3, 1)) * glm::rotate(Mat4(1), 0.5f, Vec3(0, 0, 1));
    Vec3 up(sheared[1]);
    sheared = glm::rotate(Mat4(1), std::atan2(up.x, up.y), Vec3(0, 0, 1)) * sheared;
    ASSERT_NEAR(sheared[1].x, 0, 1e-5f);
    EXPECT_FALSE(isLevel(sheared));
}

}  // namespace
