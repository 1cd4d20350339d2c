#pragma once

// The motion mode of adfgen: clips of procedural dance motion (hip sway,
// steps, arm swing, a knee bounce and a head bob, each a cycle of some beats)
// sampled at 30 frames a second on a character figure's skeleton, with every
// channel fitted per chunk to the cheapest encoding that stays within half a
// degree or half a unit.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adf_writer.h"
#include "figure.h"
#include "timing_recipe.h"

namespace adfgen {

// Fitting tolerances: rotation channels in quarter turns (half a degree),
// translation channels in the figure's units.
constexpr double kRotationTolerance = 0.5 / 90.0;
constexpr double kTranslationTolerance = 0.5;

// Frames a chunk covers at most; neighbouring chunks share a frame.
constexpr int kMotionFramesPerChunk = 16;

struct BonePose {
    std::array<double, 3> translation{};
    std::array<double, 4> rotation{0.0, 0.0, 0.0, 1.0};  // x, y, z, w
};

// The local pose of every bone of the figure, part after part, `seconds`
// into a clip with these moves.
std::vector<BonePose> EvaluateMotion(const mdfgen::Figure& figure, const std::vector<Move>& moves,
                                     double tempo, double seconds);

// The three rotation channel values of a unit quaternion: the first two in
// [0, 2], the third within two quarter turns of `nearC2`, so that a channel
// stays continuous from frame to frame.
std::array<double, 3> EncodeRotation(const std::array<double, 4>& q, double nearC2);

// The cheapest channel whose decoded samples (t = 0 ... n - 1) stay within
// `tolerance` of `samples`: a polynomial of degree 0-3 (groups 1-4), else
// 16-bit samples (group 8).
Channel FitChannel(const std::vector<double>& samples, int outputIndex, double tolerance);

// A clip of `frames` frames of the moves, one part per part of the
// skeleton `figure` (its id the part class). The game drives a model's part
// with the clip part of its id, bone by bone in the part's order, so a
// figure of `folded` that carries later parts' bones in one of its parts
// (Dorian's legs and feet ride in his head part) gets them driven when that
// clip part carries them after the skeleton's part's own bones: the part
// must begin with those, and its further bones are posed as the skeleton's
// bones of their names (else as its own). False with a reason when a part's
// id is not 0-3, a folded figure's part does not fit the skeleton's, or the
// channels do not fit a chunk or their part class.
bool BuildMotionClip(uint32_t nameHash, int frames, const mdfgen::Figure& figure,
                     const std::vector<mdfgen::Figure>& folded, const std::vector<Move>& moves,
                     double tempo, Clip& clip, std::string* error);

// The timing bank of the recipe with every name that a motion rule matches
// given full motion on the skeleton and the folded figures.
bool BuildMotionBank(const TimingRecipe& recipe, const mdfgen::Figure& figure,
                     const std::vector<mdfgen::Figure>& folded, Bank& bank, std::string* error);

// The moves of the first motion rule matching a name, or null.
const MotionRule* FindMotion(const TimingRecipe& recipe, const std::string& name);

}  // namespace adfgen
