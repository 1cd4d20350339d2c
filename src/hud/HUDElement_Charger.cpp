/*
 * Draws two charge displays that trail a dancer and take their numbers from the message bus. A
 * display message picks the dancer and restarts the amounts and the follower. Each Update then
 * smooths the follower and reads that dancer's ChargeMsg entries, and Render turns the stored
 * amount and counts into picture positions and scales. The sectioned gauge also answers a rise in
 * its full sections with a sound and a star loss.
 */
#include "hud/HUDElement_Charger.h"

#include "core/message/QoxMsg.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"

using huddance::Clamp;
using huddance::ForEachMsg;
using huddance::kCentred;
using huddance::kLeftMiddle;
using huddance::SortKey;
using huddance::Texture;
using huddance::White;

namespace {

constexpr float kMinScale = 0.7076413f;
// The progress pictures are 128 pixels wide; the bars show 120 and 124.
constexpr float kTextureWidth = 128.0f;
constexpr float kBarWidth = 120.0f;
constexpr float kGaugeWidth = 124.0f;
constexpr uint32_t kTutorialType = 9;

}  // namespace

void cHUDElement_Charger::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message != HUDMSG_DISPLAY) {
        cHUDElement::ProcessMsg(message, a, b);
        return;
    }
    mDancer = a.i;
    mAmount = 0.0f;
    // The member default follows dancer 0 in the screen view, so display swaps in a follower for
    // this dancer in the HUD view.
    mFollower = cMovingHud(mDancer, cMovingHud::kViewHud);
    mFollower.jumpToCurrent();
}

void cHUDElement_Charger::Update() {
    mFollower.updateSmoothing(huddance::kPositionRate, huddance::kScaleRate);
    ForEachMsg<ChargeMsg>([this](const ChargeMsg& msg) {
        if (msg.mDancer == mDancer) {
            mAmount = msg.GetAmount();
        }
    });
}

void cHUDElement_Charger::Render() {
    const float s = Clamp(mFollower.getSmoothedScale(), kMinScale, 1.0f);
    const t2Vector t = mFollower.getSmoothedTarget();
    // The full picture needs an amount of exactly 1; any other amount gets the empty frame with a
    // partial bar.
    if (mAmount == 1.0f) {
        RenderTexture(Texture(kFullSlot), t, White(), t2Vector(s, s), kCentred);
        return;
    }
    SortKey(1);
    RenderTexture(Texture(kEmptySlot), t, White(), t2Vector(s, s), kCentred);
    const float w = kBarWidth * s;
    SortKey(0);
    // The bar grows from its left edge. At scale 1 and amount 0.5 the x scale is 0.5 * 120 / 128 =
    // 0.469, which makes the 128-pixel picture 60 pixels wide, starting at t.x - 60.
    RenderTexture(Texture(kProgressSlot), t2Vector(t.x - w * 0.5f, t.y), White(),
                  t2Vector(mAmount * w / kTextureWidth, s), kLeftMiddle);
}

void cHUDElement_SequenceCharger::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        mDancer = a.i;
        const bool first = mDancer == 0;
        mStarSlot = 63;
        mRimSlot = first ? 72 : 73;
        mProgressSlot = first ? 66 : 67;
        mLockedSlot = first ? 68 : 69;
        mSegmentSlot = first ? 64 : 65;
        mEmptySlot = first ? 70 : 71;
        mChargeable = b.i;
        mAmount = 0.0f;
        mFull = 0;
        // One empty section stands in until the first ChargeMsg, so Render has a total to divide
        // by.
        mTotal = 1;
        mFollower = cMovingHud(mDancer, cMovingHud::kViewHud);
        mFollower.jumpToCurrent();
        return;
    }
    if (message == HUDMSG_REDISPLAY) {
        // A non-zero argument hides the gauge and zero shows it.
        mHidden = a.i != 0 ? 1 : 0;
    }
    cHUDElement::ProcessMsg(message, a, b);
}

void cHUDElement_SequenceCharger::Update() {
    mFollower.updateSmoothing(huddance::kPositionRate, huddance::kScaleRate);
    ForEachMsg<ChargeMsg>([this](const ChargeMsg& msg) {
        if (msg.mDancer != mDancer) {
            return;
        }
        mAmount = msg.GetAmount();
        mTotal = msg.GetNumSectionsTotal();
        const int32_t previous = mFull;
        mFull = msg.GetNumFullSections();
        const int32_t chargeable = msg.GetNumChargeableSections();
        // A hidden gauge keeps counting, so only a later rise is heard once
        // it shows again.
        if (mHidden != 0 || mFull <= previous) {
            return;
        }
        // With 4 chargeable sections, reaching 2 full ones gives sound 6 - (4 - 2) = 4, and
        // reaching all 4 gives 6.
        HudDance().PlayCueSound(mDancer, kFillSoundBase - (chargeable - mFull));
        if (HudGame().GameType() != kTutorialType) {
            StarLossMsg loss;
            loss.mPlayer = mDancer;
            loss.mStarsLost = 1;
            huddance::PostMsg(loss);
        }
    });
}

void cHUDElement_SequenceCharger::Render() {
    const int32_t n = mTotal;
    // Without sections there is nothing to divide the gauge into.
    if (mHidden != 0 || !HudDance().HasMoves(mDancer) || n <= 0) {
        return;
    }
    const float s = 1.0f;
    const t2Vector target = mFollower.getSmoothedTarget();
    const t2Vector t(target.x, target.y + kDrop);
    const float w = kGaugeWidth * s;
    const float left = t.x - w * 0.5f;
    const float nf = static_cast<float>(n);
    const float c = static_cast<float>(mChargeable);

    SortKey(5);
    RenderTexture(Texture(mEmptySlot), t, White(), t2Vector(s, s), kCentred);
    SortKey(4);
    for (int32_t i = 1; i < n; ++i) {
        RenderTexture(Texture(mSegmentSlot), t2Vector(left + static_cast<float>(i) * w / nf, t.y),
                      White(), t2Vector(s, s), kCentred);
    }
    if (n - mChargeable > 0) {
        SortKey(3);
        // With 4 sections of which 3 can charge, this starts 93 pixels from the left edge with an
        // x scale of 0.25.
        RenderTexture(Texture(mLockedSlot), t2Vector(left + c * w / nf, t.y), White(),
                      t2Vector((nf - c) / nf * s, s), kLeftMiddle);
    }
    SortKey(2);
    // The amount spans the chargeable part alone: with 3 of 4 sections and amount 0.5 the bar is
    // 0.5 * 0.75 * 124 = 46.5 pixels, half of the 93 that come before the locked part.
    RenderTexture(Texture(mProgressSlot), t2Vector(left, t.y), White(),
                  t2Vector(mAmount * (c / nf) * (w / kTextureWidth), s), kLeftMiddle);
    const float h = static_cast<float>(static_cast<int32_t>(8.0f * s) / 2);
    SortKey(0);
    // The second bound keeps the stars to the number of sections if the full count exceeds it.
    for (int32_t i = 0; i < mFull && i < n; ++i) {
        const float x = t.x - w + (static_cast<float>(i) + 0.5f) * w / nf - h;
        RenderTexture(Texture(mStarSlot), t2Vector(x, t.y), White(), t2Vector(s, s), kLeftMiddle);
    }
    SortKey(2);
    RenderTexture(Texture(mRimSlot), t, White(), t2Vector(s, s), kCentred);
}
