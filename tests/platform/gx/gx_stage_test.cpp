// Stages through the whole pipe, each a table of cases: colour channels with
// a light, texture-coordinate generation, fog, mipmap selection and
// filtering, the alpha test, and line and point coverage.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gx_fixture.h"

namespace {

using GxStageTest = GxTest;

// ---------------------------------------------------------------------------
// Lighting: material from the register, ambient 20, one white light.

struct LightCase {
    const char* name;
    bool enabled;
    GXDiffuseFn diffuse;
    float toLight[3];  // direction from the lit pixel to the light
    GXColor expected;
};

TEST_F(GxStageTest, LightingChannelFollowsTheDiffuseFunction) {
    const LightCase cases[] = {
        {"facing the light", true, GX_DF_CLAMP, {0, 0, 1}, {200, 100, 50, 255}},
        {"light behind, clamped", true, GX_DF_CLAMP, {0, 0, -1}, {16, 8, 4, 255}},
        {"light behind, no diffuse", true, GX_DF_NONE, {0, 0, -1}, {200, 100, 50, 255}},
        {"light behind, signed", true, GX_DF_SIGN, {0, 0, -1}, {0, 0, 0, 255}},
        {"light at 60 degrees", true, GX_DF_CLAMP, {0.8660254f, 0, 0.5f}, {116, 58, 29, 255}},
        {"lighting off: material", false, GX_DF_CLAMP, {0, 0, -1}, {200, 100, 50, 255}},
    };
    for (const LightCase& c : cases) {
        SetUp();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, c.enabled ? TRUE : FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0,
                      c.diffuse, GX_AF_NONE);
        GXSetChanMatColor(GX_COLOR0A0, GXColor{200, 100, 50, 255});
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{20, 20, 20, 255});
        GXLightObj light;
        const float d = 10000.0f;
        GXInitLightPos(&light, 100.0f + c.toLight[0] * d, 100.0f + c.toLight[1] * d,
                       c.toLight[2] * d);
        GXInitLightColor(&light, GXColor{255, 255, 255, 255});
        GXLoadLightObjImm(&light, GX_LIGHT0);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][2] = {{99, 99}, {101, 99}, {101, 101}, {99, 101}};
        for (const auto& p : corners) {
            GXPosition3f32(p[0], p[1], 0.0f);
            GXNormal3f32(0.0f, 0.0f, 1.0f);
        }
        GXEnd();
        GXFlush();
        GXColor got = Pixel(100, 100);
        EXPECT_EQ(got.r, c.expected.r) << c.name;
        EXPECT_EQ(got.g, c.expected.g) << c.name;
        EXPECT_EQ(got.b, c.expected.b) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Texture-coordinate generation, sampled nearest from an 8×8 I8 texture
// whose texel (x, y) holds x × 16 + y.

uint32_t CoordinateTexel(uint32_t x, uint32_t y) {
    return x * 16 + y;
}

struct TexGenCase {
    const char* name;
    GXTexGenSrc source;
    bool scaleHalf;  // texture matrix 0 halves s and t
    bool postShift;  // post matrix adds 0.25 to s
    float s, t;      // TEX0 of every vertex (for TEX0 sources)
    int px, py;      // pixel looked at
    uint8_t expected;
};

TEST_F(GxStageTest, TexCoordGenerationFromCoordinatesAndPositions) {
    std::vector<uint8_t> texture = EncodeTiled(GX_TF_I8, 8, 8, CoordinateTexel);
    const TexGenCase cases[] = {
        {"tex0 as is", GX_TG_TEX0, false, false, 0.30f, 0.70f, 50, 50, 2 * 16 + 5},
        {"tex0 through a matrix", GX_TG_TEX0, true, false, 0.80f, 0.70f, 50, 50, 3 * 16 + 2},
        {"tex0 with a post matrix", GX_TG_TEX0, false, true, 0.30f, 0.70f, 50, 50, 4 * 16 + 5},
        // Position / 64: pixel centre (20.5, 44.5) → texel (2, 5), and
        // 64 pixels further the same texel again.
        {"position through a matrix", GX_TG_POS, false, false, 0, 0, 20, 44, 2 * 16 + 5},
        {"position, repeated", GX_TG_POS, false, false, 0, 0, 84, 44, 2 * 16 + 5},
    };
    for (const TexGenCase& c : cases) {
        SetUp();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumChans(0);
        GXSetNumTexGens(1);
        Mtx matrix;
        if (c.source == GX_TG_POS) {
            PSMTXScale(matrix, 1.0f / 64.0f, 1.0f / 64.0f, 1.0f);
        } else {
            PSMTXScale(matrix, c.scaleHalf ? 0.5f : 1.0f, c.scaleHalf ? 0.5f : 1.0f, 1.0f);
        }
        GXLoadTexMtxImm(matrix, GX_TEXMTX0, GX_MTX2x4);
        Mtx post;
        PSMTXTrans(post, 0.25f, 0.0f, 0.0f);
        GXLoadTexMtxImm(post, GX_PTTEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, c.source, GX_TEXMTX0, FALSE,
                          c.postShift ? GX_PTTEXMTX0 : GX_PTIDENTITY);
        GXTexObj object;
        GXInitTexObj(&object, texture.data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT, FALSE);
        GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, FALSE, FALSE, GX_ANISO_1);
        GXLoadTexObj(&object, GX_TEXMAP0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][2] = {{0, 0}, {128, 0}, {128, 128}, {0, 128}};
        for (const auto& p : corners) {
            GXPosition3f32(p[0], p[1], 0.0f);
            GXTexCoord2f32(c.s, c.t);
        }
        GXEnd();
        GXFlush();
        EXPECT_EQ(Pixel(c.px, c.py).r, c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Fog: exponential squared in perspective, black quads fogged to white.

struct FogCase {
    const char* name;
    GXFogType type;
    float screenZ;  // 0 near, 1 far
};

TEST_F(GxStageTest, FogFollowsEyeDepth) {
    const float startZ = 10.0f, endZ = 50.0f, nearZ = 1.0f, farZ = 100.0f;
    const FogCase cases[] = {
        {"no fog", GX_FOG_NONE, 0.95f},
        {"before the start", GX_FOG_PERSP_EXP2, 0.50f},
        {"partly fogged", GX_FOG_PERSP_EXP2, 0.95f},
        {"further", GX_FOG_PERSP_EXP2, 0.97f},
        {"at the end", GX_FOG_PERSP_EXP2, 0.99f},
    };
    for (const FogCase& c : cases) {
        SetUp();
        UseColourPipeline();
        GXSetFog(c.type, startZ, endZ, nearZ, farZ, GXColor{255, 255, 255, 255});
        DrawColourQuad(10, 10, 20, 20, GXColor{0, 0, 0, 255}, -c.screenZ);
        GXFlush();
        // Eye depth of a perspective screen depth, then the fog amount.
        double eye = nearZ * farZ / (farZ - c.screenZ * (farZ - nearZ));
        double distance = (eye - startZ) / (endZ - startZ);
        double fog = 0.0;
        if (c.type != GX_FOG_NONE && distance > 0.0) {
            fog = 1.0 - std::exp2(-8.0 * distance * distance);
        }
        int expected = static_cast<int>(std::floor(fog * 256.0)) * 255 / 256;
        EXPECT_NEAR(Pixel(15, 15).r, expected, 1) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Mipmaps: an 8×8 I8 texture whose levels are flat 200, 100, 50 and 0,
// drawn so that each pixel covers 2^lod texels in both directions.

struct LodCase {
    const char* name;
    GXTexFilter minFilter;
    float lod;
    float bias;
    float maxLod;
    int expected;
};

TEST_F(GxStageTest, MipmapLevelsFollowTheLevelOfDetail) {
    std::vector<uint8_t> texture(GXGetTexBufferSize(8, 8, GX_TF_I8, TRUE, 0), 0);
    // Level sizes in bytes: 8×8 → 64, 4×4 → 32, 2×2 → 32, 1×1 → 32.
    std::fill(texture.begin(), texture.begin() + 64, uint8_t{200});
    std::fill(texture.begin() + 64, texture.begin() + 96, uint8_t{100});
    std::fill(texture.begin() + 96, texture.begin() + 128, uint8_t{50});
    const LodCase cases[] = {
        {"magnified: base level", GX_LIN_MIP_LIN, -1.0f, 0.0f, 3.0f, 200},
        {"lod 1, nearest level", GX_NEAR_MIP_NEAR, 1.0f, 0.0f, 3.0f, 100},
        {"lod 1.4 rounds down", GX_NEAR_MIP_NEAR, 1.4f, 0.0f, 3.0f, 100},
        {"lod 1.6 rounds up", GX_NEAR_MIP_NEAR, 1.6f, 0.0f, 3.0f, 50},
        {"lod 1.5 between levels", GX_LIN_MIP_LIN, 1.5f, 0.0f, 3.0f, 75},
        {"bias moves a level", GX_LIN_MIP_LIN, 1.0f, 1.0f, 3.0f, 50},
        {"max lod clamps", GX_LIN_MIP_LIN, 3.0f, 0.0f, 2.0f, 50},
        {"no mip filter: base level", GX_LINEAR, 2.0f, 0.0f, 3.0f, 200},
    };
    for (const LodCase& c : cases) {
        SetUp();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumChans(0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, FALSE,
                          GX_PTIDENTITY);
        GXTexObj object;
        GXInitTexObj(&object, texture.data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT, TRUE);
        GXInitTexObjLOD(&object, c.minFilter, GX_LINEAR, 0.0f, c.maxLod, c.bias, FALSE, FALSE,
                        GX_ANISO_1);
        GXLoadTexObj(&object, GX_TEXMAP0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        const float size = 64.0f;
        const float extent = size * std::exp2(c.lod) / 8.0f;  // texture repeats
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& p : corners) {
            GXPosition3f32(p[0] * size, p[1] * size, 0.0f);
            GXTexCoord2f32(p[0] * extent, p[1] * extent);
        }
        GXEnd();
        GXFlush();
        EXPECT_EQ(Pixel(32, 32).r, c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The alpha test with its two comparisons and their logic.

struct AlphaCase {
    GXCompare comp0;
    uint8_t ref0;
    GXAlphaOp op;
    GXCompare comp1;
    uint8_t ref1;
    uint8_t alpha;
    bool drawn;
};

TEST_F(GxStageTest, AlphaTestCombinesTwoComparisons) {
    const AlphaCase cases[] = {
        {GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0, 150, true},
        {GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0, 100, false},
        {GX_GEQUAL, 100, GX_AOP_AND, GX_LEQUAL, 200, 200, true},
        {GX_GEQUAL, 100, GX_AOP_AND, GX_LEQUAL, 200, 201, false},
        {GX_LESS, 50, GX_AOP_OR, GX_GREATER, 200, 30, true},
        {GX_LESS, 50, GX_AOP_OR, GX_GREATER, 200, 100, false},
        {GX_GEQUAL, 100, GX_AOP_XOR, GX_GEQUAL, 200, 150, true},
        {GX_GEQUAL, 100, GX_AOP_XOR, GX_GEQUAL, 200, 250, false},
        {GX_EQUAL, 7, GX_AOP_XNOR, GX_NEQUAL, 9, 9, true},
        {GX_EQUAL, 7, GX_AOP_XNOR, GX_NEQUAL, 9, 8, false},
        {GX_NEVER, 0, GX_AOP_OR, GX_NEVER, 0, 255, false},
    };
    for (const AlphaCase& c : cases) {
        SetUp();
        UseColourPipeline();
        GXSetAlphaCompare(c.comp0, c.ref0, c.op, c.comp1, c.ref1);
        DrawColourQuad(0, 0, 4, 4, GXColor{255, 255, 255, c.alpha});
        GXFlush();
        EXPECT_EQ(Pixel(2, 2).r, c.drawn ? 255 : 0)
            << "comp0 " << c.comp0 << " ref0 " << int{c.ref0} << " op " << c.op << " comp1 "
            << c.comp1 << " ref1 " << int{c.ref1} << " alpha " << int{c.alpha};
    }
}

// ---------------------------------------------------------------------------
// Lines are one pixel wide along their minor axis; points cover one pixel.

struct CoverageCase {
    const char* name;
    GXPrimitive primitive;
    std::vector<std::array<float, 2>> vertices;
    int pixels;  // lit pixels in the frame
    int x, y;    // one pixel that must be lit
};

int LitPixels() {
    std::vector<uint8_t> rows = host::gx::ReadEfb(0, 0, 128, 128);
    int lit = 0;
    for (size_t i = 0; i < rows.size(); i += 4) {
        lit += rows[i] != 0 ? 1 : 0;
    }
    return lit;
}

TEST_F(GxStageTest, LinesAndPointsCoverTheirPixels) {
    const CoverageCase cases[] = {
        {"horizontal line", GX_LINES, {{10, 10.5f}, {50, 10.5f}}, 40, 10, 10},
        {"vertical line", GX_LINES, {{20.5f, 5}, {20.5f, 35}}, 30, 20, 34},
        {"diagonal line", GX_LINES, {{10, 10}, {40, 40}}, 30, 25, 25},
        {"two lines", GX_LINES, {{10, 10.5f}, {20, 10.5f}, {10, 60.5f}, {30, 60.5f}}, 30, 25, 60},
        // The strip's two segments share their corner pixel (29, 10).
        {"line strip", GX_LINESTRIP, {{10, 10.5f}, {30, 10.5f}, {30, 40.5f}}, 49, 29, 25},
        {"points at centres", GX_POINTS, {{20.5f, 30.5f}, {90.5f, 3.5f}}, 2, 90, 3},
        {"point on a corner", GX_POINTS, {{40, 40}}, 1, 39, 39},
    };
    for (const CoverageCase& c : cases) {
        SetUp();
        UseColourPipeline();
        GXBegin(c.primitive, GX_VTXFMT0, static_cast<uint16_t>(c.vertices.size()));
        for (const auto& v : c.vertices) {
            GXPosition3f32(v[0], v[1], 0.0f);
            GXColor1u32(0xFFFFFFFFu);
        }
        GXEnd();
        GXFlush();
        EXPECT_EQ(LitPixels(), c.pixels) << c.name;
        EXPECT_EQ(Pixel(c.x, c.y).r, 255) << c.name;
    }
}

}  // namespace
