// The song player's side of the duel sabotages: the music thinned and
// chopped (kinds 2 and 10), the singer's played-back voice bent in pitch
// (kind 9) or drowned in echo (kind 11), each until the song time passes its
// end, when the player undoes it and says so on the bus.

#include <bit>
#include <cstdint>

#include "audio/game/AuInGameMusicVoice.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "audio/game/mic_playthrough.h"
#include "core/hash/Random.h"
#include "core/message/MsgBus.h"
#include "core/message/SabotageType.h"

namespace Audio {

namespace {

// The song player reports the sabotages it ends as player 2's.
constexpr int32_t kSabotageEndedPlayer = 2;

constexpr float kMusicHighPassHz = 1000.0f;
constexpr float kGateOpen = 1.0f;
constexpr float kGateClosed = 0.05f;
constexpr float kGateRampSeconds = 0.1f;
constexpr float kVolumeVocalRampSeconds = 0.4f;
constexpr float kPitchVocalRampSeconds = 0.2f;
constexpr float kSabotageShelfGain = 0.5f;
constexpr float kStandardLowShelfGain = 0.4f;
constexpr float kStandardHighShelfGain = 0.3f;

// Uniform in [0, 1): 23 random bits as the mantissa of a float in [1, 2).
float RandomUnit() {
    return std::bit_cast<float>(0x3F800000u | (VKrand() & 0x007FFFFFu)) - 1.0f;
}

void PostEnded(int32_t kind) {
    if (cMsgBus::ms_instance != nullptr) {
        SabotageEndedMsg message;
        message.mKind = kind;
        message.mDancer = kSabotageEndedPlayer;
        cMsgBus::ms_instance->WriteMsg(message);
    }
}

void SetMicrophoneSabotage(bool active, bool sabotageEcho) {
    if (cWiiUsbMicrophone* microphone = cWiiUsbMicrophone::getInstance()) {
        microphone->setSabotageActive(active);
        if (sabotageEcho) {
            microphone->setSabotageEcho();
        } else {
            microphone->setStandardEcho();
        }
    }
}

}  // namespace

void cQoxMusic::ResetSabotageRamps() {
    mPitchWobble.SetValue(0.0f);
    mMusicGate.SetValue(1.0f);
    mVocalSabotageRamp.SetValue(1.0f);
    mGateState = 0;
    mGateTimer = 0.0f;
}

void cQoxMusic::enableVolumeSabotage(float start, float end) {
    mVolumeSabotageStart = start;
    mVolumeSabotageEnd = end;
    mVolumeSabotageActive = true;
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->SetHighPassFrequency(kMusicHighPassHz, 0.0f);
    }
    mMusicGate.SetValue(kGateOpen);
    mVocalSabotageRamp.SetValue(0.0f, kVolumeVocalRampSeconds);
    mGateState = 0;
    mGateTimer = 0.0f;
}

void cQoxMusic::disableVolumeSabotage() {
    mVolumeSabotageActive = false;
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->SetHighPassFrequency(0.0f, 0.0f);
    }
    mMusicGate.SetValue(kGateOpen);
    mVocalSabotageRamp.SetValue(1.0f, kVolumeVocalRampSeconds);
    mGateState = 0;
    mGateTimer = 0.0f;
}

void cQoxMusic::enablePitchShiftSabotage(float start, float end) {
    mPitchSabotageStart = start;
    mPitchSabotageEnd = end;
    mPitchSabotageActive = true;
    mPitchUp = (VKrand() & 1u) != 0;
    mPitchWobble.SetContinuous(cInterpolator::kCurveRaisedCosine, 1.0f);
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        if (mPitchUp) {
            voice->SetHighShelfGain(kSabotageShelfGain);
        } else {
            voice->SetLowShelfGain(kSabotageShelfGain);
        }
    }
    mVocalSabotageRamp.SetValue(0.0f, kPitchVocalRampSeconds);
    SetMicrophoneSabotage(true, false);
}

void cQoxMusic::disablePitchShiftSabotage() {
    mPitchSabotageActive = false;
    mPitchSabotageStarted = false;
    mPitchWobble.SetValue(0.0f);
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetPitch(1.0f);
        voice->SetLowShelfGain(kStandardLowShelfGain);
        voice->SetHighShelfGain(kStandardHighShelfGain);
    }
    mVocalSabotageRamp.SetValue(1.0f, kPitchVocalRampSeconds);
    SetMicrophoneSabotage(false, false);
}

void cQoxMusic::enableEchoSabotage(float start, float end) {
    mEchoSabotageStart = start;
    mEchoSabotageEnd = end;
    mEchoSabotageActive = true;
    SetMicrophoneSabotage(true, true);
}

void cQoxMusic::disableEchoSabotage() {
    mEchoSabotageActive = false;
    mEchoSabotageStarted = false;
    SetMicrophoneSabotage(false, false);
}

void cQoxMusic::UpdateSabotages() {
    const float time = GetSongTime(false);
    // One sabotage a frame: a second message in the same frame is not seen.
    const SabotageMsg* message = cMsgBus::ms_instance != nullptr
                                     ? cMsgBus::ms_instance->ReadFrameMsg<SabotageMsg>()
                                     : nullptr;
    if (message != nullptr) {
        switch (message->mKind) {
            case kSabotagePitchShift:
                enablePitchShiftSabotage(message->mStart, message->mEnd);
                break;
            case kSabotageEcho:
                enableEchoSabotage(message->mStart, message->mEnd);
                break;
            case kSabotageStopMusic:
            case kSabotageACappella:
                enableVolumeSabotage(message->mStart, message->mEnd);
                break;
            default:
                break;
        }
    }
    UpdateVolumeSabotage(time);
    UpdateEchoSabotage(time);
    UpdatePitchSabotage(time);
}

void cQoxMusic::UpdateVolumeSabotage(float time) {
    if (!mVolumeSabotageActive) {
        return;
    }
    if (time > mVolumeSabotageEnd) {
        disableVolumeSabotage();
        // Both kinds end as the a-cappella sabotage.
        PostEnded(kSabotageACappella);
        return;
    }
    mMusicGate.Update();
    mGateTimer -= cInterpolator::FrameStep();
    switch (mGateState) {
        case 0:
            mGateState = 1;
            mMusicGate.SetValue(kGateOpen, kGateRampSeconds);
            mGateTimer = 0.0f;
            break;
        case 1:
            if (mGateTimer <= 0.0f) {
                mGateState = 2;
                mMusicGate.SetValue(kGateClosed, kGateRampSeconds);
                mGateTimer = 0.15f + 0.15f * RandomUnit();
            }
            break;
        case 2:
            if (mGateTimer <= 0.0f) {
                mGateState = 1;
                mMusicGate.SetValue(kGateOpen, kGateRampSeconds);
                mGateTimer = 0.3f + 0.4f * RandomUnit();
            }
            break;
        default:
            break;
    }
}

void cQoxMusic::UpdateEchoSabotage(float time) {
    if (!mEchoSabotageActive) {
        return;
    }
    if (time > mEchoSabotageEnd) {
        disableEchoSabotage();
        PostEnded(kSabotageEcho);
    } else if (!mEchoSabotageStarted && time > mEchoSabotageStart) {
        mEchoSabotageStarted = true;
    }
}

void cQoxMusic::UpdatePitchSabotage(float time) {
    if (!mPitchSabotageActive) {
        return;
    }
    if (time > mPitchSabotageEnd) {
        disablePitchShiftSabotage();
        PostEnded(kSabotagePitchShift);
        return;
    }
    if (!mPitchSabotageStarted && time > mPitchSabotageStart) {
        mPitchSabotageStarted = true;
        return;
    }
    mPitchWobble.Update();
    const float wobble = mPitchWobble.GetValue();
    const float pitch = mPitchUp ? 1.3f + 0.2f * wobble : 0.7f + 0.1f * wobble;
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetPitch(pitch);
    }
}

}  // namespace Audio
