// A debug picture of the physical world: plain lines and boxes in world units that a renderer
// can draw as they are (no Bullet or Recast types). The physics world fills in its colliders
// and zones (PhysicsWorld::collectDebugView), the navigation system its navmesh
// (NavSystem::collectDebugView); the view is rebuilt by whoever asks, once per frame at most.
//
// Colours (RGBA in 0..1) say what a shape is: kDebugStatic for level geometry, kDebugZone for
// trigger zones, kDebugBody for rigid bodies, kDebugMover for character movers, kDebugNavMesh
// for navmesh edges, kDebugPath for agents' paths.
#pragma once

#include "platform/base/math.h"

#include <cmath>
#include <vector>

namespace td {

inline constexpr Vec4 kDebugStatic{0.6f, 0.6f, 0.6f, 1.0f};
inline constexpr Vec4 kDebugZone{0.2f, 0.9f, 0.3f, 1.0f};
inline constexpr Vec4 kDebugBody{1.0f, 0.6f, 0.1f, 1.0f};
inline constexpr Vec4 kDebugMover{0.2f, 0.6f, 1.0f, 1.0f};
inline constexpr Vec4 kDebugNavMesh{0.3f, 0.4f, 1.0f, 1.0f};
inline constexpr Vec4 kDebugPath{1.0f, 0.2f, 0.8f, 1.0f};

struct DebugLine {
    Vec3 from{0};
    Vec3 to{0};
    Vec4 colour{1};
};

// An oriented box: centre and half extents in world units, turned by rotation.
struct DebugBox {
    Vec3 center{0};
    Vec3 halfExtents{0.5f};
    Quat rotation{1, 0, 0, 0};
    Vec4 colour{1};
};

struct DebugView {
    std::vector<DebugLine> lines;
    std::vector<DebugBox> boxes;

    void clear() {
        lines.clear();
        boxes.clear();
    }
    void line(const Vec3& a, const Vec3& b, const Vec4& colour) { lines.push_back({a, b, colour}); }
    // A circle of `segments` lines around centre, in the plane spanned by axisA and axisB.
    void circle(const Vec3& center, const Vec3& axisA, const Vec3& axisB, float radius,
                const Vec4& colour, int segments = 16);
};

inline void DebugView::circle(const Vec3& center, const Vec3& axisA, const Vec3& axisB,
                              float radius, const Vec4& colour, int segments) {
    Vec3 prev = center + axisA * radius;
    for (int i = 1; i <= segments; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 p = center + (axisA * std::cos(a) + axisB * std::sin(a)) * radius;
        line(prev, p, colour);
        prev = p;
    }
}

}  // namespace td
