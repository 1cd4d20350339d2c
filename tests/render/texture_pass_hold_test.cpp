// The render-to-texture passes drawn before a frame's scene (a dancer's
// shadow) are drawn even by a host that draws no frame it does not show:
// the game may show such a texture for many frames without drawing it again
// (while paused), so the deferred renderer holds the host's drawing on for
// the passes, and lets go before the scene.

#include <gtest/gtest.h>

#include <cstdint>

#include "host/gx.h"
#include "queued_quads.h"
#include "render_fixture.h"
#include "rvl/vi.h"

namespace {

// Texel (x, y) of an 8-bit texture in the pipe's 8 × 4 tiles.
uint8_t TiledByte(const tTextureRecord& record, int x, int y) {
    const int tilesPerRow = (record.width + 7) / 8;
    return record.texels[((y / 4) * tilesPerRow + x / 8) * 32 + (y % 4) * 8 + x % 8];
}

// Each frame's pass draws its own grey, so the texture shows whether the
// last frame's pass was drawn.
constexpr uint8_t kPassGrey[2] = {120, 200};

struct Drawn {
    uint8_t texel = 0;        // the pass's texture, inside its quad
    uint8_t sceneRed = 0;     // the shown picture, inside the scene's quad
    uint64_t runsBeside = 0;  // command runs the stream's thread went on with
};

// Two frames (so both external frame buffers had their chance), each with a
// texture pass of a grey quad and a scene of a red one, the host asking for
// drawing or not, the command stream on the game's thread or beside it.
// Beside the CPU, the first frame's run is still going on there when the
// second frame's pass takes the hold, and the second's when it lets go.
Drawn DrawFramesWithATexturePass(bool drawingAsked, bool streamBeside) {
    Drawn drawn;
    render_test::WithManager([&](cNGCGraphicsMan& man) {
        host::gx::SetStreamBesideCpu(streamBeside);
        man.SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
        const int target = man.RenderTextureCreate(32, 32, GM_TEXFMT_COPY_R8, 0);
        ASSERT_GE(target, 0);
        host::gx::SetDrawing(drawingAsked);
        const uint64_t runsBefore = host::gx::Stats().runsBeside;
        for (int frame = 0; frame < 2; ++frame) {
            while (!man.IsRenderReady()) {
                VIWaitForRetrace();
            }
            man.RenderTextureLock(target, false);
            renderscene::UseScreenProjection();
            renderscene::QuadStyle style;
            const uint8_t grey = kPassGrey[frame];
            renderscene::QueueColourQuad(style, 0.0f, 0.0f, 32.0f, 32.0f, grey, grey, grey, 255);
            man.RenderTextureUnlock();
            renderscene::UseScreenProjection();
            renderscene::QueueColourQuad(style, 100.0f, 100.0f, 200.0f, 200.0f, 230, 20, 20, 255);
            man.DrawFrame();
        }
        drawn.runsBeside = host::gx::Stats().runsBeside - runsBefore;
        const host::video::Picture picture = renderscene::ReadShownPicture(man);
        drawn.sceneRed = picture.rgb[(200 * static_cast<size_t>(picture.width) + 200) * 3];
        drawn.texel = TiledByte(*man.TextureRecord(target), 16, 16);
        host::gx::SetDrawing(true);
        host::gx::SetStreamBesideCpu(false);
    });
    return drawn;
}

TEST(TexturePassHold, ThePassesAreDrawnWhenTheHostDrawsNoFrame) {
    for (const bool streamBeside : {false, true}) {
        SCOPED_TRACE(streamBeside ? "stream beside the CPU" : "stream on the game's thread");
        const Drawn asked = DrawFramesWithATexturePass(true, streamBeside);
        EXPECT_EQ(asked.texel, kPassGrey[1]);
        EXPECT_GT(asked.sceneRed, 150) << "the scene, drawing asked for";

        const Drawn skipped = DrawFramesWithATexturePass(false, streamBeside);
        EXPECT_EQ(skipped.texel, kPassGrey[1]) << "the last frame's pass, held drawn";
        EXPECT_LT(skipped.sceneRed, 50) << "the scene, after the hold's release";
        // Beside the CPU, runs went on there (while the hold changed).
        EXPECT_EQ(skipped.runsBeside > 0, streamBeside) << skipped.runsBeside << " runs beside";
    }
}

}  // namespace
