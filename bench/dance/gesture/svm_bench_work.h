#pragma once

// The predictor benchmark's work, shared with the test that checks it: the
// demo classifier trained from its recipe, a 20-class model over random
// clusters, and the feature windows both predictors are timed on.

#include <memory>
#include <string>
#include <vector>

#include "dance/gesture/Classifier.h"
#include "gesture_check.h"
#include "gesture_trainer.h"

namespace svmbench {

constexpr int kWindows = 64;

inline std::unique_ptr<gesturetrain::LibsvmModel> DemoModel() {
    gesturegen::Recipe recipe;
    std::string error;
    if (!gesturegen::LoadRecipe(std::string(ENCORE_CONTENT_DIR) + "/svm/pop.txt", &recipe,
                                &error)) {
        return nullptr;
    }
    return gesturetrain::TrainMainModel(recipe);
}

inline std::unique_ptr<gesturetrain::LibsvmModel> TwentyClassModel() {
    return gesturetrain::RandomClassifier(20, 9, 12);
}

inline std::vector<std::vector<float>> Windows() {
    ClassifierSettings settings;
    settings.numCoords = 6;
    settings.numSamples = 80;
    settings.decimate = 16;
    settings.downscale = 4.0f;
    return gesturetrain::CompareRows(settings, kWindows);
}

}  // namespace svmbench
