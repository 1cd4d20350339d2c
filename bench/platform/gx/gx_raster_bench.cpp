// A typical frame: a few thousand textured, alpha-blended triangles over
// 640 × 480 through three TEV stages. Reports pixels shaded per second (of
// wall time), with the pixels shaded on 1, 2, 4 and 8 threads.

#include <benchmark/benchmark.h>

#include <vector>

#include "gx/raster_workers.h"
#include "host/gx.h"
#include "rvl/gx.h"

namespace {

void SetUpFrame(std::vector<uint8_t>& fifo, std::vector<uint8_t>& texture) {
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(1);
    GXTexObj object;
    GXInitTexObj(&object, texture.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, FALSE);
    GXLoadTexObj(&object, GX_TEXMAP0);
    GXSetNumTevStages(3);
    for (int s = 0; s < 3; ++s) {
        auto stage = static_cast<GXTevStageID>(s);
        GXSetTevOrder(stage, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, s == 0 ? GX_CC_RASC : GX_CC_CPREV,
                        GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, s == 0 ? GX_CA_RASA : GX_CA_APREV,
                        GX_CA_ZERO);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    }
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
}

void BM_TypicalFrame(benchmark::State& state) {
    gx::SetRasterThreads(static_cast<int>(state.range(0)));
    std::vector<uint8_t> fifo(4u << 20);
    std::vector<uint8_t> texture(64 * 64 * 4, 0x80);
    SetUpFrame(fifo, texture);
    uint64_t pixels = 0;
    for (auto _ : state) {
        uint64_t before = host::gx::Stats().pixels;
        // 2000 triangles in 40 × 25 cells of overlapping 40 × 45 quads: about
        // 1.8 million pixels, six times the screen area.
        for (int cell = 0; cell < 1000; ++cell) {
            float x = static_cast<float>((cell % 40) * 16),
                  y = static_cast<float>((cell / 40) * 19);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float corners[4][2] = {{x, y}, {x + 40, y}, {x + 40, y + 45}, {x, y + 45}};
            for (const auto& c : corners) {
                GXPosition3f32(c[0], c[1], -0.5f);
                GXColor1u32(0xFFFFFF80u);
                GXTexCoord2f32(c[0] / 64.0f, c[1] / 64.0f);
            }
            GXEnd();
        }
        GXFlush();
        pixels += host::gx::Stats().pixels - before;
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_TypicalFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
