// The runtime's maths on glm: the world frame (+x right, +y up, +z forward, left-handed),
// Euler angles in degrees applied z first, then x, then y, and the smoothing helpers the
// game uses (critically damped smoothing, smooth step, spherical interpolation).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace td {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

// Rotation from Euler angles in degrees (z first, then x, then y).
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), for the same order.
Vec3 eulerFromQuat(const Quat& q);
// Rotation that turns +z to forward with up as near as possible to up.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);

float smoothStep(float from, float to, float t);
// Critically damped smoothing toward target over dt seconds with smoothing time smoothTime
// (about the time to close most of the gap). velocity is the caller's state, kept between
// calls and updated here; a dt of 0 changes neither the value nor the velocity. The result
// never passes the target: where a step would overshoot it lands on the target and the
// velocity becomes 0. maxSpeed limits the rate of change (none by default).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = 1e30f);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float dt, float maxSpeed = 1e30f);
// The shortest-arc rotation that turns the unit vector from onto the unit vector to; for
// opposite vectors a half turn about an axis square to from.
Quat fromToRotation(const Vec3& from, const Vec3& to);
// Spherical interpolation of rotations, t clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);
float lerp(float a, float b, float t);
float clamp01(float v);
// Angle in degrees from a to b in (-180, 180].
float deltaAngle(float a, float b);

}  // namespace td
