/*
 * Gives signed distances to the interface shapes: negative inside, zero on the edge, positive
 * outside, with y up and the shapes lying roughly within -1..1. A handful of primitives are joined
 * by unite and cut into one function per shape, and table pairs each shape with its name. A
 * shape's place in that table is its index: findShape hands it out and shapeDistance takes it.
 * Combined distances keep the right sign and edge, but away from the edge they may be smaller in
 * size than the true distance.
 */
#include "platform/render/ui_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace td::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float dot2(Vec2 v) { return glm::dot(v, v); }

float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float box(Vec2 p, Vec2 c, Vec2 half, float round = 0) {
    // The half size is reduced by round and the result lowered by it, so rounding the corners
    // leaves the outer size as given. The first term of the result counts outside the box, the
    // second only inside. For half (1, 1), p (1.5, 0) gives 0.5 and the centre gives -1.
    Vec2 d = glm::abs(p - c) - (half - Vec2(round));
    return glm::length(glm::max(d, Vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
}

// Distance to the segment a-b, minus a half thickness.
float segment(Vec2 p, Vec2 a, Vec2 b, float halfThickness) {
    Vec2 pa = p - a, ba = b - a;
    // Clamping to the two ends is what rounds them off. a and b must differ, or this divides by
    // zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - halfThickness;
}

// Exact signed distance to a simple polygon.
template <std::size_t N>
float polygon(Vec2 p, const std::array<Vec2, N>& v) {
    float d = dot2(p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        Vec2 e = v[j] - v[i];
        Vec2 w = p - v[i];
        Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, dot2(b));
        // Flips the sign for each edge crossed by a ray from p towards +x, so either winding
        // works. One bound is inclusive and the other is not, so a corner level with p is not
        // counted twice.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float unite(float a, float b) { return std::min(a, b); }
// Negating b swaps its inside and outside: with a -0.3 and b -0.1 the result is 0.1, which is
// outside.
float cut(float a, float b) { return std::max(a, -b); }

// A ring of radius r and half thickness t, kept to the angles within `half` radians of
// `centreAngle` (counter-clockwise from +x), with round ends.
float arc(Vec2 p, Vec2 c, float r, float t, float centreAngle, float half) {
    Vec2 q = p - c;
    float ca = std::cos(-centreAngle), sa = std::sin(-centreAngle);
    q = {q.x * ca - q.y * sa, q.x * sa + q.y * ca};
    // Folds the lower half onto the upper, so that the angle lies in 0..pi and one end stands for
    // both.
    q.y = std::abs(q.y);
    Vec2 sc{std::sin(half), std::cos(half)};
    // Rotated so the arc is symmetric about +x: the end point is at angle `half`.
    Vec2 endDir{sc.y, sc.x};
    float angle = std::atan2(q.y, q.x);
    if (angle <= half) return std::abs(glm::length(q) - r) - t;
    return glm::length(q - endDir * r) - t;
}

float arrowRight(Vec2 p) {
    float shaft = box(p, {-0.3f, 0}, {0.55f, 0.2f}, 0.06f);
    float head = polygon(p, std::array<Vec2, 3>{Vec2{0.05f, -0.72f}, Vec2{0.92f, 0}, Vec2{0.05f, 0.72f}});
    return unite(shaft, head - 0.03f);
}

float chevron(Vec2 p) {
    float a = segment(p, {-0.3f, 0.7f}, {0.4f, 0}, 0.17f);
    float b = segment(p, {-0.3f, -0.7f}, {0.4f, 0}, 0.17f);
    return unite(a, b);
}

float play(Vec2 p) {
    return polygon(p, std::array<Vec2, 3>{Vec2{-0.55f, -0.78f}, Vec2{0.8f, 0}, Vec2{-0.55f, 0.78f}}) -
           0.08f;
}

float pause(Vec2 p) {
    return unite(box(p, {-0.36f, 0}, {0.2f, 0.78f}, 0.08f), box(p, {0.36f, 0}, {0.2f, 0.78f}, 0.08f));
}

float home(Vec2 p) {
    float roof = polygon(p, std::array<Vec2, 3>{Vec2{-0.95f, 0.05f}, Vec2{0.95f, 0.05f}, Vec2{0, 0.9f}}) - 0.04f;
    float chimney = box(p, {0.52f, 0.55f}, {0.1f, 0.25f});
    float body = box(p, {0, -0.4f}, {0.66f, 0.5f}, 0.05f);
    float door = box(p, {0, -0.62f}, {0.18f, 0.32f}, 0.04f);
    // The door is cut last, out of everything joined so far. It reaches down to -0.94, past the
    // body's bottom at -0.9, so it is open below.
    return cut(unite(unite(roof, chimney), body), door);
}

float restart(Vec2 p) {
    // A ring open at the top right, with an arrow head at the opening's end.
    const float centre = -kPi * 2 / 3, half = kPi * 0.845f;
    // The arc runs from about -272 to 32 degrees, which leaves a gap of some 56 degrees. The arrow
    // head sits at the 32 degree end and points into it.
    float ring = arc(p, {0, 0}, 0.62f, 0.13f, centre, half);
    float endAngle = centre + half;
    Vec2 end{0.62f * std::cos(endAngle), 0.62f * std::sin(endAngle)};
    Vec2 tangent{-std::sin(endAngle), std::cos(endAngle)};  // direction of travel
    Vec2 normal{std::cos(endAngle), std::sin(endAngle)};
    float head = polygon(p, std::array<Vec2, 3>{end + normal * 0.36f, end + tangent * 0.42f,
                                                end - normal * 0.36f});
    return unite(ring, head);
}

float speaker(Vec2 p) {
    float body = box(p, {-0.62f, 0}, {0.2f, 0.27f}, 0.04f);
    float cone = polygon(p, std::array<Vec2, 4>{Vec2{-0.5f, -0.27f}, Vec2{0.05f, -0.75f},
                                                Vec2{0.05f, 0.75f}, Vec2{-0.5f, 0.27f}}) - 0.03f;
    return unite(body, cone);
}

float sound(Vec2 p) {
    float s = speaker(p);
    s = unite(s, arc(p, {0.05f, 0}, 0.38f, 0.08f, 0, kPi * 0.28f));
    s = unite(s, arc(p, {0.05f, 0}, 0.68f, 0.08f, 0, kPi * 0.3f));
    return s;
}

float mute(Vec2 p) {
    float s = speaker(p);
    s = unite(s, segment(p, {0.3f, -0.3f}, {0.85f, 0.3f}, 0.09f));
    s = unite(s, segment(p, {0.3f, 0.3f}, {0.85f, -0.3f}, 0.09f));
    return s;
}

float lock(Vec2 p) {
    float shackle = arc(p, {0, 0.2f}, 0.4f, 0.11f, kPi / 2, kPi / 2);
    shackle = unite(shackle, box(p, {-0.4f, 0.1f}, {0.11f, 0.12f}));
    shackle = unite(shackle, box(p, {0.4f, 0.1f}, {0.11f, 0.12f}));
    float body = box(p, {0, -0.4f}, {0.68f, 0.5f}, 0.12f);
    float hole = unite(circle(p, {0, -0.3f}, 0.14f), box(p, {0, -0.5f}, {0.06f, 0.18f}));
    return cut(unite(shackle, body), hole);
}

float star(Vec2 p) {
    std::array<Vec2, 10> v;
    for (int i = 0; i < 10; ++i) {
        float a = kPi / 2 + i * kPi / 5;
        float r = (i % 2 == 0) ? 0.98f : 0.42f;
        v[static_cast<std::size_t>(i)] = {r * std::cos(a), r * std::sin(a) - 0.06f};
    }
    return polygon(p, v);
}

float heart(Vec2 p) {
    const float k = 1.55f;
    // Works in a frame scaled down by k, with the heart's tip at the origin; the result is
    // multiplied by k at the end to be a distance in p's units again.
    Vec2 q = p / k + Vec2(0, 0.57f);
    q.x = std::abs(q.x);
    float d;
    // Above x + y = 1 the edge is a round lobe; below it, the nearer of the notch at (0, 1) and
    // the straight side x = y, with x > y outside.
    if (q.y + q.x > 1.0f)
        d = std::sqrt(dot2(q - Vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f;
    else
        d = std::sqrt(std::min(dot2(q - Vec2(0.0f, 1.0f)), dot2(q - 0.5f * std::max(q.x + q.y, 0.0f) * Vec2(1)))) *
            (q.x - q.y > 0 ? 1.0f : -1.0f);
    return d * k;
}

float check(Vec2 p) {
    return unite(segment(p, {-0.7f, 0.02f}, {-0.22f, -0.5f}, 0.15f),
                 segment(p, {-0.22f, -0.5f}, {0.72f, 0.58f}, 0.15f));
}

float closeShape(Vec2 p) {
    return unite(segment(p, {-0.62f, -0.62f}, {0.62f, 0.62f}, 0.15f),
                 segment(p, {-0.62f, 0.62f}, {0.62f, -0.62f}, 0.15f));
}

float coin(Vec2 p) {
    float disc = circle(p, {0, 0}, 0.92f);
    float groove = std::abs(glm::length(p) - 0.7f) - 0.05f;
    float mark = box(p, {0, 0}, {0.13f, 0.38f}, 0.05f);
    return cut(cut(disc, groove), mark);
}

float clock(Vec2 p) {
    float ring = std::abs(glm::length(p) - 0.8f) - 0.11f;
    float hands = unite(segment(p, {0, 0}, {0, 0.5f}, 0.08f), segment(p, {0, 0}, {0.38f, -0.12f}, 0.08f));
    return unite(ring, hands);
}

// A bus from the side: its body with a row of windows and the door, on two wheels set into
// wheel arches.
float bus(Vec2 p) {
    float body = box(p, {0, 0.1f}, {0.95f, 0.5f}, 0.14f);
    float windows = box(p, {-0.34f, 0.3f}, {0.5f, 0.16f}, 0.05f);
    windows = unite(windows, box(p, {0.62f, 0.18f}, {0.16f, 0.28f}, 0.05f));
    // The panes stand apart: bars across the window band.
    for (float x : {-0.5f, -0.17f}) windows = cut(windows, box(p, {x, 0.3f}, {0.05f, 0.2f}));
    float arches = unite(circle(p, {-0.5f, -0.4f}, 0.3f), circle(p, {0.5f, -0.4f}, 0.3f));
    float wheels = unite(circle(p, {-0.5f, -0.4f}, 0.21f), circle(p, {0.5f, -0.4f}, 0.21f));
    // The arches are cut before the wheels are added. With radii 0.3 and 0.21 this leaves a gap of
    // 0.09 around each wheel; the other way round, the wheels would be cut away.
    return unite(cut(cut(body, windows), arches), wheels);
}

float gear(Vec2 p) {
    const int teeth = 8;
    float a = std::atan2(p.y, p.x);
    // Finds the nearest of the eight tooth directions, so that turning back by it lets one tooth
    // on +x serve for all. A point at 100 degrees goes to 90 and is tested at 10.
    float sector = std::round(a / (2 * kPi / teeth)) * (2 * kPi / teeth);
    float c = std::cos(-sector), s = std::sin(-sector);
    Vec2 q{p.x * c - p.y * s, p.x * s + p.y * c};
    float tooth = box(q, {0.78f, 0}, {0.17f, 0.14f}, 0.04f);
    float body = circle(p, {0, 0}, 0.66f);
    return cut(unite(body, tooth), circle(p, {0, 0}, 0.26f));
}

float circleShape(Vec2 p) { return glm::length(p) - 1.0f; }
// Spans the radii 0.72 to 1. UiLayout::addImage sets coreRadius to the same 0.72, so the two must
// change together.
float ringShape(Vec2 p) { return std::abs(glm::length(p) - 0.86f) - 0.14f; }
float backShape(Vec2 p) { return arrowRight({-p.x, p.y}); }
float prevShape(Vec2 p) { return chevron({-p.x, p.y}); }

struct Entry {
    std::string_view name;
    ShapeKind kind;
    bool keepAspect;
    float (*fn)(Vec2);
};

// The order fixes each shape's index. The count must match too: an entry too many does not
// compile, and too few would leave blank entries that an empty name finds.
const std::array<Entry, 23>& table() {
    static const std::array<Entry, 23> t{{
        {"rect", ShapeKind::Solid, false, nullptr},
        {"rounded", ShapeKind::Rounded, false, nullptr},
        {"circle", ShapeKind::Distance, false, circleShape},
        {"ring", ShapeKind::Distance, false, ringShape},
        {"arrow", ShapeKind::Distance, true, arrowRight},
        {"back", ShapeKind::Distance, true, backShape},
        {"next", ShapeKind::Distance, true, chevron},
        {"prev", ShapeKind::Distance, true, prevShape},
        {"play", ShapeKind::Distance, true, play},
        {"pause", ShapeKind::Distance, true, pause},
        {"home", ShapeKind::Distance, true, home},
        {"restart", ShapeKind::Distance, true, restart},
        {"sound", ShapeKind::Distance, true, sound},
        {"mute", ShapeKind::Distance, true, mute},
        {"lock", ShapeKind::Distance, true, lock},
        {"star", ShapeKind::Distance, true, star},
        {"heart", ShapeKind::Distance, true, heart},
        {"check", ShapeKind::Distance, true, check},
        {"close", ShapeKind::Distance, true, closeShape},
        {"coin", ShapeKind::Distance, true, coin},
        {"clock", ShapeKind::Distance, true, clock},
        {"gear", ShapeKind::Distance, true, gear},
        {"bus", ShapeKind::Distance, true, bus},
    }};
    return t;
}

}  // namespace

// out is written only on a match; an unknown name leaves the caller's values as they were.
bool findShape(std::string_view name, ShapeInfo& out) {
    const auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].name == name) {
            out = {t[i].kind, t[i].keepAspect, static_cast<int>(i)};
            return true;
        }
    return false;
}

const std::vector<std::string_view>& shapeNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const Entry& e : table()) n.push_back(e.name);
        return n;
    }();
    return names;
}

float shapeDistance(int index, Vec2 p) {
    const auto& t = table();
    // rect and rounded have no function, so they get the full -1..1 square, as does an index out
    // of range.
    if (index < 0 || index >= static_cast<int>(t.size()) || !t[static_cast<std::size_t>(index)].fn)
        return box(p, {0, 0}, {1, 1});
    return t[static_cast<std::size_t>(index)].fn(p);
}

}  // namespace td::render
