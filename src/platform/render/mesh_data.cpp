#include "platform/render/mesh_data.h"

#include <cmath>
#include <numbers>

namespace td::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Adds triangle (a, b, c), turned so that it faces along its vertices' normals; triangles of
// no area (the poles of a revolved profile) are left out.
void addTriangle(MeshData& m, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const Vec3& pa = m.vertices[a].position;
    const Vec3& pb = m.vertices[b].position;
    const Vec3& pc = m.vertices[c].position;
    Vec3 face = glm::cross(pb - pa, pc - pa);
    if (glm::dot(face, face) < 1e-14f) return;
    Vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (glm::dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

std::uint16_t addVertex(MeshData& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.vertices.push_back({p, glm::normalize(n), uv});
    return static_cast<std::uint16_t>(m.vertices.size() - 1);
}

// A grid of (rows + 1) x (cols + 1) vertices already added from `first`, row by row; joins
// neighbouring rows with two triangles per cell.
void joinGrid(MeshData& m, std::uint16_t first, int rows, int cols) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto i0 = static_cast<std::uint16_t>(first + r * (cols + 1) + c);
            auto i1 = static_cast<std::uint16_t>(i0 + 1);
            auto i2 = static_cast<std::uint16_t>(i0 + cols + 1);
            auto i3 = static_cast<std::uint16_t>(i2 + 1);
            addTriangle(m, i0, i2, i1);
            addTriangle(m, i1, i2, i3);
        }
}

// A point of a profile turned about the y axis: radius, height, the profile's normal (in the
// radius-height plane) and the v texture coordinate.
struct ProfilePoint {
    float r, y, nr, ny, v;
};

void revolve(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    auto first = static_cast<std::uint16_t>(m.vertices.size());
    for (const ProfilePoint& p : profile)
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float a = u * 2 * kPi;
            float ca = std::cos(a), sa = std::sin(a);
            addVertex(m, {p.r * ca, p.y, p.r * sa}, {p.nr * ca, p.ny, p.nr * sa}, {u, p.v});
        }
    joinGrid(m, first, static_cast<int>(profile.size()) - 1, segments);
}

// A flat disc at height y facing up (ny = 1) or down (ny = -1).
void disc(MeshData& m, float radius, float y, float ny, int segments) {
    auto centre = addVertex(m, {0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    auto first = static_cast<std::uint16_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2 * kPi;
        float ca = std::cos(a), sa = std::sin(a);
        addVertex(m, {radius * ca, y, radius * sa}, {0, ny, 0}, {0.5f + 0.5f * ca, 0.5f + 0.5f * sa});
    }
    for (int s = 0; s < segments; ++s)
        addTriangle(m, centre, static_cast<std::uint16_t>(first + s),
                    static_cast<std::uint16_t>(first + s + 1));
}

void box(MeshData& m) {
    // Each face: its normal and two axes across it (u to the right, v up as seen from outside).
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        Vec3 c = f.n * 0.5f;
        auto a = addVertex(m, c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
        auto b = addVertex(m, c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
        auto d = addVertex(m, c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
        auto e = addVertex(m, c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
        addTriangle(m, a, b, d);
        addTriangle(m, a, d, e);
    }
}

// A hemisphere or sphere profile: from angle lat0 to lat1 (radians, -pi/2 south pole to pi/2
// north pole), radius r, centre lifted by dy; v runs v0..v1.
void sphereProfile(std::vector<ProfilePoint>& out, float r, float dy, float lat0, float lat1,
                   int rings, float v0, float v1) {
    for (int i = 0; i <= rings; ++i) {
        float t = static_cast<float>(i) / rings;
        float lat = lat0 + (lat1 - lat0) * t;
        float cr = std::cos(lat), sy = std::sin(lat);
        out.push_back({r * cr, dy + r * sy, cr, sy, v0 + (v1 - v0) * t});
    }
}

void sphere(MeshData& m, int rings, int segments) {
    std::vector<ProfilePoint> p;
    sphereProfile(p, 0.5f, 0, -kPi / 2, kPi / 2, rings, 0, 1);
    revolve(m, p, segments);
}

void capsule(MeshData& m, int capRings, int segments) {
    std::vector<ProfilePoint> p;
    sphereProfile(p, 0.5f, -0.5f, -kPi / 2, 0, capRings, 0, 0.25f);
    sphereProfile(p, 0.5f, 0.5f, 0, kPi / 2, capRings, 0.75f, 1);
    revolve(m, p, segments);
}

void cylinder(MeshData& m, int segments) {
    revolve(m, {{0.5f, -1, 1, 0, 0}, {0.5f, 1, 1, 0, 1}}, segments);
    disc(m, 0.5f, 1, 1, segments);
    disc(m, 0.5f, -1, -1, segments);
}

void cone(MeshData& m, int segments) {
    // The side's normal leans up by the slope: radius 0.5 over height 1.
    float len = std::sqrt(1.0f + 0.25f);
    float nr = 1.0f / len, ny = 0.5f / len;
    revolve(m, {{0.5f, -0.5f, nr, ny, 0}, {0.0f, 0.5f, nr, ny, 1}}, segments);
    disc(m, 0.5f, -0.5f, -1, segments);
}

void torus(MeshData& m, int rings, int sides) {
    const float major = 0.4f, minor = 0.1f;
    auto first = static_cast<std::uint16_t>(m.vertices.size());
    for (int i = 0; i <= rings; ++i) {
        float u = static_cast<float>(i) / rings;
        float a = u * 2 * kPi;
        Vec3 dir{std::cos(a), 0, std::sin(a)};
        for (int j = 0; j <= sides; ++j) {
            float v = static_cast<float>(j) / sides;
            float b = v * 2 * kPi;
            Vec3 n = dir * std::cos(b) + Vec3(0, std::sin(b), 0);
            addVertex(m, dir * major + n * minor, n, {u, v});
        }
    }
    joinGrid(m, first, rings, sides);
}

void plane(MeshData& m) {
    auto a = addVertex(m, {-0.5f, 0, -0.5f}, {0, 1, 0}, {0, 0});
    auto b = addVertex(m, {0.5f, 0, -0.5f}, {0, 1, 0}, {1, 0});
    auto c = addVertex(m, {0.5f, 0, 0.5f}, {0, 1, 0}, {1, 1});
    auto d = addVertex(m, {-0.5f, 0, 0.5f}, {0, 1, 0}, {0, 1});
    addTriangle(m, a, b, c);
    addTriangle(m, a, c, d);
}

void quad(MeshData& m) {
    auto a = addVertex(m, {-0.5f, -0.5f, 0}, {0, 0, -1}, {0, 0});
    auto b = addVertex(m, {0.5f, -0.5f, 0}, {0, 0, -1}, {1, 0});
    auto c = addVertex(m, {0.5f, 0.5f, 0}, {0, 0, -1}, {1, 1});
    auto d = addVertex(m, {-0.5f, 0.5f, 0}, {0, 0, -1}, {0, 1});
    addTriangle(m, a, b, c);
    addTriangle(m, a, c, d);
}

}  // namespace

const std::vector<std::string_view>& meshNames() {
    static const std::vector<std::string_view> names{"box",  "sphere", "capsule", "cylinder",
                                                     "cone", "torus",  "plane",   "quad"};
    return names;
}

bool hasCoarseForm(std::string_view name) {
    return name == "sphere" || name == "capsule" || name == "cylinder" || name == "cone" ||
           name == "torus";
}

bool makeMesh(std::string_view name, MeshData& out, MeshDetail detail) {
    // The coarse forms keep a silhouette within about two thirds of a pixel of the round one
    // up to 20 pixels across the radius.
    const bool coarse = detail == MeshDetail::Coarse;
    MeshData m;
    if (name == "box") box(m);
    else if (name == "sphere") sphere(m, coarse ? 8 : 12, coarse ? 12 : 20);
    else if (name == "capsule") capsule(m, coarse ? 4 : 6, coarse ? 12 : 20);
    else if (name == "cylinder") cylinder(m, coarse ? 12 : 20);
    else if (name == "cone") cone(m, coarse ? 12 : 24);
    else if (name == "torus") torus(m, coarse ? 16 : 24, coarse ? 10 : 12);
    else if (name == "plane") plane(m);
    else if (name == "quad") quad(m);
    else return false;
    for (const MeshVertex& v : m.vertices)
        m.boundingRadius = std::max(m.boundingRadius, glm::length(v.position));
    out = std::move(m);
    return true;
}

}  // namespace td::render
