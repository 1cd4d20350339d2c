/*
 * Exercises the gesture predictor from model file to answer: loading, quantising features to Q15,
 * the RBF kernel, the class mask, the knockout between classes, time budgets and regression. Most
 * tests sketch a small model, serialise it to header text and big-endian records, load it on an
 * engine heap, then begin a prediction, advance it and destroy first the state and then the model.
 * Expected values come from hand-picked rho values, from double-precision sums formed here, or
 * from the one-vector kernel in svm_reference.h. The fixture installs a clock that stands still,
 * so time passes only where a test swaps in the stepping one.
 */
#include "dance/gesture/svm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "dance/gesture/svm_lanes.h"
#include "support/engine/engine_machine.h"
#include "svm_reference.h"

namespace {

// A model as the converter writes it: a header text and the big-endian
// records of coefficients and Q15 components.
struct ModelFiles {
    std::string header;
    // One record per support vector: its n - 1 coefficients as 4-byte floats, then its components
    // as 2-byte integers. Four classes at 30 dims give 3 * 4 + 30 * 2 = 72 bytes a vector.
    std::vector<uint8_t> data;
};

// The editable source of a model. Vectors stand grouped by class in label order, so perClass must
// add up to the number of vectors for a classifier to load.
struct ModelSketch {
    std::string type = "c_svc";
    float gamma = 0.5f;
    // Left empty for regression, which drops both the label and nr_sv lines from the header.
    std::vector<int> labels;
    std::vector<int> perClass;
    // One value per pair in the order (0,1) (0,2) ... (1,2) ..., so n(n - 1)/2 of them.
    std::vector<float> rho;
    // One entry per support vector: its n - 1 coefficients and its values.
    std::vector<std::vector<float>> coefficients;
    std::vector<std::vector<int16_t>> vectors;
    int dims = kSvmDims;
};

// Nothing is checked here, which lets tests describe odd models. The caller must give a
// coefficient row for every vector and at least dims components in each, since both are indexed
// without a bound check.
ModelFiles Write(const ModelSketch& sketch) {
    // A regression model is written as two classes: that gives one rho and one coefficient per
    // vector, the same layout as a single pair.
    const int n = sketch.type == "epsilon_svr" ? 2 : static_cast<int>(sketch.labels.size());
    ModelFiles files;
    // std::to_string prints six decimals, so gamma and rho reach the model rounded to that.
    // Coefficients go through the binary records and keep their exact bits.
    files.header = "svm_type " + sketch.type + "\nkernel_type rbf\ngamma " +
                   std::to_string(sketch.gamma) + "\nnr_class " + std::to_string(n) +
                   "\ntotal_sv " + std::to_string(sketch.vectors.size()) + "\nrho";
    for (float r : sketch.rho) {
        files.header += " " + std::to_string(r);
    }
    if (!sketch.labels.empty()) {
        files.header += "\nlabel";
        for (int label : sketch.labels) {
            files.header += " " + std::to_string(label);
        }
        files.header += "\nnr_sv";
        for (int count : sketch.perClass) {
            files.header += " " + std::to_string(count);
        }
    }
    files.header += "\ndims " + std::to_string(sketch.dims) + "\nEOF\n";
    for (size_t v = 0; v < sketch.vectors.size(); ++v) {
        for (float c : sketch.coefficients[v]) {
            uint8_t bytes[4];
            // The float's bit pattern is stored, not a converted number, so the value read back
            // can be compared exactly.
            JX::Endian::big_put(bytes, std::bit_cast<uint32_t>(c), 4);
            files.data.insert(files.data.end(), bytes, bytes + 4);
        }
        for (int d = 0; d < sketch.dims; ++d) {
            uint8_t bytes[2];
            // The cast to unsigned keeps the two's complement bits: -32768 is written as the bytes
            // 80 00.
            JX::Endian::big_put(bytes, static_cast<uint16_t>(sketch.vectors[v][d]), 2);
            files.data.insert(files.data.end(), bytes, bytes + 2);
        }
    }
    return files;
}

svm_model* Load(const ModelFiles& files) {
    return svm_load_model(files.header.data(), static_cast<int>(files.header.size()),
                          files.data.data(), static_cast<int>(files.data.size()));
}

// Only component 0 differs from the rest, which keeps distances between test vectors easy to work
// out by hand.
std::vector<int16_t> Vector(int16_t first, int16_t rest = 0) {
    std::vector<int16_t> vector(kSvmDims, rest);
    vector[0] = first;
    return vector;
}

// A fixed clock: no time passes inside a call, so only budget 0 stops.
uint64_t StoppedClock() {
    return 0;
}
// Ticks per second of both test clocks; a sixtieth of a second is 600 / 60 = 10 ticks.
constexpr uint32_t kHz = 600;
// A clock that moves a sixtieth of a second on every read.
uint64_t gSteps = 0;
// Returns 0, 10, 20 and so on. The counter is not reset between uses, so only differences between
// reads carry meaning.
uint64_t SteppingClock() {
    return (gSteps++) * (kHz / 60);
}

class Svm : public ::testing::Test {
protected:
    // The clock is global to the predictor, so it is set before each test and put back to the
    // default afterwards; a test may replace it midway without restoring it.
    void SetUp() override { svm_set_clock({&StoppedClock, kHz}); }
    void TearDown() override { svm_set_clock({}); }
    template <typename Body>
    void OnEngine(Body body) {
        // A failed ASSERT inside the body returns from the body alone, so the code after this call
        // still runs.
        EXPECT_EQ(0, support::RunWithEngineHeap(body));
    }
};

// Four classes, one vector each, all coefficients zero: every pair's
// decision is -rho alone and no kernel is ever needed.
ModelSketch FourClassesByRho(std::vector<float> rho) {
    // With rho -1 a pair decides +1 and the lower class wins; with rho 1 it decides -1 and the
    // higher one wins. Tests can therefore script each match directly.
    ModelSketch sketch;
    sketch.labels = {10, 11, 12, 13};
    sketch.perClass = {1, 1, 1, 1};
    sketch.rho = std::move(rho);
    for (int v = 0; v < 4; ++v) {
        sketch.coefficients.push_back({0.0f, 0.0f, 0.0f});
        sketch.vectors.push_back(Vector(static_cast<int16_t>(1000 * v)));
    }
    return sketch;
}

// The labels are deliberately out of numeric order, to show that classes keep the order of the
// file.
TEST_F(Svm, LoadsHeaderAndBigEndianRecords) {
    OnEngine([] {
        ModelSketch sketch;
        sketch.labels = {200, 1};
        sketch.perClass = {1, 2};
        sketch.rho = {0.25f};
        sketch.coefficients = {{1.5f}, {-0.75f}, {-0.75f}};
        // 258 is 0x0102, whose two bytes differ: read in the wrong order it would come out as 513.
        sketch.vectors = {Vector(-32768, 7), Vector(32767, -2), Vector(258, 1)};
        svm_model* model = Load(Write(sketch));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->param.svm_type, SVM_C_SVC);
        // The word rbf in the header becomes 2, libsvm's number for that kernel.
        EXPECT_EQ(model->param.kernel_type, 2);
        EXPECT_FLOAT_EQ(model->param.gamma, 0.5f);
        EXPECT_EQ(model->nr_class, 2);
        EXPECT_EQ(model->l, 3);
        EXPECT_EQ(model->label[0], 200);
        EXPECT_EQ(model->nSV[1], 2);
        EXPECT_FLOAT_EQ(model->rho[0], 0.25f);
        EXPECT_FLOAT_EQ(model->sv_coef[0][0], 1.5f);
        // The file groups coefficients by vector, the model by row: sv_coef[row][vector]. This is
        // the third vector's only coefficient.
        EXPECT_FLOAT_EQ(model->sv_coef[0][2], -0.75f);
        EXPECT_EQ(model->SV[0][0], -32768);
        // Index 29 is the last component the kernel uses, so the whole record was read and the
        // next one starts at the right byte.
        EXPECT_EQ(model->SV[0][29], 7);
        EXPECT_EQ(model->SV[1][0], 32767);
        EXPECT_EQ(model->SV[2][0], 258);
        EXPECT_EQ(model->SV[2][1], 1);
        EXPECT_EQ(model->free_sv, 1);
        svm_destroy_model(model);
    });
}

TEST_F(Svm, RefusesBrokenModelsWithAMessage) {
    struct Case {
        const char* name;
        std::string header;
        // Bytes cut from the end of an otherwise complete data block.
        int dataShortBy;
        // Only the start of the error output has to match.
        const char* message;
    };
    const std::string good = Write(FourClassesByRho({0, 0, 0, 0, 0, 0})).header;
    const auto replace = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        // If the text to replace is absent, find gives npos and replace throws. A change to the
        // header layout in Write thus stops the test instead of quietly trying an unbroken header.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<Case> cases = {
        {"unknown key", "foo 1\n" + good, 0, "unknown text in model file: line 1\n"},
        // The reader has taken the line's end with the token: the line named
        // is still the token's own.
        {"unknown key ending its line", "foo\n" + good, 0, "unknown text in model file: line 1\n"},
        // The header's own bytes never reach the error stream: the line is
        // named instead.
        {"unknown key with control bytes", replace("dims 30", "dims 30\n\x1b]0;\x07\xff\x01 1"), 0,
         "unknown text in model file: line 10\n"},
        {"unknown type", replace("c_svc", "d_svc"), 0, "unknown svm type.\n"},
        {"unknown kernel", replace("rbf", "RBF"), 0, "unknown kernel function.\n"},
        {"no EOF", replace("EOF", ""), 0, "unknown text in model file: line 11\n"},
        {"no dims", replace("dims 30", ""), 0, "invalid model file"},
        {"dims below 30", replace("dims 30", "dims 29"), 0, "invalid model file"},
        {"counts off", replace("nr_sv 1 1 1 1", "nr_sv 1 1 1 2"), 0, "invalid model file"},
        {"65 classes", replace("nr_class 4", "nr_class 65"), 0, "invalid model file"},
        {"rho first", "rho 1\n" + good, 0, "invalid model file"},
        {"one byte short", good, 1, "invalid model file"},
    };
    for (const Case& c : cases) {
        OnEngine([&] {
            ModelFiles files = Write(FourClassesByRho({0, 0, 0, 0, 0, 0}));
            files.header = c.header;
            files.data.resize(files.data.size() - c.dataShortBy);
            ::testing::internal::CaptureStderr();
            svm_model* model = Load(files);
            const std::string printed = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(model, nullptr) << c.name;
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(printed.rfind(c.message, 0), 0u) << c.name << ": " << printed;
            // The checks above do not end the case, so a model accepted by mistake still gets
            // destroyed.
            svm_destroy_model(model);
        });
    }
}

TEST_F(Svm, QuantisesTowardZeroAndSaturates) {
    // The rule is value * 32768, cut toward zero and clamped to the int16 range. 1.0 would be
    // 32768 and clamps to 32767, while -1.0 fits exactly. -1.5 steps gives -1, where rounding down
    // would give -2, and NaN gives 0.
    const struct {
        float value;
        int16_t q15;
    } cases[] = {
        {0.5f, 16384},          {-0.5f, -16384}, {1.0f, 32767},      {-1.0f, -32768},
        {7.0f, 32767},          {-7.0f, -32768}, {std::nanf(""), 0}, {0.99999f / 32768.0f, 0},
        {-1.5f / 32768.0f, -1}, {1e30f, 32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(svm_quantise(c.value), c.q15) << c.value;
    }
}

TEST_F(Svm, KernelMatchesADoublePrecisionReference) {
    svm_parameter param;
    param.gamma = 0.8f;
    // Four components more than the kernel should read. They differ strongly between the two
    // vectors: counted in, they would bring the result from about 0.007 down to about 0.0009, far
    // outside the tolerance.
    std::vector<int16_t> a(kSvmDims + 4), b(kSvmDims + 4);
    double sum = 0.0;
    for (int d = 0; d < kSvmDims + 4; ++d) {
        a[d] = static_cast<int16_t>(d * 1000 - 15000);
        b[d] = static_cast<int16_t>(12000 - d * 700);
        if (d < kSvmDims) {
            // Q15 components stand for value / 32768, so the distance is taken on that scale
            // before gamma applies.
            const double diff = a[d] / 32768.0 - b[d] / 32768.0;
            sum += diff * diff;
        }
    }
    // Components past the 30th are ignored.
    EXPECT_NEAR(k_function_rbf_asm(a.data(), b.data(), kSvmDims + 4, param), std::exp(-0.8 * sum),
                1e-6);
    // Equal vectors have distance 0, and the kernel must then give exactly 1, not merely something
    // close to it.
    EXPECT_EQ(k_function_rbf_asm(a.data(), a.data(), kSvmDims, param), 1.0f);
}

TEST_F(Svm, FindsTheNextAllowedClass) {
    // The result is the first set bit at or after from and below count, or count itself when there
    // is none. A class index of 64 or more has no mask bit, and shifting a 64-bit value that far
    // is undefined in C++, hence the cases that start at 64.
    const struct {
        uint64_t mask;
        int from, count, expected;
    } cases[] = {
        {0b1010, 0, 4, 1}, {0b1010, 2, 4, 3},       {0b1010, 4, 4, 4},        {0, 0, 5, 5},
        {~0ull, 7, 3, 7},  {1ull << 63, 0, 70, 63}, {1ull << 63, 64, 70, 70}, {~0ull, 64, 70, 70},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_first_set_bit(c.mask, c.from, c.count), c.expected)
            << c.mask << " from " << c.from;
    }
}

// Pair order (0,1) (0,2) (0,3) (1,2) (1,3) (2,3); a decision is -rho.
TEST_F(Svm, KnockoutChampionUnderMask) {
    const struct {
        std::vector<float> rho;
        uint64_t mask;
        float label;
    } cases[] = {
        // 0 beats 1, 2 beats 0, then 2 against 3 decides exactly 0: 3 wins.
        {{-1, 1, 0, 0, 0, 0}, 0b1111, 13},
        // Without class 2, 0 meets 3 and wins.
        {{-1, 1, -1, 0, 0, 0}, 0b1011, 10},
        // A decision of exactly 0 goes to the higher index.
        {{0, 0, 0, 0, 0, 0}, 0b0011, 11},
        {{-0.001f, 0, 0, 0, 0, 0}, 0b0011, 10},
        // One allowed class wins without a match; none gives no label.
        {{1, 1, 1, 1, 1, 1}, 0b0100, 12},
        {{1, 1, 1, 1, 1, 1}, 0, -1},
        // Bits beyond the class count are ignored.
        {{1, 1, 1, 1, 1, 1}, 0b0100 | (1ull << 63), 12},
    };
    for (const auto& c : cases) {
        OnEngine([&] {
            svm_model* model = Load(Write(FourClassesByRho(c.rho)));
            ASSERT_NE(model, nullptr);
            const std::vector<float> features(kSvmDims, 0.1f);
            svm_predict_state* state = svm_begin_predict(model, features.data(), kSvmDims, c.mask);
            // A value that no case expects, so a result left unwritten shows up. Even the empty
            // mask must finish and store -1.
            float result = 99.0f;
            EXPECT_TRUE(svm_partial_predict(state, 1.0f, &result));
            EXPECT_EQ(result, c.label) << "mask " << c.mask;
            // The features play no part: with zero coefficients the sums stay 0 and no kernel
            // value is asked for.
            EXPECT_EQ(state->kernelEvaluations, 0);
            svm_destroy_predict(state);
            svm_destroy_model(model);
        });
    }
}

// Three classes with real kernels: each vector's kernel is computed once
// however many pairs read it, and zero coefficients are never evaluated.
ModelSketch ThreeClassesWithKernels() {
    ModelSketch sketch;
    sketch.gamma = 2.0f;
    sketch.labels = {5, 6, 7};
    sketch.perClass = {2, 1, 1};
    sketch.rho = {0.1f, -0.2f, 0.05f};
    // A row holds a vector's coefficients against the other classes in order, skipping its own.
    // Vector 2 belongs to class 1, so its -1.0 serves the pair (0,1) and its 0.7 the pair (1,2).
    sketch.coefficients = {{1.0f, 0.5f}, {0.0f, 0.0f}, {-1.0f, 0.7f}, {-0.5f, -0.7f}};
    sketch.vectors = {Vector(8000, 2000), Vector(-9000, 100), Vector(-3000, -2500),
                      Vector(20000, 0)};
    return sketch;
}

// Repeats the pair decision from the sketch in double precision, without using the loaded model or
// its kernel. Requires i < j.
double ReferenceDecision(const ModelSketch& sketch, const std::vector<float>& x, int i, int j) {
    // Running totals give each class's first vector: sizes 2, 1, 1 become 0, 2, 3, 4.
    std::vector<int> start = {0};
    for (int count : sketch.perClass) {
        start.push_back(start.back() + count);
    }
    const auto kernel = [&](int v) {
        double sum = 0.0;
        // The truncation copies the predictor's quantising, without its clamping, so inputs must
        // stay inside -1 to 1.
        for (int d = 0; d < kSvmDims; ++d) {
            const double diff =
                std::trunc(x[d] * 32768.0) / 32768.0 - sketch.vectors[v][d] / 32768.0;
            sum += diff * diff;
        }
        return std::exp(-sketch.gamma * sum);
    };
    double sum = 0.0;
    for (int v = start[i]; v < start[i + 1]; ++v) {
        // Class i skips itself in its coefficient rows, so its entry against the higher class j
        // sits at j - 1. Class j's entry against the lower class i needs no shift and sits at i.
        sum += sketch.coefficients[v][j - 1] * kernel(v);
    }
    for (int v = start[j]; v < start[j + 1]; ++v) {
        sum += sketch.coefficients[v][i] * kernel(v);
    }
    const int n = static_cast<int>(sketch.labels.size());
    // Position of the pair in rho order. With three classes (0,1) is 0, (0,2) is 1, and (1,2) is 1
    // * 2 - 1 + 2 - 1 = 2.
    return sum - sketch.rho[i * (n - 1) - i * (i + 1) / 2 + j - 1];
}

TEST_F(Svm, DecisionsFollowTheKernelSumsAndCacheKernels) {
    const ModelSketch sketch = ThreeClassesWithKernels();
    std::vector<float> nearLastVector(kSvmDims, 0.0f);
    // Quantises to 19660, only 340 steps from vector 3's first component, with the rest equal;
    // that kernel value comes out close to 1.
    nearLastVector[0] = 0.6f;
    const std::vector<std::vector<float>> inputs = {
        std::vector<float>(kSvmDims, 0.05f), std::vector<float>(kSvmDims, -0.08f), nearLastVector};
    for (const auto& x : inputs) {
        OnEngine([&] {
            // The knockout computed from independent double-precision decisions.
            int champion = 0;
            for (int challenger = 1; challenger < 3; ++challenger) {
                // Written as not greater than zero so that a tie goes to the challenger, the same
                // rule the predictor follows.
                if (!(ReferenceDecision(sketch, x, champion, challenger) > 0.0)) {
                    champion = challenger;
                }
            }
            svm_model* model = Load(Write(sketch));
            ASSERT_NE(model, nullptr);
            svm_predict_state* state = svm_begin_predict(model, x.data(), kSvmDims, ~0ull);
            float result = 0.0f;
            ASSERT_TRUE(svm_partial_predict(state, 1.0f, &result));
            EXPECT_EQ(result, static_cast<float>(sketch.labels[champion]));
            // Vector 1 has only zero coefficients; the other three are
            // computed once each over the two matches.
            EXPECT_EQ(state->kernelEvaluations, 3);
            svm_destroy_predict(state);
            svm_destroy_model(model);
        });
    }
}

TEST_F(Svm, BudgetBoundsEachCallAndResumes) {
    OnEngine([] {
        // The matches are scripted: 0 beats 1, 2 beats 0, and 2 against 3 decides 0, which goes to
        // 3.
        svm_model* model = Load(Write(FourClassesByRho({-1, 1, 0, 0, 0, 0})));
        ASSERT_NE(model, nullptr);
        const std::vector<float> features(kSvmDims, 0.0f);
        svm_predict_state* state = svm_begin_predict(model, features.data(), kSvmDims, ~0ull);
        float result = 99.0f;
        // Budget 0 never makes progress.
        for (int call = 0; call < 3; ++call) {
            EXPECT_FALSE(svm_partial_predict(state, 0.0f, &result));
            // The state holds the champion in i and the next challenger in j, and stays at the
            // opening match.
            EXPECT_EQ(state->i, 0);
            EXPECT_EQ(state->j, 1);
        }
        // The output is written only when the prediction finishes, so a caller can keep its old
        // value meanwhile.
        EXPECT_EQ(result, 99.0f);
        // A sixtieth of a second per clock read and a budget of 1.5 frames:
        // exactly one match per call, three calls for four classes.
        svm_set_clock({&SteppingClock, kHz});
        EXPECT_FALSE(svm_partial_predict(state, 1.5f, &result));
        EXPECT_EQ(state->j, 2);
        EXPECT_FALSE(svm_partial_predict(state, 1.5f, &result));
        // Class 2 has taken over as champion, and the later call carries on from there instead of
        // starting again.
        EXPECT_EQ(state->i, 2);
        EXPECT_EQ(state->j, 3);
        EXPECT_TRUE(svm_partial_predict(state, 1.5f, &result));
        EXPECT_EQ(result, 13.0f);
        svm_destroy_predict(state);
        svm_destroy_model(model);
    });
}

// Class sizes that leave lane blocks part full, an empty class, vectors at
// both ends of the Q15 range and some zero coefficients: every pair's value
// and the regression value equal the one-vector kernel's sums bit for bit,
// on the wide vector path and on the baseline one.
TEST_F(Svm, LaneBlocksGiveTheOneVectorKernelsSums) {
    // A fixed seed makes the same models and inputs on every run, so a failure can be repeated.
    uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, which would show in the small
        // remainders taken below, so eight are dropped.
        return seed >> 8;
    };
    const auto component = [&next]() -> int16_t {
        // About one component in eight sits at an end of the range. The difference between the two
        // ends is 65535, too large for 16 bits, which puts the kernel's subtraction to the test.
        const uint32_t pick = next() % 16;
        if (pick == 0) {
            return -32768;
        }
        if (pick == 1) {
            return 32767;
        }
        return static_cast<int16_t>(static_cast<int>(next() % 40000) - 20000);
    };
    const auto coefficient = [&next] {
        // One draw in four is forced to zero; the others are multiples of 0.004 between -4 and 4.
        // Three decimals suffice for them, so rho values drawn here lose nothing to the header's
        // six.
        return next() % 4 == 0
                   ? 0.0f
                   : static_cast<float>(static_cast<int>(next() % 2001) - 1000) / 250.0f;
    };
    const auto sketchOf = [&](const std::string& type, const std::vector<int>& perClass) {
        ModelSketch sketch;
        sketch.type = type;
        sketch.gamma = 1.7f;
        // Two components more than the kernel uses: records must be stepped over by the file's
        // dims, and the extra values must not count.
        sketch.dims = kSvmDims + 2;
        const int n = type == "epsilon_svr" ? 2 : static_cast<int>(perClass.size());
        int total = 0;
        for (int count : perClass) {
            total += count;
        }
        if (type != "epsilon_svr") {
            for (int k = 0; k < n; ++k) {
                sketch.labels.push_back(100 + k);
            }
            sketch.perClass = perClass;
        }
        // Six classes need 15 rho values and five coefficients per vector; regression, as two
        // classes, needs one of each.
        for (int p = 0; p < n * (n - 1) / 2; ++p) {
            sketch.rho.push_back(coefficient());
        }
        for (int v = 0; v < total; ++v) {
            std::vector<float> row;
            for (int k = 0; k < n - 1; ++k) {
                row.push_back(coefficient());
            }
            sketch.coefficients.push_back(row);
            std::vector<int16_t> vector;
            for (int d = 0; d < sketch.dims; ++d) {
                vector.push_back(component());
            }
            sketch.vectors.push_back(vector);
        }
        return sketch;
    };
    const struct {
        const char* what;
        std::string type;
        std::vector<int> perClass;
    } cases[] = {
        {"part-full blocks and an empty class", "c_svc", {9, 0, 3, 17, 8, 1}},
        {"regression over 13 vectors", "epsilon_svr", {13}},
    };
    for (const auto& c : cases) {
        const ModelSketch sketch = sketchOf(c.type, c.perClass);
        std::vector<std::vector<float>> inputs;
        for (int k = 0; k < 6; ++k) {
            std::vector<float> input;
            for (int d = 0; d < kSvmDims; ++d) {
                // Dividing by a power of two is exact here, so quantising gives back the very
                // component drawn, the two extremes included.
                input.push_back(static_cast<float>(component()) / 32768.0f);
            }
            inputs.push_back(input);
        }
        for (const bool baseline : {false, true}) {
            // Chosen before loading, so the model is loaded and evaluated under the same setting.
            svm_use_baseline_vectors_for_tests(baseline);
            OnEngine([&] {
                svm_model* model = Load(Write(sketch));
                ASSERT_NE(model, nullptr) << c.what;
                for (const std::vector<float>& input : inputs) {
                    svm_predict_state* state =
                        svm_begin_predict(model, input.data(), kSvmDims, ~0ull);
                    ASSERT_NE(state, nullptr);
                    if (c.type == "epsilon_svr") {
                        float value = 0.0f;
                        EXPECT_TRUE(svm_partial_predict(state, 1.0f, &value));
                        // Comparing bit patterns is stricter than comparing floats, where 0 and -0
                        // count as equal.
                        EXPECT_EQ(svmtest::Bits(value),
                                  svmtest::Bits(svmtest::ScalarRegression(*model, state->input)))
                            << c.what << (baseline ? ", baseline" : "");
                    } else {
                        const int n = model->nr_class;
                        // All 15 pairs share one state, so later pairs also check values taken
                        // from its kernel cache. The reference reads the state's own quantised
                        // input, which leaves only the summing to differ.
                        for (int i = 0; i < n; ++i) {
                            for (int j = i + 1; j < n; ++j) {
                                EXPECT_EQ(svmtest::Bits(svm_pair_decision(state, i, j)),
                                          svmtest::Bits(svmtest::ScalarPairDecision(
                                              *model, state->input, i, j)))
                                    << c.what << " pair " << i << "," << j
                                    << (baseline ? ", baseline" : "");
                            }
                        }
                    }
                    svm_destroy_predict(state);
                }
                svm_destroy_model(model);
            });
        }
        // The switch is global and the fixture's TearDown resets only the clock, so it is restored
        // here for the tests that follow.
        svm_use_baseline_vectors_for_tests(false);
    }
}

TEST_F(Svm, RegressionIgnoresMaskAndBudget) {
    OnEngine([] {
        ModelSketch sketch;
        sketch.type = "epsilon_svr";
        sketch.gamma = 1.5f;
        sketch.rho = {0.3f};
        sketch.coefficients = {{0.8f}, {-0.4f}};
        sketch.vectors = {Vector(4000, 1000), Vector(-6000, -500)};
        svm_model* model = Load(Write(sketch));
        ASSERT_NE(model, nullptr);
        // Fewer features than the kernel reads: the rest count as zero.
        const std::vector<float> features = {0.25f, 0.03f};
        // Starts at minus rho, to which each vector's coefficient times its kernel value is added.
        double expected = -0.3;
        for (size_t v = 0; v < 2; ++v) {
            double sum = 0.0;
            for (int d = 0; d < kSvmDims; ++d) {
                // 0.25 becomes 8192 steps and 0.03 becomes 983, cut from 983.04; components from
                // the third on are taken as 0.
                const double x = d < 2 ? std::trunc(features[d] * 32768.0) / 32768.0 : 0.0;
                const double diff = x - sketch.vectors[v][d] / 32768.0;
                sum += diff * diff;
            }
            expected += sketch.coefficients[v][0] * std::exp(-1.5 * sum);
        }
        // For a classifier an empty mask would give -1 and a budget of 0 would make no progress.
        // Regression has no classes to choose from and must finish in this one call.
        svm_predict_state* state = svm_begin_predict(model, features.data(), 2, 0);
        float result = 0.0f;
        EXPECT_TRUE(svm_partial_predict(state, 0.0f, &result));
        EXPECT_NEAR(result, expected, 1e-5);
        svm_destroy_predict(state);
        svm_destroy_model(model);
    });
}

}  // namespace
