#include "audio/engine/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/FToI.h"
#include "audio/engine/LinearAlloc.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr u32 kChannelDataAlignment = 8;
constexpr u32 kSamplesAlignment = 16;

}  // namespace

PlugInDescRunTime* TimeStretch::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 9.0, 1.0, 15.0),   // constructor: window (ms)
        MakeParameter(kParamWhole, 0.0, 0.0, 1.0),    // constructor: linked channels
        MakeParameter(kParamWhole, 16.0, 1.0, 32.0),  // constructor: coarse search step
        MakeParameter(kParamFloat, 1.0, 0.5, 2.0),    // ratio (output length / input length)
    };
    static const s8 channelMaps[] = {kChannelsSet, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "TimeStretch";
        d.mGetSize = &TimeStretch::GetSize;
        d.mCreateInstance = &TimeStretch::CreateInstance;
        d.mPreProcess = &TimeStretch::PreProcess;
        d.mProcess = &TimeStretch::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('T', 'S', 't', '0');
        d.mClass = kPlugInClassTimeFlow;
        d.mConstructorParamCount = 3;
        d.mAttributeCount = 1;
        return d;
    }();
    return &desc;
}

u32 TimeStretch::GetSize(const PlugInConfig1* config) {
    u32 size = 0;
    LinearAllocAddSize(size, sizeof(TimeStretch), kChannelDataAlignment);
    LinearAllocAddSize(size, config->mChannels * static_cast<u32>(sizeof(TSChanData)),
                       kChannelDataAlignment);
    return size;
}

int TimeStretch::WindowSamples(float sampleRate, float milliseconds) {
    const int n = std::max(FToI::Round(std::trunc(sampleRate * milliseconds / 1000.0f)), 0);
    const int remainder = n % 8;
    const int rounded = remainder >= 5 ? n + (8 - remainder) : n - remainder;
    // A window shorter than one step of 8 would leave nothing to search.
    return std::max(rounded, 8);
}

int TimeStretch::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    TimeStretch* self = PlugIn::Construct<TimeStretch>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    float milliseconds = 9.0f;
    int linked = 0;
    int step = 16;
    if (constructorParams != nullptr) {
        milliseconds = std::clamp(constructorParams[0].GetFloat(), 1.0f, 15.0f);
        linked = FToI::Round(constructorParams[1].GetFloat()) == 1 ? 1 : 0;
        step = std::clamp(FToI::Round(constructorParams[2].GetFloat()), 1, 32);
    }
    self->mWindowMilliseconds = milliseconds;
    self->mLinked = linked;
    self->mStep = step;
    self->mChannelCount = self->mChannels;
    self->mN = WindowSamples(self->mpSystem->mSampleRate, milliseconds);
    self->m3N = 3 * self->mN;
    self->mInputBytes = AlignUp(static_cast<u32>(self->mN) * sizeof(float), 16);
    self->mOutputBytes = AlignUp(static_cast<u32>(self->m3N) * sizeof(float), 16);

    u8* cursor = reinterpret_cast<u8*>(self);
    LinearAlloc(cursor, sizeof(TimeStretch), kChannelDataAlignment);
    self->mpChannels = reinterpret_cast<TSChanData*>(LinearAlloc(
        cursor, self->mChannels * static_cast<u32>(sizeof(TSChanData)), kChannelDataAlignment));
    for (int c = 0; c < self->mChannelCount; ++c) {
        new (&self->mpChannels[c]) TSChanData;
    }

    const u32 perChannel = 2 * self->mInputBytes + self->mOutputBytes;
    const u32 total = static_cast<u32>(self->mChannelCount) * perChannel +
                      (linked != 0 ? 2 * self->mInputBytes : 0u);
    // Without its sample memory the plug-in cannot run: creation fails.
    u8* samples = static_cast<u8*>(self->mpSystem->Alloc(total, kSamplesName, kSamplesAlignment));
    if (samples == nullptr) {
        return 0;
    }
    std::memset(samples, 0, total);
    self->mpSamples = samples;
    for (int c = 0; c < self->mChannelCount; ++c) {
        u8* base = samples + static_cast<u32>(c) * perChannel;
        self->mpChannels[c].mpInput[0] = reinterpret_cast<float*>(base);
        self->mpChannels[c].mpInput[1] = reinterpret_cast<float*>(base + self->mInputBytes);
        self->mpChannels[c].mpOutput = reinterpret_cast<float*>(base + 2 * self->mInputBytes);
    }
    if (linked != 0) {
        u8* base = samples + static_cast<u32>(self->mChannelCount) * perChannel;
        self->mpSum[0] = reinterpret_cast<float*>(base);
        self->mpSum[1] = reinterpret_cast<float*>(base + self->mInputBytes);
    }
    self->mState = kStatePassThrough;
    self->mRatio = 1.0f;
    self->mCachedRatio = self->mAttributeValues[0].GetFloat();
    self->Reset();
    return 1;
}

void TimeStretch::ReleaseEvent() {
    if (mpSamples != nullptr) {
        mpSystem->Free(mpSamples);
        mpSamples = nullptr;
    }
}

void TimeStretch::Reset() {
    mFill = 0;
    mCurrent = 0;
    for (int c = 0; c < mChannelCount; ++c) {
        mpChannels[c].mTimingError = 0.0f;
        mpChannels[c].mBacklog = 0;
        mpChannels[c].mReadOffset = 0;
    }
}

float TimeStretch::Correlate(const float* a, const float* b, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

void TimeStretch::CalcAutocorr(const float* cur, const float* other, int lag,
                               AutoCorrData* data) const {
    const int n = mN;
    float energy = 0.0f;
    if (data->mValid == 0) {
        energy = Correlate(cur + lag, cur + lag, n - lag) + Correlate(other, other, lag);
    } else {
        // Moving the lagged window only trades the samples that leave it for
        // those that enter it.
        const int from = data->mLag;
        energy = data->mEnergy;
        if (lag > from) {
            energy -= Correlate(cur + from, cur + from, lag - from);
            energy += Correlate(other + from, other + from, lag - from);
        } else {
            energy -= Correlate(other + lag, other + lag, from - lag);
            energy += Correlate(cur + lag, cur + lag, from - lag);
        }
    }
    data->mEnergy = energy;
    data->mLag = lag;
    data->mValid = 1;
}

float TimeStretch::CalcNormdCorr(const float* cur, const float* other, int lag,
                                 const AutoCorrData& data) const {
    if (!(data.mEnergy > 0.0f)) {
        return 0.0f;
    }
    const int n = mN;
    const float sum = Correlate(cur, cur + lag, n - lag) + Correlate(cur + n - lag, other, lag);
    return sum / data.mEnergy;
}

int TimeStretch::FindCorrPeak(const float* cur, const float* other) const {
    const int half = mN / 2;
    const int step = mStep;
    const int count = (half + step - 1) / step;
    const int remainder = half % step;

    AutoCorrData data;
    AutoCorrData bestData;
    float best = -1.0f;
    int bestLag = half;
    int bestIndex = 0;
    for (int i = 0; i < count; ++i) {
        const int lag = half + i * step;
        CalcAutocorr(cur, other, lag, &data);
        const float c = CalcNormdCorr(cur, other, lag, data);
        if (c > best) {
            best = c;
            bestLag = lag;
            bestIndex = i;
            bestData = data;
        }
    }

    const int coarseLag = bestLag;
    const int upward = bestIndex == count - 1 ? remainder - 1 : step - 1;
    data = bestData;
    for (int k = 1; k <= upward; ++k) {
        const int lag = coarseLag + k;
        CalcAutocorr(cur, other, lag, &data);
        const float c = CalcNormdCorr(cur, other, lag, data);
        if (!(c > best)) {
            break;
        }
        best = c;
        bestLag = lag;
    }
    if (bestLag != coarseLag) {
        return bestLag;
    }
    const int downward = bestIndex == 0 ? 0 : step - 1;
    data = bestData;
    for (int k = 1; k <= downward; ++k) {
        const int lag = coarseLag - k;
        CalcAutocorr(cur, other, lag, &data);
        const float c = CalcNormdCorr(cur, other, lag, data);
        if (!(c > best)) {
            break;
        }
        best = c;
        bestLag = lag;
    }
    return bestLag;
}

int TimeStretch::DetermineAction(TSChanData* channel, int lag) const {
    const float r = mRatio;
    const float e = channel->mTimingError;
    const float n = static_cast<float>(mN);
    const float l = static_cast<float>(lag);
    if (r < 1.0f) {
        const float whole = e + (1.0f - r) * 2.0f * n;
        const float removed = whole - l;
        if (std::fabs(whole) < std::fabs(removed)) {
            channel->mTimingError = whole;
            return 0;
        }
        channel->mTimingError = removed;
        return -lag;
    }
    const float whole = e + (1.0f - r) * n;
    const float repeated = whole + l;
    if (std::fabs(whole) < std::fabs(repeated)) {
        channel->mTimingError = whole;
        return 0;
    }
    channel->mTimingError = repeated;
    return lag;
}

void TimeStretch::CrossFade(const float* cur, const float* other, float* destination,
                            int action) const {
    const int n = mN;
    const int m = action < 0 ? -action : action;
    const auto x = [&](int i) { return i < n ? cur[i] : other[i - n]; };
    const float step = 1.0f / static_cast<float>(n);
    float w = action > 0 ? 1.0f : 0.0f;
    const float delta = action > 0 ? -step : step;
    for (int t = 0; t < n; ++t) {
        destination[t] = w * x(t + m) + (1.0f - w) * x(t);
        w += delta;
    }
}

void TimeStretch::Compact(TSChanData* channel) {
    if (channel->mReadOffset != 0 && channel->mBacklog > 0) {
        std::memmove(channel->mpOutput, channel->mpOutput + channel->mReadOffset,
                     static_cast<size_t>(channel->mBacklog) * sizeof(float));
    }
    channel->mReadOffset = 0;
}

void TimeStretch::Append(TSChanData* channel, const float* source, int count) const {
    // The output buffer holds 3N; anything that would not fit is dropped
    // rather than written past it.
    const int n = std::clamp(count, 0, m3N - channel->mBacklog);
    std::memcpy(channel->mpOutput + channel->mBacklog, source,
                static_cast<size_t>(n) * sizeof(float));
    channel->mBacklog += n;
}

void TimeStretch::ApplyAction(const float* cur, const float* other, TSChanData* channel,
                              int action) {
    Compact(channel);
    const int n = mN;
    const int free = m3N - channel->mBacklog;
    if (mRatio >= 1.0f) {
        if (action > 0 && free >= n + action) {
            Append(channel, cur, action);
            CrossFade(cur, other, channel->mpOutput + channel->mBacklog, action);
            channel->mBacklog += n;
        } else {
            Append(channel, cur, n);
        }
    } else if (action < 0 && free >= n) {
        CrossFade(cur, other, channel->mpOutput + channel->mBacklog, action);
        channel->mBacklog += n;
        Append(channel, other - action, n + action);
    } else {
        Append(channel, cur, n);
        Append(channel, other, n);
    }
}

int TimeStretch::TransferData(TSChanData* channel, int n, float* destination) {
    const int count = std::clamp(n, 0, channel->mBacklog);
    std::memcpy(destination, channel->mpOutput + channel->mReadOffset,
                static_cast<size_t>(count) * sizeof(float));
    channel->mBacklog -= count;
    channel->mReadOffset = channel->mBacklog > 0 ? channel->mReadOffset + count : 0;
    return count;
}

void TimeStretch::MoveInputDataToBuffers(int channel, int k1, int k2, int fill,
                                         const float* source) {
    TSChanData& data = mpChannels[channel];
    float* cur = data.mpInput[mCurrent];
    float* other = data.mpInput[mCurrent ^ 1];
    std::memcpy(cur + fill, source, static_cast<size_t>(k1) * sizeof(float));
    std::memcpy(other + (fill + k1 - mN), source + k1, static_cast<size_t>(k2) * sizeof(float));
    if (mLinked == 0) {
        return;
    }
    float* sumCur = mpSum[mCurrent];
    float* sumOther = mpSum[mCurrent ^ 1];
    if (channel == 0) {
        std::memcpy(sumCur + fill, source, static_cast<size_t>(k1) * sizeof(float));
        std::memcpy(sumOther + (fill + k1 - mN), source + k1,
                    static_cast<size_t>(k2) * sizeof(float));
        return;
    }
    for (int i = 0; i < k1; ++i) {
        sumCur[fill + i] += source[i];
    }
    for (int i = 0; i < k2; ++i) {
        sumOther[fill + k1 - mN + i] += source[k1 + i];
    }
}

int TimeStretch::PreProcess(PlugIn* plugIn, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    TimeStretch* self = static_cast<TimeStretch*>(plugIn);
    const float attribute = self->mAttributeValues[0].GetFloat();
    if (attribute != self->mCachedRatio) {
        if (attribute == 1.0f) {
            self->mState = kStateDrain;
        } else if (self->mRatio == 1.0f) {
            self->Reset();
            self->mState = kStateStretching;
        }
        self->mRatio = attribute;
        if (self->mChannelCount > 1 && self->mLinked == 0) {
            // Channels stretched apart drift; the range is kept narrow.
            self->mRatio = std::clamp(self->mRatio, kUnlinkedLowest, kUnlinkedHighest);
        }
        self->mCachedRatio = attribute;
    }
    if (self->mState == kStatePassThrough) {
        return outputSamples;
    }
    int smallest = self->mChannelCount > 0 ? self->mpChannels[0].mBacklog : 0;
    for (int c = 1; c < self->mChannelCount; ++c) {
        smallest = std::min(smallest, self->mpChannels[c].mBacklog);
    }
    self->mSmallestBacklog = smallest;
    const int wanted = self->mState == kStateStretching
                           ? 2 * self->mN - self->mFill
                           : std::max(outputSamples - (smallest + self->mFill), 0);
    self->mRequested = outputSamples;
    self->mWanted = wanted;
    return wanted;
}

BufferStatus TimeStretch::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    TimeStretch* self = static_cast<TimeStretch*>(plugIn);
    if (self->mState == kStatePassThrough) {
        return kBufferAvailable;
    }
    const int n = self->mN;
    const int requested = std::clamp(self->mRequested, 0, static_cast<int>(kBlockSamples));
    const int smallest = self->mSmallestBacklog;
    // The window buffers hold 2N: input beyond what was asked for and what
    // they can take is dropped.
    const int in = std::clamp(static_cast<int>(mixer->mSampleCount), 0,
                              std::min(2 * n - self->mFill, static_cast<int>(kBlockSamples)));
    const int state = self->mState;
    const bool needMore = smallest < requested;
    const bool enough = state != kStateStretching || self->mFill + in >= 2 * n;
    const bool splice = needMore && enough;
    int t = 0;
    int consumed = 0;

    const int fillBefore = self->mFill;
    const int k1 = fillBefore < n ? std::min(n - fillBefore, in) : 0;
    const int k2 = in - k1;
    self->mFill += in;
    const int channels = self->mChannelCount;
    if (in > 0) {
        for (int c = 0; c < channels; ++c) {
            self->MoveInputDataToBuffers(c, k1, k2, fillBefore,
                                         mixer->mpInput->LockChannel(static_cast<u32>(c)));
        }
    }
    int commonAction = 0;
    if (self->mLinked != 0 && splice && state == kStateStretching && channels > 0) {
        TSChanData& first = self->mpChannels[0];
        first.mLag =
            self->FindCorrPeak(self->mpSum[self->mCurrent], self->mpSum[self->mCurrent ^ 1]);
        commonAction = self->DetermineAction(&first, first.mLag);
    }

    for (int c = 0; c < channels && splice; ++c) {
        TSChanData& data = self->mpChannels[c];
        const float* cur = data.mpInput[self->mCurrent];
        const float* other = data.mpInput[self->mCurrent ^ 1];
        float* out = mixer->mpOutput->LockChannel(static_cast<u32>(c));
        if (state == kStateStretching) {
            consumed = self->mRatio >= 1.0f ? n : 2 * n;
            int action = commonAction;
            if (self->mLinked == 0) {
                data.mLag = self->FindCorrPeak(cur, other);
                action = self->DetermineAction(&data, data.mLag);
            }
            t = TransferData(&data, smallest, out);
            self->ApplyAction(cur, other, &data, action);
            continue;
        }
        const int fill = self->mFill;
        const int first = std::min(fill, n);
        const int second = fill - first;
        consumed = fill;
        if (state == kStatePlayOut) {
            t = TransferData(&data, smallest, out);
            Compact(&data);
            self->Append(&data, cur, first);
            self->Append(&data, other, second);
            continue;
        }
        // Drain: the channels' backlogs are brought to the same length, the
        // longer ones joining the window with a short cross-fade.
        Compact(&data);
        if (data.mBacklog == smallest) {
            self->Append(&data, cur, first);
        } else {
            const int j = std::min({kDrainFadeSamples, data.mBacklog - smallest, first});
            for (int i = 0; i < j; ++i) {
                const float w = 1.0f - static_cast<float>(i) / static_cast<float>(j);
                float& sample = data.mpOutput[smallest + i];
                sample = w * sample + (1.0f - w) * cur[i];
            }
            data.mBacklog = smallest + j;
            self->Append(&data, cur + j, first - j);
        }
        self->Append(&data, other, second);
    }
    if (splice && state == kStateDrain) {
        self->mState = kStatePlayOut;
    }

    int q = 0;
    int shortest = requested - t;
    for (int c = 0; c < channels; ++c) {
        TSChanData& data = self->mpChannels[c];
        shortest = std::min(shortest, data.mBacklog);
        q = std::max(shortest, 0);
        std::memcpy(mixer->mpOutput->LockChannel(static_cast<u32>(c)) + t,
                    data.mpOutput + data.mReadOffset, static_cast<size_t>(q) * sizeof(float));
    }
    for (int c = 0; c < channels; ++c) {
        TSChanData& data = self->mpChannels[c];
        data.mBacklog -= q;
        data.mReadOffset = data.mBacklog > 0 ? data.mReadOffset + q : 0;
    }
    self->mFill -= consumed;
    if (consumed == n) {
        self->mCurrent ^= 1;
    }
    if (self->mState == kStatePlayOut && self->mFill <= 0 &&
        (channels == 0 || self->mpChannels[0].mBacklog <= 0)) {
        self->mState = kStatePassThrough;
    }
    mixer->SwapBuffers();
    mixer->mSampleCount = static_cast<u32>(t + q);
    mixer->mChannelCount = static_cast<u8>(channels);
    self->mLatency = 2.0f * static_cast<float>(self->mFill);
    self->SetDecay(2.0f * static_cast<float>(self->mFill));
    return kBufferAvailable;
}

}  // namespace qz::audio::core
