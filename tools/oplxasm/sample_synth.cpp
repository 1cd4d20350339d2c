/*
 * Turns a kind name and a map of numeric parameters into 16-bit samples at kSynthRate. Synthesise
 * checks the length, converts times to sample counts, then runs one branch per kind. Tone, noise,
 * swell and chirp compute each sample as a double and round it through Clip, while babble hands
 * its notes to singer::VoiceSynth. The noise state is local to a call and starts from the seed
 * key, so a request repeats its noise exactly.
 */
#include "sample_synth.h"

#include <algorithm>
#include <cmath>

#include "singer_voice.h"

namespace oplxasm {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Key(const std::map<std::string, double>& keys, const char* name, double fallback) {
    const auto found = keys.find(name);
    return found != keys.end() ? found->second : fallback;
}

// A small linear-congruential generator: the noise is part of the content.
struct Noise {
    uint32_t state;
    double Next() {
        // Unsigned wrap-around is the generator's modulus; changing either constant changes every
        // noise and swell sample.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^23, less 1, give [-1, 1): from state 0 the first value is about
        // -0.528.
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

int16_t Clip(double value) {
    return static_cast<int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
}

// Linear attack and release around a flat middle.
double Envelope(uint32_t i, uint32_t count, uint32_t attack, uint32_t release) {
    // Where attack and release overlap the smaller gain wins. With count 3200 and release 320 the
    // fade starts after sample 2880 and ends at 1/320, not zero.
    double gain = 1.0;
    if (attack > 0 && i < attack) {
        gain = static_cast<double>(i) / attack;
    }
    if (release > 0 && i + release > count) {
        gain = std::min(gain, static_cast<double>(count - i) / release);
    }
    return gain;
}

}  // namespace

bool Synthesise(const std::string& kind, const std::map<std::string, double>& keys,
                std::vector<int16_t>& out, std::string& error) {
    const double ms = Key(keys, "ms", 100.0);
    // Written as a negated range so that NaN is refused too; the lower bound keeps count at 32 or
    // more, so dividing by it is defined.
    if (!(ms >= 1.0 && ms <= 60000.0)) {
        error = "ms must lie between 1 and 60000";
        return false;
    }
    const auto count = static_cast<uint32_t>(ms * kSynthRate / 1000.0);
    const double amplitude = std::clamp(Key(keys, "amp", 12000.0), 0.0, 32767.0);
    const auto attack = static_cast<uint32_t>(Key(keys, "attack", 2.0) * kSynthRate / 1000.0);
    const auto release = static_cast<uint32_t>(Key(keys, "release", 10.0) * kSynthRate / 1000.0);
    // Cleared before the kind is checked, so an unknown kind leaves it empty, while a bad ms
    // leaves it untouched.
    out.clear();
    out.reserve(count);
    if (kind == "tone") {
        const double hz = Key(keys, "hz", 1000.0);
        for (uint32_t i = 0; i < count; ++i) {
            out.push_back(Clip(amplitude * Envelope(i, count, attack, release) *
                               std::sin(2.0 * kPi * hz * i / kSynthRate)));
        }
    } else if (kind == "noise" || kind == "swell") {
        Noise noise{static_cast<uint32_t>(Key(keys, "seed", 1.0))};
        // The swell rises over its first half and falls over its second, a
        // crowd's roar; plain noise keeps the attack and release given.
        const bool swell = kind == "swell";
        double low = 0.0;
        for (uint32_t i = 0; i < count; ++i) {
            const double gain =
                swell ? std::sin(kPi * i / count) : Envelope(i, count, attack, release);
            // One-pole low-pass: a softer, crowd-like colour.
            low += 0.25 * (noise.Next() - low);
            out.push_back(Clip(amplitude * gain * low * 2.0));
        }
    } else if (kind == "chirp") {
        const double from = Key(keys, "from", 400.0);
        const double to = Key(keys, "to", 1600.0);
        double phase = 0.0;
        for (uint32_t i = 0; i < count; ++i) {
            const double hz = from + (to - from) * i / count;
            // Phase is summed in cycles because the frequency changes: sin(2 pi hz t) with a
            // moving hz would sweep too far.
            phase += hz / kSynthRate;
            out.push_back(Clip(amplitude * Envelope(i, count, attack, release) *
                               std::sin(2.0 * kPi * phase)));
        }
    } else if (kind == "babble") {
        // Syllables of the synthetic singer on one pitch, vowels in turn.
        const double pitch = Key(keys, "pitch", 50.0);
        const auto syllables = static_cast<uint32_t>(std::max(1.0, Key(keys, "syllables", 6.0)));
        singer::VoiceSynth voice(kSynthRate);
        const char vowels[] = {'a', 'e', 'o', 'i', 'u'};
        const uint32_t each = count / syllables;
        for (uint32_t s = 0; s < syllables; ++s) {
            singer::Note note;
            note.midi = static_cast<float>(pitch);
            note.samples = each * 3 / 4;
            note.vowel = vowels[s % 5];
            note.amplitude = static_cast<float>(amplitude) * 0.5f;
            note.onsetSamples = note.samples / 8;
            voice.Sing(note, out);
            voice.Rest(each - note.samples, out);
        }
        // The division drops a remainder: 3200 samples in 6 syllables give 533 each, 3198 in all.
        // This makes the length exactly count.
        out.resize(count, 0);
    } else {
        error = "unknown sample kind " + kind;
        return false;
    }
    return true;
}

}  // namespace oplxasm
