#pragma once

// The standard factory's two players. The software player drives a voice of
// SndPlayer1, Rechannel, Resample, HighPassIir2, LowPassIir2, an optional
// effect Send, Gain, Pan2D1 and the dry Send; the hardware player a voice of
// HwPlayer and HwPan2D. Both report the sample's end through the voice's
// finished state and its position through the player plug-in.

#include "audio/legacy/Oplx.h"

namespace qz::audio::core {
class PlugIn;
class Voice;
}  // namespace qz::audio::core

namespace Aur9 {

class OplxStandardSamplePlayer final : public IOplxSamplePlayer {
public:
    void Release() override;
    void Pause() override;
    void Unpause() override;
    void SetInput(InputSelector selector, int value) override;
    void SetAzimuth(int azimuth, const int (*table)[6][6]) override;
    void GetOutputs(int count, int* out) override;
    ~OplxStandardSamplePlayer() override = default;
    qz::audio::core::Voice* GetVoice() const { return mpVoice; }

    qz::audio::core::Voice* mpVoice = nullptr;
    qz::audio::core::PlugIn* mpSamplePlayer = nullptr;
    qz::audio::core::PlugIn* mpResampler = nullptr;
    qz::audio::core::PlugIn* mpHighPass = nullptr;
    qz::audio::core::PlugIn* mpLowPass = nullptr;
    qz::audio::core::PlugIn* mpEffectSend = nullptr;
    qz::audio::core::PlugIn* mpGain = nullptr;
    qz::audio::core::PlugIn* mpPanner = nullptr;
    float mPitch = 1.0f;
    float mVolume = 1.0f;
    float mDryLevel = 1.0f;
    float mEffectLevel = 0.0f;
    float mStartThreshold = -1.0f;
    double mDuration = 0.0;
    uint32_t mPaused = 0;
    uint8_t mChannels = 0;
    uint8_t mAzimuthDefaultsPending = 1;
};

class OplxStandardHwSamplePlayer final : public IOplxSamplePlayer {
public:
    void Release() override;
    void Pause() override;
    void Unpause() override;
    void SetInput(InputSelector selector, int value) override;
    void SetAzimuth(int azimuth, const int (*table)[6][6]) override;
    void GetOutputs(int count, int* out) override;
    ~OplxStandardHwSamplePlayer() override = default;
    qz::audio::core::Voice* GetVoice() const { return mpVoice; }

    qz::audio::core::Voice* mpVoice = nullptr;
    qz::audio::core::PlugIn* mpPlayer = nullptr;
    qz::audio::core::PlugIn* mpPanner = nullptr;
    float mUnused = 1.0f;
    float mVolume = 1.0f;
    float mDryLevel = 1.0f;
    float mEffectLevel = 0.0f;
    float mStartThreshold = -1.0f;
    double mDuration = 0.0;
    uint32_t mPaused = 0;
    uint8_t mChannels = 0;
    uint8_t mAzimuthDefaultsPending = 1;
};

// Degrees of an azimuth in 1/65536 of a turn.
constexpr float kDegreesPerAzimuthUnit = 0.0054931640625f;

}  // namespace Aur9
