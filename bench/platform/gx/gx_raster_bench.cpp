// A typical frame: a few thousand textured, alpha-blended triangles over
// 640 × 480 through three TEV stages. Reports pixels shaded per second (of
// wall time), with the pixels shaded on 1, 2, 4 and 8 threads; and, where
// the build found Mesa's off-screen library, the same triangles, texture
// and blending drawn by Mesa's software rasteriser on as many threads, with
// our pixels per second over Mesa's as `ratio`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(ENCORE_HAVE_OSMESA)
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

#include "gx/pixel_shader.h"
#include "gx/raster_workers.h"
#include "gx/tev.h"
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

// 2000 triangles in 40 × 25 cells of overlapping 40 × 45 quads: about 1.8
// million pixels, six times the screen area. Calls `corner(x, y, s, t)` for
// each quad corner in order.
template <typename Corner>
void ForEachQuad(Corner corner) {
    for (int cell = 0; cell < 1000; ++cell) {
        float x = static_cast<float>((cell % 40) * 16), y = static_cast<float>((cell / 40) * 19);
        const float corners[4][2] = {{x, y}, {x + 40, y}, {x + 40, y + 45}, {x, y + 45}};
        for (const auto& c : corners) {
            corner(c[0], c[1], c[0] / 64.0f, c[1] / 64.0f);
        }
    }
}

// One typical frame through our pipe; the pixels shaded.
uint64_t DrawTypicalFrame() {
    uint64_t before = host::gx::Stats().pixels;
    int n = 0;
    ForEachQuad([&n](float x, float y, float s, float t) {
        if (n++ % 4 == 0) {
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        }
        GXPosition3f32(x, y, -0.5f);
        GXColor1u32(0xFFFFFF80u);
        GXTexCoord2f32(s, t);
    });
    GXFlush();
    return host::gx::Stats().pixels - before;
}

void BM_TypicalFrame(benchmark::State& state) {
    gx::SetRasterThreads(static_cast<int>(state.range(0)));
    std::vector<uint8_t> fifo(4u << 20);
    std::vector<uint8_t> texture(64 * 64 * 4, 0x80);
    SetUpFrame(fifo, texture);
    uint64_t pixels = 0;
    for (auto _ : state) {
        pixels += DrawTypicalFrame();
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

// A full-screen pass as the game's screen effects draw them in the
// anti-aliased format: a textured, alpha-blended 640 × 480 quad with a
// depth test that passes everything and writes nothing, four times a
// frame, on one raster thread. The peer is the same frame with the early
// test run sample by sample (`UseGeneralSampledRows`, the way before that
// case went straight on); `ratio` is the frame's time over the peer's.
// Times `draw` (its milliseconds) on the fast path and, in the same
// iteration, with `useGeneral` switching the general path on: the two
// means under `ownName` and `peerName`, and their ratio.
template <class Draw>
void TimeAgainstGeneralPath(benchmark::State& state, Draw&& draw, void (*useGeneral)(bool),
                            const char* ownName, const char* peerName) {
    double own = 0.0, peer = 0.0;
    for (auto _ : state) {
        own += draw();
        useGeneral(true);
        peer += draw();
        useGeneral(false);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters[ownName] = own / n;
    state.counters[peerName] = peer / n;
    state.counters["ratio"] = peer > 0.0 ? own / peer : 0.0;
}

void BM_AntiAliasedOverlayAgainstSampleTest(benchmark::State& state) {
    gx::SetRasterThreads(1);
    std::vector<uint8_t> fifo(4u << 20);
    std::vector<uint8_t> texture(64 * 64 * 4, 0x80);
    SetUpFrame(fifo, texture);
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetCopyFilter(TRUE, GXNtsc480IntAa.sample_pattern, TRUE, GXNtsc480IntAa.vfilter);
    GXSetZMode(TRUE, GX_ALWAYS, FALSE);
    const auto frame = [] {
        const auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 4; ++pass) {
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
            for (const auto& c : corners) {
                GXPosition3f32(c[0], c[1], -0.5f);
                GXColor1u32(0xFFFFFF80u);
                GXTexCoord2f32(c[0] / 64.0f, c[1] / 64.0f);
            }
        }
        GXFlush();
        host::gx::ReadEfbColour(0, 0);  // waits for the pixels
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    frame();  // makes the sample planes
    TimeAgainstGeneralPath(state, frame, gx::UseGeneralSampledRows, "frame_ms", "sample_test_ms");
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_AntiAliasedOverlayAgainstSampleTest)->Unit(benchmark::kMillisecond);

// The bloom's last pass as the game draws it: a 640 × 448 quad in the
// anti-aliased format over three maps (an intensity grab in I8 and a
// colour grab in RGBA8, both full size and read one to one, and the
// bloom chain's 320 × 224 RGBA8 miniature magnified sixteen times), six
// TEV stages with two konst colours, blended by source alpha under a
// depth test that passes everything and writes nothing, on one raster
// thread: where a change to the span path shows on the bloom, apart from
// the rest of the game's frame.
void SetUpBloomPass(std::vector<uint8_t>& fifo, std::vector<uint8_t> (&maps)[3]) {
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, 448.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCullMode(GX_CULL_NONE);
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetCopyFilter(TRUE, GXNtsc480IntAa.sample_pattern, TRUE, GXNtsc480IntAa.vfilter);
    GXSetZMode(TRUE, GX_ALWAYS, FALSE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(3);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY);
    uint32_t seed = 11;
    const auto fill = [&seed](std::vector<uint8_t>& bytes, size_t size) {
        bytes.resize(size);
        for (uint8_t& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
    };
    fill(maps[0], 640 * 448);
    fill(maps[1], 640 * 448 * 4);
    fill(maps[2], 320 * 224 * 4);
    GXTexObj objects[3];
    GXInitTexObj(&objects[0], maps[0].data(), 640, 448, GX_TF_I8, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObj(&objects[1], maps[1].data(), 640, 448, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObj(&objects[2], maps[2].data(), 320, 224, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, FALSE);
    for (int m = 0; m < 3; ++m) {
        GXInitTexObjLOD(&objects[m], GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE,
                        GX_ANISO_1);
        GXLoadTexObj(&objects[m], static_cast<GXTexMapID>(m));
    }
    GXSetNumTevStages(6);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE4, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ONE, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_C2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevColorIn(GX_TEVSTAGE4, GX_CC_ONE, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevColorIn(GX_TEVSTAGE5, GX_CC_C2, GX_CC_C1, GX_CC_A2, GX_CC_ZERO);
    const GXTevRegID colourOut[6] = {GX_TEVPREV, GX_TEVREG1, GX_TEVREG2,
                                     GX_TEVPREV, GX_TEVREG2, GX_TEVPREV};
    const GXTevScale colourScale[6] = {GX_CS_SCALE_1, GX_CS_SCALE_2, GX_CS_SCALE_1,
                                       GX_CS_SCALE_2, GX_CS_SCALE_1, GX_CS_SCALE_1};
    for (int s = 0; s < 6; ++s) {
        const auto stage = static_cast<GXTevStageID>(s);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, colourScale[s], TRUE, colourOut[s]);
        if (s == 4) {
            GXSetTevAlphaIn(stage, GX_CA_KONST, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
            GXSetTevAlphaOp(stage, GX_TEV_COMP_A8_GT, GX_TB_ZERO, GX_CS_SCALE_1, TRUE,
                            colourOut[s]);
        } else {
            GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, colourOut[s]);
        }
    }
    GXSetTevKColor(GX_KCOLOR0, GXColor{128, 128, 128, 128});
    GXSetTevKColorSel(GX_TEVSTAGE4, GX_TEV_KCSEL_K0_A);
    GXSetTevKAlphaSel(GX_TEVSTAGE4, GX_TEV_KASEL_K0_A);
    GXSetTevKColor(GX_KCOLOR1, GXColor{89, 89, 89, 89});
    GXSetTevKColorSel(GX_TEVSTAGE5, GX_TEV_KCSEL_K1_A);
    GXSetTevKAlphaSel(GX_TEVSTAGE5, GX_TEV_KASEL_K1_A);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
}

// One bloom pass and the wait for its pixels, in milliseconds.
double DrawBloomPass() {
    const auto start = std::chrono::steady_clock::now();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 448}, {0, 448}};
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], -0.5f);
        GXTexCoord2f32(c[0] / 640.0f, c[1] / 448.0f);
        GXTexCoord2f32(c[0] / 640.0f * 0.0625f, c[1] / 448.0f * 0.0625f);
    }
    GXFlush();
    host::gx::ReadEfbColour(0, 0);  // waits for the pixels
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The bloom pass on one raster thread, now against `pathsBefore`.
void TimeBloomPass(benchmark::State& state, void (*pathsBefore)(bool)) {
    gx::SetRasterThreads(1);
    std::vector<uint8_t> fifo(4u << 20);
    std::vector<uint8_t> maps[3];
    SetUpBloomPass(fifo, maps);
    DrawBloomPass();  // makes the sample planes
    TimeAgainstGeneralPath(state, DrawBloomPass, pathsBefore, "pass_ms", "before_ms");
    gx::SetRasterThreads(0);
}

void BM_BloomPass(benchmark::State& state) {
    TimeBloomPass(state, gx::UseGeneralRowWeights);
}
BENCHMARK(BM_BloomPass)->Unit(benchmark::kMillisecond);

// The host GX's paths for the bloom's pass before the last changes: each
// sample plane's old colours copied and chosen pixel by pixel, RGB565's
// bits written in a pass of their own, and the grabs' tiles decoded within
// two texels of the points each way.
void UseBloomPathsBefore(bool before) {
    gx::UseGeneralSampledWrites(before);
    gx::UseWideSpanFootprints(before);
}

// The same pass against the paths of before in the same run (`ratio`).
void BM_BloomPassAgainstBefore(benchmark::State& state) {
    TimeBloomPass(state, UseBloomPathsBefore);
}
BENCHMARK(BM_BloomPassAgainstBefore)->Unit(benchmark::kMillisecond);

// A TEV program with compare stages (a colour BGR24 equality and an
// alpha greater-than keying the texture against a konst colour, then a
// product), over spans of 32 pixels: the span TEV (`RunTevSpan`, compares
// in vector registers) and, as the peer, the pixel-at-a-time program
// (`RunTevProgram`) over the same pixels. `ratio` is the span TEV's time
// over the peer's, measured in the same run.
gx::GpuState CompareProgram() {
    // a, b, c, d, bias (3: compare), subtract, scale, destination; a
    // compare's mode is scale << 1 | subtract.
    auto set = [](gx::TevStageConfig::Combiner& k, uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                  uint8_t bias, bool subtract, uint8_t scale, uint8_t dest) {
        k.a = a;
        k.b = b;
        k.c = c;
        k.d = d;
        k.bias = bias;
        k.subtract = subtract;
        k.scale = scale;
        k.dest = dest;
    };
    gx::GpuState state;
    state.numTevStages = 3;
    state.konst[0] = gx::Rgba{136, 68, 34, 200};
    gx::TevStageConfig& key = state.stages[0];
    key.konstColourSelect = 0x0C;                               // konst colour 0
    key.konstAlphaSelect = 0x1C;                                // its alpha
    set(key.colour, 8, 14, 10, 15, 3, true, 2, 0);              // texc == konst (BGR24) ? rasc : 0
    set(key.alpha, 4, 6, 5, 7, 3, false, 3, 0);                 // texa > konst alpha ? rasa : 0
    set(state.stages[1].colour, 15, 0, 8, 15, 0, false, 0, 1);  // c0 = prev × texc
    set(state.stages[1].alpha, 7, 0, 4, 7, 0, false, 0, 1);
    set(state.stages[2].colour, 2, 0, 12, 15, 3, false, 1, 0);  // c0 > prev (GR16) ? 1 : 0
    set(state.stages[2].alpha, 1, 0, 4, 7, 3, false, 3, 0);
    return state;
}

void BM_CompareProgramSpan(benchmark::State& state) {
    gx::TevProgram program;
    gx::CompileTev(CompareProgram(), program);
    // Inputs with few values, so the compares pass and fail.
    alignas(32) uint8_t texture[4][gx::kSpan], rasterised[4][gx::kSpan];
    uint32_t seed = 7;
    for (int c = 0; c < 4; ++c) {
        for (int p = 0; p < gx::kSpan; ++p) {
            seed = seed * 1664525u + 1013904223u;
            texture[c][p] = static_cast<uint8_t>((seed >> 28) * 17);
            rasterised[c][p] = static_cast<uint8_t>(seed >> 20);
        }
    }
    gx::TevSpanInputs spanInputs;
    gx::TevInputs inputs[gx::kSpan];
    for (int n = 0; n < 3; ++n) {
        spanInputs.texture[n] = texture;
        spanInputs.rasterised[n] = rasterised;
        for (int p = 0; p < gx::kSpan; ++p) {
            inputs[p].texture[n] =
                gx::Rgba{texture[0][p], texture[1][p], texture[2][p], texture[3][p]};
            inputs[p].rasterised[n] =
                gx::Rgba{rasterised[0][p], rasterised[1][p], rasterised[2][p], rasterised[3][p]};
        }
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kSpans = 1000;
    Clock::duration ours{}, theirs{};
    gx::Rgba out[gx::kSpan];
    uint32_t sum = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int span = 0; span < kSpans; ++span) {
            gx::RunTevSpan(program, spanInputs, gx::kSpan, out);
            sum += out[span % gx::kSpan].r;
        }
        const auto middle = Clock::now();
        for (int span = 0; span < kSpans; ++span) {
            for (int p = 0; p < gx::kSpan; ++p) {
                out[p] = gx::RunTevProgram(program, inputs[p]);
            }
            sum += out[span % gx::kSpan].r;
        }
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.SetItemsProcessed(state.iterations() * kSpans * gx::kSpan);
}
BENCHMARK(BM_CompareProgramSpan)->Unit(benchmark::kMillisecond);

#if defined(ENCORE_HAVE_OSMESA)
// The same frame through an off-screen Mesa context: fixed function, three
// texture units each modulating by the same texture (the three TEV stages),
// the vertex colour, alpha blending and a less-or-equal depth test.
class MesaFrame {
public:
    explicit MesaFrame(int threads) : colour_(640 * 480 * 4) {
        // Mesa's rasteriser takes its thread count from the environment when
        // its context is made.
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (context_ == nullptr ||
            !OSMesaMakeCurrent(context_, colour_.data(), GL_UNSIGNED_BYTE, 640, 480)) {
            return;
        }
        glViewport(0, 0, 640, 480);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 640.0, 480.0, 0.0, 0.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        std::vector<uint8_t> texels(64 * 64 * 4, 0x80);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
            glActiveTexture(unit);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        ready_ = true;
    }
    ~MesaFrame() {
        if (context_ != nullptr) {
            OSMesaDestroyContext(context_);
        }
    }
    bool ready() const { return ready_; }
    // The red of the pixel at (x, y) (rows bottom up, as GL stores them).
    uint8_t Red(int x, int y) const { return colour_[(size_t(479 - y) * 640 + x) * 4]; }

    void Draw() {
        glClear(GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);
        ForEachQuad([](float x, float y, float s, float t) {
            glColor4ub(255, 255, 255, 128);
            for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
                glMultiTexCoord2f(unit, s, t);
            }
            glVertex3f(x, y, -0.5f);
        });
        glEnd();
        glFinish();
    }

private:
    std::vector<uint8_t> colour_;
    OSMesaContext context_ = nullptr;
    GLuint texture_ = 0;
    bool ready_ = false;
};

// Our frame and Mesa's in each iteration, the same pixel count credited to
// both: `ratio` is our pixels per second over Mesa's.
void BM_TypicalFrameAgainstMesa(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    gx::SetRasterThreads(threads);
    std::vector<uint8_t> fifo(4u << 20);
    std::vector<uint8_t> texture(64 * 64 * 4, 0x80);
    SetUpFrame(fifo, texture);
    MesaFrame mesa(threads);
    if (!mesa.ready()) {
        state.SkipWithError("no Mesa off-screen context");
        return;
    }
    // Mesa compiles its pixel code on the first draw: not counted.
    DrawTypicalFrame();
    mesa.Draw();
    if (mesa.Red(320, 240) == 0) {
        state.SkipWithError("Mesa drew nothing");
        return;
    }
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    uint64_t pixels = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        pixels += DrawTypicalFrame();
        auto middle = Clock::now();
        mesa.Draw();
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    double oursSeconds = std::chrono::duration<double>(ours).count();
    double theirSeconds = std::chrono::duration<double>(theirs).count();
    state.counters["our_Mpixels_per_s"] = static_cast<double>(pixels) / oursSeconds / 1e6;
    state.counters["mesa_Mpixels_per_s"] = static_cast<double>(pixels) / theirSeconds / 1e6;
    state.counters["ratio"] = theirSeconds / oursSeconds;
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_TypicalFrameAgainstMesa)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
