#pragma once

// The vertex loader: turns one vertex of a primitive (direct values in the
// command stream, or indexes into arrays in memory) into floats, following
// the vertex descriptor and the vertex format. Direct values and vertex
// arrays are big-endian, as the command stream and the models on disc that
// are used in place. (Matrix arrays are the exception: the CPU writes them
// with the matrix helpers, so they hold host-order floats.)

#include <bit>
#include <cstdint>

#include "gx/byte_reader.h"
#include "gx/gpu_state.h"
#include "gx/gx_memory.h"

namespace gx {

struct InputVertex {
    uint8_t positionMatrix = 0;
    uint8_t texMatrix[8] = {};
    float position[3] = {};
    float normal[3] = {};
    bool hasNormal = false;
    Rgba colour[2];
    bool hasColour[2] = {};
    float texCoord[8][2] = {};
};

// Bytes one vertex of `format` takes in the command stream.
uint32_t VertexStride(const GpuState& state, uint32_t format);

// Reads one vertex; false when the stream ended first. Indexes outside the
// memory an array lies in read as zero.
bool LoadVertex(const GpuState& state, const AddressMap& memory, uint32_t format, ByteReader& in,
                InputVertex& out);
// The same with the format's stride known (VertexStride of the same state),
// for a primitive's vertices one after another.
bool LoadVertex(const GpuState& state, const AddressMap& memory, uint32_t format, uint32_t stride,
                ByteReader& in, InputVertex& out);

// How a primitive's vertices are read, worked out once from the descriptor
// and the format: each present attribute's place in the vertex, its reader
// (chosen by component type, count and colour format) and scale; then, for
// each primitive, the arrays' memory and where the values go. The vertices
// of one primitive then read without looking at the state.
struct VertexPlan {
    enum class Slot : uint8_t { Position, Normal, Colour0, Colour1, TexCoord };
    // Reads one value whose bytes are all there into `destination`.
    using Reader = void (*)(const uint8_t* bytes, float scale, void* destination);
    // Only the plan's first `attributeCount` are written.
    struct Attribute {
        Slot slot;
        uint8_t texCoord;    // which coordinate, for Slot::TexCoord
        uint8_t descriptor;  // 1 direct, 2 8-bit index, 3 16-bit index
        uint8_t type;        // component type, or colour format
        uint8_t components;  // read; the rest of the value is zero
        uint8_t offset;      // of the value or the index in the vertex
        uint8_t valueSize;   // bytes one value takes
        uint8_t arrayIndex;  // which array an indexed value comes from
        float scale;
        Reader read;
        MemorySpan array;  // indexed: the array's memory (invalid reads zeros)
        uint32_t arrayStride;
        void* destination;  // in the InputVertex StartPlannedVertices bound
    };
    uint32_t stride = 0;
    bool positionMatrixIndex = false;
    uint8_t texMatrixIndexes = 0;  // bit i: texture matrix i comes with each vertex
    uint8_t attributeCount = 0;
    Attribute attributes[12];
};

// Makes the plan of `format`'s vertices from the descriptor and the format
// alone (it holds while neither changes); false when the format reads a
// vertex's values in a way the plan does not (a direct colour of a format
// with no size: it reads more bytes than the vertex has), which the
// per-vertex LoadVertex reads as it always has.
bool MakeVertexPlan(const GpuState& state, uint32_t format, VertexPlan& plan);
// The plan of `format`'s vertices under the state's descriptor and format,
// made again only when they changed since the last call on this thread;
// nullptr where MakeVertexPlan gives none.
VertexPlan* KeptVertexPlan(const GpuState& state, uint32_t format);
// The same with VertexStride's stride, from one look at the kept layout.
VertexPlan* KeptVertexPlan(const GpuState& state, uint32_t format, uint32_t& stride);
// The vertex arrays' memory as resolved for the primitives of one command
// run, by array base: the address map does not change within a run (the
// CPU changes it only once the processor has finished with the run, and an
// interrupt handler inline only after Finish), so a primitive whose array
// base is one resolved before takes its memory without the lookup (arrays
// outside the arenas take a lock there). The command processor keeps one
// and forgets it whenever the state leaves its hands (Finish, EndRun).
struct ResolvedArrays {
    uint32_t base[12] = {};
    MemorySpan span[12];
    uint32_t known = 0;  // bit i: base[i] and span[i] hold
    void Forget() { known = 0; }
};

// A primitive's part of the plan: the arrays' memory (bindings and memory
// may change between primitives) and where each value goes: `out`, whose
// values no attribute writes are set here (the matrix rows from the state,
// the absent attributes' zeros). Each vertex read into `out` afterwards
// writes only what its attributes give. With `resolved`, an array whose
// base it holds takes the memory it holds (and one it does not is resolved
// and kept there).
void StartPlannedVertices(const GpuState& state, const AddressMap& memory, VertexPlan& plan,
                          InputVertex& out, ResolvedArrays* resolved = nullptr);
// An indexed value of `a` that reaches past its array's memory (or has
// none): the bounded reads, zeros past the end, counted as a short read.
void LoadPlannedValueCutShort(const VertexPlan::Attribute& a, const AddressMap& memory,
                              uint64_t offset, InputVertex& out);
// Reads the vertex at `vertex` (plan.stride bytes, all there) into the
// InputVertex StartPlannedVertices bound. Indexes outside the memory an
// array lies in read as zero, as LoadVertex's do. Inline: it runs once a
// vertex, inside the vertex stage's loop.
[[gnu::always_inline]] inline void LoadPlannedVertex(const VertexPlan& plan,
                                                     const AddressMap& memory,
                                                     const uint8_t* vertex, InputVertex& out) {
    uint32_t at = 0;
    if (plan.positionMatrixIndex) {
        out.positionMatrix = vertex[at++] & 63;
    }
    for (uint32_t indexes = plan.texMatrixIndexes; indexes != 0; indexes &= indexes - 1) {
        out.texMatrix[std::countr_zero(indexes)] = vertex[at++] & 63;
    }
    for (int i = 0; i < plan.attributeCount; ++i) {
        const VertexPlan::Attribute& a = plan.attributes[i];
        const uint8_t* value = vertex + a.offset;
        if (a.descriptor == 1) {
            a.read(value, a.scale, a.destination);
            continue;
        }
        const uint32_t index =
            a.descriptor == 2 ? uint32_t{value[0]} : uint32_t{value[0]} << 8 | value[1];
        const uint64_t offset = uint64_t{index} * a.arrayStride;
        if (a.array.valid() && offset + a.valueSize <= a.array.size) {
            a.read(a.array.data + offset, a.scale, a.destination);
            continue;
        }
        LoadPlannedValueCutShort(a, memory, offset, out);
    }
}

}  // namespace gx
