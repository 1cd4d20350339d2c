// The predictor benchmark's windows run once through the game's predictor,
// on the wide vector path and on the baseline one: every pair's decision
// value equals, bit for bit, the one formed from the one-vector kernel, lies
// on the same side of zero as libsvm's on the same model, and the knockout
// over libsvm's values names the same class. libsvm's float model that the
// benchmark times is not the reference here: its conversion to Q15 moves
// values near zero, so a close pair can fall the other way.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dance/gesture/svm.h"
#include "dance/gesture/svm_lanes.h"
#include "support/engine/engine_machine.h"
#include "svm_bench_work.h"
#include "svm_reference.h"

namespace {

uint64_t StoppedClock() {
    return 0;
}

// The knockout over libsvm's pair values (libsvm's pair order): the first
// class is champion and each later class challenges it once.
int Knockout(const std::vector<double>& values, int classes) {
    int champion = 0;
    for (int challenger = 1; challenger < classes; ++challenger) {
        const int p = champion * (classes - 1) - champion * (champion + 1) / 2 + challenger - 1;
        if (!(values[static_cast<size_t>(p)] > 0.0)) {
            champion = challenger;
        }
    }
    return champion;
}

// One window: the label, and every pair's value against the one-vector
// kernel (bit for bit) and against libsvm's on the model the game holds
// (same side of zero).
void CheckWindow(const svm_model& model, const gesturetrain::LibsvmModel& heldModel,
                 const std::vector<float>& window, size_t w) {
    const int n = model.nr_class;
    const int count = static_cast<int>(window.size());
    std::vector<float> dequantised;
    for (float value : window) {
        dequantised.push_back(static_cast<float>(svm_quantise(value)) / 32768.0f);
    }
    const std::vector<double> heldValues = heldModel.DecisionValues(dequantised);
    svm_predict_state* state = svm_begin_predict(&model, window.data(), count, ~uint64_t{0});
    ASSERT_NE(state, nullptr);
    float label = -1.0f;
    ASSERT_TRUE(svm_partial_predict(state, 1.0f, &label));
    EXPECT_EQ(label, static_cast<float>(model.label[Knockout(heldValues, n)])) << "window " << w;
    svm_destroy_predict(state);
    // Every pair, not only the knockout's, from a fresh state and through
    // the same cache.
    state = svm_begin_predict(&model, window.data(), count, ~uint64_t{0});
    ASSERT_NE(state, nullptr);
    for (int i = 0, p = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j, ++p) {
            const float value = svm_pair_decision(state, i, j);
            EXPECT_EQ(svmtest::Bits(value),
                      svmtest::Bits(svmtest::ScalarPairDecision(model, state->input, i, j)))
                << "window " << w << " pair " << i << "," << j;
            EXPECT_EQ(value > 0.0f, heldValues[static_cast<size_t>(p)] > 0.0)
                << "window " << w << " pair " << i << "," << j;
        }
    }
    svm_destroy_predict(state);
}

class SvmBenchmarkWork : public ::testing::Test {
protected:
    void SetUp() override { svm_set_clock({&StoppedClock, 600}); }
    void TearDown() override {
        svm_set_clock({});
        svm_use_baseline_vectors_for_tests(false);
    }
};

TEST_F(SvmBenchmarkWork, DecisionsMatchLibsvmAndTheOneVectorKernel) {
    const std::vector<std::vector<float>> windows = svmbench::Windows();
    ASSERT_EQ(windows.size(), static_cast<size_t>(svmbench::kWindows));
    const struct {
        const char* what;
        std::unique_ptr<gesturetrain::LibsvmModel> (*make)();
        int classes;
    } cases[] = {
        {"demo classifier", &svmbench::DemoModel, 8},
        {"twenty classes", &svmbench::TwentyClassModel, 20},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<gesturetrain::LibsvmModel> reference = c.make();
        ASSERT_NE(reference, nullptr) << c.what;
        const gesturetrain::ModelFiles files = reference->ToGameFiles();
        for (const bool baseline : {false, true}) {
            svm_use_baseline_vectors_for_tests(baseline);
            SCOPED_TRACE(std::string(c.what) + (svm_wide_vectors() ? ", wide" : ", baseline"));
            EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                          svm_model* model = svm_load_model(
                              files.header.data(), static_cast<int>(files.header.size()),
                              files.data.data(), static_cast<int>(files.data.size()));
                          ASSERT_NE(model, nullptr);
                          ASSERT_EQ(model->nr_class, c.classes);
                          // libsvm on the model as the game holds it.
                          const auto held = gesturetrain::LibsvmModel::FromGameModel(*model);
                          for (size_t w = 0; w < windows.size(); ++w) {
                              CheckWindow(*model, *held, windows[w], w);
                          }
                          svm_destroy_model(model);
                      }));
        }
    }
}

}  // namespace
