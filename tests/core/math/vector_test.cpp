#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

namespace {

void ExpectVector(const t4vect& actual, float x, float y, float z, float w, float tolerance = 0) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
    EXPECT_NEAR(actual.w, w, tolerance);
}

TEST(Vector4, ComponentWiseArithmeticIncludesW) {
    const t4Vector a(1, 2, 3, 4);
    const t4Vector b(0.5f, -1, 2, 8);
    ExpectVector(a + b, 1.5f, 1, 5, 12);
    ExpectVector(a - b, 0.5f, 3, 1, -4);
    ExpectVector(-a, -1, -2, -3, -4);
    ExpectVector(a * 2.0f, 2, 4, 6, 8);
    ExpectVector(a.scale(b), 0.5f, -2, 6, 32);
    EXPECT_EQ(a * b, 0.5f - 2 + 6 + 32);

    t4Vector c = a;
    c += b;
    ExpectVector(c, 1.5f, 1, 5, 12);
    c -= b;
    ExpectVector(c, 1, 2, 3, 4);
    c *= 0.5f;
    ExpectVector(c, 0.5f, 1, 1.5f, 2);
    c /= 0.5f;
    ExpectVector(c, 1, 2, 3, 4);
    ExpectVector(a / 4.0f, 0.25f, 0.5f, 0.75f, 1);
    c.set(9, 8, 7, 6);
    ExpectVector(c, 9, 8, 7, 6);
}

TEST(Vector4, CrossProductIgnoresAndClearsW) {
    ExpectVector(t4Vector(1, 0, 0, 5) % t4Vector(0, 1, 0, 7), 0, 0, 1, 0);
    ExpectVector(t4Vector(0, 1, 0, 1) % t4Vector(1, 0, 0, 1), 0, 0, -1, 0);
    ExpectVector(t4Vector(1, 2, 3, 0) % t4Vector(4, 5, 6, 0), -3, 6, -3, 0);
}

TEST(Vector4, LengthAndNormaliseCountW) {
    const t4Vector v(1, 2, 2, 4);
    EXPECT_FLOAT_EQ(~v, 5.0f);
    ExpectVector(!v, 0.2f, 0.4f, 0.4f, 0.8f, 1e-6f);
    ExpectVector(!t4Vector(0, 0, 0, 0), 0, 0, 0, 0);
}

TEST(Vector4, DivisionByZeroGivesNonFiniteComponents) {
    const t4Vector v = t4Vector(1, -1, 0, 2) / 0.0f;
    EXPECT_TRUE(std::isinf(v.x) && v.x > 0);
    EXPECT_TRUE(std::isinf(v.y) && v.y < 0);
    EXPECT_TRUE(std::isnan(v.z));
    EXPECT_TRUE(std::isinf(v.w));
}

TEST(Vector4, EqualityComparesEveryComponentExactly) {
    const t4Vector a(1, 2, 3, 4);
    EXPECT_TRUE(a == t4Vector(1, 2, 3, 4));
    EXPECT_FALSE(a != t4Vector(1, 2, 3, 4));
    EXPECT_TRUE(a != t4Vector(1, 2, 3, 4.0000005f));
    const t4Vector notANumber(std::nanf(""), 0, 0, 0);
    EXPECT_FALSE(notANumber == notANumber);
}

TEST(Vector4, ConstructorsFromSmallerVectors) {
    const t2Vector v2(1, 2);
    const t3Vector v3(3, 4, 5);
    ExpectVector(t4Vector(v2, 7, 8), 1, 2, 7, 8);
    ExpectVector(t4Vector(v3, 1), 3, 4, 5, 1);

    const t4Vector v4(9, 10, 11, 12);
    const t2Vector narrowed2(v4);
    EXPECT_EQ(narrowed2.x, 9);
    EXPECT_EQ(narrowed2.y, 10);
    const t3Vector narrowed3(v4);
    EXPECT_EQ(narrowed3 * t3Vector(1, 1, 1), 30.0f);
    t3Vector assigned(0, 0, 0);
    assigned = v4;
    EXPECT_EQ(assigned.x, 9);
    EXPECT_EQ(assigned.y, 10);
    EXPECT_EQ(assigned.z, 11);
}

TEST(Vector3, ArithmeticCrossAndNormalise) {
    const t3Vector a(1, 2, 3);
    const t3Vector b(4, 5, 6);
    const t3Vector sum = a + b;
    EXPECT_EQ(sum.x, 5);
    EXPECT_EQ(sum.z, 9);
    const t3Vector difference = a - b;
    EXPECT_EQ(difference.y, -3);
    EXPECT_EQ((-a).z, -3);
    EXPECT_EQ(a * b, 32.0f);
    const t3Vector cross = a % b;
    EXPECT_EQ(cross.x, -3);
    EXPECT_EQ(cross.y, 6);
    EXPECT_EQ(cross.z, -3);
    const t3Vector scaled = (a * 2.0f) / 2.0f;
    EXPECT_EQ(scaled.y, 2);

    const t3Vector unit = !t3Vector(0, 3, 4);
    EXPECT_NEAR(unit.y, 0.6f, 1e-6f);
    EXPECT_NEAR(unit.z, 0.8f, 1e-6f);
    const t3Vector zero = !t3Vector(0, 0, 0);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
}

TEST(Vector2, ArithmeticCrossAndComparison) {
    const t2Vector a(3, 4);
    const t2Vector b(1, 2);
    EXPECT_TRUE(a + b == t2Vector(4, 6));
    EXPECT_TRUE(a - b == t2Vector(2, 2));
    EXPECT_TRUE(-a == t2Vector(-3, -4));
    EXPECT_TRUE(a * 2.0f == t2Vector(6, 8));
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a * b, 11.0f);
    EXPECT_EQ(a % b, 2.0f);
    EXPECT_EQ(b % a, -2.0f);
    EXPECT_EQ(~a, 5.0f);
    const t2Vector unit = !a;
    EXPECT_NEAR(unit.x, 0.6f, 1e-6f);
    EXPECT_TRUE((!t2Vector(0, 0)) == t2Vector(0, 0));

    t2Vector c = a;
    c /= 2.0f;
    EXPECT_TRUE(c == t2Vector(1.5f, 2));
    c *= 2.0f;
    c += b;
    EXPECT_TRUE(c == t2Vector(4, 6));
    EXPECT_TRUE(a / 2.0f == t2Vector(1.5f, 2));
}

TEST(VectorConstants, HoldTheirValues) {
    EXPECT_TRUE(t2vect::Zero == t2Vector(0, 0));
    EXPECT_TRUE(t2vect::XAxis == t2Vector(1, 0));
    EXPECT_TRUE(t2vect::YAxis == t2Vector(0, 1));
    EXPECT_EQ(t3vect::XAxis % t3vect::YAxis * t3vect::ZAxis, 1.0f);
    EXPECT_EQ(~t3vect::Zero, 0.0f);
    ExpectVector(t4vect::Zero, 0, 0, 0, 0);
    ExpectVector(t4vect::One, 1, 1, 1, 1);
    ExpectVector(t4vect::Origin, 0, 0, 0, 1);
    ExpectVector(t4vect::XAxis, 1, 0, 0, 0);
    ExpectVector(t4vect::YAxis, 0, 1, 0, 0);
    ExpectVector(t4vect::ZAxis, 0, 0, 1, 0);
}

}  // namespace
