#include "hud/MoveIcon.h"

#include "core/shell/gx_colour.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_services.h"

MoveIcon::MoveIcon(eDancer dancer, int32_t id, eHUDElementID element, const cVKString& name,
                   bool lights, float start, float duration)
    : mDancer(dancer),
      mId(id),
      mElement(element),
      mName(name),
      mStart(start),
      mDuration(duration),
      mHudMan(cHUDMan::HUDMan),
      mLightsOn(lights) {}

void MoveIcon::setPie(int32_t pie) {
    if (pie != mPie) {
        mPie = pie;
        mDirty = true;
    }
}

void MoveIcon::update() {
    const float t = static_cast<float>(HudDance().MoveTimeMs(mDancer));
    if (mDuration > 0.0f) {
        const float progress = (t - mStart) / mDuration;
        mProgress = progress < 1.0f ? progress : 1.0f;
    } else {
        mProgress = 1.0f;
    }
    setPie(shell::SaturateToInt(static_cast<double>(16.0f * mProgress)) + 1);

    bool enabled = false;
    if (mHudMan != nullptr && (mDancer == 0 || mDancer == 1) &&
        mHudMan->mPlayerHUD[mDancer] != nullptr) {
        enabled = mHudMan->mPlayerHUD[mDancer]->IsEnabled(mElement);
    }
    // A re-enabled HUD receives the state again.
    if (enabled && !mElementEnabled) {
        mDirty = true;
    }
    mElementEnabled = enabled;
}

void MoveIcon::sendState() {
    if (!mDirty) {
        return;
    }
    if (mHudMan != nullptr) {
        mState.pie = mPie;
        mState.name = &mName;
        mHudMan->DisplayElement(mDancer, mElement, tUniVar32(0),
                                tUniVar32(static_cast<const void*>(&mState)));
    }
    mDirty = false;
}

CurrentMoveIcon::CurrentMoveIcon(eDancer dancer, int32_t id, const cVKString& name, bool lights,
                                 float start, float duration)
    : MoveIcon(dancer, id, HUD_CURRENTMOVEICON, name, lights, start, duration) {}

void CurrentMoveIcon::setLight(int32_t index, eLightType type) {
    if (index < 0 || index >= 4) {
        return;
    }
    if (mLights[index] != type) {
        mLights[index] = type;
        mDirty = true;
    }
}

CurrentMoveIcon::eLightType CurrentMoveIcon::getLightTypeFromScore(float score) {
    if (score <= 0.33f) {
        return kLightBad;
    }
    if (score >= 0.66f) {
        return kLightGood;
    }
    // Also an empty window's 0/0.
    return kLightAverage;
}

float CurrentMoveIcon::getGroovyFeedbackScore() const {
    switch (HudDance().GroovyStatus(mDancer)) {
        case 1:
            return 1.0f;
        case 3:
        case 4:
        case 5:
            return 0.75f;
        default:
            return 0.0f;
    }
}

void CurrentMoveIcon::update() {
    MoveIcon::update();
    if (!mLightsOn || !HudDance().HasTargetGroovy(mDancer)) {
        return;
    }
    // The four lights are done once the index passes the last quarter.
    if (mLightIndex < 4 && mProgress >= static_cast<float>(mLightIndex + 1) * 0.25f) {
        // A window without samples is an empty average.
        setLight(mLightIndex, mSampleCount > 0 ? getLightTypeFromScore(
                                                     mScoreSum / static_cast<float>(mSampleCount))
                                               : kLightAverage);
        mLightIndex += 1;
        mSampleCount = 0;
        mScoreSum = 0.0f;
    } else {
        mSampleCount += 1;
        mScoreSum += getGroovyFeedbackScore();
    }
}
