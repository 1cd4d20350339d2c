#include "audio/legacy/OplxStandardSamplePlayerFactory.h"

#include <new>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/Gain.h"
#include "audio/engine/HwPan2D.h"
#include "audio/engine/HwPlayer.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/Pan2D1.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "audio/engine/Send.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/engine/XasDec.h"
#include "audio/legacy/OplxStandardSamplePlayer.h"
#include "audio/legacy/oplx_runtime.h"

namespace ac = qz::audio::core;

namespace oplx {

Aur9::OplxStandardSamplePlayerFactory gOplxStandardSamplePlayerFactory;

namespace {

bool gOplxPlugInsRegistered = false;
ac::PlugInDescRunTime* gGainHandle = nullptr;
ac::PlugInDescRunTime* gHighPassIir2Handle = nullptr;
ac::PlugInDescRunTime* gLowPassIir2Handle = nullptr;
ac::PlugInDescRunTime* gPan2DHandle = nullptr;
ac::PlugInDescRunTime* gSendHandle = nullptr;
ac::PlugInDescRunTime* gSndPlayer1Handle = nullptr;
ac::PlugInDescRunTime* gRechannelHandle = nullptr;
ac::PlugInDescRunTime* gResampleHandle = nullptr;
ac::PlugInDescRunTime* gHwPlayerHandle = nullptr;
ac::PlugInDescRunTime* gHwPan2DHandle = nullptr;

constexpr ac::u32 kOplxPoolId = ac::MakePlugInId('O', 'P', 'L', 'X');
}  // namespace
constexpr uint32_t kCodecDspAdpcm = 8;
namespace {
constexpr ac::u8 kPannedChannels = 6;
constexpr ac::u8 kHwPannedChannels = 4;

// Front and rear angles by the sample's channel count: mono takes entry 0
// as its direction, 2 channels entry 1 as the front, 4 channels entries 1
// and 3, other counts entries 2 and 4.
struct Angles {
    float direction = 0.0f;
    float front = 0.0f;
    float rear = 0.0f;
};

Angles AnglesFor(ac::u8 channels, const int* azimuths) {
    const auto degrees = [&](int entry) {
        return azimuths != nullptr
                   ? static_cast<float>(azimuths[entry]) * Aur9::kDegreesPerAzimuthUnit
                   : 0.0f;
    };
    Angles angles;
    if (channels == 1) {
        angles.direction = degrees(0);
    } else if (channels == 2) {
        angles.front = degrees(1);
    } else if (channels == 4) {
        angles.front = degrees(1);
        angles.rear = degrees(3);
    } else {
        angles.front = degrees(2);
        angles.rear = degrees(4);
    }
    return angles;
}

template <class Player>
Player* NewPlayer(ac::System* system) {
    void* memory = system->Alloc(sizeof(Player), "Oplx Player", 16);
    return memory != nullptr ? new (memory) Player() : nullptr;
}

Aur9::IOplxSamplePlayer* CreateHardwarePlayer(ac::System* system, void* sample, int priority,
                                              const ac::SndPlayer1::FileInfo& info,
                                              const int* azimuths) {
    auto* player = NewPlayer<Aur9::OplxStandardHwSamplePlayer>(system);
    if (player == nullptr) {
        return nullptr;
    }
    player->mChannels = info.mChannels;
    player->mDuration = static_cast<double>(info.mSampleCount) / info.mSampleRate;
    const ac::Param slots = ac::Param::FromFloat(1.0f);
    const ac::Param pan[3] = {ac::Param::FromFloat(ac::HwPan2D::mDefaultConstructorFrontAngle),
                              ac::Param::FromFloat(ac::HwPan2D::mDefaultConstructorRearAngle),
                              ac::Param::FromFloat(ac::HwPan2D::mDefaultConstructorNormMode)};
    const ac::PlugInConfig1 chain[2] = {{&slots, gHwPlayerHandle, info.mChannels},
                                        {pan, gHwPan2DHandle, kHwPannedChannels}};
    player->mpVoice = ac::Voice::CreateInstanceBody(system, 0, 2, chain, false);
    if (player->mpVoice == nullptr) {
        player->Release();
        return nullptr;
    }
    player->mpVoice->mpName = "Oplx Player";
    player->mpVoice->SetPriority(0.01f * static_cast<float>(priority));
    player->mpPlayer = player->mpVoice->GetPlugIn(0);
    player->mpPanner = player->mpVoice->GetPlugIn(1);
    ac::Param play[3] = {ac::Param::FromPointer(sample), ac::Param::FromFloat(1.0f),
                         ac::Param::FromFloat(0.0f)};
    player->mpPlayer->Event1(ac::HwPlayer::kEventPlay, play);
    player->mStartThreshold = play[2].GetFloat();
    const Angles angles = AnglesFor(info.mChannels, azimuths);
    if (info.mChannels == 1) {
        player->mpPanner->SetAttribute(ac::HwPan2D::kAzimuth, angles.direction);
        player->mAzimuthDefaultsPending = 0;
    } else {
        player->mpPanner->SetAttribute(ac::HwPan2D::kDistance, 0.0f);
        player->mpPanner->SetAttribute(ac::HwPan2D::kFrontSpread, angles.front);
        if (info.mChannels > 2) {
            player->mpPanner->SetAttribute(ac::HwPan2D::kRearSpread, angles.rear);
        }
    }
    return player;
}

Aur9::IOplxSamplePlayer* CreateSoftwarePlayer(ac::System* system, void* sample, int priority,
                                              const ac::SndPlayer1::FileInfo& info,
                                              const int* azimuths, const char* streamPath,
                                              int streamOffset) {
    auto* player = NewPlayer<Aur9::OplxStandardSamplePlayer>(system);
    if (player == nullptr) {
        return nullptr;
    }
    player->mChannels = info.mChannels;
    player->mDuration = static_cast<double>(info.mSampleCount) / info.mSampleRate;
    const bool effectSend = gpOplxFxBusSubMix != nullptr;
    const ac::Param slots = ac::Param::FromFloat(1.0f);
    const ac::Param pan[3] = {
        ac::Param::FromFloat(ac::Pan2D1::mDefaultConstructorFrontAngle),
        ac::Param::FromFloat(ac::Pan2D1::mDefaultConstructorRearAngle),
        ac::Param::FromFloat(static_cast<float>(ac::Pan2D1::mDefaultConstructorNormMode))};
    const ac::u8 channels = info.mChannels;
    std::vector<ac::PlugInConfig1> chain = {{&slots, gSndPlayer1Handle, channels},
                                            {nullptr, gRechannelHandle, channels},
                                            {nullptr, gResampleHandle, channels},
                                            {nullptr, gHighPassIir2Handle, channels},
                                            {nullptr, gLowPassIir2Handle, channels}};
    if (effectSend) {
        chain.push_back({nullptr, gSendHandle, channels});
    }
    chain.push_back({nullptr, gGainHandle, channels});
    chain.push_back({pan, gPan2DHandle, kPannedChannels});
    chain.push_back({nullptr, gSendHandle, kPannedChannels});
    player->mpVoice = ac::Voice::CreateInstanceBody(system, 0, static_cast<ac::u32>(chain.size()),
                                                    chain.data(), false);
    if (player->mpVoice == nullptr) {
        player->Release();
        return nullptr;
    }
    ac::Voice* voice = player->mpVoice;
    voice->mpName = "Oplx Player";
    voice->SetPriority(0.01f * static_cast<float>(priority));
    ac::u32 index = 0;
    player->mpSamplePlayer = voice->GetPlugIn(index++);
    ++index;  // the Rechannel
    player->mpResampler = voice->GetPlugIn(index++);
    player->mpHighPass = voice->GetPlugIn(index++);
    player->mpLowPass = voice->GetPlugIn(index++);
    player->mpEffectSend = effectSend ? voice->GetPlugIn(index++) : nullptr;
    player->mpGain = voice->GetPlugIn(index++);
    player->mpPanner = voice->GetPlugIn(index++);
    ac::PlugIn* drySend = voice->GetPlugIn(index);

    ac::Param play[9] = {
        ac::Param::FromDouble(0.0),
        ac::Param::FromDouble(static_cast<double>(streamOffset < 0 ? 0 : streamOffset)),
        ac::Param::FromDouble(0.0),
        ac::Param::FromPointer(streamPath),
        ac::Param::FromPointer(sample),
        ac::Param::FromPointer(nullptr),
        ac::Param::FromU32(kOplxPoolId),
        ac::Param::FromFloat(1.0f),
        ac::Param::FromFloat(0.0f)};
    player->mpSamplePlayer->Event1(ac::SndPlayer1::kEventPlayFromPosition, play);
    player->mStartThreshold = play[8].GetFloat();
    if (effectSend) {
        ac::Param target = ac::Param::FromPointer(gpOplxFxBusSubMix);
        player->mpEffectSend->Event1(0, &target);
        player->mpEffectSend->SetAttribute(0, 0.0f);
    }
    const Angles angles = AnglesFor(channels, azimuths);
    if (channels == 1) {
        player->mpPanner->SetAttribute(ac::Pan2D1::kAzimuth, angles.direction);
        player->mAzimuthDefaultsPending = 0;
    } else {
        player->mpPanner->SetAttribute(ac::Pan2D1::kDistance, 0.0f);
        player->mpPanner->SetAttribute(ac::Pan2D1::kFrontSpread, angles.front);
        if (channels > 2) {
            player->mpPanner->SetAttribute(ac::Pan2D1::kRearSpread, angles.rear);
        }
    }
    ac::Param dry = ac::Param::FromPointer(gpMasteringSubMix);
    drySend->Event1(0, &dry);
    return player;
}

}  // namespace
}  // namespace oplx

namespace Aur9 {

void OplxStandardSamplePlayerFactory::RegisterOplxPlugIns() {
    using namespace oplx;
    ac::System* system = ac::System::spInstance;
    if (system->mpPlugInRegistry == nullptr) {
        system->CreatePlugInRegistry();
    }
    ac::PlugInRegistry* registry = system->mpPlugInRegistry;
    if (registry == nullptr) {
        return;
    }
    if (gpMasteringSubMix == nullptr) {
        gpMasteringSubMix = system->GetMasteringSubMix();
    }
    gGainHandle = registry->RegisterPlugInRunTime(ac::Gain::GetPlugInDescRunTime());
    gHighPassIir2Handle = registry->RegisterPlugInRunTime(ac::HighPassIir2::GetPlugInDescRunTime());
    gLowPassIir2Handle = registry->RegisterPlugInRunTime(ac::LowPassIir2::GetPlugInDescRunTime());
    gPan2DHandle = registry->RegisterPlugInRunTime(ac::Pan2D1::GetPlugInDescRunTime());
    gSndPlayer1Handle = registry->RegisterPlugInRunTime(ac::SndPlayer1::GetPlugInDescRunTime());
    gRechannelHandle = registry->RegisterPlugInRunTime(ac::Rechannel::GetPlugInDescRunTime());
    gResampleHandle = registry->RegisterPlugInRunTime(ac::Resample::GetPlugInDescRunTime());
    gSendHandle = registry->GetPlugInHandle(ac::MakePlugInId('S', 'e', 'n', '0'));
    if (gSendHandle == nullptr) {
        gSendHandle = registry->RegisterPlugInRunTime(ac::Send::GetPlugInDescRunTime());
    }
    if (ac::DecoderRegistry* decoders = system->GetDecoderRegistry()) {
        decoders->RegisterDecoder(ac::Xas1Dec::GetDecoderDesc());
    }
    gHwPlayerHandle = registry->RegisterPlugInRunTime(ac::HwPlayer::GetPlugInDescRunTime());
    gHwPan2DHandle = registry->RegisterPlugInRunTime(ac::HwPan2D::GetPlugInDescRunTime());
    gOplxPlugInsRegistered = true;
}

IOplxSamplePlayer* OplxStandardSamplePlayerFactory::CreateInstance(void* sample, int priority,
                                                                   const int* azimuths,
                                                                   const char* streamPath,
                                                                   int streamOffset,
                                                                   const OplxPlayerInputAccessor*) {
    ac::System* system = ac::System::spInstance;
    if (system == nullptr || sample == nullptr) {
        return nullptr;
    }
    if (!oplx::gOplxPlugInsRegistered) {
        RegisterOplxPlugIns();
        if (!oplx::gOplxPlugInsRegistered) {
            return nullptr;
        }
    }
    ac::SndPlayer1::FileInfo info;
    // The bank loader checked the header; a rate of 0 would give no duration.
    ac::SndPlayer1::GetFileInfo(sample, &info);
    if (info.mChannels == 0 || info.mSampleRate == 0) {
        return nullptr;
    }
    if (info.mCodec == oplx::kCodecDspAdpcm) {
        return oplx::CreateHardwarePlayer(system, sample, priority, info, azimuths);
    }
    return oplx::CreateSoftwarePlayer(system, sample, priority, info, azimuths, streamPath,
                                      streamOffset);
}

void OplxStandardSamplePlayerFactory::Release() {
    oplx::gOplxPlugInsRegistered = false;
}

}  // namespace Aur9
