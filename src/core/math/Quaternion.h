#pragma once

#include "core/math/Vector4.h"

struct t4mat;
struct tQuaternion;

// Rotation quaternion operator record (x, y, z, w): (sin(φ/2)·u, cos(φ/2)) for a rotation by φ
// about the unit axis u. Plain storage without constructors, carrying the arithmetic.
struct tquat {
    float x;
    float y;
    float z;
    float w;

    // Hamilton product this ⊗ q.
    tQuaternion operator*(const tquat& q) const;
    // Spherical interpolation from this (t = 0) toward q2 (t = 1) along the shorter arc. The
    // result is not renormalised.
    tQuaternion slerp(float t, const tquat& q2) const;
    // Multiplies this on the left by the rotation that turns direction a onto direction b.
    // Parallel or opposite directions (and zero vectors) leave the quaternion unchanged.
    void prerotateto(const t4Vector& a, const t4Vector& b);

    static const tQuaternion Identity;
};

struct tQuaternion : tquat {
    // Leaves the components unset, as the engine's value types do.
    tQuaternion() {}
    constexpr tQuaternion(float x, float y, float z, float w) : tquat{x, y, z, w} {}
    constexpr tQuaternion(const tquat& q) : tquat{q.x, q.y, q.z, q.w} {}
    // The rotation of the matrix's upper 3×3. With the engine's pairing, the matrix built by
    // t4mat::setRotation(u, θ) gives the quaternion of a rotation by −θ about u: a quaternion
    // of angle φ belongs to the matrix whose rows are the axes rotated by φ.
    explicit tQuaternion(const t4mat& matrix);
};
