#pragma once

// The clip-transform stack: 128 aligned entries of a 4 × 4 matrix and a
// colour multiplier and term, kept for drawing paths that clip through
// full transforms. The render entry pushes a unit entry around the level
// list; nothing enabled here reads the entries.

#include <cstdint>

struct VexMath {
    struct alignas(16) Vec4_t {
        float v[4];
    };
    struct alignas(16) ClipTransform_t {
        float matrix[4][4];
        Vec4_t multipliers;
        Vec4_t terms;
    };
    static constexpr int kClipStackSize = 128;

    static void ClipStackInit();
    static void ClipStackShutdown();
    // False (nothing pushed) when the stack is full or not made.
    static bool ClipStackPushUnit();
    static void ClipStackPop();
    static int ClipStackCount();
    static const ClipTransform_t* ClipStackTop();
    static void MakeUnit(ClipTransform_t& entry);
};
