#pragma once

// The beat ball under a dancer: it swings between two end markers in time
// with the song while a groovy move is in force, its picture grading the
// player's groovy, with a fading trail and a pulse at the end it leaves. An
// itching-powder sabotage makes the ball wander along its path.

#include <cstdint>

#include "core/math/Vector2.h"
#include "hud/HUDElement.h"
#include "hud/MovingHud.h"

class cHUDElement_Metronome final : public cHUDElement {
public:
    enum eBallType : int32_t {
        kBallGood = 0,
        kBallTooSlow = 1,
        kBallTooFast = 2,
        kBallWayOff = 3,
        kBallWrongGroovy = 4,
        kBallNoGroovy = 5,
        kBallHidden = 6,
    };
    // Metronome types of a groovy move; other values swing.
    static constexpr int32_t kTypeWave = 1;
    static constexpr int32_t kTypeOneWay = 2;
    static constexpr int kTrail = 12;

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    // The element's quick cosine and sine (folded quadrants, short
    // polynomials) of an angle already reduced to one turn.
    static float FastCos(float x);
    static float FastSin(float x);

    int32_t mSabotaged = 0;
    int32_t mBallType = kBallNoGroovy;
    // While set, an outro does not fade the ball out.
    uint8_t mKeepVisible = 0;
    cMovingHud mFollower{0, cMovingHud::kViewScreen};
    int32_t mBaseTexture = 0;
    int32_t mPulseTexture = 0;
    int32_t mRingTexture = 0;
    int32_t mMetronomeType = 0;
    float mBeatLength = 1.0f;
    float mReferenceTime = 0.0f;
    float mFade = 0.0f;
    int32_t mOutro = 0;
    float mScale = 1.0f;
    t2Vector mPosition{200.0f, 200.0f};
    float mPhase = 0.0f;
    float mProgress = 0.0f;
    t2Vector mTrailPositions[kTrail] = {};
    int32_t mTrailTypes[kTrail] = {};
    int32_t mTrailCount = 0;
    bool mShaking = false;
    float mWander = 0.0f;
    float mEndTime = 0.0f;
    bool mFinished = false;

private:
    bool IsOver();
};
