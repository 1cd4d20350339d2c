#include "audio/legacy/OplxStandardSamplePlayer.h"

#include <cmath>

#include "audio/engine/HwPan2D.h"
#include "audio/engine/HwPlayer.h"
#include "audio/engine/Pan2D1.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace ac = qz::audio::core;

namespace Aur9 {
namespace {

constexpr float kLevelScale = 1.0f / 32767.0f;

// Fills the outputs from the voice and the player plug-in's current request
// id and position: {0} once the voice has finished, {1, duration, 0} before
// the play request has started, else {1, remaining, elapsed} in ms.
void ReadOutputs(ac::Voice* voice, ac::PlugIn* player, int idAttribute, int positionAttribute,
                 float threshold, double duration, int count, int* out) {
    for (int i = 0; i < count; ++i) {
        out[i] = 0;
    }
    if (count < 3 || voice == nullptr || voice->mExpelState == ac::kExpelStateExpelled) {
        return;
    }
    out[0] = 1;
    float current = 0.0f;
    player->GetAttribute(idAttribute, &current);
    if (current < threshold) {
        out[2] = 0;
        out[1] = static_cast<int>(std::trunc(1000.0 * duration));
        return;
    }
    double position = 0.0;
    player->GetAttribute(positionAttribute, &position);
    out[2] = static_cast<int>(std::trunc(1000.0 * position));
    out[1] = static_cast<int>(std::trunc(1000.0 * (duration - position)));
}

void ReleaseVoiceAndFree(ac::Voice* voice, IOplxSamplePlayer* player) {
    if (voice != nullptr) {
        voice->Release();
    }
    ac::System* system = ac::System::spInstance;
    player->~IOplxSamplePlayer();
    system->Free(player);
}

void Set(ac::PlugIn* plugIn, int index, float value) {
    if (plugIn != nullptr) {
        plugIn->SetAttribute(index, value);
    }
}

}  // namespace

void OplxStandardSamplePlayer::Release() {
    ReleaseVoiceAndFree(mpVoice, this);
}

void OplxStandardSamplePlayer::Pause() {
    Set(mpEffectSend, 0, 0.0f);
    Set(mpGain, 0, 0.0f);
    // With the resampler at 0 the sample stops advancing.
    Set(mpResampler, 0, 0.0f);
    mPaused = 1;
}

void OplxStandardSamplePlayer::Unpause() {
    Set(mpGain, 0, mVolume * mDryLevel);
    Set(mpEffectSend, 0, mVolume * mEffectLevel);
    Set(mpResampler, 0, mPitch);
    mPaused = 0;
}

void OplxStandardSamplePlayer::SetInput(InputSelector selector, int value) {
    switch (selector) {
        case kInputPitch:
            mPitch = static_cast<float>(value) / 4096.0f;
            Set(mpResampler, 0, mPitch);
            break;
        case kInputVolume:
            mVolume = static_cast<float>(value) * kLevelScale;
            Set(mpGain, 0, mVolume * mDryLevel);
            Set(mpEffectSend, 0, mVolume * mEffectLevel);
            break;
        case kInputEffectLevel:
            mEffectLevel = static_cast<float>(value) * kLevelScale;
            Set(mpEffectSend, 0, mVolume * mEffectLevel);
            break;
        case kInputLowPass:
            Set(mpLowPass, 0, static_cast<float>(value));
            break;
        case kInputHighPass:
            Set(mpHighPass, 0, static_cast<float>(value));
            break;
        case kInputDryLevel:
            mDryLevel = static_cast<float>(value) * kLevelScale;
            Set(mpGain, 0, mVolume * mDryLevel);
            break;
        default:
            break;
    }
}

void OplxStandardSamplePlayer::SetAzimuth(int azimuth, const int (*)[6][6]) {
    if (mAzimuthDefaultsPending != 0) {
        Set(mpPanner, ac::Pan2D1::kFrontSpread, ac::Pan2D1::mDefaultConstructorFrontAngle);
        Set(mpPanner, ac::Pan2D1::kRearSpread, ac::Pan2D1::mDefaultConstructorRearAngle);
        mAzimuthDefaultsPending = 0;
    }
    Set(mpPanner, ac::Pan2D1::kAzimuth, static_cast<float>(azimuth) * kDegreesPerAzimuthUnit);
}

void OplxStandardSamplePlayer::GetOutputs(int count, int* out) {
    ReadOutputs(mpVoice, mpSamplePlayer, 0, 1, mStartThreshold, mDuration, count, out);
}

void OplxStandardHwSamplePlayer::Release() {
    ReleaseVoiceAndFree(mpVoice, this);
}

void OplxStandardHwSamplePlayer::Pause() {
    Set(mpPlayer, ac::HwPlayer::kPause, 1.0f);
    mPaused = 1;
}

void OplxStandardHwSamplePlayer::Unpause() {
    Set(mpPlayer, ac::HwPlayer::kPause, 0.0f);
    mPaused = 0;
}

void OplxStandardHwSamplePlayer::SetInput(InputSelector selector, int value) {
    // Attribute 12 picks the filter (1 low-pass, 2 high-pass), 13 its cutoff.
    constexpr int kFilterType = 12;
    constexpr int kFilterCutoff = 13;
    switch (selector) {
        case kInputPitch:
            Set(mpPlayer, ac::HwPlayer::kPitch, static_cast<float>(value) / 4096.0f);
            break;
        case kInputVolume:
            mVolume = static_cast<float>(value) * kLevelScale;
            Set(mpPlayer, ac::HwPlayer::kGain, mVolume);
            break;
        case kInputDryLevel:
            mDryLevel = static_cast<float>(value) * kLevelScale;
            Set(mpPlayer, ac::HwPlayer::kDry, mDryLevel);
            break;
        case kInputEffectLevel:
            mEffectLevel = static_cast<float>(value) * kLevelScale;
            Set(mpPlayer, ac::HwPlayer::kFirstSend, mEffectLevel);
            break;
        case kInputLowPass:
            Set(mpPlayer, kFilterType, 1.0f);
            Set(mpPlayer, kFilterCutoff, static_cast<float>(value));
            break;
        case kInputHighPass:
            Set(mpPlayer, kFilterType, 2.0f);
            Set(mpPlayer, kFilterCutoff, static_cast<float>(value));
            break;
        default:
            break;
    }
}

void OplxStandardHwSamplePlayer::SetAzimuth(int azimuth, const int (*)[6][6]) {
    if (mAzimuthDefaultsPending != 0) {
        Set(mpPanner, ac::HwPan2D::kFrontSpread, ac::HwPan2D::mDefaultConstructorFrontAngle);
        Set(mpPanner, ac::HwPan2D::kRearSpread, ac::HwPan2D::mDefaultConstructorRearAngle);
        mAzimuthDefaultsPending = 0;
    }
    Set(mpPanner, ac::HwPan2D::kAzimuth, static_cast<float>(azimuth) * kDegreesPerAzimuthUnit);
}

void OplxStandardHwSamplePlayer::GetOutputs(int count, int* out) {
    ReadOutputs(mpVoice, mpPlayer, ac::HwPlayer::kCurrentId, ac::HwPlayer::kPosition,
                mStartThreshold, mDuration, count, out);
}

}  // namespace Aur9
