/*
 * Feeds caller-supplied sample packets through a source voice, with a delay voice and a reverb
 * voice beside it. Init builds and connects all three or keeps none. Most setters post one plug-in
 * attribute under the system lock and do nothing without a voice, while delay time and feedback go
 * through ramps that Update moves on. SubmitPacket fills a ring of packet slots and
 * FlushUsedPackets empties it, returning each buffer through the release callback. Flushing has to
 * happen regularly, or the ring fills up and new packets are refused.
 */
#include "audio/game/AuMicVoice.h"

#include "audio/engine/ParamInit.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/game/LowLevelAudioManager.h"

namespace ac = qz::audio::core;

namespace {

// The orders follow the signal path: source first, then the delay it feeds, then the reverb that
// takes both.
constexpr uint32_t kSourceOrder = 0;
constexpr uint32_t kDelayOrder = 1;
constexpr uint32_t kReverbOrder = 2;
constexpr ac::u8 kChannels = 1;
// Window (ms), linked channels, coarse search step.
constexpr float kStretchParams[3] = {9.0f, 1.0f, 16.0f};
// The source index constants pick plug-ins out of the built voice, so this list must keep their
// order.
constexpr eAuQzacPluginHandleTypes kSourceChain[AuMicVoice::kSourcePlugInCount] = {
    kAuPlugInPacketPlayer, kAuPlugInRechannel,    kAuPlugInResample,      kAuPlugInPause,
    kAuPlugInTimeStretch,  kAuPlugInLowShelfIir2, kAuPlugInHighShelfIir2, kAuPlugInCompressor1,
    kAuPlugInRoute,        kAuPlugInSend,
};

// Builds one voice of one-channel plug-ins; `params` are the constructor
// values of the element at `paramsAt`. Null when a kind is missing or the
// voice cannot be made.
ac::Voice* BuildVoice(ac::System* system, ac::PlugInDescRunTime* const* handles, uint32_t order,
                      const eAuQzacPluginHandleTypes* kinds, int count, int paramsAt,
                      const float* values, int valueCount) {
    // Sized for the source chain, the longest one; count must not exceed it.
    ac::PlugInConfig1 chain[AuMicVoice::kSourcePlugInCount];
    ac::Param params[ac::kMaxLocalParams];
    for (int i = 0; i < count; ++i) {
        chain[i].mpDesc = handles[kinds[i]];
        chain[i].mChannels = kChannels;
        if (chain[i].mpDesc == nullptr) {
            return nullptr;
        }
    }
    ac::PlugInDescRunTime* desc = chain[paramsAt].mpDesc;
    // More values than the plug-in's constructor takes would write parameters it does not have, so
    // the build is refused.
    if (valueCount > desc->mConstructorParamCount) {
        return nullptr;
    }
    // Runs before the given values are written, so parameters past valueCount keep what it put
    // there.
    ac::InitConstructorParams(system, desc, params);
    for (int i = 0; i < valueCount; ++i) {
        params[i].SetFloat(values[i]);
    }
    chain[paramsAt].mpParams = params;
    return ac::Voice::CreateInstanceBody(system, order, static_cast<ac::u32>(count), chain, false);
}

ac::PlugIn* PlugInAt(ac::PlugIn* const* plugIns, int index) {
    // Gives null before Init and after Release. PostAttribute ignores a null plug-in, so setters
    // can be called at any time.
    return plugIns != nullptr ? plugIns[index] : nullptr;
}

}  // namespace

AuMicVoice::~AuMicVoice() {
    if (m_Initialised) {
        Release();
    }
}

void AuMicVoice::Init() {
    LowLevelAudioManager* manager = LowLevelAudioManager::mSingleton;
    // Without a manager the system stays null, and the other Init then sets only the ramps and the
    // state.
    ac::PlugInDescRunTime* handles[kAuPlugInHandleCount] = {};
    ac::System* system = nullptr;
    if (manager != nullptr) {
        system = manager->GetSndSystem();
        for (int i = 0; i < kAuPlugInHandleCount; ++i) {
            handles[i] = manager->GetPlugInHandle(static_cast<eAuQzacPluginHandleTypes>(i));
        }
    }
    Init(system, handles);
}

void AuMicVoice::Init(ac::System* system, ac::PlugInDescRunTime* const* handles) {
    if (m_Initialised) {
        return;
    }
    // Kept for Release and the setters, which take their lock through it.
    m_pSystem = system;
    if (system != nullptr && handles != nullptr) {
        system->Lock();
        const eAuQzacPluginHandleTypes delayChain[] = {kAuPlugInSubMix, kAuPlugInDelay,
                                                       kAuPlugInSend};
        const eAuQzacPluginHandleTypes reverbChain[] = {kAuPlugInSubMix, kAuPlugInReverbModel1,
                                                        kAuPlugInSend};
        const float delayMaximum = kMaximumDelaySeconds;
        const float spaceSize = kPreparedSpaceSize;
        m_DelayVoice = BuildVoice(system, handles, kDelayOrder, delayChain, kEffectPlugInCount,
                                  kEffectProcessor, &delayMaximum, 1);
        m_ReverbVoice = BuildVoice(system, handles, kReverbOrder, reverbChain, kEffectPlugInCount,
                                   kEffectProcessor, &spaceSize, 1);
        m_SourceVoice = BuildVoice(system, handles, kSourceOrder, kSourceChain, kSourcePlugInCount,
                                   kSourceTimeStretch, kStretchParams, 3);
        // The connections below reach into all three voices, so one missing voice rules them all
        // out.
        if (m_DelayVoice != nullptr && m_ReverbVoice != nullptr && m_SourceVoice != nullptr) {
            m_DelayPlugIns = m_DelayVoice->mppPlugIns;
            m_ReverbPlugIns = m_ReverbVoice->mppPlugIns;
            m_SourcePlugIns = m_SourceVoice->mppPlugIns;
            ac::PlugIn* reverbSubMix = m_ReverbPlugIns[kEffectSubMix];
            // Dry and delayed sound both start out going to the reverb; SetReverbTime can change
            // that later.
            RouteSends(reverbSubMix);
            ac::Param master = ac::Param::FromPointer(system->GetMasteringSubMix());
            m_ReverbPlugIns[kEffectSend]->Event1(0, &master);
            // Sends one channel, starting at channel 0, to the delay's sub-mix.
            ac::Param route[4] = {ac::Param::FromPointer(m_DelayPlugIns[kEffectSubMix]),
                                  ac::Param::FromFloat(0.0f), ac::Param::FromFloat(0.0f),
                                  ac::Param::FromFloat(1.0f)};
            m_SourcePlugIns[kSourceRoute]->Event1(0, route);
            m_SourceVoice->SetPriority(kPriority);
            m_ReverbVoice->SetPriority(kPriority);
            m_DelayVoice->SetPriority(kPriority);
            m_SourceVoice->mpName = "MicSource";
            m_ReverbVoice->mpName = "MicReverb";
            m_DelayVoice->mpName = "MicDelay";
            m_Initialised = true;
        } else {
            // A half-built chain would play nothing useful: let it all go.
            for (ac::Voice** voice : {&m_SourceVoice, &m_ReverbVoice, &m_DelayVoice}) {
                if (*voice != nullptr) {
                    (*voice)->Release();
                    *voice = nullptr;
                }
            }
        }
        system->Unlock();
    }
    m_DelayTimeRamp.SetValue(0.0f);
    m_DelayFeedbackRamp.SetValue(0.0f);
    // Set even when no voice was built. Whether there are voices to talk to is told by
    // m_Initialised, not by this state.
    m_State = kStateInitialised;
}

// Moves the dry and the delayed sound together, so both always go to the same sub-mix. Needs the
// source and delay plug-ins in place and the lock held by the caller.
void AuMicVoice::RouteSends(ac::PlugIn* target) const {
    ac::Param param = ac::Param::FromPointer(target);
    m_SourcePlugIns[kSourceSend]->Event1(0, &param);
    // Built afresh because Event1 gets a writable parameter, and some events do write their answer
    // there.
    param = ac::Param::FromPointer(target);
    m_DelayPlugIns[kEffectSend]->Event1(0, &param);
}

void AuMicVoice::Release() {
    ac::System* system = m_pSystem;
    if (system != nullptr) {
        system->Lock();
        for (ac::Voice* voice : {m_SourceVoice, m_ReverbVoice, m_DelayVoice}) {
            if (voice != nullptr) {
                voice->Release();
            }
        }
        system->Unlock();
    }
    // Cleared along with the plug-in arrays, which came from these voices, so the getters return
    // null from here on.
    m_SourceVoice = m_ReverbVoice = m_DelayVoice = nullptr;
    m_SourcePlugIns = m_ReverbPlugIns = m_DelayPlugIns = nullptr;
    m_Initialised = false;
}

ac::PlugIn* AuMicVoice::GetSourcePlugIn(eSourcePlugIn index) const {
    return PlugInAt(m_SourcePlugIns, index);
}

ac::PlugIn* AuMicVoice::GetDelayPlugIn(eEffectPlugIn index) const {
    return PlugInAt(m_DelayPlugIns, index);
}

ac::PlugIn* AuMicVoice::GetReverbPlugIn(eEffectPlugIn index) const {
    return PlugInAt(m_ReverbPlugIns, index);
}

void AuMicVoice::Play() {
    // A repeated call must not send the player a second play event.
    if (m_State == kStatePlaying) {
        return;
    }
    ac::System* system = m_pSystem;
    if (system != nullptr && m_Initialised) {
        system->Lock();
        ac::Param params[3] = {ac::Param::FromFloat(0.0f), ac::Param::FromFloat(kPlaybackRate),
                               ac::Param::FromFloat(1.0f)};
        m_SourcePlugIns[kSourcePacketPlayer]->Event1(ac::PacketPlayer::kEventPlay, params);
        system->Unlock();
    }
    m_State = kStatePlaying;
}

// Takes the lock for one attribute only, so two calls in a row are two separate changes to the
// engine.
void AuMicVoice::PostAttribute(ac::PlugIn* plugIn, int index, float value) {
    ac::System* system = m_pSystem;
    if (system == nullptr || plugIn == nullptr) {
        return;
    }
    system->Lock();
    plugIn->SetAttribute(index, value);
    system->Unlock();
}

void AuMicVoice::Pause() {
    PostAttribute(GetSourcePlugIn(kSourcePause), 0, 1.0f);
    // The state changes even without a voice, so callers see the same sequence with or without
    // sound.
    m_State = kStatePaused;
}

void AuMicVoice::Resume() {
    PostAttribute(GetSourcePlugIn(kSourcePause), 0, 0.0f);
    m_State = kStatePlaying;
}

void AuMicVoice::Update() {
    // Both ramps must move before they are asked for changes. The delay takes its time as
    // attribute 0 and its feedback as attribute 1.
    m_DelayFeedbackRamp.Update();
    m_DelayTimeRamp.Update();
    if (m_DelayTimeRamp.HasChanged()) {
        PostAttribute(GetDelayPlugIn(kEffectProcessor), 0, m_DelayTimeRamp.GetValue());
    }
    if (m_DelayFeedbackRamp.HasChanged()) {
        PostAttribute(GetDelayPlugIn(kEffectProcessor), 1, m_DelayFeedbackRamp.GetValue());
    }
}

bool AuMicVoice::SubmitPacket(void* data, int samples, ReleaseCallback callback) {
    // Passing null keeps the callback given earlier, so it need be supplied only once.
    if (callback != nullptr) {
        m_ReleaseCallback = callback;
    }
    ac::System* system = m_pSystem;
    // Without an audio system nothing is queued, so the caller must keep its
    // buffer: reporting success here would hand it back as if it were played.
    if (system == nullptr || !m_Initialised) {
        return false;
    }
    // The count is what tells a full ring from an empty one, since the read and write indexes are
    // equal in both cases. On refusal the caller still owns its buffer.
    if (m_PacketCount == kPacketSlots) {
        return false;
    }
    ac::Packet* packet = &m_Packets[m_PacketWrite];
    m_PacketWrite = (m_PacketWrite + 1u) % kPacketSlots;
    ++m_PacketCount;
    // A negative sample count is sent as 0. The buffer has to stay valid until the release
    // callback hands it back.
    packet->SetData(samples > 0 ? static_cast<uint32_t>(samples) : 0u, data, 0);
    system->Lock();
    ac::Param param = ac::Param::FromPointer(packet);
    m_SourcePlugIns[kSourcePacketPlayer]->Event1(ac::PacketPlayer::kEventSubmit, &param);
    system->Unlock();
    return true;
}

void AuMicVoice::FlushUsedPackets() {
    ac::System* system = m_pSystem;
    if (system == nullptr || !m_Initialised) {
        return;
    }
    while (m_PacketCount > 0) {
        // The answer slot starts at 0, so a packet counts as done only if the player writes 1
        // there.
        ac::Param query[2] = {ac::Param::FromPointer(&m_Packets[m_PacketRead]),
                              ac::Param::FromFloat(0.0f)};
        system->Lock();
        m_SourcePlugIns[kSourcePacketPlayer]->Event1(ac::PacketPlayer::kEventIsPacketDone, query);
        system->Unlock();
        // Strictly in submission order: the microphone reuses its buffers in
        // the order it gave them.
        if (query[1].GetFloat() != 1.0f) {
            return;
        }
        if (m_ReleaseCallback != nullptr) {
            // Runs with the lock released. The slot is freed only afterwards, so a SubmitPacket
            // made from inside the callback is still refused if the ring was full.
            m_ReleaseCallback(const_cast<void*>(m_Packets[m_PacketRead].mpData), nullptr);
        }
        m_PacketRead = (m_PacketRead + 1u) % kPacketSlots;
        --m_PacketCount;
    }
}

void AuMicVoice::SetDryVolume(float volume) {
    PostAttribute(GetSourcePlugIn(kSourceSend), 0, volume);
}

void AuMicVoice::SetDelayVolume(float volume) {
    PostAttribute(GetDelayPlugIn(kEffectSend), 0, volume);
}

void AuMicVoice::SetPitch(float ratio) {
    // The resampler shifts the pitch and the duration; the stretcher gives
    // the duration back.
    PostAttribute(GetSourcePlugIn(kSourceResample), 0, ratio);
    // Both plug-ins must get the same ratio, or the change in duration would not cancel out.
    PostAttribute(GetSourcePlugIn(kSourceTimeStretch), 0, ratio);
}

// The four compressor setters differ only in the attribute they write: 0 is the threshold, 1 the
// ratio, 2 the attack and 3 the release.
void AuMicVoice::SetCompressionThreshold(float decibels) {
    PostAttribute(GetSourcePlugIn(kSourceCompressor), 0, decibels);
}

void AuMicVoice::SetCompressionRatio(float ratio) {
    PostAttribute(GetSourcePlugIn(kSourceCompressor), 1, ratio);
}

void AuMicVoice::SetCompressionAttackTime(float seconds) {
    PostAttribute(GetSourcePlugIn(kSourceCompressor), 2, seconds);
}

void AuMicVoice::SetCompressionReleaseTime(float seconds) {
    PostAttribute(GetSourcePlugIn(kSourceCompressor), 3, seconds);
}

void AuMicVoice::SetReverbTime(float seconds) {
    ac::System* system = m_pSystem;
    if (system == nullptr || !m_Initialised) {
        return;
    }
    system->Lock();
    // Below the bypass time, dry and delayed sound go straight to the mastering sub-mix, and the
    // reverb keeps the last time it was given. At or above it they are routed back through the
    // reverb. One lock spans the routing and the new time, so they change together.
    if (seconds < kReverbBypassTime) {
        RouteSends(system->GetMasteringSubMix());
    } else {
        RouteSends(m_ReverbPlugIns[kEffectSubMix]);
        m_ReverbPlugIns[kEffectProcessor]->SetAttribute(0, seconds);
    }
    system->Unlock();
}

// Attribute 0 is the reverb time, set by SetReverbTime; 1 is the space size and 2 the brightness.
void AuMicVoice::SetReverbSpaceSize(float metres) {
    PostAttribute(GetReverbPlugIn(kEffectProcessor), 1, metres);
}

void AuMicVoice::SetReverbBrightness(float brightness) {
    PostAttribute(GetReverbPlugIn(kEffectProcessor), 2, brightness);
}

// Both shelves take their frequency as attribute 0 and their gain as attribute 1.
void AuMicVoice::SetLowShelfFrequency(float hertz) {
    PostAttribute(GetSourcePlugIn(kSourceLowShelf), 0, hertz);
}

void AuMicVoice::SetLowShelfGain(float gain) {
    PostAttribute(GetSourcePlugIn(kSourceLowShelf), 1, gain);
}

void AuMicVoice::SetHighShelfFrequency(float hertz) {
    PostAttribute(GetSourcePlugIn(kSourceHighShelf), 0, hertz);
}

void AuMicVoice::SetHighShelfGain(float gain) {
    PostAttribute(GetSourcePlugIn(kSourceHighShelf), 1, gain);
}

// Reaches the delay plug-in only at the next Update that finds the ramp changed.
void AuMicVoice::SetDelayTime(float seconds) {
    m_DelayTimeRamp.SetValue(seconds);
}

// Waits for Update in the same way as the delay time.
void AuMicVoice::SetDelayFeedback(float feedback) {
    m_DelayFeedbackRamp.SetValue(feedback);
}

void AuMicVoice::SetHighPassFrequency(float /*hertz*/) {}
