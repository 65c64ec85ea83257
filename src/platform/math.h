/*
 * Plain arithmetic on floats, passed by value, with no state shared between calls. Angles come in
 * and go out in degrees and become radians only around the trigonometric calls, which go through
 * det::, while square roots and rounding use std. Rotations start in Quat::axisAngle, are combined
 * by the quaternion product and reach vectors through Quat's product with a Vec3. Colour
 * arithmetic leaves channels unclamped; the HSV conversion back to RGB clamps saturation and
 * value.
 */
#pragma once
// Small value types shared by the whole engine: vectors, quaternions, colours, rects.
#include <algorithm>
#include <cmath>

#include "platform/det_math.h"

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison of each component, with no tolerance for rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrLength() const { return x * x + y * y; }
    // A vector of length 1e-5 or less gives zero instead of being divided by a tiny number, so
    // callers cannot count on a unit result.
    Vec2 normalized() const { float l = length(); return l > 1e-5f ? *this / l : Vec2{}; }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: 2D code passes Vec2 freely
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    Vec3 normalized() const { float l = length(); return l > 1e-5f ? *this / l : Vec3{}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr Vec3 scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

// Moves `current` toward `target` by at most `maxStep`, never overshooting.
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep) {
    Vec3 d = target - current;
    float len = d.length();
    // Returning the target itself makes arrival exact. The zero test matters when maxStep is
    // negative and the points coincide: the first test fails then, and the division below would be
    // by zero.
    if (len <= maxStep || len == 0.0f) return target;
    return current + d / len * maxStep;
}
inline Vec2 moveTowards(Vec2 current, Vec2 target, float maxStep) {
    return moveTowards(Vec3(current), Vec3(target), maxStep).xy();
}
inline float moveTowards(float current, float target, float maxStep) {
    if (std::fabs(target - current) <= maxStep) return target;
    return current + (target > current ? maxStep : -maxStep);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
// Values of t outside 0..1 extrapolate: from 0 to 10 with t = 1.5 gives 15, where lerp() stops at
// 10.
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { t = std::clamp(t, 0.0f, 1.0f); return a + (b - a) * t; }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { t = std::clamp(t, 0.0f, 1.0f); return a + (b - a) * t; }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    static Quat identity() { return {}; }
    // The axis may have any length above the normalizing threshold. Half the angle is stored
    // because rotating a vector applies the quaternion twice over: 90 degrees about z gives z and
    // w of about 0.707 each.
    static Quat axisAngle(Vec3 axis, float degrees) {
        Vec3 n = axis.normalized();
        float h = degrees * kDeg2Rad * 0.5f, s = det::sin(h);
        return {n.x * s, n.y * s, n.z * s, det::cos(h)};
    }
    // Rotation about z, the only one a 2D game really needs.
    static Quat fromZ(float degrees) { return axisAngle({0, 0, 1}, degrees); }
    static Quat euler(float xDeg, float yDeg, float zDeg) {
        // Applied z, then x, then y (the usual order for a y-up world).
        return axisAngle({0, 1, 0}, yDeg) * axisAngle({1, 0, 0}, xDeg) * axisAngle({0, 0, 1}, zDeg);
    }
    // The right-hand rotation acts first, so a * b turns by b and then by a; swapping the operands
    // generally gives another rotation.
    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Rotates v with two cross products and no matrix; this holds only for a unit quaternion. For
    // 90 degrees about z and v = (1, 0, 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and the last
    // cross product adds (-1, 0, 0), which leaves (0, 1, 0).
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // This is the conjugate, which equals the inverse only while the quaternion has unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    bool operator==(const Quat&) const = default;
    // Angle about z in degrees, in (-180, 180].
    float zDegrees() const {
        // Turns the x axis and measures where it points in the xy plane, so 270 degrees about z
        // reads as -90.
        Vec3 r = (*this) * Vec3{1, 0, 0};
        return det::atan2(r.y, r.x) * kRad2Deg;
    }
    Vec3 eulerDegrees() const;
};

inline Vec3 Quat::eulerDegrees() const {
    // Inverse of euler(): z, then x, then y.
    float sinx = 2.0f * (w * x - y * z);
    // Rounding can carry the value slightly past 1 or -1, where arcsine is undefined.
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    float ex = det::asin(sinx);
    float ey = det::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float ez = det::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    // Negative angles move up a full turn, so -90 becomes 270. The angles may differ from those
    // given to euler() yet describe the same rotation: (120, 0, 0) comes back as about (60, 180,
    // 180).
    auto wrap = [](float d) { return d < 0 ? d + 360.0f : d; };
    return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    // Three channels give an opaque colour, while the default constructor gives a fully
    // transparent one.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    constexpr bool operator==(const Color&) const = default;
    // Alpha is scaled with the other channels, which lets lerp() blend opacity too.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
};
inline Color lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// Hue, saturation and value, each in 0..1 (hue wraps).
struct Hsv {
    float h = 0, s = 0, v = 0;
};

inline Hsv rgbToHsv(Color c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx > 0 ? d / mx : 0;
    // Greys have no hue: leaving here keeps it at 0 and avoids dividing by a zero spread.
    if (d <= 0) return out;
    float h;
    // Hue is counted in sixths of a turn, with red at 0, green at 2 and blue at 4. Magenta (1, 0,
    // 1) gives -1 here, then -1/6, and the wrap below makes it about 0.833.
    if (mx == c.r) h = (c.g - c.b) / d;
    else if (mx == c.g) h = 2 + (c.b - c.r) / d;
    else h = 4 + (c.r - c.g) / d;
    h /= 6;
    out.h = h < 0 ? h + 1 : h;
    return out;
}

// Opaque colour of a hue, saturation and value (saturation and value clamped to 0..1).
inline Color hsvToRgb(Hsv x) {
    float v = std::clamp(x.v, 0.0f, 1.0f);
    float s = std::clamp(x.s, 0.0f, 1.0f);
    // Subtracting the floor wraps any finite hue, negative ones too: -0.25 becomes 0.75, which is
    // 4.5 sixths.
    float h6 = (x.h - std::floor(x.h)) * 6;
    // A tiny negative hue can round up to a full 6 sixths; the remainder brings it back to sector
    // 0.
    int sector = static_cast<int>(h6) % 6;
    float f = h6 - std::floor(h6);
    // Within a sector p is the lowest channel, q falls from v and t rises to it. Hue 1/12 at full
    // saturation and value has f = 0.5 and t = 0.5, giving (1, 0.5, 0).
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: lower-left corner
    // All four edges count as inside, so a point on the border between two adjoining rectangles is
    // in both.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// The part two rectangles share (empty, width and height 0, when they do not meet).
constexpr Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    const float ax1 = a.x + a.width, bx1 = b.x + b.width, ay1 = a.y + a.height, by1 = b.y + b.height;
    const float x1 = ax1 < bx1 ? ax1 : bx1, y1 = ay1 < by1 ? ay1 : by1;
    // Rectangles that only touch along an edge count as not meeting. For {0, 0, 4, 4} and {2, 1,
    // 5, 2} the corners are (2, 1) and (4, 3), so the result is {2, 1, 2, 2}.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine
