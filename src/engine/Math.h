#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// World frame: y up, +z forward, +x right. Positive yaw turns +z toward +x, positive pitch lowers
// the forward direction. Euler (pitch x, yaw y, roll z) in degrees compose as yaw * pitch * roll.
using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace math {
constexpr float kPi = 3.14159265358979f;
constexpr float Deg2Rad = kPi / 180.f;
constexpr float Rad2Deg = 180.f / kPi;

inline const Vec3 Up{0, 1, 0};
inline const Vec3 Forward{0, 0, 1};
inline const Vec3 Right{1, 0, 0};

Quat euler(float pitchDeg, float yawDeg, float rollDeg);
inline Quat euler(const Vec3& e) {
    return euler(e.x, e.y, e.z);
}
// Euler angles in [0, 360) that rebuild q through euler().
Vec3 eulerAngles(const Quat& q);
Quat angleAxis(float deg, const Vec3& axis);
// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Up);
Quat slerp(const Quat& a, const Quat& b, float t);
// Turns from `from` toward `to` by at most maxDeg.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDeg);
float angle(const Quat& a, const Quat& b);
// Signed or unsigned angle in degrees between two vectors.
float angleBetween(const Vec3& a, const Vec3& b);
Vec3 moveTowards(const Vec3& cur, const Vec3& target, float maxDelta);
float moveTowards(float cur, float target, float maxDelta);
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
float clamp01(float v);
float inverseLerp(float a, float b, float v);
float repeat(float t, float length);
float deltaAngle(float cur, float target);
float lerpAngle(float a, float b, float t);
float smoothStep(float from, float to, float t);
float distance(const Vec3& a, const Vec3& b);
Vec3 normalizeSafe(const Vec3& v);
Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
}  // namespace math
