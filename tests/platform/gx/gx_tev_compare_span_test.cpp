// Programs with compare stages over a span give each pixel's bytes of the
// pixel-at-a-time TEV: every compare mode of both combiners, mixed with
// ordinary stages, registers out of range and destinations the compares
// read.

#include <gtest/gtest.h>

#include <cstdint>

#include "gx/tev.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

struct CompareLcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

void RandomCombiner(CompareLcg& r, gx::TevStageConfig::Combiner& c, bool colour) {
    const uint32_t args = colour ? 16 : 8;
    c.a = static_cast<uint8_t>(r.Below(args));
    c.b = static_cast<uint8_t>(r.Below(args));
    c.c = static_cast<uint8_t>(r.Below(args));
    c.d = static_cast<uint8_t>(r.Below(args));
    const bool compare = r.Below(2) == 0;
    c.bias = compare ? 3 : static_cast<uint8_t>(r.Below(3));
    // For a compare, scale and subtract pick the mode (R8, GR16, BGR24,
    // per component; greater or equal).
    c.scale = static_cast<uint8_t>(r.Below(4));
    c.subtract = r.Below(2) == 0;
    c.clamp = r.Below(4) != 0;
    c.dest = static_cast<uint8_t>(r.Below(4));
}

// The programs of one seed, compiled with the vector level in force.
void CheckRandomPrograms(uint32_t seed) {
    CompareLcg r{seed};
    int compares = 0;
    // One table for every program, as a thread's shader keeps it: each new
    // program in the same place makes it forget the old one's rows.
    static gx::TevSpanTable table;
    for (int program = 0; program < 400; ++program) {
        SCOPED_TRACE(program);
        gx::GpuState state;
        state.numTevStages = static_cast<uint8_t>(1 + r.Below(4));
        for (int reg = 0; reg < 4; ++reg) {
            for (int c = 0; c < 4; ++c) {
                state.tevRegister[reg][c] =
                    static_cast<int16_t>(static_cast<int>(r.Below(2048)) - 1024);
            }
            state.konst[reg] =
                gx::Rgba{static_cast<uint8_t>(r.Next()), static_cast<uint8_t>(r.Next()),
                         static_cast<uint8_t>(r.Next()), static_cast<uint8_t>(r.Next())};
        }
        for (int n = 0; n < state.numTevStages; ++n) {
            RandomCombiner(r, state.stages[n].colour, true);
            RandomCombiner(r, state.stages[n].alpha, false);
            state.stages[n].konstColourSelect = static_cast<uint8_t>(r.Below(32));
            state.stages[n].konstAlphaSelect = static_cast<uint8_t>(r.Below(32));
        }
        gx::TevProgram tev;
        gx::CompileTev(state, tev);
        table.program = nullptr;
        compares += tev.anyCompare ? 1 : 0;
        // Inputs with few values, so the compares' equal cases happen.
        alignas(32) uint8_t texture[4][4][gx::kSpan], rasterised[4][4][gx::kSpan];
        gx::TevSpanInputs spanInputs;
        for (int n = 0; n < state.numTevStages; ++n) {
            for (int c = 0; c < 4; ++c) {
                for (int p = 0; p < gx::kSpan; ++p) {
                    texture[n][c][p] = static_cast<uint8_t>(r.Below(4) * 85);
                    rasterised[n][c][p] = static_cast<uint8_t>(r.Below(3) * 120);
                }
            }
            spanInputs.texture[n] = r.Below(4) != 0 ? texture[n] : nullptr;
            spanInputs.rasterised[n] = rasterised[n];
        }
        // A whole span first, then the one checked, with the table's
        // constant rows kept from the first.
        gx::Rgba spans[gx::kSpan];
        gx::RunTevSpan(tev, spanInputs, gx::kSpan, spans, table);
        const int count = 1 + static_cast<int>(r.Below(gx::kSpan));
        gx::RunTevSpan(tev, spanInputs, count, spans, table);
        for (int p = 0; p < count; ++p) {
            ASSERT_EQ(spans[p],
                      gx::RunTevProgram(tev, PixelTevInputs(spanInputs, state.numTevStages, p)))
                << "pixel " << p;
        }
    }
    EXPECT_GT(compares, 300);
}

TEST(GxTevCompareSpan, SpansGiveThePixelAtATimeBytes) {
    // Both vector levels (the processor's own, then the baseline; the same
    // when it has no AVX2), each over programs of two seeds.
    for (const bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "baseline vectors" : "processor's vectors");
        gx::UseBaselineVectors(baseline);
        for (const uint32_t seed : {99u, 7u}) {
            SCOPED_TRACE(seed);
            CheckRandomPrograms(seed);
        }
    }
    gx::UseBaselineVectors(false);
}

}  // namespace
