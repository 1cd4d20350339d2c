#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Matrix3.h"
#include "core/math/Matrix4.h"
#include "core/math/SinCos.h"

namespace {

t4Matrix MakeMatrix(const float (&rows)[4][4]) {
    t4Matrix matrix;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            matrix.m[r][c] = rows[r][c];
        }
    }
    return matrix;
}

void ExpectVector(const t4vect& actual, float x, float y, float z, float w, float tolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
    EXPECT_NEAR(actual.w, w, tolerance);
}

// Determinant by the permutation sum in double: a reference independent of the cofactor code.
double ReferenceDeterminant(const t4mat& matrix) {
    double total = 0.0;
    int p[4] = {0, 1, 2, 3};
    for (p[0] = 0; p[0] < 4; ++p[0]) {
        for (p[1] = 0; p[1] < 4; ++p[1]) {
            for (p[2] = 0; p[2] < 4; ++p[2]) {
                for (p[3] = 0; p[3] < 4; ++p[3]) {
                    int inversions = 0;
                    bool distinct = true;
                    for (int i = 0; i < 4; ++i) {
                        for (int j = i + 1; j < 4; ++j) {
                            distinct = distinct && p[i] != p[j];
                            inversions += p[i] > p[j] ? 1 : 0;
                        }
                    }
                    if (!distinct) {
                        continue;
                    }
                    double product = (inversions % 2 == 0) ? 1.0 : -1.0;
                    for (int i = 0; i < 4; ++i) {
                        product *= matrix.m[i][p[i]];
                    }
                    total += product;
                }
            }
        }
    }
    return total;
}

TEST(Matrix4, RotationThenRowVectorProductTurnsByPlusTheta) {
    const float theta = 0.5f;
    float s;
    float c;
    vkSinCos(theta, s, c);

    t4Matrix rotation = MakeMatrix({{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}});
    rotation.setRotation(t4Vector(0, 0, 1, 0), theta);
    ExpectVector(rotation.getXAxis(), c, -s, 0, 0, 0);
    ExpectVector(rotation.getYAxis(), s, c, 0, 0, 0);
    ExpectVector(rotation.getZAxis(), 0, 0, 1, 0, 0);
    ExpectVector(rotation.getOffset(), 0, 0, 0, 1, 0);

    // Right-handed turns of each axis about the others, seen through v * M.
    struct Case {
        t4Vector axis;
        t4Vector input;
        t4Vector expected;
    };
    const Case cases[] = {
        {t4Vector(0, 0, 1, 0), t4Vector(1, 0, 0, 0), t4Vector(c, s, 0, 0)},
        {t4Vector(1, 0, 0, 0), t4Vector(0, 1, 0, 0), t4Vector(0, c, s, 0)},
        {t4Vector(0, 1, 0, 0), t4Vector(0, 0, 1, 0), t4Vector(s, 0, c, 0)},
        {t4Vector(0, 1, 0, 0), t4Vector(1, 0, 0, 0), t4Vector(c, 0, -s, 0)},
    };
    for (const Case& test : cases) {
        rotation.setRotation(test.axis, theta);
        const t4Vector turned = test.input * rotation;
        ExpectVector(turned, test.expected.x, test.expected.y, test.expected.z, test.expected.w,
                     1e-6f);
    }
}

TEST(Matrix4, RotationAnglesBeyondATurnGiveTheReducedMatrix) {
    const t4Vector axis = !t4Vector(1, 2, 3, 0);
    const float angles[] = {7.0f, -9.5f, 40.0f};
    for (float angle : angles) {
        const float reduced =
            static_cast<float>(std::fmod(static_cast<double>(angle), 6.2831854820251465));
        t4Matrix a;
        t4Matrix b;
        a.setRotation(axis, angle);
        b.setRotation(axis, reduced);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(a.m[r][c], b.m[r][c]) << angle;
            }
        }
    }
}

TEST(Matrix4, RowVectorProductWithIdentityAndTranslation) {
    const t4Vector v(2, 3, 4, 1);
    ExpectVector(v * t4mat::Identity, 2, 3, 4, 1, 0);

    t4Matrix translation = t4mat::Identity;
    translation.setOffset(t4Vector(10, 20, 30, 1));
    // The offset row is dotted like the others: it lands in w, not added to x, y and z.
    ExpectVector(v * translation, 2, 3, 4, 10 * 2 + 20 * 3 + 30 * 4 + 1, 0);
    ExpectVector(translation.getOffset(), 10, 20, 30, 1, 0);
}

TEST(Matrix4, MultiplyAssignPutsTheArgumentOnTheLeft) {
    const t4Matrix a = MakeMatrix({{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    const t4Matrix b = MakeMatrix({{1, 0, 0, 0}, {3, 1, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}});

    t4Matrix product = b;
    product *= a;  // a·b
    const t4Matrix expected = MakeMatrix({{7, 2, 0, 0}, {3, 1, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}});
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(product.m[r][c], expected.m[r][c]) << r << "," << c;
        }
    }

    // Multiplying a matrix by itself squares it.
    t4Matrix square = b;
    square *= square;
    const t4Matrix expectedSquare =
        MakeMatrix({{1, 0, 0, 0}, {6, 1, 0, 0}, {0, 0, 4, 0}, {28, 12, 21, 1}});
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(square.m[r][c], expectedSquare.m[r][c]) << r << "," << c;
        }
    }
}

TEST(Matrix4, SmallDeterminants) {
    EXPECT_EQ(det2x2(1, 2, 3, 4), -2.0f);
    // Columns (1, 0, 0), (2, 3, 0), (4, 5, 6): upper triangular once transposed.
    EXPECT_EQ(det3x3(1, 0, 0, 2, 3, 0, 4, 5, 6), 18.0f);
    // Swapping two columns flips the sign.
    EXPECT_EQ(det3x3(2, 3, 0, 1, 0, 0, 4, 5, 6), -18.0f);
}

TEST(Matrix4, DeterminantAndInverseOverATableOfMatrices) {
    t4Matrix rigid;
    rigid.setRotation(!t4Vector(1, -2, 2, 0), 1.2f);
    rigid.setOffset(t4Vector(4, -5, 6, 1));

    const t4Matrix cases[] = {
        t4mat::Identity,
        MakeMatrix({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}),
        rigid,
        MakeMatrix({{1, 2, 3, 4}, {0, 1, 5, 2}, {2, 0, 1, 1}, {1, 1, 0, 3}}),
        MakeMatrix({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}),
        MakeMatrix({{-3, 1, 2, 0.5f}, {4, -1, 0, 2}, {0.25f, 2, -2, 1}, {1, 0, 3, -4}}),
    };
    for (const t4Matrix& matrix : cases) {
        const double expected = ReferenceDeterminant(matrix);
        EXPECT_NEAR(det4x4(&matrix), expected, 1e-4 * std::fmax(1.0, std::fabs(expected)));

        t4Matrix inverse = matrix;
        inverse.invert();
        t4Matrix product = matrix;
        product *= inverse;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
            }
        }
    }
}

TEST(Matrix4, AdjointIsTheTransposedCofactorMatrix) {
    // An upper triangular matrix has an upper triangular adjugate whose diagonal is the product
    // of the other diagonal elements.
    t4Matrix matrix = MakeMatrix({{2, 1, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}});
    adjoint(&matrix);
    const t4Matrix expected =
        MakeMatrix({{60, -20, 0, 0}, {0, 40, 0, 0}, {0, 0, 30, 0}, {0, 0, 0, 24}});
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(matrix.m[r][c], expected.m[r][c]) << r << "," << c;
        }
    }
}

TEST(Matrix4, InvertingASingularMatrixLeavesNonFiniteElements) {
    t4Matrix singular = MakeMatrix({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 0, 1}});
    EXPECT_EQ(det4x4(&singular), 0.0f);
    singular.invert();
    bool anyNonFinite = false;
    for (const auto& row : singular.m) {
        for (float element : row) {
            anyNonFinite = anyNonFinite || !std::isfinite(element);
        }
    }
    EXPECT_TRUE(anyNonFinite);
}

TEST(Matrix4, ConstantsHoldTheirValues) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(t4mat::Identity.m[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_EQ(t4mat::Zero.m[r][c], 0.0f);
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(t3mat::Identity.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
}

}  // namespace
