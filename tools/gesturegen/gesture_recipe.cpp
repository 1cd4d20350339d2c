/*
 * Turns recipe text into a checked Recipe, and a Recipe into labelled windows of synthetic
 * samples. LoadRecipe reads a file and passes its text to ParseRecipe, which takes one key per
 * line and then checks the recipe as a whole. The two window functions loop over the seeds they
 * are given, derive one number per window with WindowSeed and let Cut perform the motion. The same
 * recipe, seeds and jitter therefore give the same windows again.
 */
#include "gesture_recipe.h"

#include <algorithm>
#include <sstream>

#include "host/host_file.h"

namespace gesturegen {

namespace {

// Reads to the end of the line and needs at least one value. The loop also stops on a token that
// is not a T, and eof() tells the two apart: "1 2" passes, "1 2 x" fails.
template <typename T>
bool ReadAll(std::istringstream& in, std::vector<T>& out) {
    T value{};
    while (in >> value) {
        out.push_back(value);
    }
    return !out.empty() && in.eof();
}

// Exactly one value: a second token on the line, as in "30 40", makes it fail.
template <typename T>
bool ReadOne(std::istringstream& in, T& out) {
    std::string rest;
    return static_cast<bool>(in >> out) && !(in >> rest);
}

// The performance seed of one window: distinct for every seed, label and
// window number, so no two windows share their noise.
uint64_t WindowSeed(uint32_t seed, int label, int window, int kind) {
    // Each part has its own bits: kind 0-1, window 2-19, label + 1 from 20, seed from 32. They
    // stay apart while window is below 262144. Seed 1, label 0, window 3, kind 1 gives
    // 0x10010000D.
    return (uint64_t{seed} << 32) ^ (static_cast<uint64_t>(label + 1) << 20) ^
           (static_cast<uint64_t>(window) << 2) ^ static_cast<uint64_t>(kind);
}

Window Cut(const Recipe& recipe, const LabelRecipe& entry, uint64_t seed, float tempoJitter) {
    Random random(seed);
    Performance performance;
    performance.motion = entry.motion;
    performance.beats = entry.beats;
    // Tempo is drawn before phase; swapping the draws or adding one ahead of them changes every
    // window.
    performance.bpm = random.Uniform(recipe.minBpm, recipe.maxBpm);
    performance.startPhase = random.Uniform(0.0f, 1.0f);
    // Perform starts its own Random from this seed. With the plain seed it would draw the same
    // numbers that chose the tempo and phase here.
    performance.seed = seed ^ 0x5DEECE66Dull;
    performance.tempoJitter = tempoJitter;
    const std::vector<Sample> samples = Perform(performance, recipe.numSamples);
    Window window;
    window.label = entry.label;
    // The window is labelled with the phase at its newest sample; Perform gives -1 for one-shots.
    window.phase = samples.empty() ? -1.0f : samples.back().phase;
    for (const Sample& s : samples) {
        window.values.insert(window.values.end(), s.values, s.values + kValues);
    }
    return window;
}

}  // namespace

// Fills a local copy, so *recipe is untouched on failure. Keys left out keep the struct's
// defaults; a repeated single-value key takes the last line, while repeated seed lines add to the
// list.
bool ParseRecipe(const std::string& text, Recipe* recipe, std::string* error) {
    Recipe parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures the line counter by reference, so the checks after the loop report the last line
    // read.
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = "line " + std::to_string(number) + ": " + why;
        }
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) {
            continue;
        }
        bool ok = true;
        if (key == "groovy" || key == "oneshot") {
            LabelRecipe entry;
            std::string motion;
            ok = static_cast<bool>(in >> entry.label >> motion) &&
                 MotionFromName(motion, &entry.motion);
            if (ok && key == "groovy") {
                // Groovies need a periodic motion and labels 0-99; one-shots take 100-299 and no
                // beats, so the label alone tells the kind.
                ok = ReadOne(in, entry.beats) && entry.beats > 0 && IsPeriodic(entry.motion) &&
                     entry.label >= 0 && entry.label < 100;
            } else if (ok) {
                std::string rest;
                ok = !(in >> rest) && !IsPeriodic(entry.motion) && entry.label >= 100 &&
                     entry.label < 300;
            }
            // Labels are unique over the whole recipe; a repeat is refused as a bad line.
            for (const LabelRecipe& other : parsed.labels) {
                ok = ok && other.label != entry.label;
            }
            if (ok) {
                parsed.labels.push_back(entry);
            }
        } else if (key == "tempo") {
            ok = static_cast<bool>(in >> parsed.minBpm) && ReadOne(in, parsed.maxBpm) &&
                 parsed.minBpm > 0.0f && parsed.maxBpm >= parsed.minBpm;
        } else if (key == "train_seeds") {
            ok = ReadAll(in, parsed.trainSeeds);
        } else if (key == "eval_seeds") {
            ok = ReadAll(in, parsed.evalSeeds);
        } else if (key == "windows") {
            ok = ReadOne(in, parsed.windowsPerSeed) && parsed.windowsPerSeed > 0;
        } else if (key == "position_windows") {
            ok = ReadOne(in, parsed.positionWindowsPerSeed) && parsed.positionWindowsPerSeed > 0;
        } else if (key == "eval_tempo_jitter") {
            ok = ReadOne(in, parsed.evalTempoJitter) && parsed.evalTempoJitter >= 0.0f;
        } else if (key == "downscale") {
            ok = ReadOne(in, parsed.downscale) && parsed.downscale > 0.0f;
        } else if (key == "C") {
            ok = ReadOne(in, parsed.c) && parsed.c > 0.0;
        } else if (key == "svr_C") {
            ok = ReadOne(in, parsed.svrC) && parsed.svrC > 0.0;
        } else if (key == "gamma") {
            ok = ReadOne(in, parsed.gamma) && parsed.gamma > 0.0;
        } else if (key == "epsilon") {
            ok = ReadOne(in, parsed.epsilon) && parsed.epsilon >= 0.0;
        } else {
            return fail("unknown key " + key);
        }
        if (!ok) {
            return fail("bad " + key + " line");
        }
    }
    // A classifier needs two classes to tell apart.
    if (parsed.labels.size() < 2) {
        return fail("a recipe needs at least two labels");
    }
    if (parsed.trainSeeds.empty() || parsed.evalSeeds.empty()) {
        return fail("a recipe needs train_seeds and eval_seeds");
    }
    // Held-out windows must never be trained on.
    for (uint32_t seed : parsed.evalSeeds) {
        if (std::find(parsed.trainSeeds.begin(), parsed.trainSeeds.end(), seed) !=
            parsed.trainSeeds.end()) {
            return fail("eval seed " + std::to_string(seed) + " is also a training seed");
        }
    }
    *recipe = parsed;
    return true;
}

bool LoadRecipe(const std::string& path, Recipe* recipe, std::string* error) {
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(path, text, &reason)) {
        if (error != nullptr) {
            *error = path + ": " + reason;
        }
        return false;
    }
    if (!ParseRecipe(text, recipe, error)) {
        if (error != nullptr) {
            *error = path + ": " + *error;
        }
        return false;
    }
    return true;
}

// Ordered by seed, then label, then window number. Two seeds, three labels and 30 windows per seed
// give 180 windows.
std::vector<Window> ClassificationWindows(const Recipe& recipe, const std::vector<uint32_t>& seeds,
                                          float tempoJitter) {
    std::vector<Window> windows;
    for (uint32_t seed : seeds) {
        for (const LabelRecipe& entry : recipe.labels) {
            for (int w = 0; w < recipe.windowsPerSeed; ++w) {
                windows.push_back(
                    Cut(recipe, entry, WindowSeed(seed, entry.label, w, 0), tempoJitter));
            }
        }
    }
    return windows;
}

// Kind 1 in the seed keeps these windows different from the classification windows of the same
// seed, label and number, which use kind 0.
std::vector<Window> PositionWindows(const Recipe& recipe, const LabelRecipe& groovy,
                                    const std::vector<uint32_t>& seeds, float tempoJitter) {
    std::vector<Window> windows;
    for (uint32_t seed : seeds) {
        for (int w = 0; w < recipe.positionWindowsPerSeed; ++w) {
            windows.push_back(
                Cut(recipe, groovy, WindowSeed(seed, groovy.label, w, 1), tempoJitter));
        }
    }
    return windows;
}

}  // namespace gesturegen
