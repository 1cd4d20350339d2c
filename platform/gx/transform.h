#pragma once

// The transform unit: position and normal matrices, projection, colour
// channels (ambient, material, diffuse lights 0-7 without attenuation) and
// texture-coordinate generation.

#include "gx/gpu_state.h"
#include "gx/vertex_loader.h"

namespace gx {

struct ClipVertex {
    float clip[4] = {};         // x, y, z, w after projection; z in [-w, 0] is visible
    float colour[2][4] = {};    // 0-255
    float texCoord[8][3] = {};  // s, t, q
};

void TransformVertex(const GpuState& state, const InputVertex& in, ClipVertex& out);

// Lit colour of one channel pair (colour channel c and alpha channel c).
void LightVertex(const GpuState& state, int channel, const float viewPosition[3],
                 const float viewNormal[3], const InputVertex& in, float out[4]);

}  // namespace gx
