#include "platform/render/sky_cover.h"

#include <algorithm>
#include <cmath>

namespace td::render {

bool isLevel(const Mat4& model) {
    // Up is up, and both other axes lie flat (no tilt, no shear from a scaled parent).
    Vec3 x(model[0]), up(model[1]), z(model[2]);
    float lx = glm::length(x), ly = glm::length(up), lz = glm::length(z);
    if (lx < 1e-6f || ly < 1e-6f || lz < 1e-6f) return false;
    // Not mirrored either: a mirrored top is wound the other way and culled, so it hides
    // nothing.
    if (glm::determinant(glm::mat3(model)) <= 0) return false;
    return up.y / ly > 0.9999f && std::abs(x.y) / lx < 1e-4f && std::abs(z.y) / lz < 1e-4f;
}

void visibleSkyTriangles(const std::vector<Vec3>& dirs, const std::vector<std::uint16_t>& all,
                         const std::vector<FlatFace>& faces, const SkyView& view,
                         std::vector<std::uint16_t>& out) {
    out.clear();
    const std::size_t n = std::min<std::size_t>(faces.size(), 32);
    if (n == 0) {
        out = all;
        return;
    }
    struct Face {
        Mat4 toLocal;
        float height;  // of the top face, in the world
    };
    std::vector<Face> usable;
    std::vector<std::uint32_t> bit;
    for (std::size_t i = 0; i < n; ++i) {
        const FlatFace& f = faces[i];
        float height = (f.model * Vec4(0, f.top, 0, 1)).y;
        if (view.eye.y <= height) continue;  // seen from below (or edge on), it hides nothing
        usable.push_back({glm::inverse(f.model), height});
        bit.push_back(1u << i);
    }
    // Each corner: the faces it looks onto, inside the range the camera draws.
    std::vector<std::uint32_t> covered(dirs.size(), 0);
    const float margin = 1e-4f;
    for (std::size_t v = 0; v < dirs.size(); ++v) {
        const Vec3 d = dirs[v];
        if (d.y >= -1e-5f) continue;
        const float along = glm::dot(d, view.forward);
        for (std::size_t k = 0; k < usable.size(); ++k) {
            float t = (usable[k].height - view.eye.y) / d.y;
            float depth = t * along;
            if (depth <= view.nearClip * 1.01f || depth >= view.farClip * 0.99f) continue;
            Vec4 local = usable[k].toLocal * Vec4(view.eye + d * t, 1);
            if (std::abs(local.x) <= 0.5f - margin && std::abs(local.z) <= 0.5f - margin)
                covered[v] |= bit[k];
        }
    }
    out.reserve(all.size());
    for (std::size_t i = 0; i + 2 < all.size(); i += 3) {
        std::uint16_t a = all[i], b = all[i + 1], c = all[i + 2];
        if (covered[a] & covered[b] & covered[c]) continue;
        out.insert(out.end(), {a, b, c});
    }
}

}  // namespace td::render
