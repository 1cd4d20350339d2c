// The TEV programs with forms of their own in registers (the streaks' tap
// sums, the full-screen masked blend and the round's other fixed programs:
// tev.cpp's kProgramForms; one stage's products in 16-bit lanes) give the
// bytes of the combiners run over the span (gx::UseGeneralTevPrograms, the
// way before) and of the pixel-at-a-time program: the game's programs with
// random konst colours, registers and inputs (some missing), programs one
// field away from them (which must leave the forms), and random programs
// built from their stages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>

#include "gx/tev.h"
#include "gx/tev_span.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"
#include "rvl/gx.h"
#include "tev_round_programs.h"

namespace {

using tev_round::Combiner;
using tev_round::Form;
using tev_round::TapSum;

// The round's fixed programs: the full-screen masked blend (kind 0), a
// texture doubled by another (1), a brightened pass (2), a shadow mix (3).
void FixedProgram(int kind, gx::GpuState& s) {
    switch (kind) {
        case 0:
            tev_round::MaskedBlend(s);
            break;
        case 1:
            tev_round::DoubledTexture(s);
            break;
        case 2:
            tev_round::Brightened(s);
            break;
        default:
            tev_round::ShadowMix(s);
            break;
    }
}

const gx::tev_span::FusedSpan kFixedRuns[4] = {
    gx::tev_span::RunMaskedBlendAvx2, gx::tev_span::RunDoubledTextureAvx2,
    gx::tev_span::RunBrightenedAvx2, gx::tev_span::RunShadowMixAvx2};

// Kinds 0-3 the fixed programs, 4 the taps (`taps` of them).
void GameProgram(int kind, int taps, gx::GpuState& s) {
    if (kind < 4) {
        FixedProgram(kind, s);
    } else {
        TapSum(s, taps);
    }
}

// A product of one stage: each combiner b times c, neither PREV (the
// textured and lit draws: texture times colour, times a register, a konst).
void Product(std::mt19937& random, gx::GpuState& s) {
    s.numTevStages = 1;
    auto pick = [&random](uint8_t count) {
        return static_cast<uint8_t>(2 + random() % (count - 3));  // not PREV nor zero
    };
    s.stages[0].colour = Form(GX_CC_ZERO, pick(16), pick(16), GX_CC_ZERO);
    s.stages[0].alpha = Form(GX_CA_ZERO, static_cast<uint8_t>(1 + random() % 6),
                             static_cast<uint8_t>(1 + random() % 6), GX_CA_ZERO);
    s.stages[0].colour.clamp = random() % 2 == 0;
}

bool IsForm(gx::tev_span::FusedSpan run) {
    return run == gx::tev_span::RunTapSumAvx2 || run == gx::tev_span::RunProductWordsAvx2 ||
           std::find(std::begin(kFixedRuns), std::end(kFixedRuns), run) != std::end(kFixedRuns);
}

struct Random {
    std::mt19937 engine;
    uint32_t Below(uint32_t n) { return engine() % n; }
    // Bytes weighted to the weights' edges (0, 127, 128, 255).
    uint8_t Byte() {
        static constexpr uint8_t kEdges[] = {0, 1, 127, 128, 129, 254, 255};
        return Below(3) == 0 ? kEdges[Below(sizeof kEdges)] : static_cast<uint8_t>(engine());
    }
};

void RandomConstants(Random& r, gx::GpuState& s) {
    for (int reg = 0; reg < 4; ++reg) {
        for (int c = 0; c < 4; ++c) {
            s.tevRegister[reg][c] = static_cast<int16_t>(
                r.Below(3) == 0 ? static_cast<int>(r.Below(2048)) - 1024 : r.Byte());
        }
        s.konst[reg] = gx::Rgba{r.Byte(), r.Byte(), r.Byte(), r.Byte()};
    }
    for (int n = 0; n < s.numTevStages; ++n) {
        // The konst colours and alphas, and now and then a fraction.
        s.stages[n].konstColourSelect =
            static_cast<uint8_t>(r.Below(4) == 0 ? r.Below(8) : 0x0C + r.Below(4));
        s.stages[n].konstAlphaSelect =
            static_cast<uint8_t>(r.Below(4) == 0 ? r.Below(8) : 0x1C + r.Below(4));
    }
}

// The program compiled as it is and as before, over random spans of
// random lengths: both spans and every pixel against the pixel-at-a-time
// program. Returns the fused span run the program took (null for none).
void (*CheckProgram(Random& r, const gx::GpuState& s))(const gx::TevProgram&,
                                                       const gx::TevSpanInputs&, int, gx::Rgba*) {
    gx::TevProgram ours, before;
    gx::CompileTev(s, ours);
    gx::UseGeneralTevPrograms(true);
    gx::CompileTev(s, before);
    gx::UseGeneralTevPrograms(false);
    EXPECT_TRUE(before.fusedSpan == nullptr ||
                before.fusedSpan == gx::tev_span::RunProductChainAvx2);
    gx::TevSpanTable oursTable, beforeTable;
    for (int span = 0; span < 6; ++span) {
        alignas(32) uint8_t texture[16][4][gx::kSpan], rasterised[2][4][gx::kSpan];
        gx::TevSpanInputs inputs;
        for (int n = 0; n < s.numTevStages; ++n) {
            for (int c = 0; c < 4; ++c) {
                for (int p = 0; p < gx::kSpan; ++p) {
                    texture[n][c][p] = r.Byte();
                    rasterised[n % 2][c][p] = r.Byte();
                }
            }
            inputs.texture[n] = r.Below(8) == 0 ? nullptr : texture[n];
            inputs.rasterised[n] = r.Below(8) == 0 ? nullptr : rasterised[n % 2];
        }
        const int count = span == 0 ? gx::kSpan : 1 + static_cast<int>(r.Below(gx::kSpan));
        gx::Rgba oursOut[gx::kSpan] = {}, beforeOut[gx::kSpan] = {};
        gx::RunTevSpan(ours, inputs, count, oursOut, oursTable);
        gx::RunTevSpan(before, inputs, count, beforeOut, beforeTable);
        for (int p = 0; p < count; ++p) {
            const gx::Rgba expected =
                gx::RunTevProgram(ours, PixelTevInputs(inputs, s.numTevStages, p));
            EXPECT_EQ(beforeOut[p], expected) << "the way before, span " << span << " pixel " << p;
            EXPECT_EQ(oursOut[p], expected) << "span " << span << " pixel " << p;
            if (oursOut[p] != expected || beforeOut[p] != expected) {
                return ours.fusedSpan;
            }
        }
    }
    return ours.fusedSpan;
}

TEST(GxTevFused, GamesProgramsGiveTheCombinersBytes) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "the forms in registers need AVX2";
    }
    Random r{std::mt19937(41)};
    int products = 0;
    for (int program = 0; program < 600; ++program) {
        SCOPED_TRACE(program);
        gx::GpuState s;
        const int kind = program % 6;
        if (kind < 5) {
            // One to sixteen taps, six (the streaks') most often.
            GameProgram(kind, r.Below(2) == 0 ? 6 : 1 + static_cast<int>(r.Below(16)), s);
        } else {
            Product(r.engine, s);
        }
        RandomConstants(r, s);
        const auto run = CheckProgram(r, s);
        if (kind < 4) {
            EXPECT_EQ(run, kFixedRuns[kind]);
        } else if (kind == 4 && s.numTevStages > 1) {
            EXPECT_EQ(run, gx::tev_span::RunTapSumAvx2);
        } else if (kind == 5) {
            // Unless a register it reads is out of range.
            products += run == gx::tev_span::RunProductWordsAvx2 ? 1 : 0;
        }
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(products, 30);
}

// One field of one combiner changed: every field is part of the forms, so
// the program must leave them, and its bytes stay the combiners'.
TEST(GxTevFused, ProgramsOneFieldAwayLeaveTheForms) {
    if (!gx::UseAvx2()) {
        GTEST_SKIP() << "the forms in registers need AVX2";
    }
    Random r{std::mt19937(5)};
    for (int program = 0; program < 600; ++program) {
        SCOPED_TRACE(program);
        gx::GpuState s;
        GameProgram(program % 5, 2 + static_cast<int>(r.Below(6)), s);
        RandomConstants(r, s);
        gx::TevStageConfig& stage = s.stages[r.Below(s.numTevStages)];
        const bool colour = r.Below(2) == 0;
        Combiner& k = colour ? stage.colour : stage.alpha;
        const Combiner old = k;
        const uint8_t args = colour ? 16 : 8;
        while (std::memcmp(&k, &old, sizeof k) == 0) {
            switch (r.Below(9)) {
                case 0:
                    k.a = static_cast<uint8_t>(r.Below(args));
                    break;
                case 1:
                    k.b = static_cast<uint8_t>(r.Below(args));
                    break;
                case 2:
                    k.c = static_cast<uint8_t>(r.Below(args));
                    break;
                case 3:
                    k.d = static_cast<uint8_t>(r.Below(args));
                    break;
                case 4:
                    k.bias = static_cast<uint8_t>(r.Below(4));
                    break;
                case 5:
                    k.subtract = !k.subtract;
                    break;
                case 6:
                    k.clamp = !k.clamp;
                    break;
                case 7:
                    k.scale = static_cast<uint8_t>(r.Below(4));
                    break;
                default:
                    k.dest = static_cast<uint8_t>(r.Below(4));
                    break;
            }
        }
        EXPECT_FALSE(IsForm(CheckProgram(r, s)));
        if (HasFailure()) {
            return;
        }
    }
}

// Random programs of one to seven stages, each stage one of the forms'
// stages or a random one: mostly programs near the forms but not them.
TEST(GxTevFused, ProgramsFromTheFormsStagesGiveTheCombinersBytes) {
    Random r{std::mt19937(17)};
    for (int program = 0; program < 600; ++program) {
        SCOPED_TRACE(program);
        gx::GpuState forms[5], s;
        for (int kind = 0; kind < 5; ++kind) {
            GameProgram(kind, 2, forms[kind]);
        }
        s.numTevStages = static_cast<uint8_t>(1 + r.Below(7));
        for (int n = 0; n < s.numTevStages; ++n) {
            switch (r.Below(3)) {
                case 0:
                case 1: {
                    const gx::GpuState& form = forms[r.Below(5)];
                    s.stages[n] = form.stages[r.Below(form.numTevStages)];
                    break;
                }
                default:
                    s.stages[n].colour =
                        Form(static_cast<uint8_t>(r.Below(16)), static_cast<uint8_t>(r.Below(16)),
                             static_cast<uint8_t>(r.Below(16)), static_cast<uint8_t>(r.Below(16)),
                             static_cast<uint8_t>(r.Below(4)), static_cast<uint8_t>(r.Below(4)),
                             static_cast<uint8_t>(r.Below(3)));
                    s.stages[n].alpha =
                        Form(static_cast<uint8_t>(r.Below(8)), static_cast<uint8_t>(r.Below(8)),
                             static_cast<uint8_t>(r.Below(8)), static_cast<uint8_t>(r.Below(8)), 0,
                             static_cast<uint8_t>(r.Below(4)));
                    s.stages[n].colour.clamp = r.Below(3) != 0;
                    break;
            }
        }
        RandomConstants(r, s);
        CheckProgram(r, s);
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
