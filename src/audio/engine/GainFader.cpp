#include "audio/engine/GainFader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/engine/FToI.h"
#include "audio/engine/GainVectors.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

// Toward zero, saturating; NaN gives 0.
s32 TruncateToS32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return 2147483647;
    }
    if (value <= -2147483647.0) {
        return -2147483647;
    }
    return static_cast<s32>(value);
}

}  // namespace

struct GainFader::FadeCommand : Command {
    GainFader* mpFader;
    double mStart;
    float mDuration;
    float mTarget;
    s32 mCurve;
};

PlugInDescRunTime* GainFader::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 1.0, 0.0, 100000.0, kParameterOut),
        MakeParameter(kParamDouble, 0.0, 0.0, 0.0),
        MakeParameter(kParamFloat, 1.0, 0.0, 100.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 100000.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 2.0),
    };
    static const PlugInEventDesc events[] = {{4, 0}};
    static const s8 channelMaps[] = {kChannelsAny, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "GainFader";
        d.mGetSize = &GainFader::GetSize;
        d.mCreateInstance = &GainFader::CreateInstance;
        d.mProcess = &GainFader::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('G', 'a', 'F', '0');
        d.mClass = kPlugInClassOther;
        d.mAttributeCount = 1;
        d.mEventCount = 1;
        return d;
    }();
    return &desc;
}

u32 GainFader::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(GainFader);
}

int GainFader::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    GainFader* fader = PlugIn::Construct<GainFader>(plugIn);
    DefaultAttributes(fader->mpDesc, fader->mAttributeValues);
    fader->mpAttributes = fader->mAttributeValues;
    fader->mCurrentGain = fader->mAttributeValues[0].GetFloat();
    return 1;
}

void GainFader::EventEvent(unsigned /*event*/, Param* params) {
    if (params == nullptr) {
        return;
    }
    FadeCommand* command = mpSystem->PostCommand<FadeCommand>(&FadeHandler);
    if (command == nullptr) {
        return;
    }
    command->mpFader = this;
    command->mStart = params[0].GetDouble();
    command->mDuration = params[1].GetFloat();
    command->mTarget = params[2].GetFloat();
    command->mCurve = FToI::Round(params[3].GetFloat());
}

u32 GainFader::FadeHandler(const Command* command) {
    const auto* record = static_cast<const FadeCommand*>(command);
    GainFader* fader = record->mpFader;
    if (record->mStart == 0.0 && record->mDuration == 0.0f) {
        // An immediate jump.
        fader->mCurrentGain = record->mTarget;
        fader->mRequestPending = 0;
        fader->mState = kFadeIdle;
    } else {
        fader->mRequestedStart = record->mStart;
        fader->mRequestedDuration = record->mDuration;
        fader->mRequestedTarget = record->mTarget;
        fader->mRequestedCurve = static_cast<u32>(record->mCurve);
        fader->mRequestPending = 1;
    }
    return CommandBytes<FadeCommand>();
}

BufferStatus GainFader::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    GainFader* fader = static_cast<GainFader*>(plugIn);
    const float rate = mixer->mpParams->mOutputRate;

    if (fader->mRequestPending != 0) {
        fader->mStartGain = fader->mCurrentGain;
        fader->mActiveStart = fader->mRequestedStart;
        fader->mActiveDuration = fader->mRequestedDuration;
        fader->mFadeLength = std::max(TruncateToS32(fader->mActiveDuration * rate), 1);
        fader->mTargetGain = fader->mRequestedTarget;
        fader->mActiveCurve = static_cast<u8>(std::min<u32>(fader->mRequestedCurve, 255u));
        fader->mState = kFadeWaiting;
        fader->mRequestPending = 0;
    }

    if (fader->mState == kFadeWaiting) {
        const double wait =
            fader->mActiveStart == 0.0 ? 0.0 : fader->mActiveStart - mixer->mBlockTime;
        const s32 offset = TruncateToS32(wait * rate);
        if (offset < static_cast<s32>(kBlockSamples)) {
            fader->mPosition = -offset;
            if (fader->mPosition > fader->mFadeLength - 1) {
                // The whole fade lay before this block: drop it.
                fader->mState = kFadeIdle;
            } else {
                if (fader->mPosition > 0) {
                    fader->mPosition = 0;
                }
                fader->mState = kFadeRunning;
            }
        }
    }

    // The output buffer's first row is free scratch for the gains.
    float* vector = mixer->mpOutput->LockChannel(0);
    const int n = static_cast<int>(kBlockSamples);
    if (fader->mState != kFadeRunning) {
        if (fader->mCurrentGain == 1.0f) {
            return kBufferAvailable;
        }
        std::fill(vector, vector + n, fader->mCurrentGain);
    } else {
        switch (fader->mActiveCurve) {
            case kCurveLinearAmplitude:
                GainVectorLinearAmplitude(vector, n, fader->mStartGain, fader->mTargetGain,
                                          fader->mPosition, fader->mFadeLength);
                break;
            case kCurveLinearPower:
                GainVectorLinearPower(vector, n, fader->mStartGain, fader->mTargetGain,
                                      fader->mPosition, fader->mFadeLength);
                break;
            default:
                GainVectorSine(vector, n, fader->mStartGain, fader->mTargetGain, fader->mPosition,
                               fader->mFadeLength);
                break;
        }
        fader->mPosition =
            static_cast<s32>(std::min<int64_t>(int64_t{fader->mPosition} + n, int64_t{2147483647}));
        if (fader->mPosition >= fader->mFadeLength) {
            fader->mState = kFadeIdle;
        }
    }

    const u32 channels = std::min<u32>(fader->mInputChannels, Mixer::kChannels);
    for (u32 c = 0; c < channels; ++c) {
        float* row = mixer->mpInput->LockChannel(c);
        for (int i = 0; i < n; ++i) {
            row[i] *= vector[i];
        }
    }
    fader->mCurrentGain = vector[n - 1];
    fader->mAttributeValues[0].SetFloat(fader->mCurrentGain);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
