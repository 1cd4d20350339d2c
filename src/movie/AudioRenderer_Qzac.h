#pragma once

// The movie's sound output and playback clock: one audio-engine voice,
// "QZMovie Voice" (PacketPlayer, Rechannel, Resample, GainFader, Send to
// the master mix), fed from a ring of 32 packets of 1/16 s by a timer on the
// audio thread that pulls PCM from the decoder. The PacketPlayer's play
// position is the clock the player paces the pictures by. The sound ends at
// its expected length, or earlier once the decoder reports that it has no
// more and all it gave has played.

#include <cstdint>

#include "audio/engine/PacketPlayer.h"
#include "audio/engine/TimerManager.h"
#include "core/thread/Mutex.h"
#include "movie/MovieInterfaces.h"

namespace qz::audio::core {
class PlugIn;
class Voice;
}  // namespace qz::audio::core

namespace qz::movie {

class AudioRenderer_Qzac final : public IAudioRenderer {
public:
    static constexpr uint32_t kPacketCount = 32;
    static constexpr uint32_t kRefillPerPass = 6;

    // The ring of packets the PacketPlayer plays in order.
    class PacketManager {
    public:
        bool Init(ICoreAllocator* allocator, uint32_t count, uint32_t framesPerPacket,
                  uint32_t channels);
        void Shutdown(ICoreAllocator* allocator);
        qz::audio::core::Packet* GetNextFreePacket();
        qz::audio::core::Packet* GetOldestPacket();
        void ReleaseOldestPacket();

        uint32_t GetPacketsInUse() const { return mInUse; }
        uint32_t GetFramesPerPacket() const { return mFramesPerPacket; }
        uint32_t GetPacketCount() const { return mCount; }
        void* GetPacketData(uint32_t index) const { return mpBuffers[index]; }

    private:
        uint32_t mCount = 0;
        uint32_t mInUse = 0;
        uint32_t mFramesPerPacket = 0;
        uint32_t mNextFree = 0;
        uint32_t mOldest = 0;
        qz::audio::core::Packet* mpPackets = nullptr;
        void** mpBuffers = nullptr;
    };

    explicit AudioRenderer_Qzac(qz::audio::core::System* system);
    ~AudioRenderer_Qzac() override;

    bool Init(ICoreAllocator* allocator, uint32_t sampleRate, uint32_t channels,
              float length) override;
    float GetRenderingDelay() override;
    float GetRenderingPosition() override;
    void AddAudioLength(float seconds) override;
    void SetAudioDecodeCallback(AudioDecodeCallback callback, IAudioDecoder* decoder) override;
    void SetAudioFinishedCallback(AudioFinishedCallback callback, void* user) override;
    void SetVolume(float volume) override;
    float GetVolume() override;
    void Begin() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;

    static void RoVuvodIdazTimer(void* context, float seconds);
    static const AudioRendererDesc* GetRendererDesc();

    const PacketManager& GetPacketManager() const { return mPackets; }
    qz::audio::core::Voice* GetVoice() const { return mpVoice; }
    qz::audio::core::PlugIn* GetPacketPlayer() const { return mpPacketPlayer; }
    qz::audio::core::PlugIn* GetGainFader() const { return mpGainFader; }
    qz::audio::core::PlugIn* GetResample() const { return mpResample; }
    bool IsTimerRegistered() const { return mTimerRegistered != 0; }

private:
    void Fade(float seconds, float target);
    // Asks the PacketPlayer whether it is done with the packet.
    bool IsPacketDone(const qz::audio::core::Packet* packet);
    void ReleaseVoice();
    // Calls the finished callback unless it was called since the length was
    // last extended; the renderer mutex is held.
    void SignalFinishedLocked();

    ICoreAllocator* mpAllocator = nullptr;
    qz::audio::core::System* mpSystem = nullptr;
    qz::audio::core::TimerHandle mTimer;
    uint8_t mTimerRegistered = 0;
    AudioDecodeCallback mpDecodeCallback = nullptr;
    IAudioDecoder* mpDecoder = nullptr;
    AudioFinishedCallback mpFinishedCallback = nullptr;
    void* mpFinishedUser = nullptr;
    float mVolume = 1.0f;
    uint32_t mSampleRate = 0;
    uint32_t mChannels = 0;
    float mLength = 0.0f;
    JX::Thread::Mutex mMutex;
    uint8_t mFinishedSignalled = 0;
    PacketManager mPackets;
    qz::audio::core::Voice* mpVoice = nullptr;
    qz::audio::core::PlugIn* mpPacketPlayer = nullptr;
    qz::audio::core::PlugIn* mpGainFader = nullptr;
    qz::audio::core::PlugIn* mpResample = nullptr;
};

}  // namespace qz::movie
