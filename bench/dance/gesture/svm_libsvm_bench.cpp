// The game's gesture predictor against libsvm's svm_predict on the same
// windows: the demo classifier (8 classes) and a 20-class model. The game
// runs its Q15 model as the archive holds it, all classes allowed and on a
// clock that stands still so the budget never stops it; libsvm runs the
// float model the archive was converted from. Both get their inputs ready
// outside the timed loop (the game's feature vectors, libsvm's node
// arrays); the game's quantisation of the features stays inside its call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "dance/gesture/svm_lanes.h"
#include "peer_ratio.h"
#include "support/engine/engine_machine.h"
#include "svm_bench_work.h"

namespace {

uint64_t FrozenClock() {
    return 0;
}

void Compare(benchmark::State& state, const gesturetrain::LibsvmModel* reference,
             bool baseline = false) {
    if (reference == nullptr) {
        state.SkipWithError("no model");
        return;
    }
    const gesturetrain::ModelFiles files = reference->ToGameFiles();
    const std::vector<std::vector<float>> rows = svmbench::Windows();
    std::vector<std::shared_ptr<gesturetrain::LibsvmModel::Nodes>> nodes;
    for (const std::vector<float>& row : rows) {
        nodes.push_back(reference->Prepare(row));
    }
    support::RunWithEngineHeap([&] {
        svm_model* model =
            svm_load_model(files.header.data(), static_cast<int>(files.header.size()),
                           files.data.data(), static_cast<int>(files.data.size()));
        if (model == nullptr) {
            state.SkipWithError("the converted model does not load");
            return;
        }
        svm_set_clock({&FrozenClock, 1});
        svm_use_baseline_vectors_for_tests(baseline);
        float sink = 0.0f;
        double peerSink = 0.0;
        benchpeer::CompareWithPeer(
            state, "libsvm", 1,
            [&] {
                for (const std::vector<float>& row : rows) {
                    svm_predict_state* prediction = svm_begin_predict(
                        model, row.data(), static_cast<int>(row.size()), ~uint64_t{0});
                    float label = -1.0f;
                    svm_partial_predict(prediction, 1.0f, &label);
                    svm_destroy_predict(prediction);
                    sink += label;
                }
                benchmark::DoNotOptimize(sink);
            },
            [&] {
                for (const auto& n : nodes) {
                    peerSink += reference->Predict(*n);
                }
                benchmark::DoNotOptimize(peerSink);
            });
        state.counters["classes"] = model->nr_class;
        state.counters["support_vectors"] = model->l;
        state.counters["wide_vectors"] = svm_wide_vectors() ? 1 : 0;
        svm_set_clock({});
        svm_use_baseline_vectors_for_tests(false);
        svm_destroy_model(model);
    });
}

void BM_DemoClassifier(benchmark::State& state) {
    static const auto model = svmbench::DemoModel();
    Compare(state, model.get());
}
BENCHMARK(BM_DemoClassifier);

void BM_TwentyClasses(benchmark::State& state) {
    static const auto model = svmbench::TwentyClassModel();
    Compare(state, model.get());
}
BENCHMARK(BM_TwentyClasses);

// The same two models on the baseline vector path, as on a processor
// without AVX2.
void BM_DemoClassifierBaseline(benchmark::State& state) {
    static const auto model = svmbench::DemoModel();
    Compare(state, model.get(), true);
}
BENCHMARK(BM_DemoClassifierBaseline);

void BM_TwentyClassesBaseline(benchmark::State& state) {
    static const auto model = svmbench::TwentyClassModel();
    Compare(state, model.get(), true);
}
BENCHMARK(BM_TwentyClassesBaseline);

}  // namespace
