#pragma once

// A deterministic synthetic singer. Everything is computed from the request:
// no host time, no host randomness, so the same request gives the same samples
// on every machine.

#include <cstdint>
#include <vector>

namespace singer {

enum class Timbre {
    kSine,   // the fundamental alone
    kPulse,  // a glottal pulse train with a steep spectral tilt through vowel formants
};

struct Note {
    float midi = 60.0f;         // sung note (MIDI number, fractional allowed)
    uint32_t samples = 0;       // length at the synthesiser's rate
    char vowel = 'a';           // a, e, i, o or u; other letters sing 'a'
    float vibratoCents = 0.0f;  // peak deviation
    float vibratoHz = 5.5f;
    float amplitude = 8000.0f;  // peak of the fundamental, in sample units
    uint32_t onsetSamples = 0;  // linear rise at the start (and the same fall at the end)
};

class VoiceSynth {
public:
    explicit VoiceSynth(uint32_t sampleRate = 22050, Timbre timbre = Timbre::kPulse);

    // Appends the note to `out`. Phases carry on between notes, so a line of
    // notes has no clicks between them.
    void Sing(const Note& note, std::vector<int16_t>& out);
    // Appends silence.
    void Rest(uint32_t samples, std::vector<int16_t>& out);

private:
    uint32_t mRate;
    Timbre mTimbre;
    double mPhase = 0.0;         // fundamental phase in cycles
    double mVibratoPhase = 0.0;  // vibrato phase in cycles
    // Resonator states of the three formant filters.
    double mState[3][2] = {};
};

// Adds seeded white noise so that the signal-to-noise ratio of the whole
// signal is `snrDb`.
void AddNoise(std::vector<int16_t>& samples, float snrDb, uint32_t seed);

}  // namespace singer
