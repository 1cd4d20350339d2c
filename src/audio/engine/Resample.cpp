#include "audio/engine/Resample.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr u32 kHistoryOffset = AlignUp(static_cast<u32>(sizeof(Resample)), 8);
// The single-precision value of 1.5258e-5, a hair below 1/65536.
constexpr float kFractionScale = 1.5258e-5f;

u32 Rows(const PlugIn* plugIn) {
    return std::min<u32>(plugIn->mChannels, Mixer::kChannels);
}

}  // namespace

void LinearInterpolate(int n, const float* in, float* out, u32& index, u32& phase, u32 increment) {
    u32 i = index;
    u32 f = phase >> 16;
    for (int k = 0; k < n; ++k) {
        out[k] = in[i] + static_cast<float>(f) * kFractionScale * (in[i + 1] - in[i]);
        f += increment;
        i += f >> 16;
        f &= 0xFFFFu;
    }
    index = i;
    phase = f << 16;
}

PlugInDescRunTime* Resample::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 1.0, 0.0, 32.0),
    };
    static const s8 channelMaps[] = {kChannelsSet, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Resample";
        d.mGetSize = &Resample::GetSize;
        d.mCreateInstance = &Resample::CreateInstance;
        d.mPreProcess = &Resample::PreProcess;
        d.mProcess = &Resample::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('R', 's', 'p', '0');
        d.mClass = kPlugInClassResample;
        d.mAttributeCount = 1;
        return d;
    }();
    return &desc;
}

u32 Resample::GetSize(const PlugInConfig1* config) {
    return kHistoryOffset + kHistorySamples * static_cast<u32>(sizeof(float)) * config->mChannels;
}

int Resample::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Resample* resample = PlugIn::Construct<Resample>(plugIn);
    DefaultAttributes(resample->mpDesc, resample->mAttributeValues);
    resample->mpAttributes = resample->mAttributeValues;
    resample->mInputRate = resample->mpSystem->mSampleRate;
    resample->mHistoryOffset = static_cast<u16>(kHistoryOffset);
    std::fill(resample->History(0), resample->History(0) + kHistorySamples * resample->mChannels,
              0.0f);
    resample->mLatency = 6.0f;
    resample->SetDecay(6.0f);
    return 1;
}

void Resample::SetResampleIncrement(float ratio) {
    // A ratio that is not positive (or not a number) holds the source still.
    const s32 increment = ratio > 0.0f ? FToI::Round(ratio * 65536.0f) : 0;
    if (increment > static_cast<s32>(kMaxIncrement)) {
        mIncrement = kMaxIncrement;
        mEffectiveRatio = 4.0f;
    } else {
        mIncrement = static_cast<u32>(increment);
        mEffectiveRatio = ratio;
    }
    mRequestedRatio = ratio;
}

u32 Resample::GetOutputSamples(u32 inputSamples) const {
    const int64_t available = static_cast<int64_t>(inputSamples) - mSamplesNeeded + 1;
    if (available < 1) {
        return 0;
    }
    if (mIncrement == 0) {
        return 8192;
    }
    const uint64_t span = static_cast<uint64_t>(available) * 65536u - mFraction - 1u;
    return static_cast<u32>(span / mIncrement);
}

int Resample::PreProcess(PlugIn* plugIn, Mixer* mixer, bool /*first*/, int outputSamples) {
    Resample* resample = static_cast<Resample*>(plugIn);
    const float ratio = resample->mInputRate * resample->mAttributeValues[0].GetFloat() /
                        mixer->mpParams->mOutputRate;
    if (ratio != resample->mRequestedRatio) {
        resample->SetResampleIncrement(ratio);
    }
    const int request = std::clamp(outputSamples, 0, static_cast<int>(kBlockSamples));
    resample->mRequestedOutput = static_cast<u16>(request);
    mixer->mPitchFactor *= resample->mEffectiveRatio;
    const int64_t reach =
        static_cast<int64_t>((resample->mFraction + static_cast<uint64_t>(resample->mIncrement) *
                                                        static_cast<u32>(request)) >>
                             16);
    const int64_t needed = reach - resample->mHistoryCount + resample->mSamplesNeeded;
    return static_cast<int>(std::clamp<int64_t>(needed, 0, 0x7FFFFFFF));
}

BufferStatus Resample::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    Resample* resample = static_cast<Resample*>(plugIn);
    const float outputRate = mixer->mpParams->mOutputRate;
    if (resample->mInputRate != mixer->mSampleRate) {
        // The input's rate changed: these samples pass as they are and the
        // next pull converts with the new ratio.
        resample->mInputRate = mixer->mSampleRate;
        mixer->mSampleRate = outputRate;
        return kBufferAvailable;
    }
    const u32 n = std::min<u32>(mixer->mSampleCount, kBlockSamples);
    const u32 total = n + resample->mHistoryCount;
    StackMemoryHandle handle;
    auto* scratch = static_cast<float*>(resample->mpSystem->mpStackAllocator->Alloc(
        &handle, static_cast<int>((n + kHistorySamples) * sizeof(float))));
    if (scratch == nullptr) {
        return kBufferAvailable;
    }
    const u32 out = std::min<u32>(resample->GetOutputSamples(total), resample->mRequestedOutput);

    u32 index = 0;
    u32 phase = resample->mFraction << 16;
    const u32 channels = Rows(resample);
    for (u32 c = 0; c < channels; ++c) {
        float* history = resample->History(c);
        std::memcpy(scratch, history, resample->mHistoryCount * sizeof(float));
        std::memcpy(scratch + resample->mHistoryCount, mixer->mpInput->LockChannel(c),
                    n * sizeof(float));
        index = 0;
        phase = resample->mFraction << 16;
        LinearInterpolate(static_cast<int>(out), scratch, mixer->mpOutput->LockChannel(c), index,
                          phase, resample->mIncrement);
        // An input section that delivered more than asked leaves more behind
        // than the history holds: the oldest are kept, the rest are lost.
        const u32 keep = std::min<u32>(total - std::min(index, total), kHistorySamples);
        std::memcpy(history, scratch + index, keep * sizeof(float));
    }
    if (channels == 0) {
        const uint64_t reached =
            resample->mFraction + static_cast<uint64_t>(out) * resample->mIncrement;
        index = static_cast<u32>(reached >> 16);
        phase = static_cast<u32>(reached & 0xFFFFu) << 16;
    }
    resample->mHistoryCount =
        static_cast<u8>(std::min<u32>(total - std::min(index, total), kHistorySamples));
    resample->mFraction = phase >> 16;
    mixer->SwapBuffers();
    mixer->mSampleCount = out;
    mixer->mSampleRate = outputRate;
    resample->mpSystem->mpStackAllocator->Free(&handle);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
