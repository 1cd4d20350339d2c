#include "audio/engine/Delay.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/EffectDesc.h"
#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

// The ring's capacity for a delay in seconds. Rounded as Process rounds the
// delay time, so the longest delay asked for always fits the line it grew.
int SamplesFor(float seconds, float rate) {
    return FToI::Round(seconds * rate);
}

}  // namespace

PlugInDescRunTime* Delay::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 0.0, 0.0, 20.0),    // constructor: maximum delay (s)
        MakeParameter(kParamFloat, 0.0, 0.0, 20.0),    // delay time (s)
        MakeParameter(kParamFloat, 0.0, -0.99, 0.99),  // feedback
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("Delay", MakePlugInId('D', 'e', 'l', '0'), &GetSize, &CreateInstance,
                       &Process, parameters, 1, 2);
    return &desc;
}

u32 Delay::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Delay);
}

int Delay::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    Delay* self = PlugIn::Construct<Delay>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mState = kDelayIdle;
    self->mSampleRate = self->mpSystem->mSampleRate;
    self->mMaximumDelaySeconds =
        constructorParams != nullptr ? constructorParams[0].GetFloat() : 0.0f;
    if (self->mLine.Init(self->mInputChannels,
                         SamplesFor(self->mMaximumDelaySeconds, self->mSampleRate),
                         self->mFilter.mTapExtent) == 0) {
        return 0;
    }
    if (self->mpSystem->mTimerManager.AddTimer(&self->mTimer, &Delay::QzacTimerClient, self,
                                               "Delay", kTimerStageAfterCommands,
                                               kTimerVisible) != 0) {
        return 0;
    }
    self->mTimerRegistered = 1;
    return 1;
}

void Delay::ReleaseEvent() {
    mLine.Release();
    if (mTimerRegistered != 0) {
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
}

void Delay::QzacTimerClient(void* context, float /*seconds*/) {
    // Runs after the command walk and before the block is mixed, so a line
    // grown here is ready for the delay the commands just set.
    Delay* self = static_cast<Delay*>(context);
    self->mMaximumDelaySeconds =
        std::max(self->mMaximumDelaySeconds, self->mAttributeValues[0].GetFloat());
    const float rate = self->mpSystem->mSampleRate;
    if (rate != self->mSampleRate) {
        self->mSampleRate = rate;
        self->mState = kDelayIdle;
    }
    const int needed = SamplesFor(self->mMaximumDelaySeconds, self->mSampleRate);
    if (self->mLine.GetMaximumDelay() < needed) {
        // A failed growth keeps the old line; Process never asks it for more.
        self->mLine.Resize(needed);
    }
}

BufferStatus Delay::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    Delay* self = static_cast<Delay*>(plugIn);
    self->mFilter.mApply = &DelayFilter::DelayFilterApplyFunc;
    self->mFilter.mReset = &DelayFilter::DelayFilterResetFunc;
    self->mLine.SetFilter(&self->mFilter);
    StackMemoryHandle handle;
    auto* scratch = static_cast<float*>(self->mpSystem->mpStackAllocator->Alloc(
        &handle, kLocalBufferFloats * static_cast<int>(sizeof(float))));
    if (scratch == nullptr) {
        return kBufferAvailable;
    }
    self->mLine.SetLocalBuffer(scratch, kLocalBufferFloats);

    const int delay = FToI::Round(self->mAttributeValues[0].GetFloat() * mixer->mSampleRate);
    const float feedback = self->mAttributeValues[1].GetFloat();
    switch (self->mState) {
        case kDelayIdle:
            // A restart never reads beyond the ring: when the timer could not
            // grow the line, a delay it cannot hold keeps the effect idle.
            if (delay >= 1 && delay <= self->mLine.GetMaximumDelay()) {
                self->mFilter.mReset(&self->mFilter);
                self->mFilter.SetFeedback(feedback);
                self->mLine.Reset(delay);
                self->mState = kDelayRunning;
            }
            break;
        case kDelayRunning:
            if (delay <= 0) {
                self->mState = kDelayIdle;
            } else if (self->mLine.GetValidDelaySamples() >= delay) {
                self->mFilter.SetFeedback(feedback);
                self->mLine.SetDelay(delay);
            } else {
                self->mState = kDelayWaiting;
            }
            break;
        default:
            if (delay < 1) {
                self->mState = kDelayIdle;
            } else if (delay <= self->mLine.GetValidDelaySamples()) {
                self->mFilter.SetFeedback(feedback);
                self->mLine.SetDelay(delay);
                self->mState = kDelayRunning;
            }
            break;
    }

    if (self->mState != kDelayIdle) {
        self->mLine.ApplyFilter(static_cast<int>(kBlockSamples), mixer->mpInput, mixer->mpOutput,
                                IFilter::kOutputWrite);
        mixer->SwapBuffers();
    }
    self->UpdateLatencyAndDecay();
    self->mpSystem->mpStackAllocator->Free(&handle);
    return kBufferAvailable;
}

void Delay::UpdateLatencyAndDecay() {
    float latency = 0.0f;
    float decay = 0.0f;
    if (mState == kDelayRunning) {
        const float d = static_cast<float>(mLine.GetDelay());
        const float f = mFilter.GetFeedback();
        latency = d;
        // The time for the echo train to fall by 100 dB.
        decay = f == 0.0f ? d : d - 5.0f * d / std::log10(std::fabs(f));
    }
    mLatency = latency;
    SetDecay(decay);
}

}  // namespace qz::audio::core
