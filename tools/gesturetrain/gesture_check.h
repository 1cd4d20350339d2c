#pragma once

// Checks of a trained gesture classifier through the game's own code: the
// recognition rate on held-out synthetic windows (quantised predictor, not
// libsvm), the game's pairwise decision values against libsvm's, and a
// scripted remote's gesture values frame by frame. All of them allocate from
// the engine heap: they run on a machine.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dance/gesture/Classifier.h"
#include "gesture_recipe.h"

namespace gesturetrain {

struct EvalResult {
    std::vector<int> labels;
    // confusion[true label index][predicted label index]; the last column
    // counts windows that gave no label (judged idle or outside the list).
    std::vector<std::vector<int>> confusion;

    int Total(size_t labelIndex) const;
    double Rate(size_t labelIndex) const;
    double Overall() const;
};

// The recipe's held-out windows (evaluation seeds, tempo drift) through a
// worker of `classifier`, all classes allowed.
EvalResult Evaluate(const Classifier& classifier, const gesturegen::Recipe& recipe);
// The same over windows of one's own (the recipe's labels, each window's
// label among them), such as held-out windows that went through a conversion.
EvalResult EvaluateWindows(const Classifier& classifier, const gesturegen::Recipe& recipe,
                           const std::vector<gesturegen::Window>& windows);
void PrintEval(const EvalResult& result, std::FILE* out);

struct CompareResult {
    int inputs = 0;
    int pairs = 0;
    double largestDifference = 0.0;
    int labelAgreements = 0;
};

// The main model's pairwise decision values and knockout label for each
// feature row, against libsvm's svm_predict_values on the dequantised model
// and inputs.
CompareResult Compare(const svm_model& model, const std::vector<std::vector<float>>& rows);
// Feature rows to compare on: performances of every known motion and random
// rows within the quantiser's range.
std::vector<std::vector<float>> CompareRows(const ClassifierSettings& settings, int count);

// A classifier built from an archive image; null (with a reason) when the
// archive is not usable.
Classifier* ClassifierFromImage(const std::vector<uint8_t>& image, const std::string& name,
                                std::string* error);

// Runs a remote on channel 0 of the running machine with `classifier` (taken
// over) as the shared classifier, for `frames` retraces; `frame` sees each
// frame's 86 values. `bpm` > 0 sets the song tempo first.
void DriveRemote(Classifier* classifier, int frames, float bpm,
                 const std::function<void(int frame, const float* values)>& frame);

}  // namespace gesturetrain
