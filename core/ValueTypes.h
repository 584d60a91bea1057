// Small value types copied by value: float vectors, a 4x4 matrix, sizes and
// a monitor resolution.
#pragma once

#include <array>
#include <cmath>
#include <string>

// A pair of floats, zero by default, that can be turned in place about the origin.
struct Vector2 {
    float x = 0, y = 0;
    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    // Turns the vector in place counter-clockwise by `angle` radians.
    void Rotate(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        // Kept aside because the next line still needs the old x. Turning (1, 0) by half pi gives
        // c near 0 and s near 1, so about (0, 1).
        const float turnedX = x * c - y * s;
        y = x * s + y * c;
        x = turnedX;
    }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Overwrites all four components and returns the vector itself, so the call can be used inside
    // a larger expression.
    Vector4& Set(float x_, float y_, float z_, float w_)
    {
        x = x_, y = y_, z = z_, w = w_;
        return *this;
    }
    // Exact comparison without tolerance: results that differ by rounding are unequal, and a
    // vector holding a NaN is not equal even to itself.
    bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    // Component by component, not a dot product: (1, 2, 3, 4) * (2, 2, 2, 2) is (2, 4, 6, 8).
    Vector4 operator*(const Vector4& o) const { return {x * o.x, y * o.y, z * o.z, w * o.w}; }
    // No component of the divisor is tested for zero; the caller must see to that.
    Vector4 operator/(const Vector4& o) const { return {x / o.x, y / o.y, z / o.z, w / o.w}; }
    Vector4 operator+(float f) const { return {x + f, y + f, z + f, w + f}; }
    Vector4 operator-(float f) const { return {x - f, y - f, z - f, w - f}; }
    Vector4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    Vector4 operator/(float f) const { return {x / f, y / f, z / f, w / f}; }
};

// Sixteen floats, row by row.
struct Matrix4x4 {
    // Starts as all zeros, not as the identity.
    std::array<float, 16> m{};
    // Row and column must each be 0 to 3: (1, 2) is element 6, but (0, 4) would reach element 4,
    // which is (1, 0).
    float& operator()(int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }
    float operator()(int row, int col) const { return m[static_cast<std::size_t>(row * 4 + col)]; }
};

struct IntSize {
    int width = 0, height = 0;
    IntSize() = default;
    IntSize(int w, int h) : width(w), height(h) {}
    bool operator==(const IntSize& o) const { return width == o.width && height == o.height; }
    // Defined through ==, so the two cannot disagree when a field is added.
    bool operator!=(const IntSize& o) const { return !(*this == o); }
};

// Sizes of 3D textures.
struct IntSize3 {
    int width = 0, height = 0, depth = 0;
    IntSize3() = default;
    IntSize3(int w, int h, int d) : width(w), height(h), depth(d) {}
    bool operator==(const IntSize3& o) const { return width == o.width && height == o.height && depth == o.depth; }
    bool operator!=(const IntSize3& o) const { return !(*this == o); }
};

// Has no constructors, so it is filled as an aggregate: {1920, 1080} reads as "1920x1080".
struct MonitorResolution {
    int width = 0, height = 0;
    // "%dx%d", as the display-mode lists show it.
    std::wstring ToString() const { return std::to_wstring(width) + L"x" + std::to_wstring(height); }
};
