#include "audio/engine/Iir2PlugIns.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "audio/engine/EffectDesc.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"

namespace qz::audio::core {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPassQ = 1.0f;
constexpr float kShelfSlopeTerm = 2.0f * 0.707107f;
// Tails of the sections, in samples, for the voice's decay.
constexpr float kPassDecay = 450.0f;
constexpr float kShelfDecay = 700.0f;

// Stores the cookbook's six terms divided by a0.
void Normalise(Iir2::FilterCoefficients* out, float a0, float a1, float a2, float b0, float b1,
               float b2) {
    out->mA1 = a1 / a0;
    out->mA2 = a2 / a0;
    out->mB0 = b0 / a0;
    out->mB1 = b1 / a0;
    out->mB2 = b2 / a0;
}

template <class T>
T* Create(PlugIn* plugIn, float decay) {
    if (plugIn->mChannels > Iir2PlugIn::kMaxChannels) {
        // A section per channel lives inside the plug-in; a wider voice has
        // nowhere to keep its state.
        return nullptr;
    }
    T* self = PlugIn::Construct<T>(plugIn);
    PlugIn::DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->ClearStates();
    self->SetDecay(decay);
    return self;
}

// Which end of the band makes a section inaudible.
enum class InaudibleEdge {
    kLow,   // at or below pi/1000: the high-pass and the low shelf
    kHigh,  // at or above 0.999 pi: the low-pass and the high shelf
};

template <class T>
constexpr InaudibleEdge EdgeOf() {
    if constexpr (std::is_same_v<T, HighPassIir2> || std::is_same_v<T, LowShelfIir2>) {
        return InaudibleEdge::kLow;
    } else {
        return InaudibleEdge::kHigh;
    }
}

template <class T>
constexpr bool IsShelf() {
    return std::is_same_v<T, HighShelfIir2> || std::is_same_v<T, LowShelfIir2>;
}

bool Inaudible(float w0, InaudibleEdge edge) {
    return edge == InaudibleEdge::kLow ? w0 <= Iir2PlugIn::kMinimumW0
                                       : w0 >= Iir2PlugIn::kMaximumW0;
}

// Off: clears the memory on the way off and passes the block untouched. On:
// designs at the clamped frequency when it (or the gain) changed and filters.
template <class T>
BufferStatus ProcessSection(T* self, Mixer* mixer) {
    constexpr InaudibleEdge edge = EdgeOf<T>();
    float w0 = 0.0f;
    if (!Iir2PlugIn::NormalisedFrequency(self->mAttributeValues[0].GetFloat(), mixer, &w0)) {
        return kBufferAvailable;
    }
    float gain = 1.0f;
    bool off = Inaudible(w0, edge);
    bool wasOn = !Inaudible(self->mCachedW0, edge);
    if constexpr (IsShelf<T>()) {
        gain = self->mAttributeValues[1].GetFloat();
        off = off || gain == 1.0f;
        wasOn = self->mActive != 0;
    }
    if (off) {
        if (wasOn) {
            self->ClearStates();
        }
        self->mCachedW0 = w0;
        if constexpr (IsShelf<T>()) {
            self->mActive = 0;
            self->mCachedGain = gain;
        }
        return kBufferAvailable;
    }
    w0 = edge == InaudibleEdge::kLow ? std::min(w0, Iir2PlugIn::kMaximumW0)
                                     : std::max(w0, Iir2PlugIn::kMinimumW0);
    if constexpr (IsShelf<T>()) {
        self->mActive = 1;
        if (w0 != self->mCachedW0 || gain != self->mCachedGain) {
            self->CalculateFilterCoefficients(w0, gain);
            self->mCachedW0 = w0;
            self->mCachedGain = gain;
        }
    } else if (w0 != self->mCachedW0) {
        self->CalculateFilterCoefficients(w0);
        self->mCachedW0 = w0;
    }
    self->FilterChannels(mixer);
    return kBufferAvailable;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared

bool Iir2PlugIn::NormalisedFrequency(float hz, const Mixer* mixer, float* w0) {
    if (!(mixer->mSampleRate > 0.0f)) {
        return false;
    }
    *w0 = kTwoPi * hz / mixer->mSampleRate;
    return true;
}

void Iir2PlugIn::ClearStates() {
    for (u32 c = 0; c < std::min<u32>(mChannels, kMaxChannels); ++c) {
        mStates[c].ClearBuffer();
    }
}

void Iir2PlugIn::FilterChannels(Mixer* mixer) {
    for (u32 c = 0; c < std::min<u32>(mChannels, kMaxChannels); ++c) {
        mStates[c].Filter(mixer->mpOutput->LockChannel(c), mixer->mpInput->LockChannel(c),
                          &mCoefficients);
    }
    mixer->SwapBuffers();
}

// ---------------------------------------------------------------------------
// HighPassIir2

PlugInDescRunTime* HighPassIir2::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 0.0, 0.0, 96000.0),
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("HighPassIir2", MakePlugInId('H', 'I', '2', '0'), &GetSize, &CreateInstance,
                       &Process, parameters, 0, 1);
    return &desc;
}

u32 HighPassIir2::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(HighPassIir2);
}

int HighPassIir2::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    return Create<HighPassIir2>(plugIn, kPassDecay) != nullptr ? 1 : 0;
}

void HighPassIir2::CalculateFilterCoefficients(float w0) {
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) / (2.0f * kPassQ);
    Normalise(&mCoefficients, 1.0f + alpha, -2.0f * cosW0, 1.0f - alpha, (1.0f + cosW0) / 2.0f,
              -(1.0f + cosW0), (1.0f + cosW0) / 2.0f);
}

BufferStatus HighPassIir2::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    return ProcessSection(static_cast<HighPassIir2*>(plugIn), mixer);
}

// ---------------------------------------------------------------------------
// LowPassIir2

PlugInDescRunTime* LowPassIir2::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 96000.0, 0.0, 96000.0),
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("LowPassIir2", MakePlugInId('L', 'I', '2', '0'), &GetSize, &CreateInstance,
                       &Process, parameters, 0, 1);
    return &desc;
}

u32 LowPassIir2::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(LowPassIir2);
}

int LowPassIir2::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    return Create<LowPassIir2>(plugIn, kPassDecay) != nullptr ? 1 : 0;
}

void LowPassIir2::CalculateFilterCoefficients(float w0) {
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) / (2.0f * kPassQ);
    Normalise(&mCoefficients, 1.0f + alpha, -2.0f * cosW0, 1.0f - alpha, (1.0f - cosW0) / 2.0f,
              1.0f - cosW0, (1.0f - cosW0) / 2.0f);
}

BufferStatus LowPassIir2::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    return ProcessSection(static_cast<LowPassIir2*>(plugIn), mixer);
}

// ---------------------------------------------------------------------------
// HighShelfIir2

PlugInDescRunTime* HighShelfIir2::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 96000.0, 0.0, 96000.0),
        MakeParameter(kParamFloat, 1.0, 0.05, 20.0),
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("HighShelfIir2", MakePlugInId('H', 'S', '2', '0'), &GetSize, &CreateInstance,
                       &Process, parameters, 0, 2);
    return &desc;
}

u32 HighShelfIir2::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(HighShelfIir2);
}

int HighShelfIir2::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    return Create<HighShelfIir2>(plugIn, kShelfDecay) != nullptr ? 1 : 0;
}

void HighShelfIir2::CalculateFilterCoefficients(float w0, float gain) {
    const float a = std::sqrt(gain);
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) / kShelfSlopeTerm;
    const float beta = 2.0f * std::sqrt(a) * alpha;
    Normalise(&mCoefficients, (a + 1.0f) - (a - 1.0f) * cosW0 + beta,
              2.0f * ((a - 1.0f) - (a + 1.0f) * cosW0), (a + 1.0f) - (a - 1.0f) * cosW0 - beta,
              a * ((a + 1.0f) + (a - 1.0f) * cosW0 + beta),
              -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cosW0),
              a * ((a + 1.0f) + (a - 1.0f) * cosW0 - beta));
}

BufferStatus HighShelfIir2::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    return ProcessSection(static_cast<HighShelfIir2*>(plugIn), mixer);
}

// ---------------------------------------------------------------------------
// LowShelfIir2

PlugInDescRunTime* LowShelfIir2::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 0.0, 0.0, 96000.0),
        MakeParameter(kParamFloat, 1.0, 0.05, 20.0),
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("LowShelfIir2", MakePlugInId('L', 'S', '2', '0'), &GetSize, &CreateInstance,
                       &Process, parameters, 0, 2);
    return &desc;
}

u32 LowShelfIir2::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(LowShelfIir2);
}

int LowShelfIir2::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    return Create<LowShelfIir2>(plugIn, kShelfDecay) != nullptr ? 1 : 0;
}

void LowShelfIir2::CalculateFilterCoefficients(float w0, float gain) {
    const float a = std::sqrt(gain);
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) / kShelfSlopeTerm;
    const float beta = 2.0f * std::sqrt(a) * alpha;
    Normalise(&mCoefficients, (a + 1.0f) + (a - 1.0f) * cosW0 + beta,
              -2.0f * ((a - 1.0f) + (a + 1.0f) * cosW0), (a + 1.0f) + (a - 1.0f) * cosW0 - beta,
              a * ((a + 1.0f) - (a - 1.0f) * cosW0 + beta),
              2.0f * a * ((a - 1.0f) - (a + 1.0f) * cosW0),
              a * ((a + 1.0f) - (a - 1.0f) * cosW0 - beta));
}

BufferStatus LowShelfIir2::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    return ProcessSection(static_cast<LowShelfIir2*>(plugIn), mixer);
}

}  // namespace qz::audio::core
