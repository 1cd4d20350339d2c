#pragma once

// Runs every voice's plug-in chain once per 256-sample block on the audio
// thread, outside the System lock. The chain's data flows through the input
// buffer; a plug-in that writes the output buffer swaps the two. A voice's
// input section may deliver short pulls, which the mixer gathers into one
// whole block before the rest of the chain runs.

#include "audio/engine/PlugInDesc.h"
#include "audio/engine/SampleBuffer.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class PlugIn;
class System;
class Voice;
struct PlugInLocationDesc;
struct VoiceListNode;

struct MixerExecuteParams {
    double mBlockTime = 0.0;
    VoiceListNode* mpVoices = nullptr;
    float mOutputRate = 0.0f;
    u16 mNumVoices = 0;
};

class Mixer {
public:
    static constexpr u32 kChannels = 64;
    static constexpr u32 kAreaFloats = kChannels * kBlockSamples;

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void SwapBuffers();
    void LoadPlugIn(const PlugInLocationDesc* location, PlugIn* plugIn,
                    PlugInPreProcess* preProcess, PlugInProcess* process, void* unused) const;
    BufferStatus Execute(MixerExecuteParams* params);
    BufferStatus ProcessInputPlugIns(PlugInLocationDesc* locations, VoiceListNode* node,
                                     Voice* voice);
    // Whether the chain may go on after a plug-in had no data.
    bool HandleBufferStatusUnavailable(Voice* voice, PlugIn* plugIn, int samples);

    alignas(16) float mData[3][kAreaFloats];
    double mBlockTime = 0.0;
    System* mpSystem = nullptr;
    SampleBuffer* mpInput = nullptr;
    SampleBuffer* mpOutput = nullptr;
    SampleBuffer* mpAccumulation = nullptr;
    MixerExecuteParams* mpParams = nullptr;
    u32 mTicks = 0;
    u32 mSampleCount = 0;
    float mSampleRate = 0.0f;
    float mPitchFactor = 1.0f;
    u8 mChannelCount = 0;

private:
    void CreateBuffers();

    SampleBuffer mBufferRecords[3];
};

}  // namespace qz::audio::core
