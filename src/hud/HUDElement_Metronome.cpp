/*
 * Turns the song clock into a ball position and draws it. Update measures the beats since
 * mReferenceTime as mPhase, eases the fraction into mProgress, adds a height and pushes the result
 * onto the trail arrays, entry 0 being the newest. Render reads that state without advancing it. A
 * display message resets everything, then shares the redisplay path, which sets the type, beat
 * length and reference time. Both Update and Render stop once IsOver has latched mFinished.
 */
#include "hud/HUDElement_Metronome.h"

#include <cmath>

#include "core/hash/console_rand.h"
#include "core/shell/gx_colour.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"
#include "render/DrawState.h"

namespace {

constexpr float kPi = 3.14159265f;
// Distance from the centre to either end marker at scale 1; it also scales the height of the path.
constexpr float kHalfLength = 80.078438f;
constexpr float kDrop = 50.0f;
constexpr float kMinScale = 0.7076413f;
constexpr float kMaxScale = 1.0f;
// The ball runs this far ahead of the song clock, so it reaches the end of
// its path as the beat is heard.
constexpr float kSongLead = 0.0502997264f;
constexpr float kFadeIn = 0.1f;
constexpr float kFadeOut = 0.05f;
constexpr float kShakeStep = 0.1f;
// Bounds the shake walk to a funnel that closes at both ends of the beat.
constexpr float kShakeBound = 0.10024795f;
constexpr float kTrailShrink = 0.9f;
// The newest too-slow and too-fast balls are drawn bigger.
constexpr float kWarnGrow = 1.60002f;
constexpr float kPositionRate = 0.19622411f;
constexpr float kScaleRate = 0.11457171f;
constexpr unsigned kCentred = 4 + 16;

enum : int { kGood = 97, kPlus = 98, kMinus = 99, kBad = 100, kNormal = 101, kAverage = 102 };
constexpr int kHalfBaseSlot = 109;

float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// The ball picture of a trail entry.
int BallSlot(int32_t type, int entry) {
    switch (type) {
        case 0:
            return kGood;
        case 1:
            // Only the newest entry tells slow from fast; older ones share the average picture.
            return entry == 0 ? kPlus : kAverage;
        case 2:
            return entry == 0 ? kMinus : kAverage;
        case 3:
            return kAverage;
        case 4:
            return kBad;
        default:
            return kNormal;
    }
}

int Texture(int slot) {
    return cHUDMan::HUDMan != nullptr ? cHUDMan::HUDMan->TextureId(slot) : cHUDMan::kNoTexture;
}

void SortKey(uint32_t key) {
    sDrawState& state = HudGraphics().DrawState();
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, key);
}

// Meant for 0 to pi/2, where it runs from 1 down to about 0; larger angles must be folded first.
float CosPoly(float v) {
    const float v2 = v * v;
    return 1.0f - 0.4967f * v2 + 0.03705f * v2 * v2;
}

float SinPoly(float v) {
    const float v2 = v * v;
    return v * (1.0f - 0.16605f * v2 + 0.00761f * v2 * v2);
}

}  // namespace

// Cosine is even, so the sign is dropped, and each quadrant is mirrored into 0 to pi/2. An angle
// of 2 becomes -CosPoly(1.1416), about -0.416. Past a full turn the last branch no longer folds
// correctly, which is why callers apply fmod first.
float cHUDElement_Metronome::FastCos(float x) {
    const float u = std::fabs(x);
    if (u <= kPi / 2.0f) {
        return CosPoly(u);
    }
    if (u <= kPi) {
        return -CosPoly(kPi - u);
    }
    if (u < 3.0f * kPi / 2.0f) {
        return -CosPoly(u - kPi);
    }
    return CosPoly(2.0f * kPi - u);
}

float cHUDElement_Metronome::FastSin(float x) {
    const float u = std::fabs(x);
    float s;
    if (u <= kPi / 2.0f) {
        s = SinPoly(u);
    } else if (u <= kPi) {
        s = SinPoly(kPi - u);
    } else if (u < 3.0f * kPi / 2.0f) {
        s = -SinPoly(u - kPi);
    } else {
        s = -SinPoly(2.0f * kPi - u);
    }
    // Sine is odd, so the sign removed by fabs is put back here.
    return x < 0.0f ? -s : s;
}

void cHUDElement_Metronome::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    iHudGame& game = HudGame();
    if (message == HUDMSG_DISPLAY) {
        const int player = cHUDMan::CurrentPlayer();
        mBaseTexture = player == 1 ? 104 : 103;
        mPulseTexture = player == 1 ? 106 : 105;
        mRingTexture = player == 1 ? 108 : 107;
        mFollower = cMovingHud(player, cMovingHud::kViewHud);
        mMetronomeType = 0;
        mBeatLength = 1.0f;
        mReferenceTime = 0.0f;
        mFade = 0.0f;
        mPhase = 0.0f;
        mProgress = 0.0f;
        mWander = 0.0f;
        mOutro = 0;
        mScale = 1.0f;
        mPosition = t2Vector(200.0f, 200.0f);
        // Old positions may stay in the array, because Render stops at this count.
        mTrailCount = 0;
        mTrailTypes[0] = kBallNoGroovy;
        mShaking = false;
        mFinished = false;
        mKeepVisible = 0;
        const int32_t lastBeat = game.GetNumBeats() - 1;
        // The end is the start of the last beat, converted to seconds to match the song time; with
        // no beats it falls back to beat 0.
        mEndTime = game.BeatNumberToMs(lastBeat > 0 ? lastBeat : 0) / 1000.0f;
    }
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        mMetronomeType = a.i;
        // The beat length arrives in milliseconds: 500 becomes 0.5.
        mBeatLength = static_cast<float>(b.i) / 1000.0f;
        mReferenceTime = game.GetSongTime();
        // Halfway through an odd beat the ball is on its way back; starting
        // the cycle a beat earlier keeps it going the same way.
        if (std::fabs(std::fmod(mPhase, 2.0f) - 1.0f) < 0.5f) {
            // A phase of 1.2 gives 0.2 and shifts, so the new phase starts just above 1 instead of
            // just above 0. After a display the phase is 0, which gives 1 and leaves the reference
            // alone.
            mReferenceTime -= mBeatLength;
        }
        // An outro message with 0 cancels a running fade-out, so the ball fades back in.
        ProcessMsg(HUDMSG_OUTRO, tUniVar32(0), tUniVar32(0));
        return;
    }
    if (message == HUDMSG_OUTRO) {
        if (a.i != 0 && mKeepVisible != 0) {
            return;
        }
        mOutro = a.i != 0 ? 1 : 0;
        return;
    }
    cHUDElement::ProcessMsg(message, a, b);
}

bool cHUDElement_Metronome::IsOver() {
    const float t = HudGame().GetSongTime();
    // Once set, the flag stays until the next display message, even if the song time goes back. A
    // looping song can pass the end time without setting it.
    if (!HudDance().IsSongLooping() && t >= mEndTime) {
        mFinished = true;
    }
    return mFinished;
}

void cHUDElement_Metronome::Update() {
    if (IsOver()) {
        return;
    }
    mFollower.updateSmoothing(kPositionRate, kScaleRate);
    mScale = Clamp(mFollower.getSmoothedScale(), kMinScale, kMaxScale);
    const t2Vector target = mFollower.getSmoothedTarget();
    // The drop shrinks with the ball: at scale 0.8 it is 40 units.
    mPosition = t2Vector(target.x, target.y + kDrop * mScale);

    mTrailTypes[0] = mBallType;
    mShaking = mSabotaged != 0;

    // Fading in takes about 10 updates and fading out about 20; reversing midway continues from
    // the current opacity.
    if (mOutro == 0 && mFade < 1.0f) {
        mFade = mFade + kFadeIn < 1.0f ? mFade + kFadeIn : 1.0f;
    } else if (mOutro != 0 && mFade > 0.0f) {
        mFade = mFade - kFadeOut > 0.0f ? mFade - kFadeOut : 0.0f;
    }

    // A beat length of 0 (a song without tempo) holds the ball still.
    const float sinceReference = std::fabs(HudGame().GetSongTime() + kSongLead - mReferenceTime);
    // With a beat of 0.5 s, 1.2 s after the reference gives 1.2503 / 0.5, about 2.5: halfway
    // through beat 2.
    mPhase = mBeatLength > 0.0f ? sinceReference / mBeatLength : 0.0f;
    const float f = std::fmod(mPhase, 1.0f);

    float v;
    if (mShaking) {
        const float r = static_cast<float>(crt::rand());
        // The random term lies between -1 and 1, so one update moves the wander by at most 0.1.
        v = mWander + kShakeStep * (2.0f * r / static_cast<float>(crt::kRandMax) - 1.0f);
        v = Clamp(v, 0.0f, 1.0f);
        // Pinned to 0 as the beat starts and to 1 as it ends.
        v = std::fmax(v, kShakeBound * f);
        // At f = 0.05 the limits leave about 0.005 to 0.499; at f = 0.5 they leave about 0.05 to
        // 0.95.
        v = std::fmin(v, f / kShakeBound);
        v = std::fmax(v, 1.0f - (1.0f - f) / kShakeBound);
        v = std::fmin(v, 1.0f - kShakeBound * (1.0f - f));
    } else if (mMetronomeType == kTypeWave) {
        // Eases at both ends, passing 0.5 at mid-beat.
        v = 0.5f - 0.5f * FastCos(std::fmod(kPi * f, 2.0f * kPi));
    } else {
        // Starts slowly and is fastest on arrival: mid-beat gives only about 0.29.
        v = 1.0f - FastCos(std::fmod(kPi / 2.0f * f, 2.0f * kPi));
    }
    // Kept before the mirroring below and in unshaken beats too, so a shake starts from where the
    // ball already is.
    mWander = v;

    // Swinging types come back on odd beats; the one-way ball always runs
    // left to right.
    const bool oddBeat = (shell::SaturateToInt(static_cast<double>(mPhase)) & 1) != 0;
    // At phase 1.5 a swinging ball has v of about 0.29 and progress of about 0.71, on its way back
    // to the left.
    mProgress = mMetronomeType != kTypeOneWay && oddBeat ? 1.0f - v : v;

    float h;
    if (mMetronomeType == kTypeWave) {
        // Uses the whole phase, not the fraction, so the arch flips sign on odd beats.
        h = -0.25f * FastSin(std::fmod(kPi * mPhase, 2.0f * kPi));
    } else {
        const float d = mProgress - 0.5f;
        // A parabola that is 0 at both ends and -0.25 in the middle, about 20 units at scale 1.
        h = d * d - 0.25f;
    }
    const float reach = kHalfLength * mScale;
    const t2Vector ball((2.0f * mProgress - 1.0f) * reach + mPosition.x, h * reach + mPosition.y);

    // Runs from the oldest entry down, so no entry is overwritten before it has been copied.
    for (int i = kTrail - 1; i > 0; --i) {
        mTrailPositions[i] = mTrailPositions[i - 1];
        mTrailTypes[i] = mTrailTypes[i - 1];
    }
    mTrailPositions[0] = ball;
    mTrailCount = mTrailCount + 1 < kTrail ? mTrailCount + 1 : kTrail;

    cHUDElement::Update();
}

void cHUDElement_Metronome::Render() {
    if (IsOver() || mFade <= 0.0f) {
        return;
    }
    iHudGraphics& graphics = HudGraphics();
    sDrawState& state = graphics.DrawState();
    DS_SET(state, 1, ZWRITE, 1u);
    graphics.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_GREATER, 20);

    float s = mScale;
    float alpha = mFade;
    for (int i = 0; i < kTrail && i < mTrailCount; ++i) {
        const int32_t type = mTrailTypes[i];
        if (type < kBallGood || type > kBallNoGroovy) {
            continue;
        }
        // The enlargement applies to this entry's own size; s is untouched, so the rest of the
        // trail keeps its taper.
        const bool warn = i == 0 && (type == kBallTooSlow || type == kBallTooFast);
        const float size = warn ? s * kWarnGrow : s;
        SortKey(210u + static_cast<uint32_t>(i));
        RenderTexture(Texture(BallSlot(type, i)), mTrailPositions[i],
                      tARGB(alpha, 1.0f, 1.0f, 1.0f), t2Vector(size, size), kCentred);
        // Entries taper by powers of 0.9: 1, 0.9, 0.81. A skipped entry does not advance the
        // taper.
        s *= kTrailShrink;
        alpha *= kTrailShrink;
    }

    const float f = std::fmod(mPhase, 1.0f);
    const int32_t beatParity = shell::SaturateToInt(static_cast<double>(mPhase)) & 1;
    for (int j = 0; j < 2; ++j) {
        const float direction = j == 0 ? -1.0f : 1.0f;
        const t2Vector end(direction * kHalfLength * mScale + mPosition.x, mPosition.y);
        // The one-way ball has no active left marker and the wave no active right one; the
        // inactive side gets the half base picture and no pulse.
        const bool active =
            !((j == 0 && mMetronomeType == kTypeOneWay) || (j == 1 && mMetronomeType == kTypeWave));
        // Jumps to 1.5 times the scale as a beat starts and settles to 1 by its end.
        const float baseSize = mScale * (1.5f - 0.5f * f);
        SortKey(270u);
        RenderTexture(Texture(active ? mBaseTexture : kHalfBaseSlot), end,
                      tARGB(mFade, 1.0f, 1.0f, 1.0f), t2Vector(baseSize, baseSize), kCentred);
        // Even beats leave from the left marker (j = 0) and odd beats from the right, so the
        // parity picks the end. The one-way type pulses its single active marker on each beat.
        if (active && (mMetronomeType == kTypeOneWay || beatParity == j)) {
            const float g = 1.0f - 0.5f * f;
            const tARGB colour(mFade * g, 1.0f, 1.0f, 1.0f);
            SortKey(260u);
            RenderTexture(Texture(mPulseTexture), end, colour, t2Vector(mScale * g, mScale * g),
                          kCentred);
            SortKey(250u);
            RenderTexture(Texture(mRingTexture), end, colour, t2Vector(mScale * g, mScale * g),
                          kCentred);
        }
    }
}
