#pragma once

// The deterministic synthesiser of the demo banks' samples: tone-burst
// clicks, enveloped noise, chirps, a crowd swell and a vowel babble. Mono,
// 16-bit, at 32 kHz; the same request always gives the same samples.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oplxasm {

constexpr uint32_t kSynthRate = 32000;

// `kind` is tone, noise, chirp, swell or babble; `keys` its parameters (hz,
// ms, amp, from, to, seed, attack, release, pitch, syllables). False with
// `error` set for an unknown kind or a bad value.
bool Synthesise(const std::string& kind, const std::map<std::string, double>& keys,
                std::vector<int16_t>& out, std::string& error);

}  // namespace oplxasm
