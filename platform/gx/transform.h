#pragma once

// The transform unit: position and normal matrices, projection, colour
// channels (ambient, material, diffuse lights 0-7 without attenuation) and
// texture-coordinate generation.

#include <cstddef>
#include <vector>

#include "gx/gpu_state.h"
#include "gx/vertex_loader.h"

namespace gx {

struct ClipVertex {
    float clip[4] = {};         // x, y, z, w after projection; z in [-w, 0] is visible
    float colour[2][4] = {};    // 0-255
    float texCoord[8][3] = {};  // s, t, q
};

void TransformVertex(const GpuState& state, const InputVertex& in, ClipVertex& out);

// The vertex stage of a primitive: loads `count` vertices of `format`
// (`stride` bytes each in the stream, all present) and transforms them
// into `out`, which is resized to `count`. What the descriptor, the format
// and the transform unit's state decide is worked out once for the
// primitive (the attributes' readers, the arrays' memory, the matrices, the
// lights), and a value that lies whole inside its array is read without a
// check per byte. Every vertex is read and placed in clip space first; a
// primitive that draws nothing (DrawsNothing of its outcodes, most of a
// frame's: they lie wholly off screen) keeps its colours and coordinates
// zero, as nothing reads them.
void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, uint32_t format,
                             uint32_t stride, uint32_t count, ByteReader& in,
                             std::vector<ClipVertex>& out);

// The same with the primitive's vertices whole at `bytes` (`size` bytes,
// at least count * stride, the rest the stream's next commands): read where
// they lie, and from the first vertex that settles that
// the primitive may draw, read, placed and shaded in one loop. The command
// processor's form; the stream's above copies them out of the stream a
// batch at a time first (the peer of gx_vertex_bench's particle rows).
void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, uint32_t format,
                             uint32_t stride, uint32_t count, const uint8_t* bytes, size_t size,
                             std::vector<ClipVertex>& out);
// The same with the format's plan looked up already (KeptVertexPlan of the
// same state and format, with its stride; null where it gives none) and,
// with `resolved`, the arrays' memory kept from the run's primitives before
// (StartPlannedVertices): the command processor's form.
void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, VertexPlan* plan,
                             uint32_t format, uint32_t stride, uint32_t count, const uint8_t* bytes,
                             size_t size, std::vector<ClipVertex>& out, ResolvedArrays* resolved);

// The same, a vertex at a time through LoadVertex and TransformVertex,
// looking everything up in the state for each: the reference the planned
// path above keeps to, bit for bit (for a primitive that draws nothing, in
// the clip positions).
void LoadTransformedVerticesPerVertex(const GpuState& state, const AddressMap& memory,
                                      uint32_t format, uint32_t stride, uint32_t count,
                                      ByteReader& in, std::vector<ClipVertex>& out);

// LoadTransformedVertices shading every primitive, whether it draws or not,
// in one pass as it did before: the peer of gx_vertex_bench's off-screen
// rows.
void LoadTransformedVerticesShadingAll(const GpuState& state, const AddressMap& memory,
                                       uint32_t format, uint32_t stride, uint32_t count,
                                       ByteReader& in, std::vector<ClipVertex>& out);

// Lit colour of one channel pair (colour channel c and alpha channel c).
void LightVertex(const GpuState& state, int channel, const float viewPosition[3],
                 const float viewNormal[3], const InputVertex& in, float out[4]);

}  // namespace gx
