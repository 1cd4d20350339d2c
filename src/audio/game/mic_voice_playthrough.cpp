#include "audio/game/mic_voice_playthrough.h"

#include "audio/game/AuMicVoice.h"
#include "audio/game/AuVoiceManager.h"

namespace Audio {

namespace {

// The release of the microphone's packets: one microphone, one callback.
MicPacketRelease gRelease = nullptr;

}  // namespace

void cMicVoicePlaythrough::ReleasePacket(void* data, void* user) {
    if (gRelease != nullptr) {
        gRelease(static_cast<const int16_t*>(data), user);
    }
}

void cMicVoicePlaythrough::Play() {
    mpVoice->Play();
}

void cMicVoicePlaythrough::Update() {
    mpVoice->Update();
}

void cMicVoicePlaythrough::Pause() {
    mpVoice->Pause();
}

void cMicVoicePlaythrough::Resume() {
    mpVoice->Resume();
}

void cMicVoicePlaythrough::FlushUsedPackets() {
    mpVoice->FlushUsedPackets();
}

bool cMicVoicePlaythrough::SubmitPacket(const int16_t* buffer, int samples,
                                        MicPacketRelease release) {
    gRelease = release;
    // The voice only reads the samples; its packet type is untyped and mutable.
    return mpVoice->SubmitPacket(const_cast<int16_t*>(buffer), samples,
                                 release != nullptr ? ReleasePacket : nullptr);
}

void cMicVoicePlaythrough::SetDryVolume(float volume) {
    mpVoice->SetDryVolume(volume);
}

void cMicVoicePlaythrough::SetDelayVolume(float volume) {
    mpVoice->SetDelayVolume(volume);
}

void cMicVoicePlaythrough::SetReverbTime(float seconds) {
    mpVoice->SetReverbTime(seconds);
}

void cMicVoicePlaythrough::SetReverbSpaceSize(float size) {
    mpVoice->SetReverbSpaceSize(size);
}

void cMicVoicePlaythrough::SetReverbBrightness(float brightness) {
    mpVoice->SetReverbBrightness(brightness);
}

void cMicVoicePlaythrough::SetDelayTime(float seconds) {
    mpVoice->SetDelayTime(seconds);
}

void cMicVoicePlaythrough::SetDelayFeedback(float feedback) {
    mpVoice->SetDelayFeedback(feedback);
}

void cMicVoicePlaythrough::SetHighPassFrequency(float hz) {
    mpVoice->SetHighPassFrequency(hz);
}

void cMicVoicePlaythrough::SetLowShelfFrequency(float hz) {
    mpVoice->SetLowShelfFrequency(hz);
}

void cMicVoicePlaythrough::SetLowShelfGain(float gain) {
    mpVoice->SetLowShelfGain(gain);
}

void cMicVoicePlaythrough::SetHighShelfFrequency(float hz) {
    mpVoice->SetHighShelfFrequency(hz);
}

void cMicVoicePlaythrough::SetHighShelfGain(float gain) {
    mpVoice->SetHighShelfGain(gain);
}

void cMicVoicePlaythrough::SetPitch(float ratio) {
    mpVoice->SetPitch(ratio);
}

void cMicVoicePlaythrough::SetCompressionThreshold(float db) {
    mpVoice->SetCompressionThreshold(db);
}

void cMicVoicePlaythrough::SetCompressionRatio(float ratio) {
    mpVoice->SetCompressionRatio(ratio);
}

void cMicVoicePlaythrough::SetCompressionAttackTime(float seconds) {
    mpVoice->SetCompressionAttackTime(seconds);
}

void cMicVoicePlaythrough::SetCompressionReleaseTime(float seconds) {
    mpVoice->SetCompressionReleaseTime(seconds);
}

iMicPlaythroughVoice* VoiceManagerMicPlaythrough() {
    static cMicVoicePlaythrough playthrough(nullptr);
    AuVoiceManager* manager = AuVoiceManager::mSingleton;
    AuMicVoice* voice = manager != nullptr ? manager->GetMicVoice() : nullptr;
    if (voice == nullptr) {
        return nullptr;
    }
    playthrough = cMicVoicePlaythrough(voice);
    return &playthrough;
}

}  // namespace Audio
