// Meshes made in code: their sizes as documented, their winding (the renderer culls faces by
// it), closed meshes enclosing their volume, and the bounding radius used for culling.
#include "platform/render/mesh_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

using namespace td;
using namespace td::render;

namespace {

struct MeshCase {
    const char* name;
    Vec3 extent;    // size of the bounding box, world units
    float volume;   // enclosed, for a closed mesh; 0 for an open one
};

constexpr float kPi = std::numbers::pi_v<float>;

const MeshCase kMeshes[] = {
    {"box", {1, 1, 1}, 1.0f},
    {"sphere", {1, 1, 1}, kPi / 6},
    {"capsule", {1, 2, 1}, kPi * 0.25f * 1 + kPi / 6},
    {"cylinder", {1, 2, 1}, kPi * 0.25f * 2},
    {"cone", {1, 1, 1}, kPi * 0.25f / 3},
    {"torus", {1, 0.2f, 1}, 2 * kPi * kPi * 0.4f * 0.01f},
    {"plane", {1, 0, 1}, 0},
    {"quad", {1, 1, 0}, 0},
};

// Each mesh in full and in its coarse form (the same for the flat ones): both must keep the
// same size, winding and volume.
using MeshParam = std::tuple<MeshCase, MeshDetail>;

std::string paramName(const ::testing::TestParamInfo<MeshParam>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == MeshDetail::Coarse ? "Coarse" : "");
}

class MeshShape : public ::testing::TestWithParam<MeshParam> {
protected:
    const MeshCase& shape() const { return std::get<0>(GetParam()); }
    bool make(MeshData& m) const { return makeMesh(shape().name, m, std::get<1>(GetParam())); }
};

TEST_P(MeshShape, HasTheDocumentedSize) {
    MeshData m;
    ASSERT_TRUE(make(m));
    Vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    Vec3 size = hi - lo;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(size[i], shape().extent[i], 0.01f) << "axis " << i;
    // Centred on the origin.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lo[i] + hi[i], 0.0f, 0.01f) << "axis " << i;
}

TEST_P(MeshShape, TrianglesFaceTheirNormalsAndIndicesAreInRange) {
    MeshData m;
    ASSERT_TRUE(make(m));
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) ASSERT_LT(m.indices[t + k], m.vertices.size());
        const MeshVertex& a = m.vertices[m.indices[t]];
        const MeshVertex& b = m.vertices[m.indices[t + 1]];
        const MeshVertex& c = m.vertices[m.indices[t + 2]];
        Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t / 3;
        EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
    }
    for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
}

class ClosedMesh : public MeshShape {};

TEST_P(ClosedMesh, EnclosesItsVolumeFacingOut) {
    MeshData m;
    ASSERT_TRUE(make(m));
    // Divergence theorem: positive only when the triangles face outward.
    float volume = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vec3& a = m.vertices[m.indices[t]].position;
        const Vec3& b = m.vertices[m.indices[t + 1]].position;
        const Vec3& c = m.vertices[m.indices[t + 2]].position;
        volume += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    // Within what the tessellation takes off a round surface (more for the coarse forms).
    const float cut = std::get<1>(GetParam()) == MeshDetail::Coarse ? 0.12f : 0.07f;
    EXPECT_NEAR(volume, shape().volume, shape().volume * cut);
}

TEST_P(MeshShape, BoundingRadiusEnclosesEveryVertexTightly) {
    MeshData m;
    ASSERT_TRUE(make(m));
    float farthest = 0;
    for (const MeshVertex& v : m.vertices) farthest = std::max(farthest, glm::length(v.position));
    EXPECT_FLOAT_EQ(m.boundingRadius, farthest);
}

const auto kDetails = ::testing::Values(MeshDetail::Full, MeshDetail::Coarse);
INSTANTIATE_TEST_SUITE_P(Meshes, MeshShape, ::testing::Combine(::testing::ValuesIn(kMeshes), kDetails),
                         paramName);
// The closed ones: all but the plane and the quad (the last two).
INSTANTIATE_TEST_SUITE_P(Meshes, ClosedMesh,
                         ::testing::Combine(::testing::ValuesIn(std::begin(kMeshes), std::end(kMeshes) - 2),
                                            kDetails),
                         paramName);

TEST(MeshData, TheRoundMeshesAloneHaveACoarseFormOfFewerTriangles) {
    for (std::string_view name : meshNames()) {
        MeshData full, coarse;
        ASSERT_TRUE(makeMesh(name, full));
        ASSERT_TRUE(makeMesh(name, coarse, MeshDetail::Coarse));
        if (hasCoarseForm(name))
            EXPECT_LT(coarse.indices.size() * 3, full.indices.size() * 2) << name;
        else
            EXPECT_EQ(coarse.indices.size(), full.indices.size()) << name;
    }
}

TEST(MeshData, EveryNamedMeshIsMadeAndAnUnknownNameIsNot) {
    for (std::string_view name : meshNames()) {
        MeshData m;
        EXPECT_TRUE(makeMesh(name, m)) << name;
    }
    MeshData m;
    m.boundingRadius = 7;
    EXPECT_FALSE(makeMesh("teapot", m));
    EXPECT_EQ(m.boundingRadius, 7) << "left untouched";
}

}  // namespace
