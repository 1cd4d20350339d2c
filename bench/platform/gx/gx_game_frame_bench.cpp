// A game frame at 640 × 480: a mipmapped, fogged floor in perspective, three
// lit spheres (two lights, per-vertex lighting), and a 2D overlay of
// alpha-blended textured quads, about 2.5 times the screen in shaded pixels,
// then the display copy with its clear. Reported as frames per second (of
// wall time) against the 60 frames a second a game needs, on 1 and 2 raster
// threads. The anti-aliased version draws the same frame in the format with
// three samples a pixel (the game's own render mode) and resolves it through
// the vertical filter; the console would draw it in two half-height passes,
// which shade the same pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "host/gx.h"
#include "rvl/gx.h"
#include "rvl/mtx.h"

namespace {

// The viewport, scissor, projections, display copy, `xfb` size and the overdraw divisor all use
// this one pair, so the frame stays consistent when it changes. The overlay grid in DrawFrame is
// laid out by hand for 640 × 480.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A texture of `size` × `size` RGBA8 texels (tiled 4 × 4, AR then GB) and
// its mipmap levels, from a function of the texel and the level.
std::vector<uint8_t> Rgba8Texture(uint32_t size, bool mipmapped,
                                  uint32_t (*texel)(uint32_t x, uint32_t y, uint32_t level)) {
    // `size` has to be a power of two of at least 4, since each level is cut into whole 4 × 4
    // tiles. A mipmapped size of 64 gives levels of 64, 32, 16, 8 and 4 texels, 21824 bytes in
    // all, stored one after another from the largest down.
    std::vector<uint8_t> out;
    for (uint32_t level = 0, w = size; w >= 4; ++level, w /= 2) {
        for (uint32_t ty = 0; ty < w; ty += 4) {
            for (uint32_t tx = 0; tx < w; tx += 4) {
                uint8_t tile[64];
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t c = texel(tx + i % 4, ty + i / 4, level);
                    // Texel i takes two bytes in each half of the 64-byte tile: texel 5, at column
                    // 1 and row 1, fills bytes 10, 11, 42 and 43.
                    tile[2 * i] = static_cast<uint8_t>(c >> 24);
                    tile[2 * i + 1] = static_cast<uint8_t>(c >> 16);
                    tile[32 + 2 * i] = static_cast<uint8_t>(c >> 8);
                    tile[32 + 2 * i + 1] = static_cast<uint8_t>(c);
                }
                out.insert(out.end(), tile, tile + 64);
            }
        }
        if (!mipmapped)
            break;
    }
    return out;
}

// Owns the memory handed to GX by pointer, so it must outlive the drawing. RunGameFrames builds it
// once, outside the timed loop.
struct Frame {
    std::vector<uint8_t> fifo = std::vector<uint8_t>(4u << 20);
    std::vector<uint8_t> floor = Rgba8Texture(64, true, [](uint32_t x, uint32_t y, uint32_t l) {
        // The squares halve with the level, 8 texels wide at level 0 and 1 at level 3, so the
        // pattern stays in place as the mipmaps change. The min keeps the shift from going below 0
        // at level 4.
        return ((x >> (3 - std::min(l, 3u))) + (y >> (3 - std::min(l, 3u)))) % 2 ? 0xE0D0B0FFu
                                                                                 : 0x605040FFu;
    });
    std::vector<uint8_t> icons = Rgba8Texture(32, false, [](uint32_t x, uint32_t y, uint32_t) {
        // Distances from texel 16, with the subtraction ordered by side because unsigned values
        // would wrap below zero.
        uint32_t dx = x > 15 ? x - 16 : 16 - x, dy = y > 15 ? y - 16 : 16 - y;
        uint32_t alpha = dx * dx + dy * dy < 200 ? 0xE0u : 0x20u;
        return (x * 8) << 24 | (y * 8) << 16 | 0xC000u | alpha;
    });
    // Two bytes a pixel, 614400 in all.
    std::vector<uint8_t> xfb = std::vector<uint8_t>(kWidth * kHeight * 2);
};

// The calls must follow the order position, normal, colour, texture coordinate that
// SetUpVertexFormat describes. The quads drawn through here are unlit, so the fixed normal does
// not shade them, and white leaves the texture's colour unchanged in UseModulate.
void Vertex(float x, float y, float z, float s, float t) {
    GXPosition3f32(x, y, z);
    GXNormal3f32(0.0f, 1.0f, 0.0f);
    GXColor1u32(0xFFFFFFFFu);
    GXTexCoord2f32(s, t);
}

void SetUpVertexFormat() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

void UseModulate(GXChannelID channel) {
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, channel);
    // The stage computes d + (1 - c) * a + c * b; with a and d zero, only texture times rasterised
    // colour remains. The alpha inputs below work the same way.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
}

// Draws one strip per stack, 66 vertices each, from the pole at +y downwards. The unit normal is
// also the offset from the centre before scaling by the radius.
void DrawSphere(float cx, float cy, float cz, float radius) {
    constexpr int kStacks = 16, kSlices = 32;
    const float pi = 3.14159265f;
    for (int stack = 0; stack < kStacks; ++stack) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * (kSlices + 1));
        // The last slice repeats the first one's position to close the ring, but with s at 4
        // instead of 0, so the texture does not run backwards across the seam.
        for (int slice = 0; slice <= kSlices; ++slice) {
            float phi = 2.0f * pi * static_cast<float>(slice) / kSlices;
            for (int edge = 0; edge < 2; ++edge) {
                // Edge 1 of one stack and edge 0 of the next use the same angle, so neighbouring
                // strips meet without cracks.
                float theta = pi * static_cast<float>(stack + edge) / kStacks;
                float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                      nz = std::sin(theta) * std::sin(phi);
                GXPosition3f32(cx + nx * radius, cy + ny * radius, cz + nz * radius);
                GXNormal3f32(nx, ny, nz);
                GXColor1u32(0xFFFFFFFFu);
                GXTexCoord2f32(static_cast<float>(slice) / 8.0f,
                               static_cast<float>(stack + edge) / 4.0f);
            }
        }
        GXEnd();
    }
}

// Sets its transform, depth, blend, fog and channel state anew on each call, because the overlay
// leaves blending on, depth off and an orthographic projection behind.
void DrawFrame(Frame& f) {
    GXSetViewport(0.0f, 0.0f, kWidth, kHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, kWidth, kHeight);
    GXSetCullMode(GX_CULL_NONE);
    SetUpVertexFormat();
    Mtx identity;
    // With an identity matrix, vertices and light positions are given directly in eye space,
    // looking down -z.
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadNrmMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);

    // The 3D layer: floor in fog, then the spheres.
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, static_cast<float>(kWidth) / kHeight, 0.5f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // The last two distances repeat the near and far planes of the projection above, from which
    // fog turns screen depth back into eye depth; change them together.
    GXSetFog(GX_FOG_PERSP_EXP2, 3.0f, 60.0f, 0.5f, 100.0f, GXColor{170, 186, 204, 255});
    GXTexObj floor;
    GXInitTexObj(&floor, f.floor.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, TRUE);
    // A maximum level of 4 matches the five levels Rgba8Texture builds for 64 texels.
    GXInitTexObjLOD(&floor, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 4.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&floor, GX_TEXMAP0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    UseModulate(GX_COLOR0A0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-30.0f, -1.5f, -1.0f, 0.0f, 0.0f);
    Vertex(30.0f, -1.5f, -1.0f, 30.0f, 0.0f);
    Vertex(30.0f, -1.5f, -90.0f, 30.0f, 45.0f);
    Vertex(-30.0f, -1.5f, -90.0f, 0.0f, 45.0f);
    GXEnd();
    // A back wall fills the upper half.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // At depth 60 the view reaches about 34.6 up and 46.2 to each side, so the wall covers it. The
    // depth test hides the floor beyond it.
    Vertex(-60.0f, 40.0f, -60.0f, 0.0f, 0.0f);
    Vertex(60.0f, 40.0f, -60.0f, 20.0f, 0.0f);
    Vertex(60.0f, -1.5f, -60.0f, 20.0f, 8.0f);
    Vertex(-60.0f, -1.5f, -60.0f, 0.0f, 8.0f);
    GXEnd();

    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.5f, 100.0f, GXColor{0, 0, 0, 0});
    GXLightObj key;
    GXInitLightPos(&key, -6.0f, 6.0f, 3.0f);
    GXInitLightColor(&key, GXColor{255, 240, 215, 255});
    GXLoadLightObjImm(&key, GX_LIGHT0);
    GXLightObj rim;
    GXInitLightPos(&rim, 6.0f, -2.0f, -6.0f);
    GXInitLightColor(&rim, GXColor{70, 110, 190, 255});
    GXLoadLightObjImm(&rim, GX_LIGHT1);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{36, 36, 48, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{225, 180, 160, 255});
    // Material and ambient now come from the registers, so the white vertex colours no longer
    // count. The floor texture is still bound and modulates the lit result.
    GXSetChanCtrl(GX_COLOR0A0, TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP,
                  GX_AF_NONE);
    DrawSphere(-1.6f, 0.0f, -4.5f, 1.2f);
    DrawSphere(1.5f, 0.2f, -5.5f, 1.4f);
    DrawSphere(0.0f, -0.5f, -3.0f, 0.7f);

    // The 2D layer: pixel coordinates, alpha-blended icons in a grid.
    Mtx44 ortho;
    // Top is 0 and bottom kHeight, so y grows downwards in pixels.
    C_MTXOrtho(ortho, 0.0f, kHeight, 0.0f, kWidth, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Turns lighting off again, or the icons would be lit like the spheres.
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXTexObj icons;
    GXInitTexObj(&icons, f.icons.data(), 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, FALSE);
    GXLoadTexObj(&icons, GX_TEXMAP0);
    UseModulate(GX_COLOR0A0);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 8; ++column) {
            // Quads of 80 pixels at steps of 79 overlap by one. The last column ends at 641 and
            // the last row at 481, each clipped by a pixel.
            float x = 8.0f + 79.0f * static_cast<float>(column), y = 6.0f + 79.0f * row;
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            Vertex(x, y, 0.0f, 0.0f, 0.0f);
            Vertex(x + 80.0f, y, 0.0f, 1.0f, 0.0f);
            Vertex(x + 80.0f, y + 80.0f, 0.0f, 1.0f, 1.0f);
            Vertex(x, y + 80.0f, 0.0f, 0.0f, 1.0f);
            GXEnd();
        }
    }

    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    GXSetCopyClear(GXColor{20, 24, 40, 255}, 0xFFFFFF);
    // TRUE clears colour and depth after the copy; depth goes to the farthest value, so the next
    // frame's GX_LEQUAL test starts fresh.
    GXCopyDisp(f.xfb.data(), TRUE);
    GXFlush();
}

void RunGameFrames(benchmark::State& state, bool antiAlias) {
    gx::ResetContext();
    gx::SetRasterThreads(static_cast<int>(state.range(0)));
    Frame frame;
    GXInit(frame.fifo.data(), static_cast<uint32_t>(frame.fifo.size()));
    if (antiAlias) {
        const GXRenderModeObj& mode = GXNtsc480IntAa;
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
        GXSetCopyFilter(TRUE, mode.sample_pattern, TRUE, mode.vfilter);
    }
    uint64_t pixels = 0;
    for (auto _ : state) {
        uint64_t before = host::gx::Stats().pixels;
        DrawFrame(frame);
        // Adds only the counter's growth over this frame, so earlier counts do not matter.
        pixels += host::gx::Stats().pixels - before;
    }
    auto frames = static_cast<double>(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // 1.0 means exactly 60 frames a second; 90 would give 1.5.
    state.counters["of_60fps_budget"] =
        benchmark::Counter(frames / 60.0, benchmark::Counter::kIsRate);
    state.counters["overdraw"] = static_cast<double>(pixels) / frames / (kWidth * kHeight);
    gx::SetRasterThreads(0);
    // Resets the context while `frame` and its buffers still exist.
    gx::ResetContext();
}

void BM_GameFrame(benchmark::State& state) {
    RunGameFrames(state, false);
}
// Real time makes the rates wall-clock ones, as work on raster threads would not show in the
// calling thread's processor time.
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameFrameAntiAliased(benchmark::State& state) {
    RunGameFrames(state, true);
}
BENCHMARK(BM_GameFrameAntiAliased)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
