#pragma once

// A gesture recipe (content/svm/STYLE.txt, docs/content.md): the labels of a
// style's classifier with the motion each stands for, the tempo range, the
// seeds of the training windows and, listed apart, the seeds of the held-out
// evaluation windows, and the training parameters. The windows it describes
// are cut from synthetic performances (gesture_synth.h).

#include <cstdint>
#include <string>
#include <vector>

#include "gesture_synth.h"

namespace gesturegen {

struct LabelRecipe {
    int label = 0;
    Motion motion = Motion::kSideStep;
    int beats = 0;  // groovies: beats per cycle; one-shots 0
};

struct Recipe {
    std::vector<LabelRecipe> labels;
    float minBpm = 90.0f;
    float maxBpm = 160.0f;
    std::vector<uint32_t> trainSeeds;
    std::vector<uint32_t> evalSeeds;
    int windowsPerSeed = 30;          // classification windows per label and seed
    int positionWindowsPerSeed = 40;  // regression windows per groovy and seed
    float evalTempoJitter = 0.04f;    // tempo drift of the held-out performances
    // The feature settings of "info.txt".
    int numCoords = 6;
    int numSamples = 80;
    int decimate = 16;
    float downscale = 4.0f;
    int splitMoveLimit = 100;
    // Training: C-SVC over the labels, epsilon-SVR per groovy.
    double c = 10.0;
    double gamma = 8.0;
    double svrC = 10.0;
    double epsilon = 0.02;
};

// Parses a recipe; false with a reason (and the line) when it is not one.
bool ParseRecipe(const std::string& text, Recipe* recipe, std::string* error);
bool LoadRecipe(const std::string& path, Recipe* recipe, std::string* error);

// One window of samples ending at its newest sample.
struct Window {
    int label = -1;
    float phase = -1.0f;        // the newest sample's phase (groovies)
    std::vector<float> values;  // numSamples x 6, oldest first
};

// The classification windows of every label for each seed.
std::vector<Window> ClassificationWindows(const Recipe& recipe, const std::vector<uint32_t>& seeds,
                                          float tempoJitter);
// The regression windows of one groovy label for each seed.
std::vector<Window> PositionWindows(const Recipe& recipe, const LabelRecipe& groovy,
                                    const std::vector<uint32_t>& seeds, float tempoJitter);

}  // namespace gesturegen
