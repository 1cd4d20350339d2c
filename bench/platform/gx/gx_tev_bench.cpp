// The TEV programs of the karaoke round with forms of their own in
// registers (tev_avx2.cpp) against, as the peer, the same programs run
// combiner by combiner over the span's rows (`gx::UseGeneralTevPrograms`,
// the way before), on spans of 32 pixels of random inputs. The pixels are
// compared first (the run stops with an error when a byte differs);
// `ratio` is ours over the peer's processor time, in the same run.
//
// BM_TevProgramAgainstBefore/0: the full-screen masked blend (six stages,
// a compare); /1: the streaks' six taps; /2: the texture doubled by a
// second texture; /3: the four-stage brightened pass; /4: the three-stage
// shadow mix; /5: texture times rasterised colour (one stage's products in
// 16-bit lanes against the product chain's 32-bit ones).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bench_clock.h"
#include "gx/tev.h"
#include "gx/vector_level.h"
#include "rvl/gx.h"
#include "tev_round_programs.h"

namespace {

using tev_round::Form;

// The round's programs, as its draws set them.
void RoundProgram(int kind, gx::GpuState& s) {
    gx::TevStageConfig* st = s.stages;
    s.konst[0] = gx::Rgba{40, 90, 200, 100};
    s.konst[1] = gx::Rgba{70, 30, 120, 255};
    s.konst[2] = gx::Rgba{255, 128, 127, 60};
    s.konst[3] = gx::Rgba{10, 220, 64, 180};
    for (int n = 0; n < 16; ++n) {
        st[n].konstColourSelect = static_cast<uint8_t>(0x0C + n % 4);
        st[n].konstAlphaSelect = static_cast<uint8_t>(0x1C + n % 4);
    }
    switch (kind) {
        case 0:
            tev_round::MaskedBlend(s);
            break;
        case 1:
            tev_round::TapSum(s, 6);
            break;
        case 2:
            tev_round::DoubledTexture(s);
            st[0].konstAlphaSelect = 0;
            s.tevRegister[1][3] = 200;
            break;
        case 3:
            tev_round::Brightened(s);
            break;
        case 5:
            s.numTevStages = 1;
            st[0].colour = Form(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
            st[0].alpha = Form(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
            break;
        default:
            tev_round::ShadowMix(s);
            s.tevRegister[1][0] = 90;
            s.tevRegister[1][1] = 160;
            s.tevRegister[1][2] = 250;
            s.tevRegister[3][0] = 30;
            s.tevRegister[3][1] = 40;
            s.tevRegister[3][2] = 50;
            s.tevRegister[3][3] = 180;
            break;
    }
}

void BM_TevProgramAgainstBefore(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    gx::GpuState gpu;
    gx::ResetGpuState(gpu);
    RoundProgram(static_cast<int>(state.range(0)), gpu);
    for (int n = 0; n < gpu.numTevStages; ++n) {
        gpu.stages[n].texEnabled = true;
        gpu.stages[n].channel = 0;
    }
    static gx::TevProgram ours, before;
    gx::CompileTev(gpu, ours);
    gx::UseGeneralTevPrograms(true);
    gx::CompileTev(gpu, before);
    gx::UseGeneralTevPrograms(false);
    constexpr int kSpans = 64;
    static uint8_t texture[kSpans][6][4][gx::kSpan];
    static uint8_t colour[kSpans][4][gx::kSpan];
    uint32_t seed = 11;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    for (int k = 0; k < kSpans; ++k) {
        for (auto& input : texture[k]) {
            for (auto& row : input) {
                for (uint8_t& v : row) {
                    v = next();
                }
            }
        }
        for (auto& row : colour[k]) {
            for (uint8_t& v : row) {
                v = next();
            }
        }
    }
    static gx::TevSpanTable oursTable, beforeTable;
    oursTable.program = beforeTable.program = nullptr;
    static gx::Rgba oursOut[kSpans][gx::kSpan], beforeOut[kSpans][gx::kSpan];
    auto run = [&](const gx::TevProgram& program, gx::TevSpanTable& table,
                   gx::Rgba(*out)[gx::kSpan]) {
        for (int k = 0; k < kSpans; ++k) {
            gx::TevSpanInputs inputs;
            for (int n = 0; n < program.stages; ++n) {
                inputs.texture[n] = texture[k][n % 6];
                inputs.rasterised[n] = colour[k];
            }
            gx::RunTevSpan(program, inputs, gx::kSpan, out[k], table);
        }
    };
    run(ours, oursTable, oursOut);
    run(before, beforeTable, beforeOut);
    if (std::memcmp(oursOut, beforeOut, sizeof oursOut) != 0) {
        state.SkipWithError("the two forms differ");
        return;
    }
    if (ours.fusedSpan == before.fusedSpan) {
        state.SkipWithError("the program takes no form of its own");
        return;
    }
    state.counters["ratio"] = gxbench::ProcessorTimeRatio(
        state,
        [&] {
            run(ours, oursTable, oursOut);
            benchmark::DoNotOptimize(oursOut);
        },
        [&] {
            run(before, beforeTable, beforeOut);
            benchmark::DoNotOptimize(beforeOut);
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpans * gx::kSpan);
}
BENCHMARK(BM_TevProgramAgainstBefore)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
