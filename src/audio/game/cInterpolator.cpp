/*
 * Animates one float. A setter picks the mode and loads mA, mB and mC, whose meaning depends on
 * that mode, so a new setter call replaces the motion that was running. Update then moves the
 * value once per call according to the mode.
 */
#include "audio/game/cInterpolator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/app/app_man.h"

float cInterpolator::FrameStep() {
    // A step of 0 or less also takes the fallback, so Update works with a positive step.
    if (TheAppMan != nullptr && TheAppMan->getTimeStep() > 0.0f) {
        return TheAppMan->getTimeStep();
    }
    return 1.0f / 60.0f;
}

void cInterpolator::SetValue(float value) {
    mChanged = mValue != value;
    mTarget = value;
    mValue = value;
    mMode = kModeStill;
}

void cInterpolator::SetValue(float value, float seconds) {
    if (seconds == 0.0f) {
        SetValue(value);
        return;
    }
    mTarget = value;
    // With no distance to cover, Update leaves at its equality test, so the zero duration is not
    // divided by.
    if (mValue == value) {
        mA = 0.0f;
        mB = 0.0f;
        mC = 0.0f;
    } else {
        mA = value - mValue;
        mB = seconds;
        mC = seconds;
    }
    mMode = kModeRamp;
    mCurve = kCurveTriangle;
}

void cInterpolator::SetContinuous(eCurve curve, float frequency) {
    mCurve = curve;
    mMode = kModeContinuous;
    mA = frequency;
    mB = 0.0f;
    mTarget = 0.0f;
    mValue = 0.0f;
    // A frequency of 0 would give an infinite period: the curve then stays
    // at its start.
    mC = frequency != 0.0f ? 1.0f / frequency : 0.0f;
}

void cInterpolator::SetTendTowardsTarget(float target, float rate, float smallestStep,
                                         float largestStep) {
    mMode = kModeTend;
    mTarget = target;
    mA = rate;
    mB = smallestStep;
    mC = largestStep;
}

void cInterpolator::Update() {
    const float step = FrameStep();
    switch (mMode) {
        case kModeRamp: {
            if (mValue == mTarget) {
                break;
            }
            mB -= step;
            if (mB <= 0.0f || mC <= 0.0f) {
                mB = 0.0f;
                mValue = mTarget;
            } else {
                // The value is worked back from the target by the share of time left, so rounding
                // does not pile up: from 0 to 10 over 2 s, 0.5 s before the end, it is 10 - 10 *
                // (0.5 / 2) = 7.5.
                mValue = mTarget - mA * (mB / mC);
            }
            mChanged = true;
            break;
        }
        case kModeTend: {
            // The frame step plays no part here: the rate and both limits apply per Update. With
            // value 0, target 10 and rate 0.1 the move is 1, then held between mB and mC.
            float d = (mTarget - mValue) * mA;
            if (d >= 0.0f) {
                if (d < mB) {
                    d = mB;
                } else if (d > mC) {
                    d = mC;
                }
            } else {
                if (d > -mB) {
                    d = -mB;
                } else if (d < -mC) {
                    d = -mC;
                }
            }
            mValue += d;
            if (d != 0.0f) {
                mChanged = true;
            }
            break;
        }
        case kModeContinuous: {
            // This also holds the value still for a negative frequency, whose period is negative.
            if (mC <= 0.0f) {
                break;
            }
            mB += step;
            if (mB > mC) {
                // Keeping the remainder instead of restarting at 0 stops the curve from drifting
                // against its period.
                mB = std::fmod(mB, mC);
            }
            if (mCurve == kCurveTriangle) {
                const float half = mC / 2.0f;
                if (mB == 0.0f) {
                    mValue = 0.0f;
                } else if (mB <= half) {
                    mValue = mB / half;
                } else {
                    // With a period of 2 and a phase of 1.5, half is 1 and the value is 1 - 0.5 /
                    // 1 = 0.5, on the way down.
                    mValue = 1.0f - (mB - half) / half;
                }
            } else if (mCurve == kCurveRaisedCosine) {
                const float wave =
                    0.5f * std::cos(2.0f * std::numbers::pi_v<float> * mB / mC) + 0.5f;
                // The cosine wave is 1 at phase 0, so the inversion makes the curve start at 0 and
                // peak at half the period.
                mValue = std::clamp(1.0f - wave, 0.0f, 1.0f);
            }
            break;
        }
        case kModeStill:
        default:
            break;
    }
}
