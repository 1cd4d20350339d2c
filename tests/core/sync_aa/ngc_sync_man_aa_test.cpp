// An anti-aliased frame through the frame synchroniser on the host's real
// graphics pipe: the top half drawn with the scissor on lines 0-241 and
// copied, the bottom half drawn again with the scissor from line 238 moved
// to the top of the frame buffer (four lines of overlap) and copied from its
// line 2 to the middle of the external frame buffer, then the clearing final
// copy and the flip. The frame shown must be the very picture one pass over
// all 480 lines resolves to.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/sync/ngc_sync_man.h"
#include "core/sync/reset_gx.h"
#include "gx_fixture.h"
#include "host/machine.h"
#include "rvl/gx.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

// The renderer's reset, which the synchroniser calls after a hang; no hang
// happens here.
void ResetGX() {}

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kHalf = kHeight / 2;
constexpr uint32_t kLineBytes = kWidth * 2;

// Slanted shapes, several crossing the seam between the halves.
void DrawScene() {
    auto triangle = [](float x0, float y0, float x1, float y1, float x2, float y2, uint32_t rgba) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        GXPosition3f32(x0, y0, 0.0f);
        GXColor1u32(rgba);
        GXPosition3f32(x1, y1, 0.0f);
        GXColor1u32(0xFFFFFFFFu);
        GXPosition3f32(x2, y2, 0.0f);
        GXColor1u32(rgba);
        GXEnd();
    };
    triangle(20, 10, 600, 200, 90, 470, 0xD04030FFu);
    triangle(300, 120, 630, 470, 250, 400, 0x30A0E0FFu);
    triangle(100, 230, 540, 236, 320, 250, 0x40E060FFu);  // a sliver along the seam
    triangle(600, 20, 610, 460, 560, 240, 0xF0E040FFu);
}

void SetUpPipe(std::vector<uint8_t>& fifo) {
    InitPixelPipe(fifo);
    SetColourPassThrough();
    const GXRenderModeObj& mode = GXNtsc480IntAa;
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, mode.vfilter);
    GXSetCopyClear(GXColor{10, 10, 30, 255}, 0xFFFFFF);
    GXSetDispCopyDst(kWidth, kHalf);
}

// GX calls are scheduling points: polling the token lets the processor's
// work and its interrupt happen.
void WaitForProcessor(uint16_t token) {
    GXSetDrawSync(token);
    GXFlush();
    while (GXReadDrawSync() != token) {
    }
}

TEST(NGCSyncManAntiAliased, TwoPassFrameIsTheOnePassPicture) {
    std::vector<uint8_t> xfb[2] = {std::vector<uint8_t>(kLineBytes * kHeight),
                                   std::vector<uint8_t>(kLineBytes * kHeight)};
    std::vector<uint8_t> reference(kLineBytes * kHeight);
    const void* frame = nullptr;
    const void* shown = nullptr;
    const int code = support::RunOnMachine([&] {
        VIInit();
        std::vector<uint8_t> fifo(1u << 20);
        SetUpPipe(fifo);
        cNGCSyncMan& sync = cNGCSyncMan::GetNGCSyncMan();
        sync.Init(xfb[0].data(), xfb[1].data());
        frame = cNGCSyncMan::copyXFB;

        // The frame buffer starts cleared, as the final copy of every frame
        // leaves it.
        std::vector<uint8_t> scratch(kLineBytes * kHeight);
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
        GXSetDispCopyDst(kWidth, kHeight);
        GXCopyDisp(scratch.data(), TRUE);
        WaitForProcessor(0x1111);
        GXSetDispCopyDst(kWidth, kHalf);

        cNGCSyncMan::StartCPUFrame();
        // Pass 0: lines 0-241, copied whole.
        GXSetScissor(0, 0, kWidth, kHalf + 2);
        GXSetScissorBoxOffset(0, 0);
        DrawScene();
        GXSetDispCopySrc(0, 0, kWidth, kHalf + 2);
        GXSetCopyClamp(GX_CLAMP_TOP);
        sync.EndCPUFrameAAPass1();
        // Pass 1: lines 238-479 in frame-buffer lines 0-241, copied from its
        // line 2 (screen line 240) to the middle of the external buffer.
        GXSetScissor(0, kHalf - 2, kWidth, kHalf + 2);
        GXSetScissorBoxOffset(0, kHalf - 2);
        DrawScene();
        GXSetDispCopySrc(0, 2, kWidth, kHalf);
        GXSetCopyClamp(GX_CLAMP_BOTTOM);
        sync.EndCPUFrameAAPass2(kHalf * kLineBytes);
        // The final copy clears the whole frame buffer for the next frame.
        GXSetDispCopySrc(0, 0, kWidth, kHalf + 2);
        sync.EndCPUFrameAAFinal();
        for (int i = 0; i < 10 && cNGCSyncMan::dispXFB != frame; ++i) {
            VIWaitForRetrace();
        }
        shown = cNGCSyncMan::dispXFB;

        // One pass over all 480 lines of the frame buffer.
        GXSetScissor(0, 0, kWidth, kHeight);
        GXSetScissorBoxOffset(0, 0);
        DrawScene();
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
        GXSetDispCopyDst(kWidth, kHeight);
        GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
        GXCopyDisp(reference.data(), TRUE);
        WaitForProcessor(0x7777);
    });
    ASSERT_EQ(code, host::kExitOk);
    EXPECT_EQ(shown, frame);  // flipped to the frame the passes built
    const std::vector<uint8_t>& built = frame == xfb[0].data() ? xfb[0] : xfb[1];
    std::set<uint8_t> lumas;
    for (size_t i = 0; i < reference.size(); i += 2)
        lumas.insert(reference[i]);
    EXPECT_GT(lumas.size(), 40u);  // a picture, with resolved edges
    size_t first = 0;
    while (first < built.size() && built[first] == reference[first])
        ++first;
    EXPECT_EQ(first, built.size())
        << "first difference on line " << first / kLineBytes << " byte " << first % kLineBytes
        << ": " << int(built[first]) << " not " << int(reference[first]);
}

}  // namespace
