// Reads the pipeline makes for a command stay inside the memory they came
// from: indices, texture sizes and display-list lengths that run past their
// memory read zeros (or are skipped) and are counted, and nothing outside is
// touched (the sanitizer build checks the "nothing").

#include <vector>

#include "gx_fixture.h"

namespace {

// Host memory handed to GX, each block allocated to its exact size so that
// a read past it is a fault the sanitizer reports.
class GxBoundsTest : public GxTest {
protected:
    uint64_t ShortReads() { return host::gx::Stats().shortReads; }
    // Direct positions, colours through an index into `colours` (stride 4).
    void UseIndexedColours(GXAttrType index, const void* colours) {
        UseColourPipeline();
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, index);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetArray(GX_VA_CLR0, colours, 4);
    }
};

TEST_F(GxBoundsTest, IndexPastADeclaredArrayReadsZeros) {
    // Two colours; the quad's vertices pick index 1 (green) or 0xFFF0.
    auto* colours = new uint8_t[8]{255, 0, 0, 255, 0, 255, 0, 255};
    host::gx::DeclareMemory(colours, 8);
    UseIndexedColours(GX_INDEX16, colours);

    auto quad = [](float x0, uint16_t index) {
        const float corners[4][2] = {{x0, 0}, {x0 + 16, 0}, {x0 + 16, 16}, {x0, 16}};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (const auto& c : corners) {
            GXPosition3f32(c[0], c[1], 0.0f);
            GXColor1x16(index);
        }
        GXEnd();
    };
    uint64_t before = ShortReads();
    quad(0, 1);
    GXFlush();
    EXPECT_EQ(ShortReads(), before);
    quad(32, 0xFFF0);
    GXFlush();
    EXPECT_EQ(ShortReads(), before + 4);  // one per vertex
    GXColor inside = Pixel(8, 8), outside = Pixel(40, 8);
    EXPECT_EQ(inside.g, 255);
    EXPECT_EQ(inside.r, 0);
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(outside.g, 0);
    EXPECT_EQ(outside.b, 0);
    delete[] colours;
}

TEST_F(GxBoundsTest, ArrayOutsideAllKnownMemoryReadsZeros) {
    // Undeclared host memory: GX cannot know its size, so it reads nothing.
    std::vector<uint8_t> colours = {0, 0, 255, 255};
    UseIndexedColours(GX_INDEX8, colours.data());
    uint64_t before = ShortReads();
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(0, 0, 0);
    GXColor1x8(0);
    GXPosition3f32(32, 0, 0);
    GXColor1x8(0);
    GXPosition3f32(0, 32, 0);
    GXColor1x8(0);
    GXEnd();
    GXFlush();
    EXPECT_EQ(ShortReads(), before + 3);
    EXPECT_EQ(Pixel(4, 4).b, 0);
}

TEST_F(GxBoundsTest, TextureLargerThanItsMemoryReadsTransparentBlackPastTheEnd) {
    // A 16 × 16 RGBA8 texture needs 2,048 bytes; only its first 4 × 4 tile
    // (64 bytes) exists. That tile is opaque white.
    auto* texels = new uint8_t[64];
    std::fill(texels, texels + 64, 0xFF);
    host::gx::DeclareMemory(texels, 64);
    GXTexObj texture;
    GXInitTexObj(&texture, texels, 16, 16, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObjLOD(&texture, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    uint64_t before = ShortReads();
    // 16 × 16 pixels, one texel each.
    const float corners[4][4] = {{0, 0, 0, 0}, {16, 0, 1, 0}, {16, 16, 1, 1}, {0, 16, 0, 1}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 0.0f);
        GXTexCoord2f32(c[2], c[3]);
    }
    GXEnd();
    GXFlush();
    EXPECT_GT(ShortReads(), before);
    EXPECT_EQ(Pixel(1, 1).r, 255);
    EXPECT_EQ(Pixel(12, 12).r, 0);
    delete[] texels;
}

TEST_F(GxBoundsTest, DisplayListLongerThanItsMemoryRunsOnlyWhatExists) {
    // A 32-byte list (a blend mode that keeps the destination, then no-ops),
    // called with a length of 4 KiB.
    alignas(32) static uint8_t recorded[64];
    GXBeginDisplayList(recorded, sizeof(recorded));
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_ONE, GX_LO_CLEAR);
    uint32_t size = GXEndDisplayList();
    ASSERT_EQ(size, 32u);
    auto* list = new uint8_t[32];
    std::copy(recorded, recorded + 32, list);
    host::gx::DeclareMemory(list, 32);
    UseColourPipeline();
    DrawColourQuad(0, 0, 8, 8, GXColor{40, 40, 40, 255});
    uint64_t before = ShortReads();
    GXCallDisplayList(list, 4096);
    DrawColourQuad(0, 0, 8, 8, GXColor{200, 200, 200, 255});
    GXFlush();
    EXPECT_EQ(ShortReads(), before + 1);
    EXPECT_EQ(Pixel(4, 4).r, 40);  // the list's state still applied
    delete[] list;
}

}  // namespace
