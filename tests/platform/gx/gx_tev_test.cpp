// The TEV combiner's integer arithmetic (docs/gx-tev.md).

#include <algorithm>
#include <cstdint>
#include <random>

#include "gx/tev.h"
#include "gx/vector_level.h"
#include "gx_fixture.h"

namespace {

// Checks the combiner's arithmetic layer by layer. gx::TevCombine is held against results worked
// by hand, RunTev is then held against TevCombine, and finally RunTevSpan, which runs a program
// made by CompileTev over many pixels, must give the bytes RunTevProgram gives for one pixel. Each
// layer leans on the one before it, so a failure among the hand-worked cases is best settled
// first. The span tests pick the code path through process-wide switches such as
// UseBaselineVectors, which are set before the runs and put back at the end of the test.
struct CombineCase {
    const char* name;
    // Whole numbers; the test multiplies them by 256 before the call, so that they enter the
    // combiner with eight fraction bits.
    int32_t a, b, c, d;  // integer inputs
    bool subtract;
    // These are codes, not amounts. Bias 0 adds nothing, 1 adds 128 and 2 takes 128 away; scale 0
    // to 3 means times 1, 2, 4 and one half.
    uint8_t bias, scale;
    bool clamp;
    // The low eight bits are the fraction, so 101 * 128 stands for 50.5 and 15 * 256 for 15.
    int32_t expected;  // x.8 result
};

// The result is d plus or minus the blend of a and b, then bias, then scale, then the limit. A c
// of 128 or more counts one higher, which lets 255 weigh a full 256/256. In the last row (1000 +
// 255) * 4 = 5020 lies beyond the register, so even without the clamp it stops at 1023 and
// 255/256.
const CombineCase kCases[] = {
    {"c 128 weighs 129/256", 0, 200, 128, 0, false, 0, 0, true, 200 * 129},
    {"one selects b", 10, 200, 255, 0, false, 0, 0, true, 200 * 256},
    {"zero selects a", 10, 200, 0, 5, false, 0, 0, true, 15 * 256},
    {"subtract below zero clamps", 0, 100, 255, 50, true, 0, 0, true, 0},
    {"subtract keeps sign unclamped", 0, 100, 255, 50, true, 0, 0, false, -50 * 256},
    {"scale 2", 0, 100, 255, 10, false, 0, 1, true, 220 * 256},
    {"scale 4 saturates", 0, 100, 255, 0, false, 0, 2, true, 255 * 256},
    {"divide 2", 0, 101, 255, 0, false, 0, 3, true, 101 * 128},
    {"add half bias", 0, 0, 0, 10, false, 1, 0, true, 138 * 256},
    {"sub half bias", 0, 0, 0, 200, false, 2, 0, true, 72 * 256},
    {"fraction kept", 0, 1, 128, 0, false, 0, 0, false, 129},
    {"unclamped saturates at 11 bits", 0, 255, 255, 1000, false, 0, 2, false, 1023 * 256 + 255},
};

class GxTevCombineTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(GxTevCombineTest, ComputesTheDocumentedFormula) {
    const CombineCase& c = GetParam();
    gx::TevStageConfig::Combiner op;
    op.subtract = c.subtract;
    op.bias = c.bias;
    op.scale = c.scale;
    op.clamp = c.clamp;
    // The inputs are multiplied rather than shifted, and the failure message carries the row's
    // name because the suite's instances are only numbered.
    EXPECT_EQ(gx::TevCombine(c.a * 256, c.b * 256, c.c * 256, c.d * 256, op), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GxTevCombineTest, ::testing::ValuesIn(kCases));

TEST(GxTevTest, KonstSelectionsReadFractionsAndComponents) {
    // Only konst[1] is filled in, since the selections below read either a fixed fraction or that
    // one colour.
    gx::GpuState state;
    state.konst[1] = gx::Rgba{10, 20, 30, 40};
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KCSEL_1, 0), 255);
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KCSEL_1_2, 2), 128);
    // K1 without a suffix follows the component asked for, so component 2 gives the blue 30. With
    // a suffix the component is fixed by the selection: K1_A gives 40 even when red is asked for,
    // and K1_G gives 20 for alpha.
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KCSEL_K1, 2), 30);
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KCSEL_K1_A, 0), 40);
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KASEL_K1_G, 3), 20);
}

TEST(GxTevTest, AlphaCompareAddsCWhenAGreaterThanB) {
    gx::GpuState state;
    gx::ResetGpuState(state);
    state.numTevStages = 1;
    gx::TevStageConfig& stage = state.stages[0];
    stage.colour = {};
    stage.alpha.a = 6;  // konst
    stage.alpha.b = 4;  // texture alpha
    stage.alpha.c = 6;
    stage.alpha.d = 7;  // zero
    // Bias 3 is no bias at all: it turns the operation into a compare, and the scale field then
    // says which one. The randomised tests below keep bias under 3 for this reason.
    stage.alpha.bias = 3;
    stage.alpha.scale = 3;  // A8 greater-than
    // One half reads as 128, and both a and c select the konst value, so 128 is the threshold as
    // well as the amount added.
    stage.konstAlphaSelect = GX_TEV_KASEL_1_2;
    gx::TevInputs inputs;
    inputs.texture[0] = gx::Rgba{0, 0, 0, 100};
    // 128 > 100 holds, so the result is d + c = 0 + 128. With a texture alpha of 200 the compare
    // fails and d alone, 0, is left.
    EXPECT_EQ(gx::RunTev(state, inputs).a, 128);
    inputs.texture[0].a = 200;
    EXPECT_EQ(gx::RunTev(state, inputs).a, 0);
}

// The per-pixel program folds each operation's bias, scale and clamp into
// constants; for every operation and inputs across the registers' range it
// gives what the documented combiner gives.
TEST(GxTevTest, CompiledProgramMatchesTheCombinerForEveryOperation) {
    // A fixed seed gives the same registers on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        // Both ends are included: for -1024 and 1023 the remainder is taken by 2048. The low eight
        // bits are dropped first because in a generator that wraps at a power of two they repeat
        // after short cycles.
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    gx::GpuState state;
    gx::ResetGpuState(state);
    state.numTevStages = 1;
    gx::TevStageConfig& stage = state.stages[0];
    // Stops before 3, which would select a compare. The four loops make 3 * 2 * 2 * 4 = 48
    // operations with 40 sets of registers each.
    for (uint8_t bias = 0; bias < 3; ++bias) {
        for (int subtract = 0; subtract < 2; ++subtract) {
            for (int clamp = 0; clamp < 2; ++clamp) {
                for (uint8_t scale = 0; scale < 4; ++scale) {
                    gx::TevStageConfig::Combiner op;
                    op.bias = bias;
                    op.subtract = subtract != 0;
                    op.clamp = clamp != 0;
                    op.scale = scale;
                    // Register 0 is PREV, the one RunTev's result is taken from.
                    op.dest = 0;
                    stage.colour = op;
                    // The arguments are set after the copy from op, which would otherwise
                    // overwrite them. Colour and alpha name the same registers in the same roles,
                    // so one argument order serves both expected values below.
                    stage.colour.a = GX_CC_C0;
                    stage.colour.b = GX_CC_C1;
                    stage.colour.c = GX_CC_C2;
                    stage.colour.d = GX_CC_CPREV;
                    stage.alpha = op;
                    stage.alpha.a = GX_CA_A0;
                    stage.alpha.b = GX_CA_A1;
                    stage.alpha.c = GX_CA_A2;
                    stage.alpha.d = GX_CA_APREV;
                    for (int trial = 0; trial < 40; ++trial) {
                        for (auto& reg : state.tevRegister) {
                            for (int16_t& v : reg) {
                                // The full signed 11-bit range of a register, so negative inputs
                                // and ones above 255 reach the folded constants too.
                                v = static_cast<int16_t>(next(-1024, 1023));
                            }
                        }
                        gx::Rgba out = gx::RunTev(state, gx::TevInputs{});
                        // Index 0 is PREV and 1 to 3 are C0 to C2, which is why a, b, c and d
                        // below read r[1], r[2], r[3] and r[0]. They are read after the run, so
                        // the check relies on RunTev leaving the state's registers as they were
                        // loaded.
                        const int16_t(&r)[4][4] = state.tevRegister;
                        int32_t red = gx::TevCombine(r[1][0] * 256, r[2][0] * 256, r[3][0] * 256,
                                                     r[0][0] * 256, op);
                        int32_t alpha = gx::TevCombine(r[1][3] * 256, r[2][3] * 256, r[3][3] * 256,
                                                       r[0][3] * 256, op);
                        // Drops the fraction and limits the rest to a byte. Operations without the
                        // clamp need this: -50 * 256 becomes 0 and 1023 * 256 + 255 becomes 255.
                        auto byte = [](int32_t v) { return std::clamp(v >> 8, 0, 255); };
                        // The message is the four settings as digits: 2013 means bias 2, adding,
                        // clamped, scale 3.
                        ASSERT_EQ(out.r, byte(red)) << int{bias} << subtract << clamp << int{scale};
                        ASSERT_EQ(out.a, byte(alpha))
                            << int{bias} << subtract << clamp << int{scale};
                    }
                }
            }
        }
    }
}

// Programs without compares over a span give each pixel's bytes of the
// pixel-at-a-time program: every argument, bias, scale and clamp, up to
// eight stages writing any register (PREV most), registers in 0-255 and out
// of it, stages sharing inputs, no texture; the AVX2 lerps with one 32-bit
// multiply and from 16-bit halves (the way before), and the SSE2 ones.
TEST(GxTevTest, SpansWithoutComparesGiveThePixelAtATimeBytes) {
    // Seeded once, outside the mode loop, so the three modes run different programs. An extra draw
    // anywhere changes each program after it, and a program number noted from an earlier failure
    // then no longer finds the same case.
    std::mt19937 random(2024);
    auto below = [&random](uint32_t n) { return static_cast<uint8_t>(random() % n); };
    for (const int mode : {0, 1, 2}) {
        const bool baseline = mode == 2;
        SCOPED_TRACE(baseline    ? "baseline vectors"
                     : mode == 1 ? "processor's vectors, 16-bit lerps"
                                 : "processor's vectors");
        gx::UseBaselineVectors(baseline);
        gx::UseSixteenBitTevLerps(mode == 1);
        static gx::TevSpanTable table;
        for (int program = 0; program < 1500; ++program) {
            SCOPED_TRACE(program);
            gx::GpuState state;
            state.numTevStages = static_cast<uint8_t>(1 + below(8));
            for (int reg = 0; reg < 4; ++reg) {
                for (int c = 0; c < 4; ++c) {
                    state.tevRegister[reg][c] = static_cast<int16_t>(
                        program % 3 == 0 ? static_cast<int>(below(2048)) - 1024 : below(256));
                }
                state.konst[reg] = gx::Rgba{below(256), below(256), below(256), below(256)};
            }
            for (int n = 0; n < state.numTevStages; ++n) {
                gx::TevStageConfig& stage = state.stages[n];
                for (gx::TevStageConfig::Combiner* k : {&stage.colour, &stage.alpha}) {
                    // Colour arguments have 16 codes and alpha arguments 8. The last code of each,
                    // 15 or 7, is the constant zero.
                    const uint32_t args = k == &stage.colour ? 16 : 8;
                    // Zero a and d often: the shapes that leave inputs out.
                    k->a = below(3) == 0 ? static_cast<uint8_t>(args - 1) : below(args);
                    k->b = below(args);
                    k->c = below(args);
                    k->d = below(3) == 0 ? static_cast<uint8_t>(args - 1) : below(args);
                    // Codes 0 to 2 only, which keeps compares out of these programs.
                    k->bias = below(3);
                    k->scale = below(4);
                    k->subtract = below(4) == 0;
                    k->clamp = below(4) != 0;
                    // PREV comes up in five draws out of eight: half the time outright, and in a
                    // quarter of the other half.
                    k->dest = below(2) == 0 ? 0 : below(4);
                }
                stage.konstColourSelect = below(32);
                stage.konstAlphaSelect = below(32);
            }
            gx::TevProgram tev;
            gx::CompileTev(state, tev);
            // The table outlives each program, and the next TevProgram may lie at the same
            // address. Clearing the pointer keeps constant rows made for an earlier program from
            // passing for this one's.
            table.program = nullptr;
            // Bytes are laid out by component first and pixel second, aligned to the 32 bytes of
            // an AVX2 register.
            alignas(32) uint8_t texture[3][4][gx::kSpan], rasterised[2][4][gx::kSpan];
            for (auto* rows :
                 {&texture[0], &texture[1], &texture[2], &rasterised[0], &rasterised[1]}) {
                for (auto& row : *rows) {
                    for (uint8_t& v : row) {
                        v = below(256);
                    }
                }
            }
            gx::TevSpanInputs spanInputs;
            for (int n = 0; n < state.numTevStages; ++n) {
                const uint8_t t = below(4);
                // A draw of 3 leaves the stage without a texture. Up to eight stages choose among
                // three textures and two rasterised colours, so shared inputs are common.
                spanInputs.texture[n] = t < 3 ? texture[t] : nullptr;
                spanInputs.rasterised[n] = rasterised[below(2)];
            }
            // A whole span first, then the one checked, with the table's
            // constant rows kept from the first.
            gx::Rgba spans[gx::kSpan];
            gx::RunTevSpan(tev, spanInputs, gx::kSpan, spans, table);
            // From one pixel to a full span, so that counts which don't fill a whole vector are
            // run as well.
            const int count = 1 + below(gx::kSpan);
            gx::RunTevSpan(tev, spanInputs, count, spans, table);
            for (int p = 0; p < count; ++p) {
                // Both sides run the same compiled program, so this compares the two ways of
                // running it. A mistake made in CompileTev would show on both sides alike; the
                // test against TevCombine above is the one to catch that.
                ASSERT_EQ(spans[p],
                          gx::RunTevProgram(tev, PixelTevInputs(spanInputs, state.numTevStages, p)))
                    << "pixel " << p;
            }
        }
    }
    // Later tests in the same process would otherwise keep running with the last mode's settings.
    gx::UseBaselineVectors(false);
    gx::UseSixteenBitTevLerps(false);
}

// A register written past its range (no clamp, a bias, doubled or
// quadrupled, adding or subtracting) and then halved stage by stage until
// it is back in sight: the span runs must clamp it where the pixel program
// does, at both ends, for every bias, scale and direction.
TEST(GxTevTest, RegistersPastTheirRangeAreClampedBeforeLaterStagesHalveThem) {
    for (const bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "baseline vectors" : "processor's vectors");
        gx::UseBaselineVectors(baseline);
        for (uint8_t bias = 0; bias < 3; ++bias) {
            for (uint8_t scale = 0; scale < 4; ++scale) {
                for (const bool subtract : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "bias " << int{bias} << " scale "
                                                    << int{scale} << " subtract " << subtract);
                    gx::GpuState state;
                    state.numTevStages = 5;
                    // C0 at the top when adding, zero when subtracting:
                    // the farthest from the range's other end.
                    for (int c = 0; c < 4; ++c) {
                        state.tevRegister[1][c] = subtract ? 0 : 255;
                    }
                    auto set = [](gx::TevStageConfig::Combiner& k, uint8_t b, uint8_t c, uint8_t d,
                                  uint8_t s, bool clamp, uint8_t dest) {
                        // With a at zero the blend is just b weighed by c, so ONE and ONE give a
                        // full 255 and ZERO gives nothing. Bias and subtract are not touched here;
                        // stage 0 sets its own afterwards.
                        k.a = GX_CC_ZERO;
                        k.b = b;
                        k.c = c;
                        k.d = d;
                        k.scale = s;
                        k.clamp = clamp;
                        k.dest = dest;
                    };
                    // C1 = (C0 ± 1 + bias) × scale, unclamped; three times
                    // halved; then (plus one after subtracting) clamped
                    // into PREV.
                    set(state.stages[0].colour, GX_CC_ONE, GX_CC_ONE, GX_CC_C0, scale, false, 2);
                    // Adding with bias 1 and scale 2 gives (255 + 255 + 128) * 4 = 2552, which
                    // must stop at 1023. Three halvings bring that to 127; without the stop they
                    // would end at 319 and show as 255.
                    state.stages[0].colour.bias = bias;
                    // Subtracting with bias 2 and scale 2 gives (0 - 255 - 128) * 4 = -1532, which
                    // must stop at -1024. Halved three times that is -128, and the last stage's
                    // 255 lifts it to 127; without the stop the byte would be 63.
                    state.stages[0].colour.subtract = subtract;
                    for (int n = 1; n <= 3; ++n) {
                        set(state.stages[n].colour, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, 3, false, 2);
                    }
                    set(state.stages[4].colour, subtract ? GX_CC_ONE : GX_CC_ZERO, GX_CC_ONE,
                        GX_CC_C1, 0, true, 0);
                    for (int n = 0; n < 5; ++n) {
                        gx::TevStageConfig::Combiner& alpha = state.stages[n].alpha;
                        alpha.a = alpha.b = alpha.c = alpha.d = GX_CA_ZERO;
                    }
                    gx::TevProgram tev;
                    gx::CompileTev(state, tev);
                    // No argument in these stages names the rasterised colour, so its value can't
                    // reach the result.
                    alignas(32) uint8_t rasterised[4][gx::kSpan] = {};
                    gx::TevSpanInputs spanInputs;
                    for (int n = 0; n < 5; ++n) {
                        spanInputs.rasterised[n] = rasterised;
                    }
                    gx::Rgba span[gx::kSpan];
                    gx::RunTevSpan(tev, spanInputs, 8, span);
                    const gx::Rgba expected = gx::RunTevProgram(tev, gx::TevInputs{});
                    // One pixel is enough, because the registers and constants the program reads
                    // are the same across the span.
                    EXPECT_EQ(span[0], expected);
                }
            }
        }
    }
    gx::UseBaselineVectors(false);
}

// One-stage programs that pass an input on (a zero, b or c zero) give the
// bytes of the combiners run over the span (UseGeneralTevPasses) and of the
// pixel-at-a-time program: every d (inputs, registers, konst values and
// constants, a colour reading an alpha), bias, scale, clamp, direction and
// destination, the texture missing for some; and most of them take the
// pass (not a bias or scale on an input, a destination other than PREV).
TEST(GxTevTest, ProgramsPassingAnInputOnGiveTheCombinersBytes) {
    std::mt19937 random(77);
    auto below = [&random](uint32_t n) { return static_cast<uint8_t>(random() % n); };
    // Counted over both vector settings, 3000 programs in all, for the check at the end that the
    // pass was really taken.
    int passes = 0, programs = 0;
    for (const bool baseline : {false, true}) {
        SCOPED_TRACE(baseline ? "baseline vectors" : "processor's vectors");
        gx::UseBaselineVectors(baseline);
        for (int program = 0; program < 1500; ++program, ++programs) {
            SCOPED_TRACE(program);
            gx::GpuState state;
            state.numTevStages = 1;
            for (int reg = 0; reg < 4; ++reg) {
                for (int c = 0; c < 4; ++c) {
                    state.tevRegister[reg][c] = static_cast<int16_t>(
                        program % 3 == 0 ? static_cast<int>(below(2048)) - 1024 : below(256));
                }
                state.konst[reg] = gx::Rgba{below(256), below(256), below(256), below(256)};
            }
            gx::TevStageConfig& stage = state.stages[0];
            for (gx::TevStageConfig::Combiner* k : {&stage.colour, &stage.alpha}) {
                const bool colour = k == &stage.colour;
                const uint8_t zero = colour ? uint8_t{GX_CC_ZERO} : uint8_t{GX_CA_ZERO};
                const uint32_t args = colour ? 16 : 8;
                k->a = below(8) == 0 ? below(args) : zero;  // sometimes a lerp after all
                k->b = below(2) == 0 ? zero : below(args);
                // At least one of b and c is zero. With a zero too, the blend vanishes and only d
                // is left to pass on, whatever the other argument holds.
                k->c = k->b == zero ? below(args) : zero;
                k->d = below(args);
                k->bias = below(4) == 0 ? below(3) : 0;
                k->scale = below(4) == 0 ? below(4) : 0;
                k->subtract = below(2) == 0;
                k->clamp = below(4) != 0;
                k->dest = below(6) == 0 ? below(4) : 0;
            }
            stage.konstColourSelect = below(32);
            stage.konstAlphaSelect = below(32);
            gx::TevProgram tev, general;
            gx::CompileTev(state, tev);
            // The switch takes effect while compiling, so it is on for the second CompileTev
            // alone; both programs then run with it off.
            gx::UseGeneralTevPasses(true);
            gx::CompileTev(state, general);
            gx::UseGeneralTevPasses(false);
            // Without this, both programs could take the pass and the comparison below would prove
            // nothing.
            ASSERT_FALSE(general.passSpan);
            passes += tev.passSpan ? 1 : 0;
            alignas(32) uint8_t texture[4][gx::kSpan], rasterised[4][gx::kSpan];
            for (auto* rows : {&texture, &rasterised}) {
                for (auto& row : *rows) {
                    for (uint8_t& v : row) {
                        v = below(256);
                    }
                }
            }
            gx::TevSpanInputs spanInputs;
            spanInputs.texture[0] = below(4) == 0 ? nullptr : texture;
            spanInputs.rasterised[0] = rasterised;
            const int count = 1 + below(gx::kSpan);
            gx::Rgba ours[gx::kSpan], theirs[gx::kSpan];
            gx::RunTevSpan(tev, spanInputs, count, ours);
            gx::RunTevSpan(general, spanInputs, count, theirs);
            for (int p = 0; p < count; ++p) {
                ASSERT_EQ(ours[p], theirs[p]) << "pixel " << p;
                gx::TevInputs inputs;
                // A missing texture stays missing for the pixel program too, by leaving its input
                // at the default.
                if (spanInputs.texture[0] != nullptr) {
                    inputs.texture[0] =
                        gx::Rgba{texture[0][p], texture[1][p], texture[2][p], texture[3][p]};
                }
                inputs.rasterised[0] = gx::Rgba{rasterised[0][p], rasterised[1][p],
                                                rasterised[2][p], rasterised[3][p]};
                ASSERT_EQ(ours[p], gx::RunTevProgram(tev, inputs)) << "pixel " << p;
            }
        }
    }
    gx::UseBaselineVectors(false);
    // More than 750 of the 3000 must have taken the pass, or the comparisons would mostly set the
    // general path against itself. The upper limit shows that some programs still fall back to it.
    EXPECT_GT(passes, programs / 4);
    EXPECT_LT(passes, programs);
}

}  // namespace
