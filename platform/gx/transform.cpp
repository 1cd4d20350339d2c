#include "gx/transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gx/clipper.h"
#include "gx/gx_regs.h"

namespace gx {

namespace {

// Row `row` of XF matrix memory, 3 rows × 4 columns.
void MultiplyRows(const GpuState& s, uint32_t address, int rows, const float in[4], float out[]) {
    for (int r = 0; r < rows; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c) {
            uint32_t at = (address + static_cast<uint32_t>(r * 4 + c)) % kXfMemoryEnd;
            sum += s.xfMemory[at] * in[c];
        }
        out[r] = sum;
    }
}

void MultiplyNormal(const GpuState& s, uint32_t row, const float in[3], float out[3]) {
    uint32_t base = kXfNormalMatrices + (row / 3u) * 9u;
    for (int r = 0; r < 3; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c) {
            sum += s.xfMemory[(base + static_cast<uint32_t>(r * 3 + c)) % kXfMemoryEnd] * in[c];
        }
        out[r] = sum;
    }
}

// A view-space position through the projection (perspective or
// orthographic) to clip space.
void Project(const float p[6], bool orthographic, const float view[3], float clip[4]) {
    if (!orthographic) {
        clip[0] = p[0] * view[0] + p[1] * view[2];
        clip[1] = p[2] * view[1] + p[3] * view[2];
        clip[2] = p[4] * view[2] + p[5];
        clip[3] = -view[2];
    } else {
        clip[0] = p[0] * view[0] + p[1];
        clip[1] = p[2] * view[1] + p[3];
        clip[2] = p[4] * view[2] + p[5];
        clip[3] = 1.0f;
    }
}

float Channel(const Rgba& c, int i) {
    const uint8_t values[4] = {c.r, c.g, c.b, c.a};
    return static_cast<float>(values[i]);
}

void Normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    }
}

// Diffuse sum over the lights of a channel, per component, 0-255 scale.
void Diffuse(const GpuState& s, const ChannelControl& control, const float position[3],
             const float normal[3], float out[4]) {
    for (int light = 0; light < 8; ++light) {
        if (!(control.lightMask & (1 << light))) {
            continue;
        }
        uint32_t base = kXfLights + static_cast<uint32_t>(light) * 16u;
        float toLight[3];
        for (int i = 0; i < 3; ++i) {
            toLight[i] = s.xfMemory[base + kXfLightPosition + i] - position[i];
        }
        Normalise(toLight);
        float dot = toLight[0] * normal[0] + toLight[1] * normal[1] + toLight[2] * normal[2];
        if (control.diffuse == 0) {
            dot = 1.0f;
        } else if (control.diffuse == 2) {
            dot = std::max(dot, 0.0f);
        }
        uint32_t packed = std::bit_cast<uint32_t>(s.xfMemory[base + kXfLightColour]);
        Rgba colour{static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                    static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
        for (int i = 0; i < 4; ++i) {
            out[i] += Channel(colour, i) * dot;
        }
    }
}

}  // namespace

void LightVertex(const GpuState& s, int channel, const float position[3], const float normal[3],
                 const InputVertex& in, float out[4]) {
    Rgba vertexColour = in.hasColour[channel] ? in.colour[channel] : Rgba{255, 255, 255, 255};
    for (int part = 0; part < 2; ++part) {  // 0: colour (rgb), 1: alpha
        const ChannelControl& control = s.channel[channel + 2 * part];
        const Rgba& material = control.materialSource ? vertexColour : s.material[channel];
        int first = part == 0 ? 0 : 3;
        int last = part == 0 ? 3 : 4;
        if (!control.lighting) {
            for (int i = first; i < last; ++i)
                out[i] = Channel(material, i);
            continue;
        }
        const Rgba& ambient = control.ambientSource ? vertexColour : s.ambient[channel];
        float lit[4] = {0, 0, 0, 0};
        Diffuse(s, control, position, normal, lit);
        for (int i = first; i < last; ++i) {
            float light = std::clamp(Channel(ambient, i) + lit[i], 0.0f, 255.0f);
            out[i] = Channel(material, i) * light / 255.0f;
        }
    }
}

void TransformVertex(const GpuState& s, const InputVertex& in, ClipVertex& out) {
    const float position[4] = {in.position[0], in.position[1], in.position[2], 1.0f};
    float view[3];
    MultiplyRows(s, kXfPositionMatrices + uint32_t{in.positionMatrix} * 4u, 3, position, view);
    float normal[3] = {0.0f, 0.0f, 1.0f};
    if (in.hasNormal) {
        MultiplyNormal(s, in.positionMatrix, in.normal, normal);
        Normalise(normal);
    }

    Project(s.projection, s.projectionType != 0, view, out.clip);

    for (int channel = 0; channel < 2; ++channel) {
        if (channel < s.numColours) {
            LightVertex(s, channel, view, normal, in, out.colour[channel]);
        } else {
            for (float& c : out.colour[channel])
                c = 0.0f;
        }
    }

    for (int g = 0; g < s.numTexGens && g < 8; ++g) {
        const TexGen& gen = s.texGen[g];
        float source[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        if (gen.type == 10) {  // SRTG: red and green of a lit colour
            int colour = gen.source == 20 ? 1 : 0;
            out.texCoord[g][0] = out.colour[colour][0] / 255.0f;
            out.texCoord[g][1] = out.colour[colour][1] / 255.0f;
            out.texCoord[g][2] = 1.0f;
            continue;
        }
        if (gen.source == 0) {
            source[0] = in.position[0];
            source[1] = in.position[1];
            source[2] = in.position[2];
        } else if (gen.source == 1) {
            source[0] = in.normal[0];
            source[1] = in.normal[1];
            source[2] = in.normal[2];
        } else if (gen.source >= 4 && gen.source <= 11) {
            source[0] = in.texCoord[gen.source - 4][0];
            source[1] = in.texCoord[gen.source - 4][1];
        }
        float result[3] = {0.0f, 0.0f, 1.0f};
        uint32_t matrix = in.texMatrix[g];
        if (matrix == 60 || matrix >= 64) {
            result[0] = source[0];
            result[1] = source[1];
            result[2] = gen.type == 0 ? source[2] : 1.0f;
        } else {
            MultiplyRows(s, kXfPositionMatrices + matrix * 4u, gen.type == 0 ? 3 : 2, source,
                         result);
        }
        if (gen.normalise) {
            Normalise(result);
        }
        if (gen.postMatrix != 125) {
            float in4[4] = {result[0], result[1], result[2], 1.0f};
            uint32_t address =
                kXfPostMatrices + uint32_t{static_cast<uint8_t>(gen.postMatrix - 64)} * 4u;
            MultiplyRows(s, address, 3, in4, result);
        }
        out.texCoord[g][0] = result[0];
        out.texCoord[g][1] = result[1];
        out.texCoord[g][2] = result[2];
    }
}

namespace {

// `words` words of XF memory from `address` on: in place, or copied into
// `scratch` with the wrap at the memory's end where they reach it.
const float* XfWords(const GpuState& s, uint32_t address, uint32_t words, float* scratch) {
    if (address + words <= kXfMemoryEnd) {
        return s.xfMemory.data() + address;
    }
    for (uint32_t i = 0; i < words; ++i) {
        scratch[i] = s.xfMemory[(address + i) % kXfMemoryEnd];
    }
    return scratch;
}

// A row of MultiplyRows and MultiplyNormal with the rows fetched: the same
// sums in the same order.
inline float Row(const float* m, float x, float y, float z, float w) {
    float sum = 0.0f;
    sum += m[0] * x;
    sum += m[1] * y;
    sum += m[2] * z;
    sum += m[3] * w;
    return sum;
}

void MultiplyNormalBy(const float* m, const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    for (int r = 0; r < 3; ++r) {
        float sum = 0.0f;
        sum += m[r * 3] * x;
        sum += m[r * 3 + 1] * y;
        sum += m[r * 3 + 2] * z;
        out[r] = sum;
    }
}

// What TransformVertex looks up in the state for every vertex, looked up
// once for a primitive's vertices. Made for every primitive, so only what a
// primitive uses is written (the parts of its channels, its lights and
// generated coordinates).
struct TransformPlan {
    // One half of a colour channel (its colour or its alpha).
    struct Part {
        bool lighting;
        bool materialFromVertex;
        bool ambientFromVertex;
        uint8_t lightMask;
        uint8_t diffuse;
        int first, last;  // components
        float material[4];
        float ambient[4];
    };
    struct Gen {
        bool colour;  // SRTG: red and green of a lit colour
        int colourChannel;
        int source;  // 0 position, 1 normal, 2 a coordinate, 3 none
        int sourceCoordinate;
        bool threeRows;
        bool matrixPerVertex;
        const float* rows;  // nullptr: the identity
        bool normalise;
        const float* postRows;  // nullptr: none
    };

    const float* positionRows = nullptr;  // nullptr: each vertex's own
    const float* normalRows = nullptr;
    bool orthographic = false;
    float projection[6];
    int channels = 0;
    Part parts[2][2];
    uint8_t dotLights = 0;  // lights whose angle some part uses
    float lightPosition[8][3];
    float lightColour[8][4];
    int gens = 0;
    Gen gen[8];

    // Wrapped matrices' copies.
    float positionScratch[12];
    float normalScratch[9];
    float genScratch[8][12];
    float postScratch[8][12];
};

float ColourChannel(const Rgba& c, int i) {
    const uint8_t values[4] = {c.r, c.g, c.b, c.a};
    return static_cast<float>(values[i]);
}

// The part of the plan that places the vertices in clip space: made for
// every primitive.
void MakePlacePlan(const GpuState& s, const InputVertex& first, TransformPlan& plan) {
    if (!s.vcd.positionMatrixIndex) {
        plan.positionRows = XfWords(s, kXfPositionMatrices + uint32_t{first.positionMatrix} * 4u,
                                    12, plan.positionScratch);
        plan.normalRows =
            XfWords(s, kXfNormalMatrices + (first.positionMatrix / 3u) * 9u, 9, plan.normalScratch);
    }
    plan.orthographic = s.projectionType != 0;
    for (int i = 0; i < 6; ++i) {
        plan.projection[i] = s.projection[i];
    }
}

// The rest (channels, lights, generated coordinates): made only for a
// primitive that may draw. `first` holds the matrices the state gives
// before any vertex is read.
void MakeShadePlan(const GpuState& s, const InputVertex& first, TransformPlan& plan) {
    plan.channels = std::min<int>(s.numColours, 2);
    uint8_t lights = 0;
    for (int channel = 0; channel < plan.channels; ++channel) {
        for (int half = 0; half < 2; ++half) {
            const ChannelControl& control = s.channel[channel + 2 * half];
            TransformPlan::Part& part = plan.parts[channel][half];
            part.lighting = control.lighting;
            part.materialFromVertex = control.materialSource != 0;
            part.ambientFromVertex = control.ambientSource != 0;
            part.lightMask = control.lightMask;
            part.diffuse = control.diffuse;
            part.first = half == 0 ? 0 : 3;
            part.last = half == 0 ? 3 : 4;
            // Only the components the part writes, and only the colours it reads.
            for (int i = part.first; i < part.last; ++i) {
                if (!part.materialFromVertex) {
                    part.material[i] = ColourChannel(s.material[channel], i);
                }
                if (part.lighting && !part.ambientFromVertex) {
                    part.ambient[i] = ColourChannel(s.ambient[channel], i);
                }
            }
            if (part.lighting) {
                lights |= part.lightMask;
                if (part.diffuse != 0) {
                    plan.dotLights |= part.lightMask;
                }
            }
        }
    }
    for (uint32_t each = lights; each != 0; each &= each - 1) {
        const int light = std::countr_zero(each);
        const uint32_t base = kXfLights + static_cast<uint32_t>(light) * 16u;
        for (int i = 0; i < 3; ++i) {
            plan.lightPosition[light][i] = s.xfMemory[base + kXfLightPosition + i];
        }
        const uint32_t packed = std::bit_cast<uint32_t>(s.xfMemory[base + kXfLightColour]);
        for (int i = 0; i < 4; ++i) {
            plan.lightColour[light][i] = static_cast<float>((packed >> (24 - 8 * i)) & 0xFF);
        }
    }

    plan.gens = std::min<int>(s.numTexGens, 8);
    for (int g = 0; g < plan.gens; ++g) {
        const TexGen& gen = s.texGen[g];
        TransformPlan::Gen& p = plan.gen[g];
        p = TransformPlan::Gen{};
        if (gen.type == 10) {
            p.colour = true;
            p.colourChannel = gen.source == 20 ? 1 : 0;
            continue;
        }
        if (gen.source == 0) {
            p.source = 0;
        } else if (gen.source == 1) {
            p.source = 1;
        } else if (gen.source >= 4 && gen.source <= 11) {
            p.source = 2;
            p.sourceCoordinate = gen.source - 4;
        } else {
            p.source = 3;
        }
        p.threeRows = gen.type == 0;
        p.matrixPerVertex = s.vcd.texMatrixIndex[g];
        const uint32_t matrix = first.texMatrix[g];
        if (!p.matrixPerVertex && !(matrix == 60 || matrix >= 64)) {
            p.rows = XfWords(s, kXfPositionMatrices + matrix * 4u, p.threeRows ? 12 : 8,
                             plan.genScratch[g]);
        }
        p.normalise = gen.normalise;
        if (gen.postMatrix != 125) {
            const uint32_t address =
                kXfPostMatrices + uint32_t{static_cast<uint8_t>(gen.postMatrix - 64)} * 4u;
            p.postRows = XfWords(s, address, 12, plan.postScratch[g]);
        }
    }
}

void NormaliseVector(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    }
}

// Components [First, Last) of a channel's colour: LightVertex's sums for
// one part, with the part's range known to the compiler.
template <int First, int Last>
void ShadePart(const TransformPlan& plan, const TransformPlan::Part& part,
               const float vertexColour[4], const float dots[8], float colour[4]) {
    const float* material = part.materialFromVertex ? vertexColour : part.material;
    if (!part.lighting) {
        for (int i = First; i < Last; ++i)
            colour[i] = material[i];
        return;
    }
    const float* ambient = part.ambientFromVertex ? vertexColour : part.ambient;
    float lit[4] = {0, 0, 0, 0};
    for (uint32_t lights = part.lightMask; lights != 0; lights &= lights - 1) {
        const int light = std::countr_zero(lights);
        float dot = 1.0f;
        if (part.diffuse != 0) {
            dot = dots[light];
            if (part.diffuse == 2) {
                dot = std::max(dot, 0.0f);
            }
        }
        for (int i = First; i < Last; ++i) {
            lit[i] += plan.lightColour[light][i] * dot;
        }
    }
    for (int i = First; i < Last; ++i) {
        float light = std::clamp(ambient[i] + lit[i], 0.0f, 255.0f);
        colour[i] = material[i] * light / 255.0f;
    }
}

// TransformVertex through a plan, in two steps: PlacePlanned the view-space
// position and the clip position, ShadePlanned the rest from them. Every
// value is computed by the same operations in the same order.
// Both run once a vertex inside the stage's loops: inlined there.
[[gnu::always_inline]] inline void PlacePlanned(const GpuState& s, const TransformPlan& plan,
                                                const InputVertex& in, float view[3],
                                                float clip[4]) {
    const float* rows = plan.positionRows;
    float rowScratch[12];
    if (rows == nullptr) {
        rows = XfWords(s, kXfPositionMatrices + uint32_t{in.positionMatrix} * 4u, 12, rowScratch);
    }
    // Scalars rather than an array of four: the array, stored in parts and
    // loaded whole, stalled on every vertex.
    const float x = in.position[0], y = in.position[1], z = in.position[2];
    for (int r = 0; r < 3; ++r) {
        view[r] = Row(rows + 4 * r, x, y, z, 1.0f);
    }
    Project(plan.projection, plan.orthographic, view, clip);
}

// The colours of channels past the plan's and the coordinates of
// generators past its count are left as they are (LoadTransformedVertices
// zeroed them).
[[gnu::always_inline]] inline void ShadePlanned(const GpuState& s, const TransformPlan& plan,
                                                const InputVertex& in, const float view[3],
                                                ClipVertex& out) {
    // The transformed normal is for the lights' angles alone: without them
    // it is not needed.
    float normal[3] = {0.0f, 0.0f, 1.0f};
    if (in.hasNormal && plan.dotLights != 0) {
        const float* normalRows = plan.normalRows;
        float normalScratch[9];
        if (normalRows == nullptr) {
            normalRows =
                XfWords(s, kXfNormalMatrices + (in.positionMatrix / 3u) * 9u, 9, normalScratch);
        }
        MultiplyNormalBy(normalRows, in.normal, normal);
        NormaliseVector(normal);
    }

    // The angle to each light the channels use, once for both channels.
    float dots[8];
    for (uint32_t lights = plan.dotLights; lights != 0; lights &= lights - 1) {
        const int light = std::countr_zero(lights);
        float toLight[3];
        for (int i = 0; i < 3; ++i) {
            toLight[i] = plan.lightPosition[light][i] - view[i];
        }
        NormaliseVector(toLight);
        dots[light] = toLight[0] * normal[0] + toLight[1] * normal[1] + toLight[2] * normal[2];
    }
    for (int channel = 0; channel < 2; ++channel) {
        float* colour = out.colour[channel];
        if (channel >= plan.channels) {
            break;  // left zero
        }
        float vertexColour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
        if (in.hasColour[channel]) {
            for (int i = 0; i < 4; ++i)
                vertexColour[i] = ColourChannel(in.colour[channel], i);
        }
        ShadePart<0, 3>(plan, plan.parts[channel][0], vertexColour, dots, colour);
        ShadePart<3, 4>(plan, plan.parts[channel][1], vertexColour, dots, colour);
    }

    for (int g = 0; g < plan.gens; ++g) {
        const TransformPlan::Gen& gen = plan.gen[g];
        float* coordinate = out.texCoord[g];
        if (gen.colour) {
            coordinate[0] = out.colour[gen.colourChannel][0] / 255.0f;
            coordinate[1] = out.colour[gen.colourChannel][1] / 255.0f;
            coordinate[2] = 1.0f;
            continue;
        }
        float s0 = 0.0f, s1 = 0.0f, s2 = 1.0f;
        if (gen.source == 0) {
            s0 = in.position[0];
            s1 = in.position[1];
            s2 = in.position[2];
        } else if (gen.source == 1) {
            s0 = in.normal[0];
            s1 = in.normal[1];
            s2 = in.normal[2];
        } else if (gen.source == 2) {
            s0 = in.texCoord[gen.sourceCoordinate][0];
            s1 = in.texCoord[gen.sourceCoordinate][1];
        }
        float result[3] = {0.0f, 0.0f, 1.0f};
        const float* genRows = gen.rows;
        float genScratch[12];
        if (gen.matrixPerVertex) {
            const uint32_t matrix = in.texMatrix[g];
            genRows = matrix == 60 || matrix >= 64 ? nullptr
                                                   : XfWords(s, kXfPositionMatrices + matrix * 4u,
                                                             gen.threeRows ? 12 : 8, genScratch);
        }
        if (genRows == nullptr) {
            result[0] = s0;
            result[1] = s1;
            result[2] = gen.threeRows ? s2 : 1.0f;
        } else {
            result[0] = Row(genRows, s0, s1, s2, 1.0f);
            result[1] = Row(genRows + 4, s0, s1, s2, 1.0f);
            if (gen.threeRows) {
                result[2] = Row(genRows + 8, s0, s1, s2, 1.0f);
            }
        }
        if (gen.normalise) {
            NormaliseVector(result);
        }
        if (gen.postRows != nullptr) {
            const float r0 = result[0], r1 = result[1], r2 = result[2];
            for (int r = 0; r < 3; ++r) {
                result[r] = Row(gen.postRows + 4 * r, r0, r1, r2, 1.0f);
            }
        }
        coordinate[0] = result[0];
        coordinate[1] = result[1];
        coordinate[2] = result[2];
    }
}

// A vertex read and placed, waiting for its colours and coordinates.
struct PlacedVertex {
    InputVertex input;
    float view[3];
};

// Copies `size` bytes of the stream into `out`, a word at a time.
void ReadBytes(ByteReader& in, size_t size, uint8_t* out) {
    size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        const uint32_t word = in.u32();
        out[at] = static_cast<uint8_t>(word >> 24);
        out[at + 1] = static_cast<uint8_t>(word >> 16);
        out[at + 2] = static_cast<uint8_t>(word >> 8);
        out[at + 3] = static_cast<uint8_t>(word);
    }
    for (; at < size; ++at) {
        out[at] = in.u8();
    }
}

}  // namespace

void LoadTransformedVerticesPerVertex(const GpuState& state, const AddressMap& memory,
                                      uint32_t format, uint32_t stride, uint32_t count,
                                      ByteReader& in, std::vector<ClipVertex>& out) {
    out.assign(count, ClipVertex{});
    if (count == 0) {
        return;
    }
    InputVertex input;
    for (uint32_t i = 0; i < count; ++i) {
        LoadVertex(state, memory, format, stride, in, input);
        TransformVertex(state, input, out[i]);
    }
}

namespace {

// A primitive's plan, with `out` sized and zeroed in one go (what no channel
// or generator writes stays so) and `input` started; null when the
// primitive went vertex by vertex instead (its bytes cut short, or no plan),
// or has no vertices: then `out` is empty and nothing more is read.
VertexPlan* StartPrimitive(const GpuState& state, const AddressMap& memory, uint32_t format,
                           uint32_t stride, uint32_t count, ByteReader& in,
                           std::vector<ClipVertex>& out, InputVertex& input) {
    if (count == 0) {
        // An empty vector may hold no storage at all: it is not handed to
        // memset, which takes no null pointer even for no bytes.
        out.clear();
        return nullptr;
    }
    VertexPlan* planned = in.has(size_t{count} * stride) ? KeptVertexPlan(state, format) : nullptr;
    if (planned == nullptr || planned->stride != stride) {
        LoadTransformedVerticesPerVertex(state, memory, format, stride, count, in, out);
        return nullptr;
    }
    out.resize(count);
    static_assert(std::is_trivially_copyable_v<ClipVertex>);
    std::memset(static_cast<void*>(out.data()), 0, sizeof(ClipVertex) * count);
    StartPlannedVertices(state, memory, *planned, input);
    return planned;
}

// Calls `vertex(index, bytes)` for each of `count` vertices of `stride`
// bytes, read out of the stream a batch at a time.
template <typename Vertex>
void ForEachVertexBytes(ByteReader& in, uint32_t stride, uint32_t count, Vertex&& vertex) {
    constexpr size_t kBatchBytes = 4096;
    uint8_t batch[kBatchBytes];
    const uint32_t perBatch =
        stride == 0 ? count : std::max<uint32_t>(1, static_cast<uint32_t>(kBatchBytes / stride));
    for (uint32_t first = 0; first < count; first += perBatch) {
        const uint32_t n = std::min(perBatch, count - first);
        ReadBytes(in, size_t{n} * stride, batch);
        for (uint32_t i = 0; i < n; ++i) {
            vertex(first + i, batch + size_t{i} * stride);
        }
    }
}

}  // namespace

void LoadTransformedVerticesShadingAll(const GpuState& state, const AddressMap& memory,
                                       uint32_t format, uint32_t stride, uint32_t count,
                                       ByteReader& in, std::vector<ClipVertex>& out) {
    InputVertex input;
    VertexPlan* plan = StartPrimitive(state, memory, format, stride, count, in, out, input);
    if (plan == nullptr) {
        return;
    }
    TransformPlan transform;
    MakePlacePlan(state, input, transform);
    MakeShadePlan(state, input, transform);
    ForEachVertexBytes(in, stride, count, [&](uint32_t index, const uint8_t* bytes) {
        LoadPlannedVertex(*plan, memory, bytes, input);
        float view[3];
        PlacePlanned(state, transform, input, view, out[index].clip);
        ShadePlanned(state, transform, input, view, out[index]);
    });
}

void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, uint32_t format,
                             uint32_t stride, uint32_t count, ByteReader& in,
                             std::vector<ClipVertex>& out) {
    InputVertex input;
    VertexPlan* plan = StartPrimitive(state, memory, format, stride, count, in, out, input);
    if (plan == nullptr) {
        return;
    }
    const InputVertex start = input;
    TransformPlan transform;
    MakePlacePlan(state, start, transform);

    // Every vertex is read (a value cut short is counted) and placed. While
    // every vertex so far is outside some plane the primitive may draw
    // nothing: the vertices wait, read and placed, for the colours and
    // coordinates. The first vertex inside every plane the ones before it
    // are outside settles that it may draw: those waiting are shaded, and
    // the rest as they come (at once for a primitive starting on screen).
    thread_local std::vector<PlacedVertex> placed;
    if (placed.size() < count) {
        placed.resize(count);
    }
    uint32_t outsideAll = 0x7Fu;
    uint32_t outsideAny = 0;
    bool shading = false;
    ForEachVertexBytes(in, stride, count, [&](uint32_t index, const uint8_t* bytes) {
        LoadPlannedVertex(*plan, memory, bytes, input);
        ClipVertex& vertex = out[index];
        float view[3];
        PlacePlanned(state, transform, input, view, vertex.clip);
        if (shading) {
            ShadePlanned(state, transform, input, view, vertex);
            return;
        }
        const uint32_t code = Outcode(vertex);
        outsideAll &= code;
        outsideAny |= code;
        if (outsideAll != 0) {
            PlacedVertex& p = placed[index];
            p.input = input;
            std::copy(view, view + 3, p.view);
            return;
        }
        MakeShadePlan(state, start, transform);
        for (uint32_t k = 0; k < index; ++k) {
            ShadePlanned(state, transform, placed[k].input, placed[k].view, out[k]);
        }
        ShadePlanned(state, transform, input, view, vertex);
        shading = true;
    });
    if (shading || DrawsNothing(outsideAll, outsideAny)) {
        return;
    }
    MakeShadePlan(state, start, transform);
    for (uint32_t i = 0; i < count; ++i) {
        ShadePlanned(state, transform, placed[i].input, placed[i].view, out[i]);
    }
}

void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, uint32_t format,
                             uint32_t stride, uint32_t count, const uint8_t* bytes, size_t size,
                             std::vector<ClipVertex>& out) {
    LoadTransformedVertices(state, memory, count == 0 ? nullptr : KeptVertexPlan(state, format),
                            format, stride, count, bytes, size, out, nullptr);
}

void LoadTransformedVertices(const GpuState& state, const AddressMap& memory, VertexPlan* plan,
                             uint32_t format, uint32_t stride, uint32_t count, const uint8_t* bytes,
                             size_t size, std::vector<ClipVertex>& out, ResolvedArrays* resolved) {
    if (count == 0) {
        out.clear();
        return;
    }
    if (plan == nullptr || plan->stride != stride) {
        // A vertex the plan does not read may read past its stride (a
        // direct colour of a format with no size): into what follows.
        ByteReader in(bytes, size);
        LoadTransformedVerticesPerVertex(state, memory, format, stride, count, in, out);
        return;
    }
    out.resize(count);
    static_assert(std::is_trivially_copyable_v<ClipVertex>);
    std::memset(static_cast<void*>(out.data()), 0, sizeof(ClipVertex) * count);
    ClipVertex* vertices = out.data();
    InputVertex input;
    StartPlannedVertices(state, memory, *plan, input, resolved);
    const InputVertex start = input;
    TransformPlan transform;
    MakePlacePlan(state, start, transform);

    // As the stream's form: every vertex read and placed; while each one so
    // far is outside some plane they wait for their colours and coordinates,
    // and from the first inside every plane the ones before it are outside
    // (mostly the first vertex), the rest are read, placed and shaded in one
    // loop.
    thread_local std::vector<PlacedVertex> placed;
    uint32_t outsideAll = 0x7Fu;
    uint32_t outsideAny = 0;
    uint32_t i = 0;
    for (; i < count; ++i) {
        LoadPlannedVertex(*plan, memory, bytes + size_t{i} * stride, input);
        ClipVertex& vertex = vertices[i];
        float view[3];
        PlacePlanned(state, transform, input, view, vertex.clip);
        const uint32_t code = Outcode(vertex);
        outsideAll &= code;
        outsideAny |= code;
        if (outsideAll == 0) {
            MakeShadePlan(state, start, transform);
            for (uint32_t k = 0; k < i; ++k) {
                ShadePlanned(state, transform, placed[k].input, placed[k].view, vertices[k]);
            }
            ShadePlanned(state, transform, input, view, vertex);
            ++i;
            break;
        }
        if (placed.size() < count) {
            placed.resize(count);
        }
        PlacedVertex& p = placed[i];
        p.input = input;
        std::copy(view, view + 3, p.view);
    }
    if (outsideAll != 0) {
        if (DrawsNothing(outsideAll, outsideAny)) {
            return;
        }
        MakeShadePlan(state, start, transform);
        for (uint32_t k = 0; k < count; ++k) {
            ShadePlanned(state, transform, placed[k].input, placed[k].view, vertices[k]);
        }
        return;
    }
    for (; i < count; ++i) {
        LoadPlannedVertex(*plan, memory, bytes + size_t{i} * stride, input);
        ClipVertex& vertex = vertices[i];
        float view[3];
        PlacePlanned(state, transform, input, view, vertex.clip);
        ShadePlanned(state, transform, input, view, vertex);
    }
}

}  // namespace gx
