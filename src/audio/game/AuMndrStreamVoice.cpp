#include "audio/game/AuMndrStreamVoice.h"

#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/game/LowLevelAudioManager.h"

namespace ac = qz::audio::core;

AuMndrStreamVoice::~AuMndrStreamVoice() {
    if (mInitialised) {
        Release();
    }
}

void AuMndrStreamVoice::Init() {
    LowLevelAudioManager* manager = LowLevelAudioManager::mSingleton;
    if (mInitialised || manager == nullptr) {
        return;
    }
    ac::System* system = manager->GetSndSystem();
    ac::PlugInConfig chain[2];
    chain[0] = {nullptr, manager->GetPlugInHandle(kAuPlugInSubMix), kChannels};
    chain[1] = {nullptr, manager->GetPlugInHandle(kAuPlugInSend), kChannels};
    if (system == nullptr || chain[0].mpDesc == nullptr || chain[1].mpDesc == nullptr) {
        return;
    }
    system->Lock();
    mpVoice = ac::Voice::CreateInstance(static_cast<int>(kOrder), 2, chain, &mppPlugIns, system);
    if (mpVoice == nullptr || mppPlugIns == nullptr) {
        mpVoice = nullptr;
        mppPlugIns = nullptr;
        system->Unlock();
        return;
    }
    ac::Param target = ac::Param::FromPointer(system->GetMasteringSubMix());
    mppPlugIns[1]->Event1(0, &target);
    mpVoice->SetPriority(kPriority);
    mpVoice->mpName = "Meandro";
    system->Unlock();
    mInitialised = true;
}

void AuMndrStreamVoice::Release() {
    LowLevelAudioManager* manager = LowLevelAudioManager::mSingleton;
    ac::System* system = manager != nullptr ? manager->GetSndSystem() : nullptr;
    if (system != nullptr && mpVoice != nullptr) {
        system->Lock();
        mpVoice->Release();
        system->Unlock();
    }
    mpVoice = nullptr;
    mppPlugIns = nullptr;
    mInitialised = false;
}

ac::PlugIn* AuMndrStreamVoice::GetSubMixPointer() const {
    return mppPlugIns != nullptr ? mppPlugIns[0] : nullptr;
}
