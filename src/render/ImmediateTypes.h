#pragma once

// Value types of the immediate drawing calls and the clip outcodes.

#include <cstdint>

#include "core/math/Vector4.h"

// An immediate-mode vertex. Colours use the half-scale convention: 128 is
// full intensity.
struct tVkVertex {
    float uv[4];
    uint32_t colour[4];  // red, green, blue, alpha
    t4Vector pos;

    tVkVertex() {}
};

// Outcode bits of a clip-space point: 1 x > w, 2 x < -w, 4 y > w, 8 y < -w,
// 0x10 z > 0, 0x20 z < -w; each comparison is reversed for w < 0.
uint32_t getOutCodeAsm(float x, float y, float z, float w);

// The renderer's fast sine and cosine (a few multiply-adds after folding
// the angle into the first quadrant).
float FastSin(float angle);
float FastCos(float angle);
