#pragma once

// The matrix forms the skeleton work uses: row vectors (p × M, the fourth
// row the translation), a child's matrix its local matrix times its
// parent's.

#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector4.h"

namespace skeleton {

// The rotation matrix of a unit quaternion with the translation row
// (t.x, t.y, t.z, 1).
inline t4Matrix PoseMatrix(const tquat& q, const t4vect& t) {
    t4Matrix m;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m.m[0][1] = 2.0f * x * y + 2.0f * w * z;
    m.m[0][2] = 2.0f * x * z - 2.0f * w * y;
    m.m[0][3] = 0.0f;
    m.m[1][0] = 2.0f * x * y - 2.0f * w * z;
    m.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m.m[1][2] = 2.0f * y * z + 2.0f * w * x;
    m.m[1][3] = 0.0f;
    m.m[2][0] = 2.0f * x * z + 2.0f * w * y;
    m.m[2][1] = 2.0f * y * z - 2.0f * w * x;
    m.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    m.m[2][3] = 0.0f;
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    m.m[3][3] = 1.0f;
    return m;
}

// The point p (w = 1) under M, row-vector form: p × M.
inline t4Vector TransformPoint(const t4mat& m, float x, float y, float z) {
    return t4Vector(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                    x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                    x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
                    x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]);
}

// a × b.
inline t4Matrix Multiply(const t4mat& a, const t4mat& b) {
    t4Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[r][k] * b.m[k][c];
            }
            out.m[r][c] = sum;
        }
    }
    return out;
}

// The inverse of a rotation-and-translation matrix: the transposed rotation
// and the translation −t times it.
inline t4Matrix RigidInverse(const t4mat& m) {
    t4Matrix out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = m.m[c][r];
        }
        out.m[r][3] = 0.0f;
    }
    for (int c = 0; c < 3; ++c) {
        out.m[3][c] =
            -(m.m[3][0] * out.m[0][c] + m.m[3][1] * out.m[1][c] + m.m[3][2] * out.m[2][c]);
    }
    out.m[3][3] = 1.0f;
    return out;
}

// v rotated by the unit quaternion q: v + 2w(q × v) + 2 q × (q × v).
inline void Rotate(const tquat& q, const float v[3], float out[3]) {
    const float cx = q.y * v[2] - q.z * v[1];
    const float cy = q.z * v[0] - q.x * v[2];
    const float cz = q.x * v[1] - q.y * v[0];
    const float ccx = q.y * cz - q.z * cy;
    const float ccy = q.z * cx - q.x * cz;
    const float ccz = q.x * cy - q.y * cx;
    out[0] = v[0] + 2.0f * q.w * cx + 2.0f * ccx;
    out[1] = v[1] + 2.0f * q.w * cy + 2.0f * ccy;
    out[2] = v[2] + 2.0f * q.w * cz + 2.0f * ccz;
}

}  // namespace skeleton
