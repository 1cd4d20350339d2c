#include "audio/legacy/Aur9Service.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/SampleBuffer.h"
#include "audio/engine/System.h"
#include "audio/legacy/snd_system.h"

namespace qz::audio::core {

namespace {

// The library's channel order against ours: its channel 0 is our area 1,
// its channel 4 our area 0, and so on.
constexpr u32 kLibraryArea[Aur9Service::kChannels] = {1, 2, 4, 3, 0, 5};

// Below this rate a hundredth of a second is shorter than the 16-sample step
// the ticks are placed on, so the library gets no ticks at all.
constexpr s32 kLowestTickingRate = 1600;

const Aur9ServiceLibrary kLegacyLibrary = {
    &SNDSYS_service,
    &SNDSYSI_100hzserver,
    &SNDSYSI_variabletimerservice,
    &MIX_audio,
    &SNDPKTPLAYI_flushcallbackdata,
    &MIX_destroy,
    &MIX_create,
    &SNDSYS_restore,
};

}  // namespace

const Aur9ServiceLibrary* Aur9Service::spLibrary = &kLegacyLibrary;

PlugInDescRunTime* Aur9Service::GetPlugInDescRunTime() {
    static const s8 channelMaps[] = {kChannelsEnd, static_cast<s8>(kChannels), kChannelsEnd,
                                     kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Aur9Service";
        d.mGetSize = &Aur9Service::GetSize;
        d.mCreateInstance = &Aur9Service::CreateInstance;
        d.mProcess = &Aur9Service::Process;
        d.mpChannelMaps = channelMaps;
        d.mId = MakePlugInId('A', '9', 'S', '0');
        d.mClass = kPlugInClassOther;
        return d;
    }();
    return &desc;
}

u32 Aur9Service::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Aur9Service);
}

int Aur9Service::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Aur9Service* self = PlugIn::Construct<Aur9Service>(plugIn);
    constexpr u32 floats = kChannels * kBlockSamples;
    self->mpMixBufStart = static_cast<float*>(
        self->mpSystem->Alloc(floats * static_cast<u32>(sizeof(float)),
                              "qz::audio::core::Aur9Service::mpMixBufStart", 32));
    if (self->mpMixBufStart == nullptr) {
        return 0;
    }
    std::fill(self->mpMixBufStart, self->mpMixBufStart + floats, 0.0f);
    for (u32 k = 0; k < kChannels; ++k) {
        self->mpOutputs[k] = self->mpMixBufStart + kLibraryArea[k] * kBlockSamples;
    }
    self->mSampleRate = self->mpSystem->mSampleRate;
    self->mTicks = 0;
    self->mAccountedSamples = 0;
    self->mSamplesToTick = 0;
    if (self->mpSystem->mTimerManager.AddTimer(&self->mTimer, &Aur9Service::QzacTimerClient, self,
                                               "Aur9Service", kTimerStageAfterCommands,
                                               kTimerHidden) != 0) {
        // The release event that follows a failed creation frees the buffer.
        return 0;
    }
    self->mTimerRegistered = true;
    return 1;
}

void Aur9Service::QzacTimerClient(void* context, float /*seconds*/) {
    auto* self = static_cast<Aur9Service*>(context);
    const Aur9ServiceLibrary& library = *spLibrary;
    float* outputs[kChannels];
    std::copy(std::begin(self->mpOutputs), std::end(self->mpOutputs), outputs);

    const float systemRate = self->mpSystem->mSampleRate;
    if (systemRate != self->mSampleRate) {
        self->UpdateAur9SampleRate(systemRate);
        self->mSampleRate = systemRate;
        self->mTicks = 0;
        self->mAccountedSamples = 0;
        self->mSamplesToTick = 0;
    }
    library.mService();

    const s32 rate = FToI::Round(self->mSampleRate);
    s32 left = static_cast<s32>(kBlockSamples);
    while (left > 0) {
        s32 count = left;
        if (rate >= kLowestTickingRate) {
            if (self->mSamplesToTick < 1) {
                self->mTicks += 1;
                library.mHundredHzServer();
                library.mVariableTimerService();
                // The product is taken in 64 bits: at the highest rates it
                // passes 2^31 before the counters wrap.
                const int64_t due = static_cast<int64_t>(self->mTicks) * rate / 100;
                const s32 share =
                    static_cast<s32>(static_cast<u32>(due - self->mAccountedSamples) & kShareMask);
                self->mSamplesToTick = share;
                self->mAccountedSamples += share;
                if (self->mTicks > kTickWrap) {
                    self->mTicks = 0;
                    self->mAccountedSamples = 0;
                }
            }
            count = std::min(self->mSamplesToTick, left);
            self->mSamplesToTick -= count;
        }
        left -= count;
        void* targets[kChannels];
        std::copy(std::begin(outputs), std::end(outputs), targets);
        library.mMix(targets, count);
        library.mFlushCallbackData();
        for (float*& output : outputs) {
            output += count;
        }
    }
}

void Aur9Service::UpdateAur9SampleRate(float rate) {
    const Aur9ServiceLibrary& library = *spLibrary;
    library.mDestroyMixer();
    SNDSYSOPTS options;
    SNDSYS_getopts(&options);
    MIXCONFIG config;
    config.sampleRate = static_cast<u32>(std::max(FToI::Round(rate), 0));
    config.voiceFree = &SNDVOICEI_free;
    config.mixedVoices = options.set.channelCount;
    config.outputBuffers =
        static_cast<u8>(options.set.mainSpeakers + options.set.lowFrequencySpeakers);
    config.flags = 0;
    library.mCreateMixer(&config);
}

BufferStatus Aur9Service::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    auto* self = static_cast<Aur9Service*>(plugIn);
    for (u32 k = 0; k < kChannels; ++k) {
        std::memcpy(mixer->mpInput->LockChannel(k), self->mpMixBufStart + k * kBlockSamples,
                    kBlockSamples * sizeof(float));
    }
    return kBufferAvailable;
}

void Aur9Service::ReleaseEvent() {
    if (mTimerRegistered) {
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = false;
    }
    spLibrary->mRestore();
    if (mpMixBufStart != nullptr) {
        mpSystem->Free(mpMixBufStart);
        mpMixBufStart = nullptr;
    }
}

}  // namespace qz::audio::core
