/*
 * Keeps one dancer's gauge, level and star count from the frame's messages and draws them as a
 * tag, a star with a number, and a meter. Update first reads the messages, which may start a grow
 * or shrink, and then steps the animator once; RenderStar draws whatever position, scale and tint
 * the animator holds. An animation has two parts, out and back, both straight interpolations set
 * up by StartPart, and the end of the first starts the second.
 */
#include "hud/HUDElement_FlourishElements.h"

#include <cmath>

#include "core/message/QoxMsg.h"
#include "core/string/UString.h"
#include "hud/FontFx.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_tuning.h"
#include "render/DrawState.h"

using huddance::ForEachMsg;
using huddance::kCentred;
using huddance::kLeftMiddle;
using huddance::SortKey;
using huddance::Texture;
using huddance::White;

namespace {

constexpr float kGrowStarScale = 1.7f;
constexpr float kShrinkStarFrom = 1.249916f;
constexpr float kShrinkStarTo = 0.90015584f;
const t2Vector kGrowStarOffset(0.0f, -15.035932f);
const t2Vector kGrowNumberOffset(-5.048129f, -15.034331f);
const t2Vector kShrinkStarOffset(0.0f, 0.018753028f);
const t2Vector kShrinkNumberOffset(3.0660255f, -1.0007253f);
const t2Vector kNoOffset(0.0f, 0.0f);

// The progress each phase makes per update: a grow takes 3 + 10 updates, a
// shrink 4 + 11.
constexpr float kPhaseStep[4] = {0.4f, 0.1f, 0.3000309f, 0.09998864f};

constexpr int32_t kLayerPanel = 13;
constexpr int32_t kLayerHud = 16;
constexpr float kMeterTextureWidth = 128.0f;

t2Vector Add(t2Vector a, t2Vector b) {
    return t2Vector(a.x + b.x, a.y + b.y);
}

t2Vector Sub(t2Vector a, t2Vector b) {
    return t2Vector(a.x - b.x, a.y - b.y);
}

t2Vector Lerp(t2Vector start, t2Vector delta, float t) {
    return t2Vector(start.x + delta.x * t, start.y + delta.y * t);
}

t2Vector Uniform(float scale) {
    return t2Vector(scale, scale);
}

void SetLayer(int32_t layer) {
    sDrawState& state = HudGraphics().DrawState();
    DS_SET(state, 2, LAYER, static_cast<uint32_t>(layer));
}

}  // namespace

FlourishHudAnimator::FlourishHudAnimator() {
    mDigits = 1;
    Reset();
}

// Leaves star and number at rest with zero deltas. mDigits is not reset but read, for the number's
// resting scale, so the constructor sets it before calling this.
void FlourishHudAnimator::Reset() {
    mAnimating = false;
    mPhase = kIdle;
    mProgress = 0.0f;
    mStarBase = cHUDMan::Placement(kFlourishBigStarPlacement);
    mStarStart = mStarBase;
    mStarPosition = mStarBase;
    mStarDelta = kNoOffset;
    mStarStartScale = Uniform(kStarScale);
    mStarScale = mStarStartScale;
    mStarScaleDelta = kNoOffset;
    mStarStartTint = FLOURISH_GROW_STAR_TINT_START;
    mStarTint = mStarStartTint;
    mStarTintDelta = tARGB(0.0f, 0.0f, 0.0f, 0.0f);
    mNumberBase = cHUDMan::Placement(kFlourishBigStarTextPlacement1Digit);
    mNumberStart = mNumberBase;
    mNumberPosition = mNumberBase;
    mNumberDelta = kNoOffset;
    mNumberStartScale = Uniform(mDigits == 2 ? kNumberScale2Digits : kNumberScale1Digit);
    mNumberScale = mNumberStartScale;
    mNumberScaleDelta = kNoOffset;
}

// Stores each animated value as a start and a delta, so UpdateAnim only has to scale by the
// progress. For the grow the star scale starts at 1.2503 with a delta of 0.4497, and the first
// step of 0.4 brings it to about 1.430. Bases and digit count are those of the last
// UpdateBasePositions call.
void FlourishHudAnimator::StartPart(const tPart& part) {
    mPhase = part.phase;
    mProgress = 0.0f;
    mStarStart = Add(mStarBase, part.starFrom);
    mStarDelta = Sub(Add(mStarBase, part.starTo), mStarStart);
    mStarStartScale = Uniform(part.starScaleFrom);
    mStarScaleDelta = Uniform(part.starScaleTo - part.starScaleFrom);
    mStarStartTint = *part.tintFrom;
    mStarTintDelta = tARGB(part.tintTo->a - part.tintFrom->a, part.tintTo->r - part.tintFrom->r,
                           part.tintTo->g - part.tintFrom->g, part.tintTo->b - part.tintFrom->b);
    mNumberStart = Add(mNumberBase, part.numberFrom);
    mNumberDelta = Sub(Add(mNumberBase, part.numberTo), mNumberStart);
    // Index 0 of the scale pairs is for one digit, index 1 for two; the wider number is drawn
    // smaller.
    const int digits = mDigits == 2 ? 1 : 0;
    mNumberStartScale = Uniform(part.numberScaleFrom[digits]);
    mNumberScaleDelta = Uniform(part.numberScaleTo[digits] - part.numberScaleFrom[digits]);
    // The live values go straight to the start of the part. When a second part begins inside
    // UpdateAnim this must equal the first part's end, or the star would visibly jump.
    mStarPosition = mStarStart;
    mStarScale = mStarStartScale;
    mStarTint = mStarStartTint;
    mNumberPosition = mNumberStart;
    mNumberScale = mNumberStartScale;
}

void FlourishHudAnimator::GrowStarPart1() {
    StartPart({kGrowOut,
               kNoOffset,
               kGrowStarOffset,
               kStarScale,
               kGrowStarScale,
               &FLOURISH_GROW_STAR_TINT_START,
               &FLOURISH_GROW_STAR_TINT_END,
               kNoOffset,
               kGrowNumberOffset,
               {kNumberScale1Digit, kNumberScale2Digits},
               {1.3997079f, 1.20065f}});
}

// The exact reverse of GrowStarPart1. The two must be changed together, so that the handover is
// seamless and the star ends at its resting scale and tint.
void FlourishHudAnimator::GrowStarPart2() {
    StartPart({kGrowBack,
               kGrowStarOffset,
               kNoOffset,
               kGrowStarScale,
               kStarScale,
               &FLOURISH_GROW_STAR_TINT_END,
               &FLOURISH_GROW_STAR_TINT_START,
               kGrowNumberOffset,
               kNoOffset,
               {1.3997079f, 1.20065f},
               {kNumberScale1Digit, kNumberScale2Digits}});
}

// The starting scales differ from the resting ones by less than 0.0005, so a shrink from rest
// begins without a visible jump. The star dips to about 0.90 before ShrinkStarPart2 brings it
// back.
void FlourishHudAnimator::ShrinkStarPart1() {
    StartPart({kShrinkOut,
               kNoOffset,
               kShrinkStarOffset,
               kShrinkStarFrom,
               kShrinkStarTo,
               &FLOURISH_SHRINK_STAR_TINT_START,
               &FLOURISH_SHRINK_STAR_TINT_END,
               kNoOffset,
               kShrinkNumberOffset,
               {1.0996101f, 0.9005212f},
               {0.90002877f, 0.7001133f}});
}

void FlourishHudAnimator::ShrinkStarPart2() {
    StartPart({kShrinkBack,
               kShrinkStarOffset,
               kNoOffset,
               kShrinkStarTo,
               kShrinkStarFrom,
               &FLOURISH_SHRINK_STAR_TINT_END,
               &FLOURISH_SHRINK_STAR_TINT_START,
               kShrinkNumberOffset,
               kNoOffset,
               {0.90002877f, 0.7001133f},
               {1.0996101f, 0.9005212f}});
}

// Restarts from the first part even when an animation is running, so the latest trigger wins.
void FlourishHudAnimator::GrowStar() {
    mAnimating = true;
    GrowStarPart1();
}

void FlourishHudAnimator::ShrinkStar() {
    mAnimating = true;
    ShrinkStarPart1();
}

void FlourishHudAnimator::Update(int32_t stars) {
    UpdateBasePositions(stars);
    if (mAnimating) {
        UpdateAnim();
    }
}

// Ten is the first count that uses the two-digit placement. A running part is not moved by new
// bases, as its start and delta are already stored.
void FlourishHudAnimator::UpdateBasePositions(int32_t stars) {
    mDigits = stars >= 10 ? 2 : 1;
    mStarBase = cHUDMan::Placement(kFlourishBigStarPlacement);
    mNumberBase = cHUDMan::Placement(mDigits == 2 ? kFlourishBigStarTextPlacement2Digits
                                                  : kFlourishBigStarTextPlacement1Digit);
}

void FlourishHudAnimator::UpdateAnim() {
    // kIdle is 4, one past the end of kPhaseStep, so the range check must come before the lookup.
    if (mPhase < kGrowOut || mPhase > kShrinkBack) {
        return;
    }
    // The cap makes the part land exactly on its target: the first part of a grow goes 0.4, 0.8,
    // 1.0 rather than overshooting to 1.2.
    mProgress = std::fmin(mProgress + kPhaseStep[mPhase], 1.0f);
    const float t = mProgress;
    mStarPosition = Lerp(mStarStart, mStarDelta, t);
    mStarScale = Lerp(mStarStartScale, mStarScaleDelta, t);
    mStarTint =
        tARGB(mStarStartTint.a + mStarTintDelta.a * t, mStarStartTint.r + mStarTintDelta.r * t,
              mStarStartTint.g + mStarTintDelta.g * t, mStarStartTint.b + mStarTintDelta.b * t);
    mNumberPosition = Lerp(mNumberStart, mNumberDelta, t);
    mNumberScale = Lerp(mNumberStartScale, mNumberScaleDelta, t);
    if (mProgress < 1.0f) {
        return;
    }
    // An out part leads to its back part within the same update; a back part ends the animation
    // and leaves the star holding its final values.
    switch (mPhase) {
        case kGrowOut:
            GrowStarPart2();
            break;
        case kShrinkOut:
            ShrinkStarPart2();
            break;
        default:
            mAnimating = false;
            break;
    }
}

void cHUDElement_FlourishElements::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message != HUDMSG_DISPLAY) {
        cHUDElement::ProcessMsg(message, a, b);
        return;
    }
    mDancer = cHUDMan::CurrentPlayer();
    mGauge = 0.0f;
    mStarLevel = 0;
    mStars = 0;
    mReady = 0;
}

void cHUDElement_FlourishElements::Update() {
    ForEachMsg<FlourishStatusMsg>([this](const FlourishStatusMsg& msg) {
        if (msg.mDancer == mDancer) {
            mGauge = msg.mGaugeLevel;
            mStarLevel = msg.mStarLevel;
            mReady = msg.mReady;
        }
    });
    // Level changes are handled before star losses, so if both arrive in one frame the shrink
    // replaces the grow.
    ForEachMsg<FlourishLevelChangeMsg>([this](const FlourishLevelChangeMsg& msg) {
        if (msg.mDancer == mDancer) {
            mAnimator.GrowStar();
        }
    });
    ForEachMsg<ScoreStatusMsg>([this](const ScoreStatusMsg& msg) {
        if (msg.mPlayer == mDancer) {
            mStars = msg.mStars;
        }
    });
    ForEachMsg<StarLossMsg>([this](const StarLossMsg& msg) {
        if (msg.mPlayer == mDancer) {
            mAnimator.ShrinkStar();
        }
    });
    // Comes after the messages so that a just-started animation takes its first step at once and
    // the digit count follows the new stars.
    mAnimator.Update(mStars);
}

void cHUDElement_FlourishElements::Render() {
    SetLayer(kLayerPanel);
    RenderTag();
    RenderStar();
    RenderMeter();
    // The layer is part of the shared draw state, so without this later drawing would stay on the
    // panel's layer.
    SetLayer(kLayerHud);
}

void cHUDElement_FlourishElements::RenderTag() const {
    // Until the effect loader binds the tag pictures the slot reads -1 and
    // nothing is drawn.
    const int texture = HudKaraoke().EffectTexture(kTagEffectSlot[mDancer == 1 ? 1 : 0]);
    const t2Vector at = cHUDMan::Placement(kPlayerTagPlacement);
    const t2Vector rectangle[2] = {at, t2Vector(at.x + kTagWidth, at.y + kTagHeight)};
    const t2Vector uv[2] = {t2Vector(0.0f, 0.0f), t2Vector(1.0f, 1.0f)};
    SortKey(100);
    RenderTexture(texture, rectangle, uv, White(), 0u);
}

void cHUDElement_FlourishElements::RenderStar() const {
    SortKey(50);
    RenderTexture(Texture(kStarSlot), mAnimator.mStarPosition, mAnimator.mStarTint,
                  mAnimator.mStarScale, kCentred + (mDancer == 1 ? 1u : 0u));
    cFontFx* font = cHUDMan::mFontVandelHud;
    if (font == nullptr) {
        return;
    }
    char16_t text[16];
    USTR_sprintf(text, 16, "%d", mStars);
    font->m_Colour = mDancer == 1 ? FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_2
                                  : FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_1;
    // Scaled from the font's base scale, because the font is shared and multiplying its current
    // m_Scale would build up from frame to frame.
    font->m_Scale = t2Vector(font->m_BaseScale.x * mAnimator.mNumberScale.x,
                             font->m_BaseScale.y * mAnimator.mNumberScale.y);
    font->mCharSize = 2;
    cFontFx::tStyle style;
    style.mFlags = 0;
    style.mHAlign = 0;
    style.mVAlign = 5;
    SortKey(40);
    font->drawString2D(mAnimator.mNumberPosition, reinterpret_cast<const char*>(text), style, 0.0f);
}

void cHUDElement_FlourishElements::RenderMeter() const {
    const t2Vector p = cHUDMan::Placement(kFlourishMeterPlacement);
    const float k = kMeterScale;
    const float w = 120.0f * k;
    // Only the part of the gauge above the last whole number fills the bar: 2.25 gives 0.25, and
    // exactly 2.0 gives an empty bar. The pictures depend on mStarLevel, not on the gauge's whole
    // part.
    const float f = mGauge - std::floor(mGauge);
    int background = 81;
    int fill = 78;
    if (mStarLevel >= 2) {
        background = 79;
        fill = 76;
    } else if (mStarLevel == 1) {
        background = 80;
        fill = 77;
    }
    SortKey(90);
    RenderTexture(Texture(background), p, White(), t2Vector(w / kMeterTextureWidth, 1.0f),
                  kCentred);
    SortKey(80);
    if (mReady != 0) {
        RenderTexture(Texture(fill), p, White(), t2Vector(k, 1.0f), kCentred);
        SortKey(70);
        RenderTexture(Texture(75), p, White(), t2Vector(k, 1.0f), kCentred);
    } else {
        // The second player's bar fills from the right.
        const float o = mDancer == 1 ? (1.0f - f) * w : 0.0f;
        // With f = 0.25 the bar is about 34.5 of 137.9 units wide; for the second player o is
        // about 103.5, so it covers the right-hand quarter.
        RenderTexture(Texture(fill), t2Vector(p.x - w * 0.5f + o, p.y), White(),
                      t2Vector(f * w / kMeterTextureWidth, 1.0f), kLeftMiddle);
    }
    SortKey(60);
    RenderTexture(Texture(74), p, White(), t2Vector(k, 1.0f), kCentred);
}
