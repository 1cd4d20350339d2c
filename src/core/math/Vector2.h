#pragma once

#include <cmath>

#include "core/math/Reciprocal.h"

struct t2Vector;
struct t4vect;

// Two-component operator record: plain storage without constructors, carrying the arithmetic.
// Operators that make a new value return the constructible t2Vector.
struct t2vect {
    float x;
    float y;

    t2Vector operator+(const t2vect& w) const;
    t2Vector operator-(const t2vect& w) const;
    t2Vector operator-() const;
    t2vect& operator+=(const t2vect& w);
    t2Vector operator*(float s) const;
    t2vect& operator*=(float s);
    // Multiplies by the reciprocal estimate of s (see Reciprocal.h).
    t2Vector operator/(float s) const;
    // Unlike the other divisions, this one takes 1/s from a true division before multiplying.
    t2vect& operator/=(float s);
    // Dot product.
    float operator*(const t2vect& w) const;
    // The z of the 3-D cross product: x·y' − y·x'.
    float operator%(const t2vect& w) const;
    // Length.
    float operator~() const;
    // Normalised copy; the vector itself when its length is exactly 0.
    t2Vector operator!() const;
    bool operator==(const t2vect& w) const;
    bool operator!=(const t2vect& w) const;

    static const t2Vector Zero;
    static const t2Vector XAxis;
    static const t2Vector YAxis;
};

struct t2Vector : t2vect {
    // Leaves the components unset, as the engine's value types do.
    t2Vector() {}
    constexpr t2Vector(float x, float y) : t2vect{x, y} {}
    // Takes x and y of a 4-vector (defined in Vector4.h).
    t2Vector(const t4vect& v);
};

inline t2Vector t2vect::operator+(const t2vect& w) const {
    return t2Vector(x + w.x, y + w.y);
}
inline t2Vector t2vect::operator-(const t2vect& w) const {
    return t2Vector(x - w.x, y - w.y);
}
inline t2Vector t2vect::operator-() const {
    return t2Vector(-x, -y);
}

inline t2vect& t2vect::operator+=(const t2vect& w) {
    x += w.x;
    y += w.y;
    return *this;
}

inline t2Vector t2vect::operator*(float s) const {
    return t2Vector(x * s, y * s);
}

inline t2vect& t2vect::operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
}

inline t2Vector t2vect::operator/(float s) const {
    const float r = vkRecipEstimate(s);
    return t2Vector(x * r, y * r);
}

inline t2vect& t2vect::operator/=(float s) {
    const float r = 1.0f / s;
    x *= r;
    y *= r;
    return *this;
}

inline float t2vect::operator*(const t2vect& w) const {
    return x * w.x + y * w.y;
}
inline float t2vect::operator%(const t2vect& w) const {
    return x * w.y - y * w.x;
}
inline float t2vect::operator~() const {
    return std::sqrt(*this * *this);
}

inline t2Vector t2vect::operator!() const {
    const float length = ~*this;
    if (length == 0.0f) {
        return t2Vector(x, y);
    }
    return *this / length;
}

inline bool t2vect::operator==(const t2vect& w) const {
    return x == w.x && y == w.y;
}
inline bool t2vect::operator!=(const t2vect& w) const {
    return !(*this == w);
}
