/*
 * Keeps a flat table of 20 properties by 19 surfaces, 380 floats in all, and answers lookups from
 * it. A static object runs initSurfacePhysics during start-up, which resets the table and then
 * calls one init function per group of properties. Those functions pass literal rows to SetRow,
 * which stores them value by value through setProperty. getProperty finds an entry with the same
 * index formula, so the two must change together.
 */
#include "characters/rider/SurfacePhysics.h"

namespace {

using tRow = float[kSurfaceTypeCount];

// The fill every entry starts with; every row below overwrites it.
constexpr float kFill = 0.0f;

// The position of a value in the row is its surface number, so reordering a row silently moves
// values to other surfaces. The array type rejects a row of more than 19 values at compile time,
// but a shorter one compiles and leaves zeros at its end.
void SetRow(int32_t property, const tRow& values) {
    for (int32_t s = 0; s < kSurfaceTypeCount; ++s) {
        cSurfacePhysics::setProperty(static_cast<eFloatSurfaceProperty>(property),
                                     static_cast<eSurfaceType>(s), values[s]);
    }
}

// Built with the program, before anything can read it.
struct tSurfacePhysicsInit {
    // Running this before the array's definition further down is fine: the array has static
    // storage and no initializer, so it is zeroed before any constructor runs and is not cleared
    // again afterwards.
    tSurfacePhysicsInit() { cSurfacePhysics::initSurfacePhysics(); }
} gSurfacePhysicsInit;

}  // namespace

float cSurfacePhysics::FloatSurfaceProperties[kEntries];

// A write outside the table is dropped without any sign to the caller.
void cSurfacePhysics::setProperty(eFloatSurfaceProperty property, eSurfaceType surface,
                                  float value) {
    // Both indices are checked on their own because a bad surface can still give an index inside
    // the array: property 0 with surface 19 would land on entry 19, which belongs to property 1,
    // surface 0.
    if (property < 0 || property >= kFloatSurfacePropertyCount || surface < 0 ||
        surface >= kSurfaceTypeCount) {
        return;
    }
    // The surfaces of one property lie next to each other. Property 2, surface 4 is entry 2 * 19 +
    // 4 = 42, which initSurfaceGravity sets to 1350.
    FloatSurfaceProperties[static_cast<int32_t>(property) * kSurfaceTypeCount +
                           static_cast<int32_t>(surface)] = value;
}

float cSurfacePhysics::getProperty(eFloatSurfaceProperty property, eSurfaceType surface) {
    if (property < 0 || property >= kFloatSurfacePropertyCount || surface < 0 ||
        surface >= kSurfaceTypeCount) {
        // Zero is also a stored value, as for property 1 on surface 0, so a caller can't tell a
        // bad index from a real entry by the result.
        return 0.0f;
    }
    return FloatSurfaceProperties[static_cast<int32_t>(property) * kSurfaceTypeCount +
                                  static_cast<int32_t>(surface)];
}

// Calling this again restores the built-in values and discards whatever setProperty changed in the
// meantime. The fill has to come before the rows, or it would wipe them.
void cSurfacePhysics::initSurfacePhysics() {
    for (float& value : FloatSurfaceProperties) {
        value = kFill;
    }
    initSurfaceFriction();
    initSurfaceTerminalSpeeds();
    initSurfaceGravity();
    initSurfaceDig();
    initSurfaceMaxLeanAngle();
    initSurfaceAirHeight();
    initSurfacePowderDepth1G();
    initSurfacePowderDepth3G();
    initSurfaceDepthDamping();
    initSurfacePowderTilt();
    initSurfaceHeadingAdjust();
    initSurfaceLandingHardness();
    initSurfaceSkierZRotation();
    initSurfaceSOSCameraShake();
}

void cSurfacePhysics::initSurfaceFriction() {
    SetRow(0, {0.3838f, 0.45f, 0.6167f, 0.6167f, 0.1639f, 0.9f, 0.8f, 0.99f, 0.8f, 0.55f, 0.24f,
               0.25f, 0.23f, 0.6167f, 0.0001f, 0.52f, 0.7f, 0.68f, 0.77f});
}

void cSurfacePhysics::initSurfaceTerminalSpeeds() {
    // This row is signed and runs from -1 to 1, so code that reads it must expect negative values.
    SetRow(1, {0.0f, -0.2f, -0.9f, -1.0f, 1.0f, -1.0f, -0.85f, -1.0f, -1.0f, 0.5f, 0.56f, 0.45f,
               0.41f, -1.0f, 1.0f, -0.1f, -0.3f, -0.75f, -0.75f});
}

void cSurfacePhysics::initSurfaceGravity() {
    SetRow(2, {1300, 1000, 1151, 1000, 1350, 1300, 1300, 980, 1300, 980, 1300, 980, 980, 1000, 1400,
               1300, 980, 980, 980});
}

void cSurfacePhysics::initSurfaceDig() {
    // Rows 3 to 6 form two pairs, 3 with 4 and 5 with 6. On each surface the second row of a pair
    // is at least as large as the first; on surface 0, for example, 3.5 goes with 4.1.
    SetRow(3, {3.5f, 3.5f, 4.5f, 3.5f, 1.5f, 3.0f, 1.0f, 0.12f, 0.8f, 0.7f, 0.05f, 0.0f, 0.1f,
               3.15f, 0.0f, 1.0f, 0.5f, 0.52f, 1.0f});
    SetRow(4, {4.1f, 4.0f, 5.0f, 5.0f, 3.2f, 3.5f, 2.0f, 0.9f, 1.6f, 1.8f, 0.9f, 0.5f, 1.1f, 4.15f,
               0.2f, 2.0f, 1.5f, 0.52f, 1.0f});
    SetRow(5, {3.5f, 3.0f, 4.0f, 3.0f, 1.7f, 2.0f, 1.0f, 0.3f, 0.9f, 1.1f, 0.1f, 0.0f, 0.2f, 2.5f,
               0.0f, 1.4f, 0.6f, 0.6f, 1.0f});
    SetRow(6, {4.1f, 3.6f, 4.6f, 4.0f, 3.5f, 2.5f, 1.5f, 1.4f, 1.9f, 2.8f, 2.0f, 1.0f, 2.0f, 3.0f,
               0.5f, 2.4f, 1.6f, 0.6f, 1.0f});
}

void cSurfacePhysics::initSurfaceMaxLeanAngle() {
    // Rows 7 to 10 pair up in the same way, 7 with 8 and 9 with 10, with the second row of a pair
    // never below the first.
    SetRow(7, {45.0f, 40.0f, 45.3f, 40.0f, 30.0f, 58.3f, 58.3f, 38.3f, 35.0f, 30.3f, 20.3f, 12.3f,
               22.3f, 52.3f, 10.0f, 58.3f, 34.3f, 30.3f, 46.3f});
    SetRow(8, {45.0f, 43.0f, 45.3f, 40.0f, 33.0f, 59.0f, 58.3f, 40.0f, 37.0f, 34.0f, 22.0f, 15.0f,
               28.0f, 53.0f, 12.0f, 59.0f, 39.0f, 32.0f, 46.3f});
    SetRow(9, {45, 30, 35, 30, 31, 50, 48, 33, 31, 33, 24, 14, 26, 41, 15, 48, 38, 30, 42});
    SetRow(10, {45, 40, 43, 38, 36, 58, 56, 40, 35, 35, 27, 18, 32, 48, 22, 52, 40, 32, 42});
}

void cSurfacePhysics::initSurfaceAirHeight() {
    SetRow(11, {2.74f, 23.0f, 30.0f, 40.0f, 5.0f, 15.0f, 10.3f, 2.74f, 11.0f, 2.74f, 2.74f, 2.74f,
                2.74f, 35.3f, 5.0f, 4.3f, 2.74f, 2.74f, 3.74f});
}

void cSurfacePhysics::initSurfacePowderDepth1G() {
    SetRow(12, {2.5f, 15.6f, 20.0f, 29.6f, 0.1f, 14.0f, 8.0f, 0.5f, 4.0f, 0.5f, 0.5f, 0.5f, 0.5f,
                29.6f, 0.5f, 2.0f, 0.5f, 0.5f, 0.5f});
}

void cSurfacePhysics::initSurfacePowderDepth3G() {
    // Each value here is larger than the one for the same surface in row 12, such as 8.5 against
    // 2.5 on surface 0.
    SetRow(13, {8.5f, 45.0f, 50.0f, 60.0f, 0.5f, 30.0f, 15.0f, 2.19f, 7.0f, 2.19f, 2.19f, 2.19f,
                2.19f, 55.0f, 2.19f, 6.0f, 2.19f, 2.19f, 2.19f});
}

void cSurfacePhysics::initSurfaceDepthDamping() {
    SetRow(14, {3.8f, 1.5f, 2.3f, 2.3f, 4.05f, 1.4f, 8.5f, 4.05f, 3.8f, 4.05f, 4.05f, 4.05f, 4.05f,
                2.3f, 4.05f, 3.8f, 4.05f, 4.05f, 4.05f});
}

void cSurfacePhysics::initSurfacePowderTilt() {
    SetRow(15, {0.0f, 0.5f, 0.9f, 1.1f, 0.0f, 0.4f, 0.3f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.95f,
                0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
}

void cSurfacePhysics::initSurfaceHeadingAdjust() {
    SetRow(16, {27.0f, 27.0f, 27.0f, 27.0f, 36.6f, 27.0f, 21.0f, 27.0f, 19.0f, 17.0f, 13.0f, 8.0f,
                15.0f, 27.0f, 1.0f, 27.0f, 27.0f, 12.0f, 27.0f});
}

void cSurfacePhysics::initSurfaceLandingHardness() {
    SetRow(17, {0.9f, 0.4f, 0.34f, 0.2f, 1.0f, 0.5f, 0.6f, 1.0f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f,
                0.25f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
}

void cSurfacePhysics::initSurfaceSkierZRotation() {
    SetRow(18, {2.5f, 1.0f, 0.2f, 0.1f, 9.0f, 4.0f, 6.0f, 2.5f, 2.5f, 6.8f, 9.2f, 11.0f, 7.0f, 0.1f,
                12.0f, 0.7f, 3.5f, 1.0f, 1.0f});
}

void cSurfacePhysics::initSurfaceSOSCameraShake() {
    SetRow(19, {2.0f, 1.0f, 1.0f, 1.0f, 3.0f, 1.0f, 2.3f, 5.5f, 5.0f, 2.7f, 2.0f, 1.2f, 1.3f, 1.0f,
                1.0f, 2.7f, 3.6f, 6.5f, 5.0f});
}
