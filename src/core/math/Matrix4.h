#pragma once

#include "core/math/Vector4.h"

// 4×4 float matrix stored row by row: element (r, c) is m[r][c]. Rows 0, 1 and 2 are the images
// of the X, Y and Z axes of the frame the matrix describes, row 3 its offset (translation x, y,
// z and a w that is 1 in rigid transforms).
struct t4mat {
    float m[4][4];

    // Replaces this matrix M by the product A·M (A on the left).
    t4mat& operator*=(const t4mat& a);
    // Overwrites the whole matrix with the rotation by angle (radians) about axis, which must be
    // of unit length; the offset row becomes (0, 0, 0, 1). A row vector multiplied by the result
    // turns by +angle about the axis; the rows themselves are the axes turned by −angle.
    void setRotation(const t4vect& axis, float angle);
    // Row 3, all four components.
    void setOffset(const t4vect& offset);
    t4Vector getOffset() const;
    t4Vector getXAxis() const;
    t4Vector getYAxis() const;
    t4Vector getZAxis() const;
    // Replaces the matrix by its inverse. Callers invert only non-singular matrices: a zero
    // determinant leaves non-finite elements.
    void invert();

    static const t4mat Identity;
    static const t4mat Zero;
};

struct t4Matrix : t4mat {
    // Leaves the elements unset, as the engine's value types do.
    t4Matrix() {}
    t4Matrix(const t4mat& other) : t4mat(other) {}
};

// v * M: component i is the four-component dot product of v with row i of M. For a pure rotation
// this expresses v in the frame's own axes; the offset row is dotted like the others, not added.
t4Vector operator*(const t4vect& v, const t4mat& matrix);

// a·d − b·c.
float det2x2(float a, float b, float c, float d);
// Determinant of the 3×3 matrix whose columns are (a1, a2, a3), (b1, b2, b3), (c1, c2, c3).
float det3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2,
             float c3);
// Cofactor expansion along row 0.
float det4x4(const t4mat* matrix);
// Replaces the matrix by its adjugate, the transposed matrix of cofactors.
void adjoint(t4mat* matrix);
