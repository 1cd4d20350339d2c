// The vertex loader on bytes laid out by hand: every component type with its
// fraction bits, every colour format, direct values and 8/16-bit indexes into
// big-endian arrays, the matrix indexes, and streams that end too early.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gx/clipper.h"
#include "gx/command_processor.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"
#include "gx/transform.h"
#include "gx/vertex_loader.h"
#include "rvl/gx.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t v = std::bit_cast<uint32_t>(f);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

// One attribute written directly into the stream.
struct DirectCase {
    const char* name;
    int attribute;  // 0 position, 1 normal, 2 texture coordinate 3
    uint8_t count, type, frac;
    std::vector<uint8_t> bytes;
    float expected[3];
};

std::vector<uint8_t> F32s(std::initializer_list<float> values) {
    std::vector<uint8_t> out;
    for (float v : values)
        PutF32(out, v);
    return out;
}

const DirectCase kDirect[] = {
    {"position f32 xyz",
     0,
     GX_POS_XYZ,
     GX_F32,
     0,
     F32s({1.5f, -2.0f, 3.25f}),
     {1.5f, -2.0f, 3.25f}},
    {"position s16 xyz, 4 fraction bits",
     0,
     GX_POS_XYZ,
     GX_S16,
     4,
     {0x00, 0x18, 0xFF, 0xE0, 0x00, 0x34},
     {1.5f, -2.0f, 3.25f}},
    {"position u16 xyz, 8 fraction bits",
     0,
     GX_POS_XYZ,
     GX_U16,
     8,
     {0x01, 0x80, 0xFF, 0xFF, 0x00, 0x00},
     {1.5f, 65535.0f / 256.0f, 0.0f}},
    {"position s8 xyz", 0, GX_POS_XYZ, GX_S8, 0, {0xFE, 0x7F, 0x80}, {-2.0f, 127.0f, -128.0f}},
    {"position u8 xy leaves z 0", 0, GX_POS_XY, GX_U8, 1, {0x03, 0xFF}, {1.5f, 127.5f, 0.0f}},
    {"normal f32", 1, GX_NRM_XYZ, GX_F32, 0, F32s({0.0f, -1.0f, 0.5f}), {0.0f, -1.0f, 0.5f}},
    {"normal s16, 14 fraction bits",
     1,
     GX_NRM_XYZ,
     GX_S16,
     0,
     {0x40, 0x00, 0xC0, 0x00, 0x20, 0x00},
     {1.0f, -1.0f, 0.5f}},
    {"normal s8, 6 fraction bits",
     1,
     GX_NRM_XYZ,
     GX_S8,
     0,
     {0x40, 0xC0, 0x20},
     {1.0f, -1.0f, 0.5f}},
    {"texture f32 st", 2, GX_TEX_ST, GX_F32, 0, F32s({0.25f, 8.0f}), {0.25f, 8.0f, 0.0f}},
    {"texture u16 st, 8 fraction bits",
     2,
     GX_TEX_ST,
     GX_U16,
     8,
     {0x00, 0x80, 0x03, 0x00},
     {0.5f, 3.0f, 0.0f}},
    {"texture s16 s only leaves t 0", 2, GX_TEX_S, GX_S16, 2, {0xFF, 0xFE}, {-0.5f, 0.0f, 0.0f}},
    {"texture u8 st", 2, GX_TEX_ST, GX_U8, 0, {0xC8, 0x01}, {200.0f, 1.0f, 0.0f}},
};

class GxVertexDirectTest : public ::testing::TestWithParam<DirectCase> {};

TEST_P(GxVertexDirectTest, DecodesTheComponents) {
    const DirectCase& c = GetParam();
    gx::GpuState state;
    gx::AddressMap memory;
    gx::AttributeFormat format{c.count, c.type, c.frac};
    const float* got = nullptr;
    gx::InputVertex vertex;
    switch (c.attribute) {
        case 0:
            state.vcd.position = GX_DIRECT;
            state.vat[5].position = format;
            got = vertex.position;
            break;
        case 1:
            state.vcd.position = GX_NONE;
            state.vcd.normal = GX_DIRECT;
            state.vat[5].normal = format;
            got = vertex.normal;
            break;
        default:
            state.vcd.position = GX_NONE;
            state.vcd.texCoord[3] = GX_DIRECT;
            state.vat[5].texCoord[3] = format;
            got = vertex.texCoord[3];
            break;
    }
    EXPECT_EQ(gx::VertexStride(state, 5), c.bytes.size()) << c.name;
    // A trailing byte that belongs to the next vertex must stay unread.
    std::vector<uint8_t> stream = c.bytes;
    stream.push_back(0xAA);
    gx::ByteReader in(stream.data(), stream.size());
    ASSERT_TRUE(gx::LoadVertex(state, memory, 5, in, vertex)) << c.name;
    EXPECT_EQ(in.position(), c.bytes.size()) << c.name;
    int components = c.attribute == 2 ? 2 : 3;
    for (int i = 0; i < components; ++i)
        EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.name << " component " << i;
    EXPECT_EQ(vertex.hasNormal, c.attribute == 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, GxVertexDirectTest, ::testing::ValuesIn(kDirect));

struct ColourCase {
    const char* name;
    uint8_t type;
    std::vector<uint8_t> bytes;
    gx::Rgba expected;
};

const ColourCase kColours[] = {
    {"RGB565 red", GX_RGB565, {0xF8, 0x00}, {255, 0, 0, 255}},
    {"RGB565 green and blue", GX_RGB565, {0x07, 0xFF}, {0, 255, 255, 255}},
    {"RGB8", GX_RGB8, {10, 20, 30}, {10, 20, 30, 255}},
    {"RGBX8 skips the fourth byte", GX_RGBX8, {10, 20, 30, 40}, {10, 20, 30, 255}},
    {"RGBA4", GX_RGBA4, {0x12, 0x3F}, {17, 34, 51, 255}},
    {"RGBA6 all ones", GX_RGBA6, {0xFF, 0xFF, 0xFF}, {255, 255, 255, 255}},
    {"RGBA6 red only", GX_RGBA6, {0xFC, 0x00, 0x00}, {255, 0, 0, 0}},
    {"RGBA8", GX_RGBA8, {1, 2, 3, 4}, {1, 2, 3, 4}},
};

class GxVertexColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(GxVertexColourTest, DecodesTheColourFormat) {
    const ColourCase& c = GetParam();
    gx::GpuState state;
    gx::AddressMap memory;
    state.vcd.position = GX_NONE;
    state.vcd.colour[1] = GX_DIRECT;
    state.vat[2].colour[1] = gx::AttributeFormat{GX_CLR_RGBA, c.type, 0};
    EXPECT_EQ(gx::VertexStride(state, 2), c.bytes.size()) << c.name;
    gx::ByteReader in(c.bytes.data(), c.bytes.size());
    gx::InputVertex vertex;
    ASSERT_TRUE(gx::LoadVertex(state, memory, 2, in, vertex)) << c.name;
    EXPECT_TRUE(vertex.hasColour[1]);
    EXPECT_FALSE(vertex.hasColour[0]);
    EXPECT_EQ(vertex.colour[1], c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, GxVertexColourTest, ::testing::ValuesIn(kColours));

// Indexed attributes read big-endian arrays at index × stride; the matrix
// indexes come first in the stream, in descriptor order.
TEST(GxVertexIndexTest, IndexesReadTheArraysAndMatrixIndexesComeFirst) {
    alignas(32) static uint8_t arena[4096];
    std::fill(std::begin(arena), std::end(arena), 0);
    gx::AddressMap memory;
    memory.AddRegion(arena, sizeof(arena), 0x10000);

    // Positions: s16 xyz with 2 fraction bits, stride 8 (two bytes of padding).
    uint8_t* positions = arena;
    std::vector<uint8_t> p;
    for (int i = 0; i < 300; ++i) {
        Put16(p, static_cast<uint16_t>(i * 4));
        Put16(p, static_cast<uint16_t>(-i * 4));
        Put16(p, 8);
        Put16(p, 0xDEAD);
    }
    ASSERT_LE(p.size(), 2400u);
    std::copy(p.begin(), p.end(), positions);
    // Colours: RGBA8 at stride 4, after the positions.
    uint8_t* colours = arena + 2400;
    for (int i = 0; i < 16; ++i) {
        colours[4 * i] = static_cast<uint8_t>(i);
        colours[4 * i + 1] = static_cast<uint8_t>(i * 2);
        colours[4 * i + 2] = static_cast<uint8_t>(i * 3);
        colours[4 * i + 3] = 255;
    }

    gx::GpuState state;
    state.positionMatrix = 0;
    state.vcd.positionMatrixIndex = true;
    state.vcd.texMatrixIndex[1] = true;
    state.vcd.position = GX_INDEX16;
    state.vcd.colour[0] = GX_INDEX8;
    state.vat[0].position = gx::AttributeFormat{GX_POS_XYZ, GX_S16, 2};
    state.vat[0].colour[0] = gx::AttributeFormat{GX_CLR_RGBA, GX_RGBA8, 0};
    state.arrays[0] = gx::ArrayBinding{memory.Encode32(positions, 2400), 8};
    state.arrays[2] = gx::ArrayBinding{memory.Encode32(colours, 64), 4};
    ASSERT_EQ(gx::VertexStride(state, 0), 1u + 1u + 2u + 1u);

    const std::vector<uint8_t> stream = {
        // vertex 1: matrix 6, texture matrix 1 → 33, position 258, colour 5
        6, 33, 0x01, 0x02, 5,
        // vertex 2: index past the array memory reads as zero
        3, 30, 0xFF, 0xFF, 15,
        // vertex 3: cut short
        9, 9, 0x00};
    gx::ByteReader in(stream.data(), stream.size());
    gx::InputVertex v;
    ASSERT_TRUE(gx::LoadVertex(state, memory, 0, in, v));
    EXPECT_EQ(v.positionMatrix, 6);
    EXPECT_EQ(v.texMatrix[1], 33);
    EXPECT_FLOAT_EQ(v.position[0], 258.0f);
    EXPECT_FLOAT_EQ(v.position[1], -258.0f);
    EXPECT_FLOAT_EQ(v.position[2], 2.0f);
    EXPECT_EQ(v.colour[0], (gx::Rgba{5, 10, 15, 255}));

    ASSERT_TRUE(gx::LoadVertex(state, memory, 0, in, v));
    EXPECT_EQ(v.positionMatrix, 3);
    EXPECT_FLOAT_EQ(v.position[0], 0.0f) << "index 65535 lies past the arena";
    EXPECT_FLOAT_EQ(v.position[1], 0.0f);
    EXPECT_EQ(v.colour[0], (gx::Rgba{15, 30, 45, 255}));

    const size_t before = in.position();
    EXPECT_FALSE(gx::LoadVertex(state, memory, 0, in, v)) << "three bytes of a five-byte vertex";
    EXPECT_EQ(in.position(), before);
}

// Without a matrix index in the descriptor a vertex takes the current matrix.
TEST(GxVertexIndexTest, WithoutAnIndexTheCurrentMatrixApplies) {
    gx::GpuState state;
    gx::AddressMap memory;
    state.positionMatrix = 9;
    state.vcd.position = GX_DIRECT;
    state.vat[0].position = gx::AttributeFormat{GX_POS_XY, GX_U8, 0};
    const uint8_t stream[] = {1, 2};
    gx::ByteReader in(stream, sizeof(stream));
    gx::InputVertex v;
    ASSERT_TRUE(gx::LoadVertex(state, memory, 0, in, v));
    EXPECT_EQ(v.positionMatrix, 9);
}

// The vertex stage of a primitive against the vertex-at-a-time reference, on
// random states: every descriptor and format (index widths, component types
// and fractions, colour formats, sizes past the defined ones), arrays that
// end inside a value, lie outside memory or sit behind handles, matrices and
// post-matrices that reach XF memory's end, lights on and off with every
// diffuse function, texture-coordinate generation of every kind. Every float
// is compared bit for bit (NaNs as NaNs), and so is the count of short reads.
class VertexStageRandom {
public:
    explicit VertexStageRandom(uint32_t seed) : random_(seed) {
        arena_.resize(kArenaSize);
        for (uint8_t& b : arena_)
            b = static_cast<uint8_t>(Below(256));
        memory_.AddRegion(arena_.data(), arena_.size(), kPhysical);
        // A block behind a handle, with the size its call knew.
        hostBlock_.resize(512);
        for (uint8_t& b : hostBlock_)
            b = static_cast<uint8_t>(Below(256));
        handle_ = memory_.Encode32(hostBlock_.data(), hostBlock_.size());
    }

    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

    // A float that is usually a modest number, sometimes any bit pattern.
    float AnyFloat() {
        if (Chance(3)) {
            return std::bit_cast<float>(static_cast<uint32_t>(random_()));
        }
        if (Chance(5)) {
            return 0.0f;
        }
        return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random_);
    }

    uint8_t Descriptor(uint32_t presentPercent) {
        return Chance(presentPercent) ? static_cast<uint8_t>(1 + Below(3)) : uint8_t{0};
    }
    uint8_t ComponentType() { return static_cast<uint8_t>(Chance(90) ? Below(5) : Below(8)); }

    gx::ArrayBinding Array() {
        const uint32_t stride = Chance(10) ? 0 : Below(48);
        switch (Below(10)) {
            case 0:  // nowhere: reads zeros
                return {0x7000000u, stride};
            case 1:  // a handle's block
                return {handle_, stride};
            case 2:  // near the arena's end: values cut short
                return {kPhysical + kArenaSize - Below(64), stride};
            default:
                return {kPhysical + Below(kArenaSize), stride};
        }
    }

    void RandomState(gx::GpuState& s, uint32_t format) {
        s = gx::GpuState{};
        gx::VertexDescriptor& d = s.vcd;
        d.positionMatrixIndex = Chance(30);
        for (bool& present : d.texMatrixIndex)
            present = Chance(15);
        d.position = static_cast<uint8_t>(1 + Below(3));
        d.normal = Descriptor(40);
        d.colour[0] = Descriptor(60);
        d.colour[1] = Descriptor(20);
        for (uint8_t& t : d.texCoord)
            t = Descriptor(20);
        gx::VertexFormat& f = s.vat[format & 7];
        f.position = {static_cast<uint8_t>(Below(2)), ComponentType(),
                      static_cast<uint8_t>(Below(32))};
        f.normal = {static_cast<uint8_t>(Below(2)), ComponentType(), 0};
        for (gx::AttributeFormat& c : f.colour)
            c = {1, static_cast<uint8_t>(Chance(95) ? Below(6) : Below(8)), 0};
        for (gx::AttributeFormat& t : f.texCoord)
            t = {static_cast<uint8_t>(Below(2)), ComponentType(), static_cast<uint8_t>(Below(32))};
        RandomRest(s);
    }

    // Everything but the descriptor and the formats: the next primitive of
    // a run in one format.
    void RandomRest(gx::GpuState& s) {
        for (gx::ArrayBinding& a : s.arrays)
            a = Array();

        for (float& word : s.xfMemory)
            word = AnyFloat();
        // Light colours are packed bytes.
        for (int light = 0; light < 8; ++light) {
            s.xfMemory[gx::kXfLights + light * 16 + gx::kXfLightColour] =
                std::bit_cast<float>(static_cast<uint32_t>(random_()));
        }
        s.numColours = static_cast<uint8_t>(Below(4));
        for (int i = 0; i < 2; ++i) {
            s.ambient[i] = {static_cast<uint8_t>(Below(256)), static_cast<uint8_t>(Below(256)),
                            static_cast<uint8_t>(Below(256)), static_cast<uint8_t>(Below(256))};
            s.material[i] = {static_cast<uint8_t>(Below(256)), static_cast<uint8_t>(Below(256)),
                             static_cast<uint8_t>(Below(256)), static_cast<uint8_t>(Below(256))};
        }
        for (gx::ChannelControl& c : s.channel) {
            c.lighting = Chance(60);
            c.materialSource = static_cast<uint8_t>(Below(2));
            c.ambientSource = static_cast<uint8_t>(Below(2));
            c.lightMask = static_cast<uint8_t>(Chance(20) ? 0 : Below(256));
            c.diffuse = static_cast<uint8_t>(Below(4));
        }
        // The registers' range, and now and then any byte (a state set by hand).
        s.positionMatrix = static_cast<uint8_t>(Chance(90) ? Below(64) : Below(256));
        for (uint8_t& m : s.texMatrix)
            m = static_cast<uint8_t>(Chance(30) ? 60 : Chance(90) ? Below(64) : Below(256));
        for (float& v : s.viewport)
            v = AnyFloat();
        for (float& v : s.projection)
            v = AnyFloat();
        s.projectionType = Below(2);
        s.numTexGens = static_cast<uint8_t>(Below(10));
        for (gx::TexGen& g : s.texGen) {
            const uint8_t types[] = {0, 1, 10, static_cast<uint8_t>(Below(16))};
            g.type = types[Below(4)];
            g.source = static_cast<uint8_t>(Chance(10) ? 20 : Below(22));
            g.normalise = Chance(30);
            // Below 64 the post-matrix rows reach XF memory's end and wrap.
            g.postMatrix = static_cast<uint8_t>(Chance(40) ? 125 : Below(128));
        }
    }

    // A primitive's bytes with bytes of the next command after them.
    std::vector<uint8_t> Stream(const gx::GpuState& s, uint32_t format, uint32_t count) {
        const uint32_t stride = gx::VertexStride(s, format);
        std::vector<uint8_t> bytes(size_t{count} * stride + 16);
        for (uint8_t& b : bytes) {
            // Small bytes are valid indexes more often.
            b = static_cast<uint8_t>(Chance(50) ? Below(8) : Below(256));
        }
        return bytes;
    }

    gx::AddressMap& memory() { return memory_; }

private:
    static constexpr uint32_t kPhysical = 0x10000;
    static constexpr uint32_t kArenaSize = 8192;
    std::mt19937 random_;
    std::vector<uint8_t> arena_;
    std::vector<uint8_t> hostBlock_;
    uint32_t handle_ = 0;
    gx::AddressMap memory_;
};

TEST(GxVertexStageTest, ThePrimitiveStageMatchesTheVertexAtATimeReferenceBitForBit) {
    VertexStageRandom random(1234);
    gx::AddressMap& memory = random.memory();
    std::vector<gx::ClipVertex> planned;
    std::vector<gx::ClipVertex> reference;
    gx::GpuState state;
    uint32_t format = 0;
    int drawnTrials = 0;
    int placedTrials = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        // Runs of primitives in one format, the rest of the state new each.
        if (trial % 3 == 0) {
            format = random.Below(8);
            random.RandomState(state, format);
        } else {
            random.RandomRest(state);
        }
        const uint32_t count = random.Chance(5) ? 0 : 1 + random.Below(40);
        const std::vector<uint8_t> stream = random.Stream(state, format, count);
        const uint32_t stride = gx::VertexStride(state, format);

        gx::ByteReader referenceIn(stream.data(), stream.size());
        const uint64_t shortBefore = memory.ShortReads();
        gx::LoadTransformedVerticesPerVertex(state, memory, format, stride, count, referenceIn,
                                             reference);
        const uint64_t referenceShort = memory.ShortReads() - shortBefore;

        // The buffer keeps the last primitive's vertices, as the processor's
        // does. Every other trial takes the processor's form, the vertices
        // read where they lie, the rest the stream's.
        const bool inPlace = trial % 2 == 1;
        if (inPlace) {
            gx::LoadTransformedVertices(state, memory, format, stride, count, stream.data(),
                                        stream.size(), planned);
        } else {
            gx::ByteReader in(stream.data(), stream.size());
            gx::LoadTransformedVertices(state, memory, format, stride, count, in, planned);
        }
        const uint64_t plannedShort = memory.ShortReads() - shortBefore - referenceShort;

        ASSERT_EQ(planned.size(), reference.size()) << "trial " << trial << " in place " << inPlace;
        EXPECT_EQ(plannedShort, referenceShort) << "trial " << trial << " in place " << inPlace;
        // A primitive that draws nothing keeps its clip positions alone: the
        // renderer reads nothing else of it. That is one whose vertices are
        // all outside the first plane any of them is outside.
        bool drawn = true;
        for (int plane = 0; plane < gx::kClipPlanes; ++plane) {
            int outside = 0;
            for (const gx::ClipVertex& v : reference) {
                outside += gx::Outcode(v) >> plane & 1u;
            }
            if (outside != 0) {
                drawn = outside != static_cast<int>(reference.size());
                break;
            }
        }
        (drawn ? drawnTrials : placedTrials) += 1;
        for (size_t v = 0; v < planned.size(); ++v) {
            static_assert(sizeof(gx::ClipVertex) == 36 * sizeof(float));
            uint32_t a[36], b[36];
            std::memcpy(a, &planned[v], sizeof(a));
            std::memcpy(b, &reference[v], sizeof(b));
            for (int word = 0; word < (drawn ? 36 : 4); ++word) {
                // A NaN's payload follows the order the compiler gave a
                // sum's or product's operands (sanitizer builds choose
                // differently): any NaN matches any other.
                const bool same =
                    a[word] == b[word] || (std::isnan(std::bit_cast<float>(a[word])) &&
                                           std::isnan(std::bit_cast<float>(b[word])));
                ASSERT_TRUE(same) << "trial " << trial << " in place " << inPlace << " vertex " << v
                                  << " float " << word << ": " << std::hex << a[word] << " against "
                                  << b[word];
            }
        }
    }
    // Both kinds come up often.
    EXPECT_GT(drawnTrials, 1000);
    EXPECT_GT(placedTrials, 1000);
}

// Values that end past their array's memory read the zeros the bounded
// reads give, and each is counted: the same as a vertex at a time, on a
// fixed case where the last position's z straddles the end.
TEST(GxVertexStageTest, AValueCutShortByItsArrayReadsZerosAndIsCounted) {
    alignas(32) static uint8_t arena[64];
    for (size_t i = 0; i < sizeof(arena); ++i)
        arena[i] = static_cast<uint8_t>(i + 1);
    gx::AddressMap memory;
    memory.AddRegion(arena, sizeof(arena), 0x20000);
    gx::GpuState state;
    state.vcd.position = GX_INDEX8;
    state.vat[0].position = gx::AttributeFormat{GX_POS_XYZ, GX_S16, 0};
    state.arrays[0] = gx::ArrayBinding{0x20000, 6};
    state.xfMemory[0] = state.xfMemory[5] = state.xfMemory[10] = 1.0f;
    state.projectionType = 1;
    state.projection[0] = state.projection[2] = state.projection[4] = 1.0f;
    // Element 10 starts at byte 60: x and y are there, z's bytes are not.
    const std::vector<uint8_t> stream = {0, 10, 11};
    gx::ByteReader in(stream.data(), stream.size());
    std::vector<gx::ClipVertex> out;
    const uint64_t before = memory.ShortReads();
    gx::LoadTransformedVertices(state, memory, 0, 1, 3, in, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].clip[0], static_cast<float>(1 << 8 | 2));
    EXPECT_EQ(out[1].clip[0], static_cast<float>(61 << 8 | 62));
    EXPECT_EQ(out[1].clip[1], static_cast<float>(63 << 8 | 64));
    EXPECT_EQ(out[1].clip[2], 0.0f) << "z lies past the memory";
    EXPECT_EQ(out[2].clip[0], 0.0f) << "element 11 lies wholly past it";
    EXPECT_EQ(memory.ShortReads() - before, 2u);
}

// A primitive of no vertices draws nothing and touches no vertex buffer: not
// even an empty one that never held storage, whose data is null (memset of
// no bytes from it is still undefined). The stream below is the fuzz input
// fuzz/corpus/gx_display_list/zero_vertex_points_direct_position.bin: the
// descriptor given a direct position and colour, then points of format 7
// with a count of 0. The same prefix with a count of 1 draws its vertex.
TEST(GxVertexStageTest, APrimitiveOfNoVerticesDrawsNothingOnAFreshProcessor) {
    const std::vector<uint8_t> descriptor = {0x08, 0x50, 0x00, 0x00, 0x22, 0x00};
    for (uint32_t count : {0u, 1u}) {
        SCOPED_TRACE(count);
        gx::GpuState state;
        gx::ResetGpuState(state);
        gx::Efb efb;
        gx::AddressMap memory;
        gx::CommandProcessor processor(state, efb, memory);
        ASSERT_EQ(processor.ExecuteCommand(descriptor.data(), descriptor.size()), 6u);
        const uint32_t stride = gx::VertexStride(state, 7);
        ASSERT_GT(stride, 0u) << "the descriptor gives every vertex bytes";
        std::vector<uint8_t> points = {0xBF, 0x00, static_cast<uint8_t>(count)};
        points.resize(3 + size_t{count} * stride, 0);
        const uint64_t before = processor.cycles();
        EXPECT_EQ(processor.ExecuteCommand(points.data(), points.size()), points.size());
        processor.Finish();
        // The command's bytes cost their time; only a drawn vertex costs the
        // vertex stage's.
        EXPECT_EQ(processor.cycles() - before,
                  points.size() * gx::GpuCost::kPerByte + count * gx::GpuCost::kPerVertex);
    }
}

// Each way into the vertex stage takes a count of 0 into a buffer that never
// held storage, and leaves it empty without reading the stream.
TEST(GxVertexStageTest, EveryVertexStagePathTakesNoVerticesIntoAnUnallocatedBuffer) {
    using Load = void (*)(const gx::GpuState&, const gx::AddressMap&, uint32_t, uint32_t, uint32_t,
                          gx::ByteReader&, std::vector<gx::ClipVertex>&);
    const Load loads[] = {gx::LoadTransformedVertices, gx::LoadTransformedVerticesPerVertex,
                          gx::LoadTransformedVerticesShadingAll};
    gx::GpuState state;
    state.vcd.position = GX_DIRECT;
    state.vat[0].position = gx::AttributeFormat{GX_POS_XYZ, GX_F32, 0};
    gx::AddressMap memory;
    const uint8_t stream[12] = {};
    for (size_t path = 0; path < std::size(loads); ++path) {
        SCOPED_TRACE(path);
        std::vector<gx::ClipVertex> out;
        gx::ByteReader in(stream, sizeof(stream));
        loads[path](state, memory, 0, 12, 0, in, out);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(in.has(sizeof(stream))) << "nothing read";
        // A buffer that held a primitive is emptied.
        out.resize(4);
        loads[path](state, memory, 0, 12, 0, in, out);
        EXPECT_TRUE(out.empty());
    }
    // The processor's form, the vertices read where they lie, the same.
    std::vector<gx::ClipVertex> out;
    gx::LoadTransformedVertices(state, memory, 0, 12, 0, stream, sizeof(stream), out);
    EXPECT_TRUE(out.empty());
    out.resize(4);
    gx::LoadTransformedVertices(state, memory, 0, 12, 0, stream, sizeof(stream), out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
