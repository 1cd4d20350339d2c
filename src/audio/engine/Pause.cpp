#include "audio/engine/Pause.h"

#include <algorithm>

#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"

namespace qz::audio::core {

PlugInDescRunTime* Pause::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamWhole, 0.0, 0.0, 1.0),
    };
    static const s8 channelMaps[] = {kChannelsSet, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Pause";
        d.mGetSize = &Pause::GetSize;
        d.mCreateInstance = &Pause::CreateInstance;
        d.mPreProcess = &Pause::PreProcess;
        d.mProcess = &Pause::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('P', 'a', 'u', '0');
        d.mClass = kPlugInClassTimeFlow;
        d.mAttributeCount = 1;
        return d;
    }();
    return &desc;
}

u32 Pause::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Pause);
}

int Pause::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Pause* pause = PlugIn::Construct<Pause>(plugIn);
    DefaultAttributes(pause->mpDesc, pause->mAttributeValues);
    pause->mpAttributes = pause->mAttributeValues;
    return 1;
}

int Pause::PreProcess(PlugIn* plugIn, Mixer* /*mixer*/, bool first, int outputSamples) {
    Pause* pause = static_cast<Pause*>(plugIn);
    const int request = std::clamp(outputSamples, 0, static_cast<int>(kBlockSamples));
    pause->mRequestedSamples = static_cast<u16>(request);
    const bool paused = pause->IsPauseRequested();
    if (first || pause->mSnap != 0) {
        // A voice that starts (or restarts) takes the requested state at once.
        pause->mSnap = 1;
        pause->mState = paused ? kPausePaused : kPauseRunning;
        pause->mRemaining = 0;
    }
    if (!paused) {
        if (pause->mState == kPausePaused || pause->mState == kPauseFadingOut) {
            pause->mRemaining = kFadeSamples;
        }
        return outputSamples;
    }
    switch (pause->mState) {
        case kPauseFadingOut: {
            const int n = std::min<int>(pause->mRemaining, request);
            pause->mRequestedSamples = static_cast<u16>(n);
            return n;
        }
        case kPausePaused:
            return 0;
        default: {
            pause->mRemaining = kFadeSamples;
            const int n = std::min<int>(kFadeSamples, request);
            pause->mRequestedSamples = static_cast<u16>(n);
            return n;
        }
    }
}

BufferStatus Pause::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    Pause* pause = static_cast<Pause*>(plugIn);
    const bool paused = pause->IsPauseRequested();
    const u32 channels = std::min<u32>(mixer->mChannelCount, Mixer::kChannels);
    if (paused && pause->mState == kPausePaused) {
        mixer->mSampleCount = pause->mRequestedSamples;
        for (u32 c = 0; c < channels; ++c) {
            float* row = mixer->mpInput->LockChannel(c);
            std::fill(row, row + pause->mRequestedSamples, 0.0f);
        }
        return kBufferAvailable;
    }
    pause->mSnap = 0;
    if (!paused && pause->mState == kPauseRunning) {
        return kBufferAvailable;
    }

    const u32 n = std::min<u32>(mixer->mSampleCount, kBlockSamples);
    u32 fade = pause->mRemaining;
    float step = 0.0f;
    if (!paused) {
        pause->mState = kPauseRunning;
        if (fade > n) {
            fade = n;
            pause->mState = kPauseFadingIn;
        }
        if (pause->mRemaining != 0) {
            step = (1.0f - pause->mFadeGain) / static_cast<float>(pause->mRemaining);
        }
    } else {
        pause->mState = kPausePaused;
        if (fade > n) {
            fade = n;
            pause->mState = kPauseFadingOut;
        }
        if (pause->mRemaining != 0) {
            step = -pause->mFadeGain / static_cast<float>(pause->mRemaining);
        }
    }

    float g = pause->mFadeGain;
    for (u32 c = 0; c < channels; ++c) {
        const float* in = mixer->mpInput->LockChannel(c);
        float* out = mixer->mpOutput->LockChannel(c);
        g = pause->mFadeGain;
        for (u32 i = 0; i < fade; ++i) {
            out[i] = in[i] * g;
            g += step;
        }
        std::copy(in + fade, in + n, out + fade);
    }
    if (channels == 0) {
        g = pause->mFadeGain + step * static_cast<float>(fade);
    }
    pause->mRemaining = static_cast<u8>(pause->mRemaining - fade);
    if (pause->mState == kPauseRunning) {
        pause->mFadeGain = 1.0f;
    } else if (pause->mState == kPausePaused) {
        pause->mFadeGain = 0.0f;
    } else {
        pause->mFadeGain = g;
    }
    mixer->SwapBuffers();
    return kBufferAvailable;
}

}  // namespace qz::audio::core
