#pragma once

// What the source players share: describing their output to the mixer, and
// the short fade from the last output value to silence after a stop, so a
// stop never clicks.

#include "audio/engine/Mixer.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

inline void ReportOutput(Mixer* mixer, u32 samples, float rate, u8 channels) {
    mixer->mSampleCount = samples;
    mixer->mSampleRate = rate;
    mixer->mChannelCount = channels;
}

// Writes min(*left, requested) samples of each of `channels` rows of the
// mixer's input: rows below `configured` ramp from their last value towards
// 0 by last / *left per sample (the last values move along), the others are
// silent. *left counts down; the count written is returned.
u32 FadeToSilence(Mixer* mixer, u32 channels, u32 configured, float* lastSamples, u8* left,
                  u32 requested);

}  // namespace qz::audio::core
