#pragma once

// A constant table of per-surface float properties (friction, terminal
// speed, gravity, dig, lean, air height, powder depths, damping, tilt,
// heading adjustment, landing hardness, z rotation, camera shake), built
// once at start-up.

#include <cstdint>

enum eFloatSurfaceProperty : int32_t { kFloatSurfacePropertyCount = 20 };
enum eSurfaceType : int32_t { kSurfaceTypeCount = 19 };

class cSurfacePhysics {
public:
    static void setProperty(eFloatSurfaceProperty property, eSurfaceType surface, float value);
    static float getProperty(eFloatSurfaceProperty property, eSurfaceType surface);
    // Fills every entry, then sets each property's row.
    static void initSurfacePhysics();

    static constexpr int32_t kEntries = 20 * 19;
    static float FloatSurfaceProperties[kEntries];

private:
    static void initSurfaceFriction();
    static void initSurfaceTerminalSpeeds();
    static void initSurfaceGravity();
    static void initSurfaceDig();
    static void initSurfaceMaxLeanAngle();
    static void initSurfaceAirHeight();
    static void initSurfacePowderDepth1G();
    static void initSurfacePowderDepth3G();
    static void initSurfaceDepthDamping();
    static void initSurfacePowderTilt();
    static void initSurfaceHeadingAdjust();
    static void initSurfaceLandingHardness();
    static void initSurfaceSkierZRotation();
    static void initSurfaceSOSCameraShake();
};
