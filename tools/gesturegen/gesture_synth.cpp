#include "gesture_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gesturegen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Vec {
    double x, y, z;
};

// Gravity as a still sensor reads it, turned by a pitch (about x) and a roll
// (about z) in radians.
Vec Gravity(double pitch, double roll) {
    return {std::sin(roll), -std::cos(roll) * std::cos(pitch), std::cos(roll) * std::sin(pitch)};
}

struct Pose {
    double remotePitch, remoteRoll, nunchukPitch, nunchukRoll;
};

// Each motion holds the controllers its own way and moves them in more than
// one axis at once, so that some axis changes fast at every phase: a window
// of any part of the cycle is far from still.
Pose BasePose(Motion motion) {
    switch (motion) {
        case Motion::kSideStep:
            return {0.0, 0.0, 0.0, 0.0};
        case Motion::kBodyRoll:
            return {0.6, 0.0, 0.6, 0.0};
        case Motion::kShoulderPop:
            return {0.0, 0.6, 0.0, -0.6};
        case Motion::kHipSway:
            return {-0.5, -0.4, -0.5, 0.4};
        case Motion::kCrissCross:
            return {0.3, -0.6, 0.3, 0.6};
        case Motion::kSwing:
            return {-0.7, 0.0, -0.7, 0.0};
        case Motion::kRoller:
            return {0.0, -0.8, 0.0, 0.8};
        case Motion::kPoint:
            return {0.9, 0.3, -0.3, -0.4};
        case Motion::kShake:
            return {0.2, 0.0, 0.0, 0.0};
        case Motion::kCircle:
            return {0.0, 0.3, 0.0, 0.0};
        case Motion::kSideSwing:
        case Motion::kThrust:
            return {0.0, 0.0, 0.0, 0.0};
    }
    return {};
}

// One push and one stop over u in [0, 1), nearly square as a hand's are;
// 0 outside.
double Pulse(double u) {
    if (u < 0.0 || u >= 1.0) {
        return 0.0;
    }
    return std::clamp(1.6 * std::sin(kTwoPi * u), -1.0, 1.0);
}

// The motion's acceleration on top of gravity at cycle angle `a` (periodic
// motions; `beats` bounces per cycle) or at time `t` seconds (one-shots).
void AddMotion(Motion motion, double a, int beats, double t, double hz, double amp, Vec& r,
               Vec& n) {
    const double beat = static_cast<double>(beats) * a;
    switch (motion) {
        case Motion::kSideStep:
            // Both hands swing side to side with a dip on every beat.
            r.x += amp * 1.1 * std::sin(a);
            n.x += amp * 1.1 * std::sin(a);
            r.y += amp * 0.6 * std::cos(beat);
            n.y += amp * 0.6 * std::cos(beat);
            break;
        case Motion::kBodyRoll:
            // The hands roll in the y-z plane, half a turn apart.
            r.y += amp * 0.9 * std::cos(a);
            r.z += amp * 0.9 * std::sin(a);
            n.y -= amp * 0.9 * std::cos(a);
            n.z -= amp * 0.9 * std::sin(a);
            r.x += amp * 0.4 * std::sin(beat);
            break;
        case Motion::kShoulderPop:
            // Sharp alternating pops up and down on the beat.
            r.y += amp * 1.2 * std::sin(beat) * std::fabs(std::sin(beat));
            n.y -= amp * 1.2 * std::sin(beat) * std::fabs(std::sin(beat));
            r.z += amp * 0.6 * std::cos(a);
            n.z += amp * 0.6 * std::sin(a);
            break;
        case Motion::kHipSway:
            // The nunchuk hand sways wide in x-z, the remote follows lightly.
            n.x += amp * 1.1 * std::sin(a);
            n.z += amp * 0.8 * std::cos(a);
            r.z += amp * 0.7 * std::sin(a);
            r.x -= amp * 0.5 * std::cos(beat);
            break;
        case Motion::kCrissCross:
            // The hands cross in front and open again, each the other's
            // mirror, with a lift on every beat.
            r.x += amp * 1.2 * std::sin(a);
            n.x -= amp * 1.2 * std::sin(a);
            r.z += amp * 0.5 * std::cos(beat);
            n.z += amp * 0.5 * std::cos(beat);
            break;
        case Motion::kSwing:
            // Both arms swing forward and back together, dipping on the
            // beat.
            r.z += amp * 1.2 * std::sin(a);
            n.z += amp * 1.2 * std::sin(a);
            r.y += amp * 0.5 * std::cos(beat);
            n.y += amp * 0.5 * std::cos(beat);
            break;
        case Motion::kRoller:
            // The forearms roll round each other, one turn a beat, while
            // the body leans forward and back once a cycle.
            r.x += amp * 0.9 * std::cos(beat);
            r.y += amp * 0.9 * std::sin(beat);
            n.x -= amp * 0.9 * std::cos(beat);
            n.y -= amp * 0.9 * std::sin(beat);
            r.z += amp * 0.6 * std::sin(a);
            n.z += amp * 0.6 * std::sin(a);
            break;
        case Motion::kPoint:
            // The remote hand points out on the beat, left then right; the
            // nunchuk hand rests on the hip and bobs.
            r.x += amp * 1.3 * std::sin(beat) * std::fabs(std::sin(beat));
            r.z += amp * 0.6 * std::cos(a);
            n.y += amp * 0.4 * std::cos(beat);
            break;
        case Motion::kShake:
            r.x += amp * 2.2 * std::sin(kTwoPi * hz * t);
            r.y += amp * 0.6 * std::sin(kTwoPi * hz * 2.0 * t);
            break;
        case Motion::kCircle:
            r.x += amp * 1.5 * std::cos(kTwoPi * hz * t);
            r.y += amp * 1.5 * std::sin(kTwoPi * hz * t);
            break;
        case Motion::kSideSwing:
            // A push to one side, then as hard a stop: the remote reads the
            // push against the move (a swing to the right reads -x first).
            r.x -= amp * 2.0 * Pulse(hz * t);
            break;
        case Motion::kThrust:
            // Away from the player (+z) and stopped.
            r.z += amp * 2.0 * Pulse(hz * t);
            break;
    }
}

}  // namespace

bool MotionFromName(const std::string& name, Motion* motion) {
    for (Motion m : {Motion::kSideStep, Motion::kBodyRoll, Motion::kShoulderPop, Motion::kHipSway,
                     Motion::kCrissCross, Motion::kSwing, Motion::kRoller, Motion::kPoint,
                     Motion::kShake, Motion::kCircle, Motion::kSideSwing, Motion::kThrust}) {
        if (name == MotionName(m)) {
            *motion = m;
            return true;
        }
    }
    return false;
}

const char* MotionName(Motion motion) {
    switch (motion) {
        case Motion::kSideStep:
            return "side-step";
        case Motion::kBodyRoll:
            return "body-roll";
        case Motion::kShoulderPop:
            return "shoulder-pop";
        case Motion::kHipSway:
            return "hip-sway";
        case Motion::kCrissCross:
            return "crisscross";
        case Motion::kSwing:
            return "swing";
        case Motion::kRoller:
            return "roller";
        case Motion::kPoint:
            return "point";
        case Motion::kShake:
            return "shake";
        case Motion::kCircle:
            return "circle";
        case Motion::kSideSwing:
            return "side-swing";
        case Motion::kThrust:
            return "thrust";
    }
    return "?";
}

bool IsPeriodic(Motion motion) {
    return motion != Motion::kShake && motion != Motion::kCircle && motion != Motion::kSideSwing &&
           motion != Motion::kThrust;
}

Random::Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

uint32_t Random::Next() {
    // SplitMix64.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

float Random::Uniform(float lo, float hi) {
    const double unit = static_cast<double>(Next()) / 4294967296.0;
    return static_cast<float>(lo + (hi - lo) * unit);
}

float Random::Normal() {
    // Irwin-Hall: the sum of twelve uniforms less six.
    double sum = 0.0;
    for (int k = 0; k < 12; ++k) {
        sum += static_cast<double>(Next()) / 4294967296.0;
    }
    return static_cast<float>(sum - 6.0);
}

std::vector<Sample> Perform(const Performance& performance, int count) {
    Random random(performance.seed);
    const Pose base = BasePose(performance.motion);
    const double wobble = 0.08;
    const Pose pose = {
        base.remotePitch + wobble * random.Normal(), base.remoteRoll + wobble * random.Normal(),
        base.nunchukPitch + wobble * random.Normal(), base.nunchukRoll + wobble * random.Normal()};
    const double amp = random.Uniform(0.85f, 1.15f);
    // One-shots have a speed of their own, with jitter.
    const double hz = performance.motion == Motion::kShake ? random.Uniform(6.5f, 9.0f)
                                                           : random.Uniform(1.3f, 2.0f);
    const double oneShotStart = random.Uniform(0.0f, 1.0f);
    const double drift = random.Uniform(0.0f, 1.0f) * kTwoPi;
    const double noise = 0.04;
    // A swing or thrust lasts 0.17-0.26 s and lies whole inside the samples,
    // still before and after; a swing goes either way. The side is drawn
    // last and for swings only, so the other motions keep their numbers.
    const bool pulse =
        performance.motion == Motion::kSideSwing || performance.motion == Motion::kThrust;
    const double pulseHz = 3.0 * hz;
    const double pulseStart =
        oneShotStart * std::max(0.0, static_cast<double>(count) / kSampleRate - 1.0 / pulseHz);
    const double side =
        performance.motion == Motion::kSideSwing && random.Uniform(0.0f, 1.0f) < 0.5f ? -1.0 : 1.0;

    const int beats = performance.beats > 0 ? performance.beats : 1;
    const double cyclesPerSecond = static_cast<double>(performance.bpm) / 60.0 / beats;
    double phase = performance.startPhase;
    std::vector<Sample> samples(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        Vec r = Gravity(pose.remotePitch, pose.remoteRoll);
        Vec n = Gravity(pose.nunchukPitch, pose.nunchukRoll);
        const double a = kTwoPi * phase;
        if (pulse) {
            AddMotion(performance.motion, a, beats, t - pulseStart, pulseHz, side * amp, r, n);
        } else {
            AddMotion(performance.motion, a, beats, t + oneShotStart, hz, amp, r, n);
        }
        Sample& s = samples[static_cast<size_t>(i)];
        const double values[kValues] = {r.x, r.y, r.z, n.x, n.y, n.z};
        for (int v = 0; v < kValues; ++v) {
            s.values[v] = static_cast<float>(values[v] + noise * random.Normal());
        }
        s.phase = IsPeriodic(performance.motion) ? static_cast<float>(phase) : -1.0f;
        // The tempo wanders slowly around the given one.
        const double rate =
            cyclesPerSecond * (1.0 + performance.tempoJitter * std::sin(drift + 0.7 * t));
        phase += rate / kSampleRate;
        phase -= std::floor(phase);
    }
    return samples;
}

std::vector<Sample> Still(uint64_t seed, int count) {
    Random random(seed);
    const Vec r = Gravity(0.5 * random.Normal(), 0.5 * random.Normal());
    const Vec n = Gravity(0.5 * random.Normal(), 0.5 * random.Normal());
    std::vector<Sample> samples(static_cast<size_t>(count > 0 ? count : 0));
    for (Sample& s : samples) {
        const double values[kValues] = {r.x, r.y, r.z, n.x, n.y, n.z};
        for (int v = 0; v < kValues; ++v) {
            s.values[v] = static_cast<float>(values[v] + 0.01 * random.Normal());
        }
        s.phase = -1.0f;
    }
    return samples;
}

}  // namespace gesturegen
