#include "core/math/Matrix4.h"

#include "core/math/Reciprocal.h"
#include "core/math/SinCos.h"

constinit const t4mat t4mat::Identity = {{
    {1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

constinit const t4mat t4mat::Zero = {{
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},
}};

t4mat& t4mat::operator*=(const t4mat& a) {
    // Both operands are read from copies, so M *= M squares the matrix instead of reading rows
    // that were already overwritten.
    const t4mat left = a;
    const t4mat right = *this;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] = left.m[r][0] * right.m[0][c] + left.m[r][1] * right.m[1][c] +
                      left.m[r][2] * right.m[2][c] + left.m[r][3] * right.m[3][c];
        }
    }
    return *this;
}

void t4mat::setRotation(const t4vect& axis, float angle) {
    float s;
    float c;
    vkSinCos(angle, s, c);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;

    m[0][0] = t * x * x + c;
    m[0][1] = t * x * y - s * z;
    m[0][2] = t * x * z + s * y;
    m[0][3] = 0.0f;

    m[1][0] = t * x * y + s * z;
    m[1][1] = t * y * y + c;
    m[1][2] = t * y * z - s * x;
    m[1][3] = 0.0f;

    m[2][0] = t * x * z - s * y;
    m[2][1] = t * y * z + s * x;
    m[2][2] = t * z * z + c;
    m[2][3] = 0.0f;

    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void t4mat::setOffset(const t4vect& offset) {
    m[3][0] = offset.x;
    m[3][1] = offset.y;
    m[3][2] = offset.z;
    m[3][3] = offset.w;
}

t4Vector t4mat::getOffset() const {
    return t4Vector(m[3][0], m[3][1], m[3][2], m[3][3]);
}
t4Vector t4mat::getXAxis() const {
    return t4Vector(m[0][0], m[0][1], m[0][2], m[0][3]);
}
t4Vector t4mat::getYAxis() const {
    return t4Vector(m[1][0], m[1][1], m[1][2], m[1][3]);
}
t4Vector t4mat::getZAxis() const {
    return t4Vector(m[2][0], m[2][1], m[2][2], m[2][3]);
}

void t4mat::invert() {
    const float det = det4x4(this);
    adjoint(this);
    const float scale = vkRecipEstimate(det);
    for (auto& row : m) {
        for (float& element : row) {
            element *= scale;
        }
    }
}

t4Vector operator*(const t4vect& v, const t4mat& matrix) {
    const auto& m = matrix.m;
    return t4Vector(v.x * m[0][0] + v.y * m[0][1] + v.z * m[0][2] + v.w * m[0][3],
                    v.x * m[1][0] + v.y * m[1][1] + v.z * m[1][2] + v.w * m[1][3],
                    v.x * m[2][0] + v.y * m[2][1] + v.z * m[2][2] + v.w * m[2][3],
                    v.x * m[3][0] + v.y * m[3][1] + v.z * m[3][2] + v.w * m[3][3]);
}

float det2x2(float a, float b, float c, float d) {
    return a * d - b * c;
}

float det3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2,
             float c3) {
    return a1 * det2x2(b2, b3, c2, c3) - b1 * det2x2(a2, a3, c2, c3) + c1 * det2x2(a2, a3, b2, b3);
}

namespace {

// Determinant of the 3×3 minor of m without row skipRow and column skipColumn, handed to
// det3x3 column by column in ascending column order.
float minor3x3(const float (&m)[4][4], int skipRow, int skipColumn) {
    int rows[3];
    int columns[3];
    for (int i = 0, n = 0; i < 4; ++i) {
        if (i != skipRow) {
            rows[n++] = i;
        }
    }
    for (int i = 0, n = 0; i < 4; ++i) {
        if (i != skipColumn) {
            columns[n++] = i;
        }
    }
    return det3x3(m[rows[0]][columns[0]], m[rows[1]][columns[0]], m[rows[2]][columns[0]],
                  m[rows[0]][columns[1]], m[rows[1]][columns[1]], m[rows[2]][columns[1]],
                  m[rows[0]][columns[2]], m[rows[1]][columns[2]], m[rows[2]][columns[2]]);
}

}  // namespace

float det4x4(const t4mat* matrix) {
    const auto& m = matrix->m;
    return m[0][0] * minor3x3(m, 0, 0) - m[0][1] * minor3x3(m, 0, 1) + m[0][2] * minor3x3(m, 0, 2) -
           m[0][3] * minor3x3(m, 0, 3);
}

void adjoint(t4mat* matrix) {
    // Every minor is taken from the input before any element is written.
    const t4mat input = *matrix;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float minor = minor3x3(input.m, r, c);
            matrix->m[c][r] = ((r + c) % 2 == 0) ? minor : -minor;
        }
    }
}
