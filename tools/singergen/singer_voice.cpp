#include "singer_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace singer {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Harmonic amplitudes fall as 1/h³: about −18 dB per octave, so the
// fundamental stays the strongest partial even after the formants.
constexpr int kMaxHarmonics = 96;

struct TiltTable {
    double weight[kMaxHarmonics + 1];
    TiltTable() {
        weight[0] = 0.0;
        for (int h = 1; h <= kMaxHarmonics; ++h) {
            weight[h] = 1.0 / (static_cast<double>(h) * h * h);
        }
    }
    double operator[](int h) const { return weight[h]; }
};
const TiltTable kTilt;

struct Formants {
    double hz[3];
    double bandwidth[3];
};

Formants VowelFormants(char vowel) {
    switch (vowel) {
        case 'e':
            return {{530.0, 1840.0, 2480.0}, {60.0, 90.0, 120.0}};
        case 'i':
            return {{270.0, 2290.0, 3010.0}, {60.0, 90.0, 120.0}};
        case 'o':
            return {{570.0, 840.0, 2410.0}, {60.0, 90.0, 120.0}};
        case 'u':
            return {{300.0, 870.0, 2240.0}, {60.0, 90.0, 120.0}};
        default:
            return {{730.0, 1090.0, 2440.0}, {60.0, 90.0, 120.0}};
    }
}

int16_t Clip(double value) {
    return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

}  // namespace

VoiceSynth::VoiceSynth(uint32_t sampleRate, Timbre timbre)
    : mRate(sampleRate == 0 ? 22050 : sampleRate), mTimbre(timbre) {}

void VoiceSynth::Rest(uint32_t samples, std::vector<int16_t>& out) {
    out.insert(out.end(), samples, 0);
}

void VoiceSynth::Sing(const Note& note, std::vector<int16_t>& out) {
    const Formants formants = VowelFormants(note.vowel);
    const double rate = static_cast<double>(mRate);
    // Two-pole resonators, scaled to unit gain at their centre.
    double a1[3];
    double a2[3];
    double gain[3];
    for (int f = 0; f < 3; ++f) {
        const double r = std::exp(-std::numbers::pi * formants.bandwidth[f] / rate);
        const double theta = kTwoPi * formants.hz[f] / rate;
        a1[f] = 2.0 * r * std::cos(theta);
        a2[f] = -r * r;
        gain[f] = (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(2.0 * theta) + r * r);
    }
    const double onset = static_cast<double>(note.onsetSamples);
    for (uint32_t i = 0; i < note.samples; ++i) {
        const double vibrato = note.vibratoCents * std::sin(kTwoPi * mVibratoPhase) / 1200.0;
        const double hz = 440.0 * std::pow(2.0, (note.midi - 69.0) / 12.0 + vibrato);
        double envelope = 1.0;
        if (onset > 0.0) {
            const double fromStart = static_cast<double>(i) / onset;
            const double toEnd = static_cast<double>(note.samples - i) / onset;
            envelope = std::min({1.0, fromStart, toEnd});
        }
        double value = 0.0;
        if (mTimbre == Timbre::kSine) {
            value = std::sin(kTwoPi * mPhase);
        } else {
            // Band-limited pulse: every harmonic below Nyquist, tilted.
            double source = 0.0;
            const int harmonics = std::min(kMaxHarmonics, static_cast<int>((rate * 0.5) / hz));
            for (int h = 1; h <= harmonics; ++h) {
                source += std::sin(kTwoPi * mPhase * h) * kTilt[h];
            }
            double shaped = 0.0;
            for (int f = 0; f < 3; ++f) {
                const double y = gain[f] * source + a1[f] * mState[f][0] + a2[f] * mState[f][1];
                mState[f][1] = mState[f][0];
                mState[f][0] = y;
                shaped += y;
            }
            value = 0.7 * source + 0.3 * shaped / 3.0;
        }
        out.push_back(Clip(note.amplitude * envelope * value));
        mPhase += hz / rate;
        mPhase -= std::floor(mPhase);
        mVibratoPhase += note.vibratoHz / rate;
        mVibratoPhase -= std::floor(mVibratoPhase);
    }
}

void AddNoise(std::vector<int16_t>& samples, float snrDb, uint32_t seed) {
    if (samples.empty()) {
        return;
    }
    double power = 0.0;
    for (int16_t s : samples) {
        power += static_cast<double>(s) * s;
    }
    power /= static_cast<double>(samples.size());
    const double noiseRms = std::sqrt(power / std::pow(10.0, snrDb / 10.0));
    // Uniform noise in [-1, 1) has an RMS of 1/√3.
    const double scale = noiseRms * std::sqrt(3.0);
    uint32_t state = seed == 0 ? 1u : seed;
    for (int16_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        const double uniform = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        s = Clip(static_cast<double>(s) + scale * uniform);
    }
}

}  // namespace singer
