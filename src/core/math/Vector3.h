#pragma once

#include <cmath>

#include "core/math/Reciprocal.h"

struct t3Vector;
struct t4vect;

// Three-component operator record: plain storage without constructors, carrying the arithmetic.
// Operators that make a new value return the constructible t3Vector.
struct t3vect {
    float x;
    float y;
    float z;

    t3Vector operator+(const t3vect& w) const;
    t3Vector operator-(const t3vect& w) const;
    t3Vector operator-() const;
    t3vect& operator+=(const t3vect& w);
    t3Vector operator*(float s) const;
    t3vect& operator*=(float s);
    // Multiplies by the reciprocal estimate of s (see Reciprocal.h).
    t3Vector operator/(float s) const;
    // Dot product.
    float operator*(const t3vect& w) const;
    // Cross product.
    t3Vector operator%(const t3vect& w) const;
    // Length.
    float operator~() const;
    // Normalised copy; the vector itself when its length is exactly 0.
    t3Vector operator!() const;

    static const t3Vector Zero;
    static const t3Vector XAxis;
    static const t3Vector YAxis;
    static const t3Vector ZAxis;
};

struct t3Vector : t3vect {
    // Leaves the components unset, as the engine's value types do.
    t3Vector() {}
    constexpr t3Vector(float x, float y, float z) : t3vect{x, y, z} {}
    constexpr t3Vector(const t3vect& v) : t3vect{v.x, v.y, v.z} {}
    // These two take x, y and z of a 4-vector (defined in Vector4.h).
    t3Vector(const t4vect& v);
    t3Vector& operator=(const t4vect& v);
};

inline t3Vector t3vect::operator+(const t3vect& w) const {
    return t3Vector(x + w.x, y + w.y, z + w.z);
}
inline t3Vector t3vect::operator-(const t3vect& w) const {
    return t3Vector(x - w.x, y - w.y, z - w.z);
}
inline t3Vector t3vect::operator-() const {
    return t3Vector(-x, -y, -z);
}

inline t3vect& t3vect::operator+=(const t3vect& w) {
    x += w.x;
    y += w.y;
    z += w.z;
    return *this;
}

inline t3Vector t3vect::operator*(float s) const {
    return t3Vector(x * s, y * s, z * s);
}

inline t3vect& t3vect::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

inline t3Vector t3vect::operator/(float s) const {
    const float r = vkRecipEstimate(s);
    return t3Vector(x * r, y * r, z * r);
}

inline float t3vect::operator*(const t3vect& w) const {
    return x * w.x + y * w.y + z * w.z;
}

inline t3Vector t3vect::operator%(const t3vect& w) const {
    return t3Vector(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x);
}

inline float t3vect::operator~() const {
    return std::sqrt(*this * *this);
}

inline t3Vector t3vect::operator!() const {
    const float length = ~*this;
    if (length == 0.0f) {
        return t3Vector(x, y, z);
    }
    return *this / length;
}
