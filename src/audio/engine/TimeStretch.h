#pragma once

// Changes a signal's duration without changing its pitch: a synchronous
// overlap-add in the time domain. The input is gathered in windows of N
// samples; per window the lag L (N/2 to N) at which the signal best matches
// itself is found, and one stretch of L samples is repeated or removed with a
// linear cross-fade, whichever keeps the produced length closer to the ratio.
// It sits in a voice's input section and may give more or fewer samples than
// it takes.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;

class TimeStretch final : public PlugIn {
public:
    static constexpr const char* kSamplesName = "qz::audio::core::TimeStretch - Samples Buffers";
    static constexpr int kDrainFadeSamples = 16;
    static constexpr float kUnlinkedLowest = 0.75f;
    static constexpr float kUnlinkedHighest = 1.5f;

    enum State : int {
        kStatePassThrough = 0,
        kStateStretching = 1,
        kStateDrain = 2,
        kStatePlayOut = 3,
    };

    struct TSChanData {
        float mTimingError = 0.0f;  // output produced minus output wanted, in samples
        float* mpInput[2] = {};
        float* mpOutput = nullptr;
        int mLag = 0;
        int mBacklog = 0;
        int mReadOffset = 0;
    };

    struct AutoCorrData {
        float mEnergy = 0.0f;
        int mLag = 0;
        u8 mValid = 0;
    };

    explicit TimeStretch(const PlugInBase& base) : PlugIn(base) {}

    void ReleaseEvent() override;

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    // The window in samples for a rate and a window length: truncated, then
    // moved to the nearest multiple of 8.
    static int WindowSamples(float sampleRate, float milliseconds);

    static float Correlate(const float* a, const float* b, int n);
    void CalcAutocorr(const float* cur, const float* other, int lag, AutoCorrData* data) const;
    float CalcNormdCorr(const float* cur, const float* other, int lag,
                        const AutoCorrData& data) const;
    int FindCorrPeak(const float* cur, const float* other) const;
    int DetermineAction(TSChanData* channel, int lag) const;
    void CrossFade(const float* cur, const float* other, float* destination, int action) const;
    void ApplyAction(const float* cur, const float* other, TSChanData* channel, int action);
    static int TransferData(TSChanData* channel, int n, float* destination);
    void Reset();

    TSChanData* Channels() const { return mpChannels; }

    Param mAttributeValues[1];
    float mRatio = 1.0f;
    float mCachedRatio = 1.0f;
    float mWindowMilliseconds = 9.0f;
    int mChannelCount = 0;
    int mLinked = 0;
    int mN = 0;
    int m3N = 0;
    int mStep = 16;
    int mFill = 0;
    int mRequested = 0;
    int mWanted = 0;
    int mSmallestBacklog = 0;
    int mState = kStatePassThrough;
    u32 mInputBytes = 0;
    u32 mOutputBytes = 0;
    u8 mCurrent = 0;
    void* mpSamples = nullptr;
    float* mpSum[2] = {};
    TSChanData* mpChannels = nullptr;

private:
    void MoveInputDataToBuffers(int channel, int k1, int k2, int fill, const float* source);
    static void Compact(TSChanData* channel);
    void Append(TSChanData* channel, const float* source, int count) const;
};

}  // namespace qz::audio::core
