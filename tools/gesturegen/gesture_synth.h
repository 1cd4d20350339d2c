#pragma once

// Synthetic dance gestures for training and testing the gesture classifier:
// per label a six-value trajectory (remote then nunchuk acceleration in g,
// gravity turned by a base pose plus a motion of its own) sampled at 200 Hz,
// with seeded noise and jitter. Groovy moves are periodic, one cycle lasting
// their beat count at the given tempo; the one-shots are a fast shake (200),
// a circle (202), and a single swing to either side (100) or thrust away
// (101) from a still pose. Everything is deterministic for a seed.

#include <cstdint>
#include <string>
#include <vector>

namespace gesturegen {

constexpr int kSampleRate = 200;
constexpr int kValues = 6;
constexpr int kLabelShake = 200;
constexpr int kLabelCircle = 202;
constexpr int kLabelSwing = 100;
constexpr int kLabelThrust = 101;

// The motions the synthesiser knows, by the name a recipe gives them.
enum class Motion : int {
    kSideStep,
    kBodyRoll,
    kShoulderPop,
    kHipSway,
    // The tutorial's hip-hop groovies.
    kCrissCross,
    kSwing,
    kRoller,
    kPoint,
    kShake,
    kCircle,
    kSideSwing,
    kThrust,
};
// False for an unknown name.
bool MotionFromName(const std::string& name, Motion* motion);
const char* MotionName(Motion motion);
bool IsPeriodic(Motion motion);

struct Sample {
    float values[kValues];
    // The groovy's phase in [0, 1) at this sample; -1 for one-shots and
    // still windows.
    float phase;
};

// The project's own small generator: the same numbers on every host.
class Random {
public:
    explicit Random(uint64_t seed);
    uint32_t Next();
    // Uniform in [lo, hi).
    float Uniform(float lo, float hi);
    // Roughly normal, mean 0 and deviation 1.
    float Normal();

private:
    uint64_t state_;
};

struct Performance {
    Motion motion = Motion::kSideStep;
    int beats = 4;            // beats per cycle (periodic motions)
    float bpm = 120.0f;       // tempo (periodic motions)
    float startPhase = 0.0f;  // phase of the first sample
    uint64_t seed = 1;        // noise, pose and amplitude jitter
    // Tempo drift: the tempo wanders by up to this share while performing.
    float tempoJitter = 0.0f;
};

// `count` samples of the performance.
std::vector<Sample> Perform(const Performance& performance, int count);
// A remote and nunchuk held still in a seeded pose, with sensor noise.
std::vector<Sample> Still(uint64_t seed, int count);

}  // namespace gesturegen
