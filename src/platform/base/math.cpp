/*
 * Converts between Euler angles in degrees and quaternions, builds rotations from directions, and
 * eases values over time. quatFromEuler and eulerFromQuat rely on the same axis order, so they
 * must change together. Nothing is stored here: smoothDamp keeps its velocity in the caller's
 * variable between calls.
 */
#include "platform/base/math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace td {
namespace {

float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -1e-6 rounds to exactly 360 after the addition above, so it is
    // brought back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

}  // namespace

Quat quatFromEuler(const Vec3& degrees) {
    Vec3 r = glm::radians(degrees);
    Quat qx = glm::angleAxis(r.x, kRight);
    Quat qy = glm::angleAxis(r.y, kUp);
    Quat qz = glm::angleAxis(r.z, kForward);
    // Applied right to left: z turns first, then x, then y.
    return qy * qx * qz;
}

Vec3 eulerFromQuat(const Quat& q) {
    // R = Ry * Rx * Rz; glm matrices are indexed m[column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float m12 = m[2][1];  // row 1, column 2 = -sin x
    float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    float y, z;
    // Past about 89.2 degrees of pitch, y and z turn about nearly the same axis and cannot be told
    // apart, so the other branch gives the whole turn to y.
    if (std::abs(m12) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);  // row 0 col 2, row 2 col 2
        z = std::atan2(m[0][1], m[1][1]);  // row 1 col 0, row 1 col 1
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // up is parallel to f: looking straight up (0, 1, 0) with the same up gives r = (1, 0, 0)
    // here.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, -1), f);
    if (glm::length(r) < 1e-6f) r = kRight;
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in world
    return glm::normalize(glm::quat_cast(m));
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
    if (!(dt > 0)) return current;  // no time passed: the value and its velocity stay
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) without calling it: x = 1 gives 1 / 2.715 = 0.3683 against 0.3679.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Reaching or passing the real target snaps to it and drops the velocity, so the value does
    // not swing back.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = 0.0f;
    }
    return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float dt, float maxSpeed) {
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = smoothDamp(current[i], target[i], velocity[i], smoothTime, dt, maxSpeed);
    return out;
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    float d = glm::dot(from, to);
    // Both vectors must be of unit length. Near opposite, 1 + d and the cross product both vanish,
    // so a half turn about a perpendicular axis is used instead.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(kRight, from);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    Vec3 c = glm::cross(from, to);
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float deltaAngle(float a, float b) {
    // The shortest signed turn, in (-180, 180]: from 350 to 10, fmod gives -340, which becomes 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace td
