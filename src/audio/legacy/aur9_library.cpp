// The legacy sound library in its smallest form: it starts and stops, keeps
// its 100 Hz tick count and a mixer configuration, and its mixer renders
// silence. Nothing plays through it until its sound modules are built; the
// host voice and the audio thread's service of the library run as they will
// then.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/engine/FToI.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Send.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/legacy/Aur9Library.h"
#include "audio/legacy/Aur9Service.h"
#include "rvl/os.h"

namespace {

using qz::audio::core::Aur9Service;
using qz::audio::core::Param;
using qz::audio::core::PlugIn;
using qz::audio::core::PlugInConfig1;
using qz::audio::core::Send;
using qz::audio::core::Voice;

constexpr const char* kHostVoiceName = "Aur9 Service";
// The host voice mixes before every game voice that may feed from it.
constexpr qz::audio::core::u32 kHostVoiceOrder = 0;

struct LibraryState {
    bool running = false;
    bool mixerBuilt = false;
    MIXCONFIG mixer;
    unsigned ticks = 0;
    int maxBuses = 0;
    Voice* hostVoice = nullptr;
};

LibraryState gLibrary;
const Aur9::LibrarySettings kSettings;

}  // namespace

void SNDSYS_service() {}

void SNDSYSI_100hzserver() {
    if (gLibrary.running) {
        ++gLibrary.ticks;
    }
}

void SNDSYSI_variabletimerservice() {}

void SNDPKTPLAYI_flushcallbackdata() {}

int SNDSYS_restore() {
    if (!gLibrary.running) {
        return -EFAULT;
    }
    MIX_destroy();
    gLibrary.running = false;
    return 0;
}

int MIX_create(MIXCONFIG* config) {
    if (config == nullptr) {
        return -EINVAL;
    }
    gLibrary.mixer = *config;
    gLibrary.mixerBuilt = true;
    return 0;
}

void MIX_destroy() {
    gLibrary.mixerBuilt = false;
}

void MIX_audio(void** outputs, int samples) {
    if (outputs == nullptr || samples <= 0) {
        return;
    }
    for (int k = 0; k < kAur9OutputChannels; ++k) {
        if (outputs[k] != nullptr) {
            std::memset(outputs[k], 0, static_cast<size_t>(samples) * sizeof(float));
        }
    }
}

void SNDVOICEI_free(int /*voice*/) {}

namespace Aur9 {

const LibrarySettings& GetLibrarySettings() {
    return kSettings;
}

namespace System {

int Init(PlugIn* subMix) {
    qz::audio::core::System* system = qz::audio::core::System::spInstance;
    if (gLibrary.running) {
        return 0;
    }
    if (system == nullptr) {
        return -ENODEV;
    }
    // One whole command pass proves that the audio thread runs and that the
    // output's rate has been set.
    system->Lock();
    const qz::audio::core::u32 pass = system->GetCommandPass();
    system->Unlock();
    for (;;) {
        system->Lock();
        const bool complete = system->IsCommandComplete(pass);
        system->Unlock();
        if (complete) {
            break;
        }
        OSSleepMilliseconds(1);
    }

    gLibrary.running = true;
    gLibrary.ticks = 0;
    MIXCONFIG config;
    config.sampleRate =
        static_cast<uint32_t>(std::max(qz::audio::core::FToI::Round(system->mSampleRate), 0));
    config.voiceFree = &SNDVOICEI_free;
    config.mixedVoices = kSettings.mixedVoices;
    config.outputBuffers = static_cast<uint8_t>(kSettings.dryOutputs + kSettings.fxOutputs);
    MIX_create(&config);

    system->Lock();
    PlugInConfig1 chain[2];
    chain[0].mpDesc = Aur9Service::GetPlugInDescRunTime();
    chain[0].mChannels = Aur9Service::kChannels;
    chain[1].mpDesc = Send::GetPlugInDescRunTime();
    chain[1].mChannels = Aur9Service::kChannels;
    if (auto* registry = system->GetPlugInRegistry()) {
        chain[1].mpDesc = registry->RegisterPlugInRunTime(chain[1].mpDesc);
        chain[0].mpDesc = registry->RegisterPlugInRunTime(chain[0].mpDesc);
    }
    PlugIn* target = subMix != nullptr ? subMix : system->GetMasteringSubMix();
    Voice* voice = Voice::CreateInstanceBody(system, kHostVoiceOrder, 2, chain, false);
    if (voice == nullptr) {
        system->Unlock();
        MIX_destroy();
        gLibrary.running = false;
        return -ENOMEM;
    }
    voice->mpName = kHostVoiceName;
    Param connect = Param::FromPointer(target);
    voice->GetPlugIn(1)->Event1(0, &connect);
    gLibrary.hostVoice = voice;
    system->Unlock();
    return 0;
}

void Restore() {
    qz::audio::core::System* system = qz::audio::core::System::spInstance;
    if (gLibrary.hostVoice == nullptr || system == nullptr) {
        return;
    }
    system->Lock();
    gLibrary.hostVoice->Release();
    system->Unlock();
    gLibrary.hostVoice = nullptr;
}

bool IsRunning() {
    return gLibrary.running;
}

}  // namespace System

namespace GlobalFxProcessor {

void SetMaxBuses(int buses) {
    gLibrary.maxBuses = buses;
}

int GetMaxBuses() {
    return gLibrary.maxBuses;
}

}  // namespace GlobalFxProcessor

}  // namespace Aur9
