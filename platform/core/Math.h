#pragma once
// Small value types shared by the engine and the game.

#include <cmath>

namespace kf {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3&) const = default;
};

// A rectangle: left, bottom, width, height (y grows upward).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool operator==(const Rect&) const = default;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    // The overlap of two rectangles; an empty one (w or h 0) where they do not meet.
    Rect Intersect(const Rect& o) const {
        float left = std::fmax(x, o.x);
        float bottom = std::fmax(y, o.y);
        float right = std::fmin(x + w, o.x + o.w);
        float top = std::fmin(y + h, o.y + o.h);
        return {left, bottom, std::fmax(0.0f, right - left), std::fmax(0.0f, top - bottom)};
    }
};

// `p` turned by `degrees` counter-clockwise about `centre`.
inline Vec2 Rotate(Vec2 p, Vec2 centre, float degrees) {
    if (degrees == 0.0f) return p;
    float radians = degrees * 0.017453292519943295f;
    float c = std::cos(radians);
    float s = std::sin(radians);
    Vec2 d = p - centre;
    return {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
}

// RGBA, each channel 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    bool operator==(const Color&) const = default;
    static Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

}  // namespace kf
