// The TEV combiner's integer arithmetic (docs/gx-tev.md).

#include <algorithm>

#include "gx/tev.h"
#include "gx_fixture.h"

namespace {

struct CombineCase {
    const char* name;
    int32_t a, b, c, d;  // integer inputs
    bool subtract;
    uint8_t bias, scale;
    bool clamp;
    int32_t expected;  // x.8 result
};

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
    EXPECT_EQ(gx::TevCombine(c.a * 256, c.b * 256, c.c * 256, c.d * 256, op), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GxTevCombineTest, ::testing::ValuesIn(kCases));

TEST(GxTevTest, KonstSelectionsReadFractionsAndComponents) {
    gx::GpuState state;
    state.konst[1] = gx::Rgba{10, 20, 30, 40};
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KCSEL_1, 0), 255);
    EXPECT_EQ(gx::KonstComponent(state, GX_TEV_KCSEL_1_2, 2), 128);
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
    stage.alpha.bias = 3;
    stage.alpha.scale = 3;  // A8 greater-than
    stage.konstAlphaSelect = GX_TEV_KASEL_1_2;
    gx::TevInputs inputs;
    inputs.texture[0] = gx::Rgba{0, 0, 0, 100};
    EXPECT_EQ(gx::RunTev(state, inputs).a, 128);
    inputs.texture[0].a = 200;
    EXPECT_EQ(gx::RunTev(state, inputs).a, 0);
}

// The per-pixel program folds each operation's bias, scale and clamp into
// constants; for every operation and inputs across the registers' range it
// gives what the documented combiner gives.
TEST(GxTevTest, CompiledProgramMatchesTheCombinerForEveryOperation) {
    uint32_t seed = 12345;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    gx::GpuState state;
    gx::ResetGpuState(state);
    state.numTevStages = 1;
    gx::TevStageConfig& stage = state.stages[0];
    for (uint8_t bias = 0; bias < 3; ++bias) {
        for (int subtract = 0; subtract < 2; ++subtract) {
            for (int clamp = 0; clamp < 2; ++clamp) {
                for (uint8_t scale = 0; scale < 4; ++scale) {
                    gx::TevStageConfig::Combiner op;
                    op.bias = bias;
                    op.subtract = subtract != 0;
                    op.clamp = clamp != 0;
                    op.scale = scale;
                    op.dest = 0;
                    stage.colour = op;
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
                                v = static_cast<int16_t>(next(-1024, 1023));
                            }
                        }
                        gx::Rgba out = gx::RunTev(state, gx::TevInputs{});
                        const int16_t(&r)[4][4] = state.tevRegister;
                        int32_t red = gx::TevCombine(r[1][0] * 256, r[2][0] * 256, r[3][0] * 256,
                                                     r[0][0] * 256, op);
                        int32_t alpha = gx::TevCombine(r[1][3] * 256, r[2][3] * 256, r[3][3] * 256,
                                                       r[0][3] * 256, op);
                        auto byte = [](int32_t v) { return std::clamp(v >> 8, 0, 255); };
                        ASSERT_EQ(out.r, byte(red)) << int{bias} << subtract << clamp << int{scale};
                        ASSERT_EQ(out.a, byte(alpha))
                            << int{bias} << subtract << clamp << int{scale};
                    }
                }
            }
        }
    }
}

}  // namespace
