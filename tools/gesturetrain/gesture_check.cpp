/*
 * Measures how well a gesture classifier works by running it through the game's own code.
 * EvaluateWindows feeds labelled windows to a worker and fills a confusion table, which Total,
 * Rate and Overall reduce to figures for PrintEval. Compare puts feature rows, such as those
 * CompareRows makes, through both the game's predictor and libsvm and records how far they part.
 * DriveRemote plays a remote frame by frame against a shared classifier. Compare and DriveRemote
 * change state that outlives their locals, the predictor's clock and the remote's static
 * classifier, and each clears it before returning.
 */
#include "gesture_check.h"

#include <algorithm>
#include <cmath>

#include "core/app/app_man.h"
#include "core/memory/MemorySystem.h"
#include "dance/pad/NWiiPadDevice.h"
#include "gesture_trainer.h"
#include "host/machine.h"
#include "libsvm_bridge.h"
#include "rvl/os.h"
#include "tool_machine.h"

namespace gesturetrain {

namespace {

// The remote updates its detector once per application frame: without a
// running application this one counts the frames.
class FrameCounter final : public cAppMan {
public:
    // Must run before each sampling of the remote, since a frame number that stands still would
    // look like the same frame again.
    void Step() { ++mFrameCount; }
    bool isHomeButtonAvailable() override { return false; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return false; }
    void timerCallback() override {}
};

uint64_t FrozenClock() {
    return 0;
}

// The knockout over libsvm's decision values, in its pair order.
int Knockout(const std::vector<double>& values, int n) {
    // i is the class still standing; it meets every later class once, so n classes need n - 1 of
    // the pair values.
    int i = 0;
    for (int j = 1; j < n; ++j) {
        // The pairs run (0,1), (0,2) and so on, then (1,2). With n = 4, the pair i = 1, j = 3
        // gives 3 - 1 + 3 - 1 = 4, the fifth value. The formula needs i < j, which holds because i
        // only ever takes an earlier j.
        const int p = i * (n - 1) - i * (i + 1) / 2 + j - 1;
        // A positive value keeps i. Zero or NaN passes the win to j, which is why the test is a
        // negated "greater than".
        if (!(values[static_cast<size_t>(p)] > 0.0)) {
            i = j;
        }
    }
    return i;
}

}  // namespace

// Sums the whole row, the "none" column included, so a window that got no label still counts
// against the rate.
int EvalResult::Total(size_t labelIndex) const {
    int total = 0;
    for (int count : confusion[labelIndex]) {
        total += count;
    }
    return total;
}

// The share of the label's windows on the diagonal: 8 right, 1 wrong and 1 without a label give
// 0.8. A label without windows gives 0 instead of a division by zero.
double EvalResult::Rate(size_t labelIndex) const {
    const int total = Total(labelIndex);
    return total > 0 ? static_cast<double>(confusion[labelIndex][labelIndex]) / total : 0.0;
}

// Weighted by windows, not the mean of the rates: 9 of 10 for one label and 10 of 30 for another
// give 19 / 40 = 0.475, where the mean of the rates would be about 0.617.
double EvalResult::Overall() const {
    int correct = 0;
    int total = 0;
    for (size_t k = 0; k < labels.size(); ++k) {
        correct += confusion[k][k];
        total += Total(k);
    }
    return total > 0 ? static_cast<double>(correct) / total : 0.0;
}

// Uses the recipe's evaluation seeds and tempo drift, where training takes its own seeds and no
// drift.
EvalResult Evaluate(const Classifier& classifier, const gesturegen::Recipe& recipe) {
    return EvaluateWindows(
        classifier, recipe,
        gesturegen::ClassificationWindows(recipe, recipe.evalSeeds, recipe.evalTempoJitter));
}

EvalResult EvaluateWindows(const Classifier& classifier, const gesturegen::Recipe& recipe,
                           const std::vector<gesturegen::Window>& windows) {
    // The recipe's label order fixes both the rows and the columns of the table.
    EvalResult result;
    for (const gesturegen::LabelRecipe& entry : recipe.labels) {
        result.labels.push_back(entry.label);
    }
    const size_t n = result.labels.size();
    // Square by label plus one column, index n, for windows that end without a listed label.
    result.confusion.assign(n, std::vector<int>(n + 1, 0));
    Classifier::Worker worker(&classifier);
    for (const gesturegen::Window& window : windows) {
        const auto truth = static_cast<size_t>(
            std::find(result.labels.begin(), result.labels.end(), window.label) -
            result.labels.begin());
        if (truth == n) {
            continue;  // a label the recipe does not list has no row
        }
        // One worker serves all windows, so it is reset first; otherwise samples of the previous
        // window would leak into this one.
        worker.Reset();
        worker.DetectMove(~uint64_t{0});
        // Steps over whole samples of six values; an incomplete sample at the end is left out.
        for (size_t s = 0; s + gesturegen::kValues <= window.values.size();
             s += gesturegen::kValues) {
            worker.AddSample(&window.values[s], gesturegen::kValues);
        }
        // A budget of many frames: the whole prediction in one call.
        for (int pass = 0; pass < 1000 && !worker.Work(1000.0f); ++pass) {
        }
        // Without a move, or with one the recipe does not list, the search result is the end
        // iterator, whose distance from the start is n: exactly the extra column.
        const auto found = worker.HasMove() ? std::find(result.labels.begin(), result.labels.end(),
                                                        worker.GetMove())
                                            : result.labels.end();
        result.confusion[truth][static_cast<size_t>(found - result.labels.begin())] += 1;
    }
    return result;
}

void PrintEval(const EvalResult& result, std::FILE* out) {
    std::fprintf(out, "label   windows  recognised\n");
    for (size_t k = 0; k < result.labels.size(); ++k) {
        std::fprintf(out, "%5d  %8d  %9.1f%%\n", result.labels[k], result.Total(k),
                     100.0 * result.Rate(k));
    }
    std::fprintf(out,
                 "overall          %9.1f%%\n\nconfusion (rows: performed, columns: "
                 "recognised)\n      ",
                 100.0 * result.Overall());
    for (int label : result.labels) {
        std::fprintf(out, " %5d", label);
    }
    std::fprintf(out, "  none\n");
    for (size_t k = 0; k < result.labels.size(); ++k) {
        std::fprintf(out, "%5d ", result.labels[k]);
        for (int count : result.confusion[k]) {
            std::fprintf(out, " %5d", count);
        }
        std::fprintf(out, "\n");
    }
}

CompareResult Compare(const svm_model& model, const std::vector<std::vector<float>>& rows) {
    CompareResult result;
    // Reference and game predictor come from the same model, so a difference stems from the
    // arithmetic and not from the training.
    const auto reference = LibsvmModel::FromGameModel(model);
    const int n = model.nr_class;
    // The budget never runs out on a clock that stands still.
    svm_set_clock({&FrozenClock, 1});
    for (const std::vector<float>& row : rows) {
        // libsvm gets the inputs after the game's own rounding, so the input quantisation does not
        // show up as a difference between the two.
        std::vector<float> dequantised;
        for (float value : row) {
            dequantised.push_back(static_cast<float>(svm_quantise(value)) / 32768.0f);
        }
        const std::vector<double> libsvm = reference->DecisionValues(dequantised);
        svm_predict_state* state =
            svm_begin_predict(&model, row.data(), static_cast<int>(row.size()), ~uint64_t{0});
        if (state == nullptr) {
            continue;
        }
        // p counts along with the pairs in libsvm's order: for three classes (0,1), (0,2), (1,2)
        // are 0, 1, 2. Reordering these loops would compare unrelated pairs.
        for (int i = 0, p = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j, ++p) {
                const double game = svm_pair_decision(state, i, j);
                result.largestDifference = std::max(
                    result.largestDifference, std::fabs(game - libsvm[static_cast<size_t>(p)]));
                ++result.pairs;
            }
        }
        svm_destroy_predict(state);
        // A second state, so that the game's knockout starts afresh and not from the one whose
        // pairs were all asked for above.
        state = svm_begin_predict(&model, row.data(), static_cast<int>(row.size()), ~uint64_t{0});
        float label = -1.0f;
        const bool finished = state != nullptr && svm_partial_predict(state, 1.0f, &label);
        svm_destroy_predict(state);
        // Knockout returns a class index, which model.label turns into the label the game reports.
        // A prediction that does not finish counts as a disagreement, because the input is counted
        // either way.
        if (finished && static_cast<int>(label) == model.label[Knockout(libsvm, n)]) {
            ++result.labelAgreements;
        }
        ++result.inputs;
    }
    // The clock is shared by all predictions, so the frozen one must not stay behind.
    svm_set_clock({});
    return result;
}

std::vector<std::vector<float>> CompareRows(const ClassifierSettings& settings, int count) {
    std::vector<std::vector<float>> rows;
    const gesturegen::Motion motions[] = {
        gesturegen::Motion::kSideStep,    gesturegen::Motion::kBodyRoll,
        gesturegen::Motion::kShoulderPop, gesturegen::Motion::kHipSway,
        gesturegen::Motion::kShake,       gesturegen::Motion::kCircle};
    // Fixed seeds make the rows the same on every run for the same settings and count. The order
    // of the draws matters too: tempo first, then start phase.
    gesturegen::Random random(77);
    // Half the rows, rounded down, are performances and random rows fill the rest: a count of 7
    // gives 3 and 4.
    for (int k = 0; k < count / 2; ++k) {
        gesturegen::Performance performance;
        performance.motion = motions[k % 6];
        // The beat count alternates in step with the motion list, so a given motion always gets
        // the same one: side step 2, body roll 4.
        performance.beats = 2 + 2 * (k % 2);
        performance.bpm = random.Uniform(90.0f, 160.0f);
        performance.startPhase = random.Uniform(0.0f, 1.0f);
        performance.seed = 5000u + static_cast<uint64_t>(k);
        std::vector<float> window;
        for (const gesturegen::Sample& s : gesturegen::Perform(performance, settings.numSamples)) {
            window.insert(window.end(), s.values, s.values + gesturegen::kValues);
        }
        rows.push_back(Features(settings, window));
    }
    while (static_cast<int>(rows.size()) < count) {
        std::vector<float> row;
        for (int d = 0; d < kSvmDims; ++d) {
            row.push_back(random.Uniform(-1.0f, 1.0f));
        }
        rows.push_back(row);
    }
    return rows;
}

Classifier* ClassifierFromImage(const std::vector<uint8_t>& image, const std::string& name,
                                std::string* error) {
    // The caller owns the result. On failure the half-built classifier is deleted here, and the
    // error text is optional.
    auto* classifier = new Classifier(name.c_str(), kDanceStylePop);
    if (!classifier->LoadFromImage(image.data(), static_cast<uint32_t>(image.size()))) {
        delete classifier;
        if (error != nullptr) {
            *error = name + " is not a usable gesture classifier";
        }
        return nullptr;
    }
    return classifier;
}

void DriveRemote(Classifier* classifier, int frames, float bpm,
                 const std::function<void(int frame, const float* values)>& frame) {
    FrameCounter application;
    cNWiiPadDevice::initStatic();
    {
        // The inner scope destroys the remote before clearSvm drops the shared classifier it works
        // with.
        cNWiiPadDevice remote(0);
        cNWiiPadDevice::sClassifier = classifier;
        cNWiiPadDevice::sSvmCounter += 1;
        if (bpm > 0.0f) {
            remote.setSvmInitialTempo(bpm);
        }
        float values[cNWiiPadDevice::kNumValues] = {};
        for (int f = 1; f <= frames; ++f) {
            // Each frame has an absolute due time, frame 60 falling at about one second, so a slow
            // frame does not push back the later ones. A frame already late runs without sleeping.
            const OSTime at = f * (OS_TIMER_CLOCK / 60);
            if (OSGetTime() < at) {
                OSSleepTicks(at - OSGetTime());
            }
            application.Step();
            remote.sampleButtons(values, cNWiiPadDevice::kNumValues);
            frame(f, values);
        }
    }
    cNWiiPadDevice::clearSvm();
}

}  // namespace gesturetrain
