#include "audio/engine/HighPassButterworth.h"

#include <algorithm>
#include <new>

#include "audio/engine/EffectDesc.h"
#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PlugInConfig.h"

namespace qz::audio::core {

namespace {

constexpr float kDecaySamples = 450.0f;

constexpr u32 ButterworthOffset() {
    return AlignUp(static_cast<u32>(sizeof(HighPassButterworth)), 8);
}

}  // namespace

PlugInDescRunTime* HighPassButterworth::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 0.0, 0.0, 96000.0),
        MakeParameter(kParamFloat, 4.0, 1.0, 4.0),
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("HighPassButterworth", MakePlugInId('H', 'P', 'B', '0'), &GetSize,
                       &CreateInstance, &Process, parameters, 0, 2);
    return &desc;
}

u32 HighPassButterworth::GetSize(const PlugInConfig1* config) {
    return ButterworthOffset() + Butterworth::GetSize(config->mChannels);
}

int HighPassButterworth::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    HighPassButterworth* self = PlugIn::Construct<HighPassButterworth>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mButterworthOffset = static_cast<u16>(ButterworthOffset());
    Butterworth::CreateInstance(self->mpSystem, self->mChannels,
                                reinterpret_cast<u8*>(self) + self->mButterworthOffset);
    self->SetDecay(kDecaySamples);
    return 1;
}

Butterworth* HighPassButterworth::GetButterworth() {
    return std::launder(
        reinterpret_cast<Butterworth*>(reinterpret_cast<u8*>(this) + mButterworthOffset));
}

BufferStatus HighPassButterworth::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    HighPassButterworth* self = static_cast<HighPassButterworth*>(plugIn);
    const float cutoff = self->mAttributeValues[0].GetFloat();
    const float order = self->mAttributeValues[1].GetFloat();
    const float rate = mixer->mSampleRate;
    const float nyquist = 0.5f * rate;
    const float lowest = nyquist / 100.0f;
    const float highest = nyquist - nyquist / 100.0f;

    // Also off while the mixer has no rate (the comparison fails for NaN).
    if (!(cutoff >= lowest) || !(rate > 0.0f)) {
        if (self->mCachedCutoff >= lowest) {
            self->GetButterworth()->ClearBuffer();
        }
        self->mCachedCutoff = cutoff;
        return kBufferAvailable;
    }
    if (cutoff != self->mCachedCutoff || order != self->mCachedOrder) {
        // The order attribute is not limited when it is set; the design
        // tables have four rows.
        const s32 rounded = std::clamp<s32>(FToI::Round(order), 1, Butterworth::kMaxOrder);
        self->GetButterworth()->CalculateFilterCoefficients(std::min(cutoff, highest),
                                                            static_cast<unsigned>(rounded), rate,
                                                            Butterworth::kHighPass);
        self->mCachedCutoff = cutoff;
        self->mCachedOrder = order;
    }
    self->GetButterworth()->Filter(mixer);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
