#pragma once

// A multi-channel delay line: one ring of `stride` samples per channel with a
// shared write position, driven block by block by an IFilter. For each block
// the line copies the samples the filter will read (its taps) into a local
// buffer the owner lends it, lets the filter compute the block and what
// enters the line, and writes that back into the ring. Reads are aligned to
// 32 samples; when the delay is shorter than the block, the tap runs straight
// into the values the filter is writing, so short delays need no special
// case.

#include "audio/engine/IFilter.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class SampleBuffer;
class System;

class DelayLine {
public:
    static constexpr const char* kBufferName = "qz::audio::core::DelayLine::DelayBuffer";
    static constexpr u32 kBufferAlignment = 128;
    static constexpr int kFadeSamples = 128;
    static constexpr int kReadAlignment = 32;

    struct ChannelPointers {
        float* mpStart = nullptr;
        float* mpEnd = nullptr;
        float* mpPresent = nullptr;  // the place delay 0 names
    };

    struct Tap {
        int mDelay = 0;
        int mLength = 0;
        int mOrder = 0;  // which tap is read in this place (the older first)
        float* mpData = nullptr;
    };

    DelayLine() = default;
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;
    ~DelayLine() { Release(); }

    // 1, or 0 when the ring cannot be allocated (the line is left as it was).
    int Init(int channels, int maximumDelay, int tapExtent);
    // Grows the ring for `maximumDelay`, keeping the newest history. 1, or 0
    // when a larger ring cannot be allocated (the line is left as it was).
    int Resize(int maximumDelay);
    bool ResizeNeeded(int delay) const;
    void Release();

    void SetFilter(IFilter* filter) { mpFilter = filter; }
    void SetLocalBuffer(float* buffer, int floats) {
        mpLocalBuffer = buffer;
        mLocalBufferSize = floats;
    }

    // Restarts the line at `delay` in constant time: the ring is not cleared,
    // history that was never written since reads as silence.
    void Reset(int delay);
    // A different delay takes effect with a cross-fade over the next block's
    // first 128 samples.
    void SetDelay(int delay);
    int GetDelay() const { return mDelay; }
    int GetMaximumDelay() const { return mMaximumDelay; }
    // The longest delay the owner may set now.
    int GetValidDelaySamples() const;

    void ApplyFilter(int count, const SampleBuffer* input, const SampleBuffer* output,
                     IFilter::FilterOutputMode mode);

    float* mpBuffer = nullptr;
    IFilter* mpFilter = nullptr;
    float* mpLocalBuffer = nullptr;
    int mLocalBufferSize = 0;
    int mMaximumDelay = 0;
    int mTapExtent = 0;
    int mStride = 0;
    int mValidLength = 0;
    int mCleanLength = 0;
    int mDelay = 0;
    int mPreviousDelay = 0;
    int mChannels = 0;
    int mWritePosition = 0;
    u8 mDelayChanged = 0;

private:
    ChannelPointers CalcChannelPointers(int channel, int offset) const;
    float* GetPointerToDelay(const ChannelPointers& pointers, int delay) const;
    int ReadData(const ChannelPointers& pointers, float* destination, int delay, int count) const;
    void WriteData(const ChannelPointers& pointers, const float* source, int offset,
                   int count) const;
    float* LoadTaps(const ChannelPointers& pointers, Tap* taps, int tapCount) const;
    int MarshalDelayData(int channel, int count, int offset, IFilter::LocationParams* location);
    void IncrementalClean(int count, int offset, IFilter::LocationParams* location) const;
    float* AllocateRing(int channels, int stride) const;
};

}  // namespace qz::audio::core
