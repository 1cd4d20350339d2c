// The vertex loader on bytes laid out by hand: every component type with its
// fraction bits, every colour format, direct values and 8/16-bit indexes into
// big-endian arrays, the matrix indexes, and streams that end too early.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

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

}  // namespace
