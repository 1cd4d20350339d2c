#pragma once

// Plays the singer's voice back through the audio engine: three voices,
// "MicSource" (the microphone's packets, filtered, compressed and
// pitch-shiftable), "MicDelay" (the echo) and "MicReverb" (a reverb both feed,
// in front of the master mix). Capture buffers reach the source's packet
// player through a ring of six packet slots and go back to the microphone,
// strictly in the order they came, once the player is done with them.

#include <cstdint>

#include "audio/engine/PacketPlayer.h"
#include "audio/game/LowLevelAudioManager.h"
#include "audio/game/cInterpolator.h"

namespace qz::audio::core {
class PlugIn;
class System;
class Voice;
}  // namespace qz::audio::core

class AuMicVoice {
public:
    using ReleaseCallback = void (*)(void* data, void* user);

    static constexpr uint32_t kPacketSlots = 6;
    static constexpr float kPriority = 100.0f;
    static constexpr float kPlaybackRate = 22050.0f;
    static constexpr float kMaximumDelaySeconds = 0.40032983f;
    static constexpr float kPreparedSpaceSize = 16.0f;
    // Below this reverb time both paths skip the reverb voice.
    static constexpr float kReverbBypassTime = 0.01f;

    // Places in the source chain.
    enum eSourcePlugIn : int {
        kSourcePacketPlayer = 0,
        kSourceRechannel = 1,
        kSourceResample = 2,
        kSourcePause = 3,
        kSourceTimeStretch = 4,
        kSourceLowShelf = 5,
        kSourceHighShelf = 6,
        kSourceCompressor = 7,
        kSourceRoute = 8,
        kSourceSend = 9,
        kSourcePlugInCount = 10,
    };
    // Places in the delay and reverb chains.
    enum eEffectPlugIn : int {
        kEffectSubMix = 0,
        kEffectProcessor = 1,
        kEffectSend = 2,
        kEffectPlugInCount = 3,
    };
    enum eState : int32_t {
        kStateConstructed = 0,
        kStateInitialised = 1,
        kStatePlaying = 2,
        kStatePaused = 3,
    };

    AuMicVoice() = default;
    virtual ~AuMicVoice();
    AuMicVoice(const AuMicVoice&) = delete;
    AuMicVoice& operator=(const AuMicVoice&) = delete;

    // Builds the voices on the low-level audio manager's system with its
    // plug-in handles.
    void Init();
    // The same on a given system with a given handle table (one entry per
    // eAuQzacPluginHandleTypes); a null system builds nothing.
    void Init(qz::audio::core::System* system,
              qz::audio::core::PlugInDescRunTime* const* handles);
    void Release();
    void Play();
    void Pause();
    void Resume();
    // Once per frame: hands the echo's time and feedback to the Delay when
    // their holders report a change.
    void Update();
    // Queues one capture buffer. False when the ring is full or there is no
    // audio system: the caller keeps its buffer.
    bool SubmitPacket(void* data, int samples, ReleaseCallback callback);
    void FlushUsedPackets();

    void SetDryVolume(float volume);
    void SetDelayVolume(float volume);
    void SetPitch(float ratio);
    void SetCompressionThreshold(float decibels);
    void SetCompressionRatio(float ratio);
    void SetCompressionAttackTime(float seconds);
    void SetCompressionReleaseTime(float seconds);
    void SetReverbTime(float seconds);
    void SetReverbSpaceSize(float metres);
    void SetReverbBrightness(float brightness);
    void SetLowShelfFrequency(float hertz);
    void SetLowShelfGain(float gain);
    void SetHighShelfFrequency(float hertz);
    void SetHighShelfGain(float gain);
    void SetDelayTime(float seconds);
    void SetDelayFeedback(float feedback);
    // The source chain has no high-pass filter: nothing to set.
    void SetHighPassFrequency(float hertz);

    bool IsInitialised() const { return m_Initialised; }
    int32_t GetState() const { return m_State; }
    uint32_t GetPacketCount() const { return m_PacketCount; }
    qz::audio::core::Voice* GetSourceVoice() const { return m_SourceVoice; }
    qz::audio::core::Voice* GetDelayVoice() const { return m_DelayVoice; }
    qz::audio::core::Voice* GetReverbVoice() const { return m_ReverbVoice; }
    qz::audio::core::PlugIn* GetSourcePlugIn(eSourcePlugIn index) const;
    qz::audio::core::PlugIn* GetDelayPlugIn(eEffectPlugIn index) const;
    qz::audio::core::PlugIn* GetReverbPlugIn(eEffectPlugIn index) const;

private:
    // Posts attribute `index` of `plugIn` under the System lock.
    void PostAttribute(qz::audio::core::PlugIn* plugIn, int index, float value);
    // Points the sources' Sends at `target` under the lock already held.
    void RouteSends(qz::audio::core::PlugIn* target) const;

    // The audio system the voices were built on, null without one.
    qz::audio::core::System* m_pSystem = nullptr;
    bool m_Initialised = false;
    int32_t m_State = kStateConstructed;
    qz::audio::core::Voice* m_SourceVoice = nullptr;
    qz::audio::core::PlugIn** m_SourcePlugIns = nullptr;
    qz::audio::core::Voice* m_DelayVoice = nullptr;
    qz::audio::core::PlugIn** m_DelayPlugIns = nullptr;
    qz::audio::core::Voice* m_ReverbVoice = nullptr;
    qz::audio::core::PlugIn** m_ReverbPlugIns = nullptr;
    uint32_t m_PacketCount = 0;
    uint32_t m_PacketWrite = 0;
    uint32_t m_PacketRead = 0;
    qz::audio::core::Packet m_Packets[kPacketSlots];
    ReleaseCallback m_ReleaseCallback = nullptr;
    cInterpolator m_DelayTimeRamp;
    cInterpolator m_DelayFeedbackRamp;
};
