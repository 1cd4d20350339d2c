#pragma once

#include <cmath>

#include "core/math/Reciprocal.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"

struct t4Vector;

// Four-component operator record: plain storage without constructors, carrying the arithmetic.
// Points carry w = 1 and directions w = 0 by the callers' convention; every operator here treats
// w like the other components unless its comment says otherwise.
struct t4vect {
    float x;
    float y;
    float z;
    float w;

    t4Vector operator+(const t4vect& v) const;
    t4Vector operator-(const t4vect& v) const;
    t4Vector operator-() const;
    t4vect& operator+=(const t4vect& v);
    t4vect& operator-=(const t4vect& v);
    t4Vector operator*(float s) const;
    t4vect& operator*=(float s);
    // Both divisions multiply by the reciprocal estimate of s (see Reciprocal.h).
    t4Vector operator/(float s) const;
    t4vect& operator/=(float s);
    // Dot product over all four components.
    float operator*(const t4vect& v) const;
    // Cross product of x, y and z; w of the result is 0.
    t4Vector operator%(const t4vect& v) const;
    // Length over all four components.
    float operator~() const;
    // Normalised copy over all four components; the vector itself when its length is exactly 0.
    t4Vector operator!() const;
    bool operator==(const t4vect& v) const;
    bool operator!=(const t4vect& v) const;
    // Component-wise product.
    t4Vector scale(const t4vect& v) const;
    void set(float nx, float ny, float nz, float nw);

    static const t4Vector Zero;
    static const t4Vector One;
    static const t4Vector Origin;
    static const t4Vector XAxis;
    static const t4Vector YAxis;
    static const t4Vector ZAxis;
};

struct t4Vector : t4vect {
    // Leaves the components unset, as the engine's value types do.
    t4Vector() {}
    constexpr t4Vector(float x, float y, float z, float w) : t4vect{x, y, z, w} {}
    constexpr t4Vector(const t2vect& v, float z, float w) : t4vect{v.x, v.y, z, w} {}
    constexpr t4Vector(const t3vect& v, float w) : t4vect{v.x, v.y, v.z, w} {}
    constexpr t4Vector(const t4vect& v) : t4vect{v.x, v.y, v.z, v.w} {}
};

inline t4Vector t4vect::operator+(const t4vect& v) const {
    return t4Vector(x + v.x, y + v.y, z + v.z, w + v.w);
}
inline t4Vector t4vect::operator-(const t4vect& v) const {
    return t4Vector(x - v.x, y - v.y, z - v.z, w - v.w);
}
inline t4Vector t4vect::operator-() const {
    return t4Vector(-x, -y, -z, -w);
}

inline t4vect& t4vect::operator+=(const t4vect& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    w += v.w;
    return *this;
}

inline t4vect& t4vect::operator-=(const t4vect& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    w -= v.w;
    return *this;
}

inline t4Vector t4vect::operator*(float s) const {
    return t4Vector(x * s, y * s, z * s, w * s);
}

inline t4vect& t4vect::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
}

inline t4Vector t4vect::operator/(float s) const {
    const float r = vkRecipEstimate(s);
    return t4Vector(x * r, y * r, z * r, w * r);
}

inline t4vect& t4vect::operator/=(float s) {
    return *this *= vkRecipEstimate(s);
}

inline float t4vect::operator*(const t4vect& v) const {
    return x * v.x + y * v.y + z * v.z + w * v.w;
}

inline t4Vector t4vect::operator%(const t4vect& v) const {
    return t4Vector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x, 0.0f);
}

inline float t4vect::operator~() const {
    return std::sqrt(*this * *this);
}

inline t4Vector t4vect::operator!() const {
    const float length = ~*this;
    if (length == 0.0f) {
        return t4Vector(*this);
    }
    return *this / length;
}

inline bool t4vect::operator==(const t4vect& v) const {
    return x == v.x && y == v.y && z == v.z && w == v.w;
}
inline bool t4vect::operator!=(const t4vect& v) const {
    return !(*this == v);
}

inline t4Vector t4vect::scale(const t4vect& v) const {
    return t4Vector(x * v.x, y * v.y, z * v.z, w * v.w);
}

inline void t4vect::set(float nx, float ny, float nz, float nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
}

// The narrowing constructors of the smaller vectors need t4vect complete, so they live here.
inline t2Vector::t2Vector(const t4vect& v) : t2vect{v.x, v.y} {}
inline t3Vector::t3Vector(const t4vect& v) : t3vect{v.x, v.y, v.z} {}

inline t3Vector& t3Vector::operator=(const t4vect& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}
