#include "audio/engine/ReverbModel1.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/EffectDesc.h"
#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr int kPrimeLimit = 14000;
constexpr float kHighestPreparedRate = 48000.0f;

// Damping of the comb feedback against distance, measured at three rates and
// interpolated between them: larger rooms damp more.
constexpr float kG1SampleRates[3] = {10000.0f, 25000.0f, 50000.0f};
constexpr int kG1Points = 9;
constexpr float kG1Distances[kG1Points] = {0.0f,  12.5f, 25.0f, 37.5f, 50.0f,
                                           62.5f, 75.0f, 87.5f, 100.0f};
constexpr float kG1Values[3][kG1Points] = {
    {0.0f, 0.03f, 0.07f, 0.11f, 0.14f, 0.16f, 0.18f, 0.22f, 0.24f},
    {0.0f, 0.12f, 0.23f, 0.30f, 0.35f, 0.40f, 0.43f, 0.46f, 0.50f},
    {0.0f, 0.31f, 0.45f, 0.53f, 0.57f, 0.61f, 0.64f, 0.67f, 0.70f},
};

struct AllPassSetting {
    float gain;
    float seconds;
};
constexpr AllPassSetting kAllPassShort = {0.63f, 0.0066666668f};
constexpr AllPassSetting kAllPassMiddle = {0.7f, 0.006f};
constexpr AllPassSetting kAllPassLong = {0.7777778f, 0.0054f};

constexpr std::array<float, ReverbModel1::kPrimeCount> MakePrimes() {
    std::array<bool, kPrimeLimit> composite{};
    std::array<float, ReverbModel1::kPrimeCount> primes{};
    int count = 0;
    for (int i = 2; i < kPrimeLimit; ++i) {
        if (composite[static_cast<size_t>(i)]) {
            continue;
        }
        primes[static_cast<size_t>(count++)] = static_cast<float>(i);
        for (int j = i * i; j < kPrimeLimit; j += i) {
            composite[static_cast<size_t>(j)] = true;
        }
    }
    return primes;
}

}  // namespace

const std::array<float, ReverbModel1::kPrimeCount>& ReverbModel1::Primes() {
    static constexpr std::array<float, kPrimeCount> kPrimes = MakePrimes();
    static_assert(kPrimes[kPrimeCount - 1] == 13999.0f, "the table ends at the last prime");
    return kPrimes;
}

PlugInDescRunTime* ReverbModel1::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 2.0, 2.0, 80.0),   // constructor: largest space (m)
        MakeParameter(kParamFloat, 0.0, 0.0, 100.0),  // reverb time (s), 0 = off
        MakeParameter(kParamFloat, 15.0, 2.0, 80.0),  // space size (m)
        MakeParameter(kParamFloat, 1.0, 0.0, 100.0),  // brightness
    };
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d = MakeEffectDesc("ReverbModel1", MakePlugInId('R', 'M', '1', '0'),
                                             &GetSize, &CreateInstance, &Process, parameters, 1, 3);
        static const s8 channelMaps[] = {1, kChannelsAny, kChannelsEnd, kChannelsEnd};
        d.mpChannelMaps = channelMaps;
        return d;
    }();
    return &desc;
}

u32 ReverbModel1::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(ReverbModel1);
}

int ReverbModel1::CalculateNumAllPasses(int channels) {
    if (channels == 1) {
        return 1;
    }
    return channels == 2 || channels == 4 ? 2 : 3;
}

void ReverbModel1::CalculateCombDistances(float* size, float* distances) {
    *size = std::clamp(*size, kSmallestSize, kLargestSize);
    float dMin = *size / 1.25f;
    float dMax = 1.5f * dMin;
    if (dMax > 100.0f) {
        dMin = 66.666664f;
        dMax = 100.0f;
        *size = 1.25f * dMin;
    }
    const float step = (dMax - dMin) / 5.0f;
    distances[0] = dMin;
    for (int i = 1; i < kCombs - 1; ++i) {
        distances[i] = distances[i - 1] + step;
    }
    distances[kCombs - 1] = dMax;
}

void ReverbModel1::CalculateCombDelays(const float* distances, int* delays, float sampleRate) {
    const std::array<float, kPrimeCount>& primes = Primes();
    const float rate = std::min(sampleRate, kHighestPreparedRate);
    // The index is shared and only moves forward, so the six delays are
    // distinct primes even when two distances round to the same one.
    int index = 0;
    for (int i = 0; i < kCombs; ++i) {
        const float samples = distances[i] / kSpeedOfSound * rate;
        while (index < kPrimeCount - 1 && !(primes[static_cast<size_t>(index)] > samples)) {
            ++index;
        }
        float prime = primes[static_cast<size_t>(index)];
        if (index < kPrimeCount - 1) {
            ++index;
        }
        if (sampleRate > kHighestPreparedRate) {
            prime = std::floor(sampleRate / kHighestPreparedRate * prime);
        }
        delays[i] = FToI::Round(prime);
    }
}

void ReverbModel1::CalculateG1Values(float* g1, float sampleRate, const float* distances) {
    const float rate = std::clamp(sampleRate, kG1SampleRates[0], kG1SampleRates[2]);
    float y[kG1Points];
    if (rate <= kG1SampleRates[1]) {
        const float w = (kG1SampleRates[1] - rate) / 15000.0f;
        for (int j = 0; j < kG1Points; ++j) {
            y[j] = w * kG1Values[0][j] + (1.0f - w) * kG1Values[1][j];
        }
    } else {
        const float w = (kG1SampleRates[2] - rate) / 25000.0f;
        for (int j = 0; j < kG1Points; ++j) {
            y[j] = w * kG1Values[1][j] + (1.0f - w) * kG1Values[2][j];
        }
    }
    for (int i = 0; i < kCombs; ++i) {
        int k = 1;
        while (k < kG1Points - 1 && distances[i] > kG1Distances[k]) {
            ++k;
        }
        const float f = (kG1Distances[k] - distances[i]) / 12.5f;
        g1[i] = (1.0f - f) * y[k] + f * y[k - 1];
    }
    const float brightness = mAttributeValues[kBrightness].GetFloat();
    if (brightness != mCachedBrightness) {
        // Brighter rooms damp less; the division always leaves G1 below 1.
        const float q = std::max(brightness, g1[kCombs - 1] + 0.001f);
        for (int i = 0; i < kCombs; ++i) {
            mCombs[i].mReset = &CombFilter::CombFilterResetFunc;
            mCombs[i].mReset(&mCombs[i]);
            g1[i] /= q;
            if (!mCombLines[i].ResizeNeeded(mCombDelays[i] + 3)) {
                mCombLines[i].Reset(mCombDelays[i] + 1);
            }
        }
    }
}

void ReverbModel1::CalculateG2Values(float* g2, const float* g1) const {
    const float time = mAttributeValues[kReverbTime].GetFloat();
    const float g = 1.0f - kShortestTime / std::max(time, kShortestTime);
    for (int i = 0; i < kCombs; ++i) {
        g2[i] = g * (1.0f - g1[i]);
    }
}

int ReverbModel1::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    ReverbModel1* self = PlugIn::Construct<ReverbModel1>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mState = kStateOff;
    self->mSampleRate = self->mpSystem->mSampleRate;
    self->mNumAllPasses = static_cast<u8>(CalculateNumAllPasses(self->mChannels));
    self->mCachedTime = 0.0f;
    self->mCachedBrightness = 1.0f;
    self->mCachedRate = 0.0f;
    self->mSizeCached = 0;

    int capacity[kCombs] = {};
    if (constructorParams != nullptr) {
        float size = constructorParams[0].GetFloat();
        float distances[kCombs];
        int delays[kCombs];
        CalculateCombDistances(&size, distances);
        CalculateCombDelays(distances, delays, self->mSampleRate);
        for (int i = 0; i < kCombs; ++i) {
            capacity[i] = delays[i] + 3;
        }
    }
    // A line that gets no memory here is given it by the first configuration
    // that needs it; until then it is never run.
    for (int i = 0; i < kCombs; ++i) {
        self->mCombLines[i].Init(1, capacity[i], 2);
    }
    for (int i = 0; i < self->mNumAllPasses; ++i) {
        self->mAllPassLines[i].Init(1, 0, 1);
    }
    const int channels = self->mChannels;
    self->mAllPassOutputGain = channels > 4 ? 2.0f / static_cast<float>(channels - 1)
                                            : 2.0f / static_cast<float>(std::max(channels, 1));
    self->mAllPassesConfigured = 0;
    if (self->mpSystem->mTimerManager.AddTimer(&self->mTimer, &ReverbModel1::QzacTimerClient, self,
                                               "ReverbModel1", kTimerStageAfterCommands,
                                               kTimerVisible) != 0) {
        return 0;
    }
    self->mTimerRegistered = 1;
    return 1;
}

void ReverbModel1::ReleaseEvent() {
    for (DelayLine& line : mCombLines) {
        line.Release();
    }
    for (int i = 0; i < mNumAllPasses; ++i) {
        mAllPassLines[i].Release();
    }
    if (mTimerRegistered != 0) {
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
}

void ReverbModel1::ResetLines() {
    for (int i = 0; i < kCombs; ++i) {
        mCombLines[i].Reset(mCombDelays[i] + 1);
        mCombs[i].mReset = &CombFilter::CombFilterResetFunc;
        mCombs[i].mReset(&mCombs[i]);
    }
    for (int i = 0; i < mNumAllPasses; ++i) {
        mAllPassLines[i].Reset(mAllPassDelays[i]);
        mAllPasses[i].mReset = &AllPassFilter::AllPassFilterResetFunc;
        mAllPasses[i].mReset(&mAllPasses[i]);
    }
}

void ReverbModel1::QzacTimerClient(void* context, float /*seconds*/) {
    ReverbModel1* self = static_cast<ReverbModel1*>(context);
    self->mSampleRate = self->mpSystem->mSampleRate;
    if (self->mAttributeValues[kReverbTime].GetFloat() > 0.0f) {
        if (self->mState == kStateComputed) {
            self->mLinesReady = static_cast<u8>(self->ConfigureModel());
            self->mState = kStateApplied;
        }
    } else if (self->mCachedTime > 0.0f) {
        // Switched off: no old tail survives into the next switch-on.
        self->ResetLines();
    }
}

int ReverbModel1::ConfigureModel() {
    for (int i = 0; i < kCombs; ++i) {
        const int m = mCombDelays[i];
        mCombs[i].SetGains(-mG1[i], -mG2[i], -mG1[i], 1.0f / 6.0f);
        DelayLine& line = mCombLines[i];
        if (line.mpBuffer == nullptr || line.GetDelay() != m + 1) {
            const int grown =
                line.mpBuffer == nullptr ? line.Init(1, m + 3, 2) : line.Resize(m + 3);
            if (grown == 0) {
                return 0;
            }
            line.Reset(m + 1);
        }
    }
    if (mAllPassesConfigured == 0) {
        for (int i = 0; i < mNumAllPasses; ++i) {
            const int d = mAllPassDelays[i];
            mAllPasses[i].SetGains(mAllPassGains[i], mAllPassOutputGain);
            DelayLine& line = mAllPassLines[i];
            const int grown =
                line.mpBuffer == nullptr ? line.Init(1, d + 2, 1) : line.Resize(d + 2);
            if (grown == 0) {
                return 0;
            }
            line.Reset(d);
        }
        mAllPassesConfigured = 1;
    }
    return 1;
}

void ReverbModel1::ConfigModelProcSide() {
    if (mState != kStateConfigRequested) {
        return;
    }
    bool sizeChanged = false;
    float size = mAttributeValues[kSpaceSize].GetFloat();
    if (mSizeCached == 0 || size != mCachedSize) {
        CalculateCombDistances(&size, mCombDistances);
        mAttributeValues[kSpaceSize].SetFloat(size);
        CalculateCombDelays(mCombDistances, mCombDelays, mSampleRate);
        CalculateG1Values(mG1, mSampleRate, mCombDistances);
        sizeChanged = true;
    } else if (mSampleRate != mCachedRate) {
        CalculateCombDelays(mCombDistances, mCombDelays, mSampleRate);
        CalculateG1Values(mG1, mSampleRate, mCombDistances);
        mAllPassesConfigured = 0;
    } else if (mAttributeValues[kBrightness].GetFloat() != mCachedBrightness) {
        CalculateG1Values(mG1, mSampleRate, mCombDistances);
    }
    CalculateG2Values(mG2, mG1);

    if (mAllPassesConfigured == 0) {
        const AllPassSetting* settings[kMaxAllPasses] = {};
        if (mNumAllPasses == 1) {
            settings[0] = &kAllPassMiddle;
        } else if (mNumAllPasses == 2) {
            settings[0] = &kAllPassShort;
            settings[1] = &kAllPassLong;
        } else {
            settings[0] = &kAllPassShort;
            settings[1] = &kAllPassMiddle;
            settings[2] = &kAllPassLong;
        }
        for (int i = 0; i < mNumAllPasses; ++i) {
            mAllPassGains[i] = settings[i]->gain;
            mAllPassDelays[i] = FToI::Round(settings[i]->seconds * mSampleRate);
        }
    } else if (sizeChanged) {
        for (int i = 0; i < mNumAllPasses; ++i) {
            mAllPassLines[i].Reset(mAllPassDelays[i]);
        }
    }
    mCachedTime = mAttributeValues[kReverbTime].GetFloat();
    mCachedSize = mAttributeValues[kSpaceSize].GetFloat();
    mCachedBrightness = mAttributeValues[kBrightness].GetFloat();
    mCachedRate = mSampleRate;
    mSizeCached = 1;
    mState = kStateComputed;
}

void ReverbModel1::UpdateLatencyAndDecay() {
    // The time for the tail to fall by ten decades, in samples.
    const float m5 = static_cast<float>(mCombDelays[kCombs - 1]);
    float decay = m5;
    if (mG2[0] > 0.0f) {
        decay = m5 * (1.0f - 10.0f / std::log10(mG2[0]));
    }
    float longest = 0.0f;
    float largestGain = 0.0f;
    for (int i = 0; i < mNumAllPasses; ++i) {
        longest = std::max(longest, static_cast<float>(mAllPassDelays[i]));
        largestGain = std::max(largestGain, mAllPassGains[i]);
    }
    if (largestGain > 0.0f) {
        decay += longest * (1.0f - 10.0f / std::log10(largestGain));
    }
    mLatency = 0.0f;
    SetDecay(decay);
}

bool ReverbModel1::SettingsChanged() const {
    return mAttributeValues[kReverbTime].GetFloat() != mCachedTime || mSizeCached == 0 ||
           mAttributeValues[kSpaceSize].GetFloat() != mCachedSize ||
           mAttributeValues[kBrightness].GetFloat() != mCachedBrightness ||
           mSampleRate != mCachedRate;
}

void ReverbModel1::ClearOutputChannels(Mixer* mixer) const {
    for (u32 c = 0; c < mChannels; ++c) {
        float* row = mixer->mpInput->LockChannel(c);
        std::fill(row, row + kBlockSamples, 0.0f);
    }
}

BufferStatus ReverbModel1::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    ReverbModel1* self = static_cast<ReverbModel1*>(plugIn);
    if (self->mState == kStateApplied) {
        self->UpdateLatencyAndDecay();
        self->mState = kStateRunning;
    }
    if (self->mAttributeValues[kReverbTime].GetFloat() <= 0.0f) {
        self->ClearOutputChannels(mixer);
        self->mState = kStateOff;
        return kBufferAvailable;
    }
    if (self->SettingsChanged()) {
        if (self->mState == kStateOff) {
            self->ClearOutputChannels(mixer);
            self->mState = kStateConfigRequested;
            self->ConfigModelProcSide();
            return kBufferAvailable;
        }
        self->mState = kStateConfigRequested;
    }

    StackMemoryHandle handle;
    auto* scratch = self->mLinesReady != 0
                        ? static_cast<float*>(self->mpSystem->mpStackAllocator->Alloc(
                              &handle, kLocalBufferFloats * static_cast<int>(sizeof(float))))
                        : nullptr;
    if (scratch == nullptr) {
        // Lines without their memory are never run: silence until a
        // configuration succeeds.
        self->ClearOutputChannels(mixer);
        self->ConfigModelProcSide();
        return kBufferAvailable;
    }
    for (int i = 0; i < kCombs; ++i) {
        self->mCombs[i].mApply = &CombFilter::CombFilterApplyFunc;
        self->mCombs[i].mReset = &CombFilter::CombFilterResetFunc;
        self->mCombLines[i].SetFilter(&self->mCombs[i]);
        self->mCombLines[i].SetLocalBuffer(scratch, kLocalBufferFloats);
    }
    for (int i = 0; i < self->mNumAllPasses; ++i) {
        self->mAllPasses[i].mApply = &AllPassFilter::AllPassFilterApplyFunc;
        self->mAllPasses[i].mReset = &AllPassFilter::AllPassFilterResetFunc;
        self->mAllPassLines[i].SetFilter(&self->mAllPasses[i]);
        self->mAllPassLines[i].SetLocalBuffer(scratch, kLocalBufferFloats);
    }

    const int n = static_cast<int>(kBlockSamples);
    for (int i = 0; i < kCombs; ++i) {
        self->mCombLines[i].ApplyFilter(n, mixer->mpInput, mixer->mpOutput,
                                        i == 0 ? IFilter::kOutputWrite : IFilter::kOutputAdd);
    }
    mixer->SwapBuffers();

    // The comb sum in input channel 0 feeds every all-pass; each writes
    // output channel 0, which is then copied to the channels it serves.
    const auto allPass = [&](int index) {
        self->mAllPassLines[index].ApplyFilter(n, mixer->mpInput, mixer->mpOutput,
                                               IFilter::kOutputWrite);
    };
    const auto copyTo = [&](u32 channel) {
        const float* row0 = mixer->mpOutput->LockChannel(0);
        std::copy(row0, row0 + kBlockSamples, mixer->mpOutput->LockChannel(channel));
    };
    const int channels = self->mChannels;
    if (channels == 1) {
        allPass(0);
    } else if (channels == 2) {
        allPass(1);
        copyTo(1);
        allPass(0);
    } else if (channels == 4) {
        allPass(1);
        copyTo(1);
        copyTo(3);
        allPass(0);
        copyTo(2);
    } else {
        allPass(2);
        copyTo(2);
        copyTo(4);
        allPass(1);
        copyTo(1);
        allPass(0);
        copyTo(3);
        for (u32 c = 5; c < std::max<u32>(6, self->mChannels); ++c) {
            float* row = mixer->mpOutput->LockChannel(c);
            std::fill(row, row + kBlockSamples, 0.0f);
        }
    }
    mixer->SwapBuffers();
    self->mpSystem->mpStackAllocator->Free(&handle);
    self->ConfigModelProcSide();
    return kBufferAvailable;
}

}  // namespace qz::audio::core
