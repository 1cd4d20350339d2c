// The same quad drawn immediately, from a recorded display list and from a
// hand-assembled big-endian list (a strip in format 1, its first byte
// patched to 0x99, with indexed attributes and a matrix index) gives the
// same frame buffer.

#include <bit>

#include "gx_fixture.h"

namespace {

using GxStreamTest = GxTest;

std::vector<uint8_t> Snapshot() {
    return host::gx::ReadEfb(0, 0, 64, 64);
}

void ClearEfb() {
    // A full-screen copy with clear resets colour and depth.
    static std::vector<uint8_t> sink(640 * 480 * 2);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXCopyDisp(sink.data(), TRUE);
    GXFlush();
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

TEST_F(GxStreamTest, ImmediateRecordedAndHandAssembledListsDrawAlike) {
    UseColourPipeline();
    DrawColourQuad(8, 8, 40, 24, GXColor{10, 200, 30, 255});
    GXFlush();
    std::vector<uint8_t> immediate = Snapshot();
    ASSERT_EQ(host::gx::ReadEfbColour(20, 20).g, 200);

    ClearEfb();
    alignas(32) static uint8_t list[256];
    GXBeginDisplayList(list, sizeof(list));
    DrawColourQuad(8, 8, 40, 24, GXColor{10, 200, 30, 255});
    uint32_t size = GXEndDisplayList();
    ASSERT_GT(size, 0u);
    EXPECT_EQ(size % 32, 0u);
    GXCallDisplayList(list, size);
    GXFlush();
    EXPECT_EQ(Snapshot(), immediate);

    ClearEfb();
    // Arrays in big-endian: positions shifted left by 100, moved back by the
    // matrix in slot 1; one colour shared through an 8-bit index.
    static std::vector<uint8_t> positions;
    positions.clear();
    const float corners[4][3] = {{-92, 8, 0}, {-60, 8, 0}, {-92, 24, 0}, {-60, 24, 0}};
    for (const auto& corner : corners) {
        for (float v : corner)
            Put32(positions, std::bit_cast<uint32_t>(v));
    }
    static const uint8_t colours[8] = {0, 0, 0, 0, 10, 200, 30, 255};
    Mtx shift;
    PSMTXTrans(shift, 100.0f, 0.0f, 0.0f);
    GXLoadPosMtxImm(shift, GX_PNMTX1);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // Arrays outside the arenas are declared, as the GX call carries no size.
    host::gx::DeclareMemory(positions.data(), positions.size());
    host::gx::DeclareMemory(colours, sizeof(colours));
    GXSetArray(GX_VA_POS, positions.data(), 12);
    GXSetArray(GX_VA_CLR0, colours, 4);
    alignas(32) static uint8_t model[64];
    std::vector<uint8_t> bytes = {0x80, 0x00, 0x04};  // as exported: quads, patched below
    for (uint8_t v = 0; v < 4; ++v) {
        bytes.insert(bytes.end(), {GX_PNMTX1, 0x00, v, 0x01});
    }
    std::fill(std::begin(model), std::end(model), 0);
    std::copy(bytes.begin(), bytes.end(), model);
    model[0] = 0x99;  // triangle strip, vertex format 1
    GXCallDisplayList(model, sizeof(model));
    GXFlush();
    EXPECT_EQ(Snapshot(), immediate);
}

TEST_F(GxStreamTest, StateRecordedInAListReplaysWhenCalled) {
    UseColourPipeline();
    alignas(32) static uint8_t list[128];
    GXBeginDisplayList(list, sizeof(list));
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_ONE, GX_LO_CLEAR);  // keeps the destination
    GXEndDisplayList();
    DrawColourQuad(0, 0, 8, 8, GXColor{50, 50, 50, 255});
    GXFlush();
    EXPECT_EQ(Pixel(4, 4).r, 50);  // recording did not change the live state
    GXCallDisplayList(list, 32);
    DrawColourQuad(0, 0, 8, 8, GXColor{200, 200, 200, 255});
    GXFlush();
    EXPECT_EQ(Pixel(4, 4).r, 50);
}

TEST_F(GxStreamTest, ListOverflowReportsZeroSize) {
    alignas(32) static uint8_t list[32];
    GXBeginDisplayList(list, sizeof(list));
    UseColourPipeline();  // far more than 32 bytes of state
    EXPECT_EQ(GXEndDisplayList(), 0u);
}

}  // namespace
