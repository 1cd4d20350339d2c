#pragma once

// The microphone's playthrough over the voice manager's microphone voice.

#include "audio/game/mic_playthrough.h"

class AuMicVoice;

namespace Audio {

class cMicVoicePlaythrough final : public iMicPlaythroughVoice {
public:
    explicit cMicVoicePlaythrough(AuMicVoice* voice) : mpVoice(voice) {}

    void Play() override;
    void Update() override;
    void Pause() override;
    void Resume() override;
    void FlushUsedPackets() override;
    bool SubmitPacket(const int16_t* buffer, int samples, MicPacketRelease release) override;
    void SetDryVolume(float volume) override;
    void SetDelayVolume(float volume) override;
    void SetReverbTime(float seconds) override;
    void SetReverbSpaceSize(float size) override;
    void SetReverbBrightness(float brightness) override;
    void SetDelayTime(float seconds) override;
    void SetDelayFeedback(float feedback) override;
    void SetHighPassFrequency(float hz) override;
    void SetLowShelfFrequency(float hz) override;
    void SetLowShelfGain(float gain) override;
    void SetHighShelfFrequency(float hz) override;
    void SetHighShelfGain(float gain) override;
    void SetPitch(float ratio) override;
    void SetCompressionThreshold(float db) override;
    void SetCompressionRatio(float ratio) override;
    void SetCompressionAttackTime(float seconds) override;
    void SetCompressionReleaseTime(float seconds) override;

private:
    // The voice hands a finished packet back as untyped data.
    static void ReleasePacket(void* data, void* user);

    AuMicVoice* mpVoice;
};

// The playthrough over the voice manager's microphone voice; null while
// there is no voice manager or no microphone voice.
iMicPlaythroughVoice* VoiceManagerMicPlaythrough();

}  // namespace Audio
