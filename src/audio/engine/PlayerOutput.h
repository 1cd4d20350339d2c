#pragma once

// What the source players share: their plug-in descriptor, the block of
// last output values laid out after the player, describing their output to
// the mixer, and the short fade from the last output value to silence after
// a stop, so a stop never clicks.

#include "audio/engine/Mixer.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

// A player takes whatever channel count it is given as its output.
extern const s8 kPlayerChannelMaps[4];

// The descriptor of a player-class plug-in whose entry points are the
// player's own static GetSize, CreateInstance, PreProcess and Process.
template <typename Player>
PlugInDescRunTime MakePlayerDesc(const char* name, u32 id, ParameterDescRunTime* parameters,
                                 const PlugInEventDesc* events, u8 constructorParamCount,
                                 u8 attributeCount, u8 eventCount) {
    PlugInDescRunTime d;
    d.mpName = name;
    d.mGetSize = &Player::GetSize;
    d.mCreateInstance = &Player::CreateInstance;
    d.mPreProcess = &Player::PreProcess;
    d.mProcess = &Player::Process;
    d.mpChannelMaps = kPlayerChannelMaps;
    d.mpParameters = parameters;
    d.mpEvents = events;
    d.mId = id;
    d.mClass = kPlugInClassPlayer;
    d.mConstructorParamCount = constructorParamCount;
    d.mAttributeCount = attributeCount;
    d.mEventCount = eventCount;
    d.mPlayer = 1;
    return d;
}

// Bytes of a player of `playerBytes` followed by one last output value per
// channel, each piece aligned to `alignment`.
u32 PlayerWithLastSamplesSize(u32 playerBytes, u32 channels, u32 alignment);

// Steps *cursor (at the player) past the player and its last output values,
// the same layout PlayerWithLastSamplesSize counts, and returns those values
// set to 0.
float* PlaceLastSamples(u8*& cursor, u32 playerBytes, u32 channels, u32 alignment);

// Remembers sample n - 1 of the first min(channels, configured) rows of the
// mixer's input as the values a later stop fades from; n must be above 0.
void KeepLastSamples(Mixer* mixer, u32 channels, u32 configured, float* lastSamples, int n);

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
