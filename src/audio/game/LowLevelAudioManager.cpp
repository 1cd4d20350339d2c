#include "audio/game/LowLevelAudioManager.h"

#include <new>

#include "audio/engine/Compressor1.h"
#include "audio/engine/Dac.h"
#include "audio/engine/Decoder.h"
#include "audio/engine/Delay.h"
#include "audio/engine/Gain.h"
#include "audio/engine/GainFader.h"
#include "audio/engine/HighPassButterworth.h"
#include "audio/engine/HwFxReturn.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/JxLayer3DecBase.h"
#include "audio/engine/MapChannels.h"
#include "audio/engine/PackedParams.h"
#include "audio/engine/PacketPlayer.h"
#include "audio/engine/ParamInit.h"
#include "audio/engine/Pause.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "audio/engine/ReverbModel1.h"
#include "audio/engine/Route.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/StreamPool.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/System.h"
#include "audio/engine/TimeStretch.h"
#include "audio/engine/Voice.h"
#include "audio/engine/VuMeter.h"
#include "audio/game/AuVoiceManager.h"
#include "audio/legacy/Aur9Library.h"
#include "core/registry/Orvik.h"
#include "rvl/os.h"

namespace ac = qz::audio::core;

namespace {

using DescAccessor = ac::PlugInDescRunTime* (*)();

// The kinds the game registers itself, in the order it registers them, with
// their places in the handle table (the send, the table's first, is the
// engine's own and only looked up). A kind without an accessor would keep a
// null handle, and the voices that need it would not be built.
struct HandleRegistration {
    eAuQzacPluginHandleTypes index;
    DescAccessor accessor;
};
constexpr HandleRegistration kRegistrations[] = {
    {kAuPlugInSubMix, &ac::SubMix::GetPlugInDescRunTime},
    {kAuPlugInGain, &ac::Gain::GetPlugInDescRunTime},
    {kAuPlugInGainFader, &ac::GainFader::GetPlugInDescRunTime},
    {kAuPlugInVuMeter, &ac::VuMeter::GetPlugInDescRunTime},
    {kAuPlugInPacketPlayer, &ac::PacketPlayer::GetPlugInDescRunTime},
    {kAuPlugInResample, &ac::Resample::GetPlugInDescRunTime},
    {kAuPlugInRechannel, &ac::Rechannel::GetPlugInDescRunTime},
    {kAuPlugInSndPlayer1, &ac::SndPlayer1::GetPlugInDescRunTime},
    {kAuPlugInRoute, &ac::Route::GetPlugInDescRunTime},
    {kAuPlugInPause, &ac::Pause::GetPlugInDescRunTime},
    {kAuPlugInMapChannels, &ac::MapChannels::GetPlugInDescRunTime},
    {kAuPlugInHwFxReturn, &ac::HwFxReturn::GetPlugInDescRunTime},
    {kAuPlugInCompressor1, &ac::Compressor1::GetPlugInDescRunTime},
    {kAuPlugInTimeStretch, &ac::TimeStretch::GetPlugInDescRunTime},
    {kAuPlugInReverbModel1, &ac::ReverbModel1::GetPlugInDescRunTime},
    {kAuPlugInDelay, &ac::Delay::GetPlugInDescRunTime},
    {kAuPlugInHighPassButterworth, &ac::HighPassButterworth::GetPlugInDescRunTime},
    {kAuPlugInHighPassIir2, &ac::HighPassIir2::GetPlugInDescRunTime},
    {kAuPlugInLowShelfIir2, &ac::LowShelfIir2::GetPlugInDescRunTime},
    {kAuPlugInHighShelfIir2, &ac::HighShelfIir2::GetPlugInDescRunTime},
};

constexpr uint32_t kMusicPoolId = ac::MakePlugInId('M', 'u', 's', 'c');
constexpr uint32_t kOplxPoolId = ac::MakePlugInId('O', 'P', 'L', 'X');
constexpr uint32_t kMndrPoolId = ac::MakePlugInId('M', 'N', 'D', '0');

// A release of the "OPLX" pool that takes longer than this (virtual time) is
// logged once: the audio thread should let it go within a few blocks.
constexpr OSTime kPoolReleaseWatchdog = OSSecondsToTicks(5);

}  // namespace

void OrvikAbortMessage(const char* /*message*/) {}

bool SndAbortMessage(const char* message) {
    return message != nullptr;
}

LowLevelAudioManager::~LowLevelAudioManager() {
    Purge();
}

void LowLevelAudioManager::InitQZAC() {
    mpSystem = ac::System::CreateInstance(&mAllocator,
                                          static_cast<int>(ac::System::kDefaultCommandBufferBytes));
    if (mpSystem == nullptr) {
        return;
    }
    Orvik::System::SetAbortMessage(&OrvikAbortMessage);
    Orvik::System::SetAllocator(&mAllocator);
    Orvik::System::Init();
    // From here on one lock serves the game, the registry and the audio
    // thread.
    mpSystem->VectorToOrvikMutex();

    mpSystem->Lock();
    mpSystem->RegisterStandardRunTime();
    mpPlugInRegistry = mpSystem->GetPlugInRegistry();
    FillHandleTable();
    if (ac::DecoderRegistry* decoders = mpSystem->GetDecoderRegistry()) {
        // The songs' block-format Layer III decoder, then the plain PCM one.
        decoders->RegisterDecoder(ac::JxLayer31Dec::GetDecoderDesc());
        decoders->RegisterDecoder(ac::Pcm16LittleDec::GetDecoderDesc());
        // The packet player's native-float codec.
        decoders->RegisterDecoder(ac::PcmFloatNativeDec::GetDecoderDesc());
    }
    BuildMasteringVoice();
    mpSystem->SetAssertHandler(&SndAbortMessage);
    mpSystem->Unlock();

    Aur9::System::Init(nullptr);
    InitMusicStream();
    InitMndrStream();
    mpSystem->mCpuBudgetPercent = 100.0f;
}

void LowLevelAudioManager::FillHandleTable() {
    if (mpPlugInRegistry == nullptr) {
        return;
    }
    mPlugInHandles[kAuPlugInSend] =
        mpPlugInRegistry->GetPlugInHandle(ac::MakePlugInId('S', 'e', 'n', '0'));
    for (const HandleRegistration& registration : kRegistrations) {
        mPlugInHandles[registration.index] =
            registration.accessor != nullptr
                ? mpPlugInRegistry->RegisterPlugInRunTime(registration.accessor())
                : nullptr;
    }
}

void LowLevelAudioManager::BuildMasteringVoice() {
    if (mpPlugInRegistry == nullptr) {
        return;
    }
    // The older configuration form: the SubMix's name travels packed.
    ac::u8 packedName[8];
    ac::u8* cursor = packedName;
    ac::PackedParams::Write(ac::kParamString, ac::Param::FromPointer("Master"), cursor);
    ac::PlugInConfig chain[4];
    chain[kMasterSubMix] = {
        packedName, mpPlugInRegistry->GetPlugInHandle(ac::MakePlugInId('S', 'u', 'b', '0')), 4};
    chain[kMasterGain] = {
        nullptr, mpPlugInRegistry->GetPlugInHandle(ac::MakePlugInId('G', 'a', 'i', '0')), 4};
    chain[kMasterGainFader] = {
        nullptr, mpPlugInRegistry->GetPlugInHandle(ac::MakePlugInId('G', 'a', 'F', '0')), 4};
    chain[kMasterDac] = {
        nullptr, mpPlugInRegistry->GetPlugInHandle(ac::MakePlugInId('D', 'a', 'c', '0')), 0};
    for (const ac::PlugInConfig& element : chain) {
        if (element.mpDesc == nullptr) {
            return;
        }
    }
    mpMasteringVoice = ac::Voice::CreateInstance(static_cast<int>(kMasterOrder), 4, chain,
                                                 &mppMasterPlugIns, mpSystem);
    if (mpMasteringVoice == nullptr) {
        mppMasterPlugIns = nullptr;
        return;
    }
    mpMasteringVoice->mpName = "MASTER";
    mpSystem->SetMasteringSubMix(mppMasterPlugIns[kMasterSubMix]);
    mppMasterPlugIns[kMasterGain]->SetAttribute(0, mMasterVolume);

    ac::Param rate = ac::Param::FromFloat(kOutputRate);
    mppMasterPlugIns[kMasterDac]->Event1(ac::kDacEventSetSampleRate, &rate);
    ac::Param mode = ac::Param::FromFloat(0.0f);
    mppMasterPlugIns[kMasterDac]->Event1(ac::kDacEventStartWithMode, &mode);
}

void LowLevelAudioManager::Init() {
    void* memory = mAllocator.Alloc(sizeof(AuVoiceManager), "AuVoiceManager", 1,
                                    alignof(AuVoiceManager) > 32 ? alignof(AuVoiceManager) : 32, 0);
    if (memory != nullptr) {
        new (memory) AuVoiceManager();
    }
}

ac::StreamPool* LowLevelAudioManager::CreatePool(ac::StreamPool* existing, uint32_t id, int count,
                                                 int bytes, int depth) {
    if (existing != nullptr || mpSystem == nullptr) {
        return existing;
    }
    mpSystem->Lock();
    ac::StreamPool* pool =
        ac::StreamPool::CreateInstance(id, count, bytes, depth, mpSystem, &mAllocator, 0);
    mpSystem->Unlock();
    return pool;
}

void LowLevelAudioManager::InitMusicStream() {
    mpMusicPool = CreatePool(mpMusicPool, kMusicPoolId, 1, 262144, 4);
}

void LowLevelAudioManager::InitOplxStreams() {
    mpOplxPool = CreatePool(mpOplxPool, kOplxPoolId, 2, 65536, 2);
}

void LowLevelAudioManager::InitMndrStream() {
    mpMndrPool = CreatePool(mpMndrPool, kMndrPoolId, 1, 171008, 4);
}

void LowLevelAudioManager::FreeOplxStreams() {
    if (mpSystem == nullptr || mpOplxPool == nullptr) {
        mpOplxPool = nullptr;
        return;
    }
    mpSystem->Lock();
    mpOplxPool->Release();
    mpSystem->Unlock();
    const OSTime start = OSGetTime();
    bool reported = false;
    for (;;) {
        mpSystem->Lock();
        const bool present = ac::StreamPool::GetInstance(kOplxPoolId) != nullptr;
        mpSystem->Unlock();
        if (!present) {
            break;
        }
        OSSleepTicks(OS_TIMER_CLOCK / 1000);
        if (!reported && OSGetTime() - start > kPoolReleaseWatchdog) {
            OSReport("audio: the OPLX stream pool is still being released after 5 s; waiting\n");
            reported = true;
        }
    }
    mpOplxPool = nullptr;
}

void LowLevelAudioManager::Purge() {
    if (AuVoiceManager* voices = AuVoiceManager::mSingleton) {
        voices->~AuVoiceManager();
        mAllocator.Free(voices, sizeof(AuVoiceManager));
    }
    if (mpSystem == nullptr) {
        return;
    }
    Aur9::System::Restore();
    if (mpMasteringVoice != nullptr) {
        mpSystem->Lock();
        mppMasterPlugIns[kMasterDac]->Event1(ac::kDacEventStop, nullptr);
        mpSystem->Unlock();
        mpSystem->Lock();
        mpMasteringVoice->Release();
        mpSystem->SetMasteringSubMix(nullptr);
        mpSystem->Unlock();
        mpMasteringVoice = nullptr;
        mppMasterPlugIns = nullptr;
    }
    for (ac::StreamPool** pool : {&mpOplxPool, &mpMusicPool, &mpMndrPool}) {
        if (*pool != nullptr) {
            mpSystem->Lock();
            (*pool)->Release();
            mpSystem->Unlock();
            *pool = nullptr;
        }
    }
    mpSystem->Release();
    mpSystem = nullptr;
    mpPlugInRegistry = nullptr;
}

void LowLevelAudioManager::SetMasterDacVolume(float volume) {
    mMasterVolume = volume;
    if (mpSystem == nullptr || mppMasterPlugIns == nullptr) {
        return;
    }
    mpSystem->Lock();
    mppMasterPlugIns[kMasterGain]->SetAttribute(0, volume);
    mpSystem->Unlock();
}

void LowLevelAudioManager::SendMasterFade(float seconds, float target) {
    if (mpSystem == nullptr || mppMasterPlugIns == nullptr) {
        return;
    }
    mpSystem->Lock();
    ac::Param params[ac::kMaxLocalParams];
    ac::PlugIn* fader = mppMasterPlugIns[kMasterGainFader];
    ac::InitEventParams(mpSystem, fader->mpDesc, 0, params);
    params[1] = ac::Param::FromFloat(seconds);
    params[2] = ac::Param::FromFloat(target);
    params[3] = ac::Param::FromFloat(0.0f);
    fader->Event1(0, params);
    mpSystem->Unlock();
}

void LowLevelAudioManager::FadeOutMasterVolume(float seconds) {
    SendMasterFade(seconds, 0.0f);
}

void LowLevelAudioManager::FadeInMasterVolume(float seconds) {
    FadeOutMasterVolume(0.0f);
    SendMasterFade(seconds, 1.0f);
}

ac::PlugInDescRunTime* LowLevelAudioManager::GetPlugInHandle(eAuQzacPluginHandleTypes type) const {
    if (type < 0 || type >= kAuPlugInHandleCount) {
        return nullptr;
    }
    return mPlugInHandles[type];
}

ac::PlugIn* LowLevelAudioManager::GetDac() const {
    return mppMasterPlugIns != nullptr ? mppMasterPlugIns[kMasterDac] : nullptr;
}
