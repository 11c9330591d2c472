/*
 * Wraps glm's rotations and adds angle and interpolation helpers, with angles in degrees where glm
 * takes radians. Building a rotation from Euler angles and reading them back form a pair: the
 * matrix entries read in one depend on the multiplication order in the other. The functions keep
 * no state, and the blends limit their fraction to 0..1, so they do not run past their ends.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace math {

Quat euler(float pitchDeg, float yawDeg, float rollDeg) {
    const Quat qy = glm::angleAxis(yawDeg * Deg2Rad, Vec3(0, 1, 0));
    const Quat qx = glm::angleAxis(pitchDeg * Deg2Rad, Vec3(1, 0, 0));
    const Quat qz = glm::angleAxis(rollDeg * Deg2Rad, Vec3(0, 0, 1));
    // Applies from right to left: roll first, then pitch, then yaw.
    return qy * qx * qz;
}

static float wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    // A tiny negative such as -1e-6 plus 360 rounds to exactly 360 in float, outside the promised
    // range, so values this close become 0.
    if (a >= 360.f - 1e-4f) a = 0.f;
    return a;
}

Vec3 eulerAngles(const Quat& qIn) {
    // R = Ry(yaw) * Rx(pitch) * Rz(roll); read the angles back off the matrix columns.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]
    const float sp = std::clamp(-m[2][1], -1.f, 1.f);
    // The third column is (sin yaw * cos pitch, -sin pitch, cos yaw * cos pitch), which gives
    // pitch here and yaw below.
    float pitch = std::asin(sp);
    float yaw, roll;
    // Beyond about 89.7 degrees of pitch, cos pitch nears zero and with it both arguments of each
    // atan2.
    if (std::fabs(sp) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.f;
    }
    return {wrap360(pitch * Rad2Deg), wrap360(yaw * Rad2Deg), wrap360(roll * Rad2Deg)};
}

Quat angleAxis(float deg, const Vec3& axis) {
    // The axis may have any length except zero, which cannot be normalized.
    return glm::angleAxis(deg * Deg2Rad, glm::normalize(axis));
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    if (glm::length(forwardIn) < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = glm::normalize(forwardIn);
    Vec3 r = glm::cross(upIn, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: any right vector will do, pick a stable one.
        r = glm::cross(std::fabs(f.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0), f);
        // +z cross straight up is -x, while straight down gives +x; the flip makes both use +x as
        // right.
        if (f.y > 0) r = -r;
    }
    r = glm::normalize(r);
    // Recomputed because upIn may lean toward `f`; the cross product of two perpendicular unit
    // vectors already has unit length.
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, clamp01(t));
}

float angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence the fabs. The dot is the cosine of half the angle: for
    // a 90 degree turn it is 0.7071, acos gives 45, doubled 90.
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * Rad2Deg;
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDeg) {
    const float a = angle(from, to);
    // angle reports 0 below roughly 0.16 degrees, so this avoids dividing by zero and lands
    // exactly on `to`.
    if (a <= 0.f) return to;
    return glm::slerp(from, to, std::min(1.f, maxDeg / a));
}

float angleBetween(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-8f || lb < 1e-8f) return 0.f;
    // Rounding can push the cosine just past 1, where acos gives not-a-number.
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)) * Rad2Deg;
}

Vec3 moveTowards(const Vec3& cur, const Vec3& target, float maxDelta) {
    const Vec3 d = target - cur;
    const float len = glm::length(d);
    if (len <= maxDelta || len < 1e-9f) return target;
    return cur + d / len * maxDelta;
}

float moveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}
float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
float inverseLerp(float a, float b, float v) {
    return a == b ? 0.f : clamp01((v - a) / (b - a));
}
float repeat(float t, float length) {
    // floor makes negatives wrap upward: repeat(-30, 360) is -30 + 360 = 330. `length` must be
    // positive.
    return std::clamp(t - std::floor(t / length) * length, 0.f, length);
}

float deltaAngle(float cur, float target) {
    float d = repeat(target - cur, 360.f);
    // Picks the shorter way round: from 350 to 10 gives 20, from 10 to 350 gives 340 - 360 = -20.
    if (d > 180.f) d -= 360.f;
    return d;
}

float lerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360, not 0.
    return a + deltaAngle(a, b) * clamp01(t);
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // This weight is flat at both ends; t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
    t = -2.f * t * t * t + 3.f * t * t;
    return to * t + from * (1.f - t);
}

float distance(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

Vec3 normalizeSafe(const Vec3& v) {
    const float l = glm::length(v);
    return l > 1e-8f ? v / l : Vec3(0);
}

Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s) {
    // Scaling the columns equals multiplying by the scale on the right, so it acts along the
    // object's own axes before rotation and translation.
    Mat4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(t, 1.f);
    return m;
}

}  // namespace math
