/*
 * Follows one combo through a small state machine kept in an array of drawable elements. A display
 * message clears everything; after that each Update looks for a current sequence, and once it has
 * one it polls the status of one swing at a time, grades it and moves on. The Show, Unshow and
 * Trigger methods only change element pictures, flags and animation state, which Render reads
 * later. When the last swing is graded and its window is over, the sequence is dropped and a timer
 * keeps the graded badges up for a while.
 */
#include "hud/HUDElement_ComboElements.h"

#include <cmath>

#include "core/shell/gx_colour.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/Sequence.h"
#include "gamedata/backend/GameDataServices.h"
#include "hud/FontFx.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_tuning.h"

using huddance::Clamp;
using huddance::kCentred;
using huddance::kLeftMiddle;
using huddance::SortKey;
using huddance::White;

namespace {

// Indexed by BadgeType: bad, good, pending.
constexpr int32_t kBadgeSlots[3] = {110, 111, 112};
// Indexed by CircleType. The 0 for the normal circle is a filler: that picture depends on the
// dancer and comes from mNormalCircle, so the code that reads this table steps around the entry.
constexpr int32_t kCircleSlots[4] = {141, 142, 0, 145};
constexpr int32_t kStarSlot1 = 119;
constexpr int32_t kPieSlot0 = 124;
// The pie has 17 pictures, frames 0 to 16, in slots 124 to 140.
constexpr int32_t kPieFrames = 16;

struct tSwingLook {
    int32_t icon;
    const char* name;
};
// Indexed by the swing's id, so a swing must pass IsValid before its entry is read.
const tSwingLook kSwings[6] = {
    {116, "HUD_COMBO_MOVE_3"}, {117, "HUD_COMBO_MOVE_4"}, {118, "HUD_COMBO_MOVE_5"},
    {114, "HUD_COMBO_MOVE_1"}, {113, "HUD_COMBO_MOVE_0"}, {115, "HUD_COMBO_MOVE_2"},
};

constexpr float kUpcomingAlpha = 0.760046f;
constexpr float kCurrentMoveAlpha = 0.8499583f;
constexpr float kCircleAlpha = 0.75f;
constexpr float kUpcomingSize = 0.7f;
// The pie gives way to the slide at this share of the window.
constexpr float kSlideAt = 0.9f;
constexpr float kDrop = 54.051563f;
constexpr float kBadgeScale = 0.5001126f;
constexpr float kBadgeCircleScale = 0.30001226f;
constexpr float kBadgeCircleAlpha = 0.8568569f;
constexpr float kMoveScale = 0.89997506f;
constexpr float kNameScale = 0.60002255f;
constexpr float kNameRise = 77.79104f;
constexpr float kNameOutline = 1.211019f;

}  // namespace

MoveQuery* cHUDElement_ComboElements::Query() const {
    return HudDance().GetMoveQuery(mDancer);
}

// Without a query the time reads as 0; the callers that compare times for a combo test the query
// themselves or only run an animation.
int32_t cHUDElement_ComboElements::Now() const {
    const MoveQuery* query = Query();
    return query != nullptr ? query->m_playerIt.GetTime() : 0;
}

// The cap protects the element layout: badges use entries 0 to 5 and their circles 6 to 11, so a
// seventh badge would land on the first circle. It gives 0 when nothing is followed, so code that
// needs the count must run while mSequence is still set.
int32_t cHUDElement_ComboElements::NumSwings() const {
    if (!IsFollowing()) {
        return 0;
    }
    const int32_t n = mSequence.GetSequence().GetNumSwings();
    return n < 0 ? 0 : (n > kMaxSwings ? kMaxSwings : n);
}

void cHUDElement_ComboElements::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_TIMER_EXPIRED) {
        for (Element& element : mElements) {
            element.shown = 0;
        }
        cHUDElement::ProcessMsg(message, a, b);
        return;
    }
    if (message != HUDMSG_DISPLAY) {
        cHUDElement::ProcessMsg(message, a, b);
        return;
    }
    // The arguments carry the level and the hidden flag, so the dancer comes from the HUD
    // manager's current player.
    mDancer = cHUDMan::CurrentPlayer();
    mNormalCircle = mDancer == 1 ? 144 : 143;
    mLevel = a.i;
    mHidden = b.i != 0 ? 1 : 0;
    mSwing = 0;
    mAdvancePending = 0;
    // An empty iterator is what makes IsFollowing false, which lets Update look for a new combo.
    mSequence = MoveTimeline::Iterator();
    mWindowStart = -1;
    mWindowEnd = -1;
    mRightSwings = 0;
    mWrongSwings = 0;
    for (Element& element : mElements) {
        element = Element();
    }
    mSlideRunning = 0;
    mPieRunning = 0;
    mSlideProgress = 0.0f;
    mPieProgress = 0.0f;
    mUpcomingAlpha = kUpcomingAlpha;
    mPieAlpha = 1.0f;
    mUpcomingSize = kUpcomingSize;
    mSlideStart = -1;
    mCurrentMoveAlpha = kCurrentMoveAlpha;
    mPulse = kPulseLow;
    mPulseStep = kPulseStep;
    mCircleAlpha = kCircleAlpha;
    mFollower = cMovingHud(mDancer, cMovingHud::kViewHud);
    mFollower.jumpToCurrent();
}

// An index outside the array is ignored. An unknown type still shows the element, with the picture
// it already had.
void cHUDElement_ComboElements::ShowBadge(int element, BadgeType type) {
    if (element < 0 || element >= kNumElements) {
        return;
    }
    if (type >= kBadgeBad && type <= kBadgePending) {
        mElements[element].texture = kBadgeSlots[type];
    }
    mElements[element].shown = 1;
}

void cHUDElement_ComboElements::ShowBadgeCircle(int element, CircleType type) {
    if (element < 0 || element >= kNumElements) {
        return;
    }
    // The normal circle keeps the picture the element has.
    if (type >= kCircleBad && type <= kCirclePie && type != kCircleNormal) {
        mElements[element].texture = kCircleSlots[type];
    }
    mElements[element].shown = 1;
}

void cHUDElement_ComboElements::ShowCircle(CircleType type) {
    Element& circle = mElements[kCircle];
    if (type == kCircleNormal) {
        circle.texture = mNormalCircle;
    } else if (type >= kCircleBad && type <= kCirclePie) {
        circle.texture = kCircleSlots[type];
    }
    mCircleAlpha = kCircleAlpha;
    circle.shown = 1;
}

// Shown between finding the combo and the opening of its first swing. Levels 1 to 5 map to slots
// 119 to 123, and the picture is drawn fully opaque until ShowCurrentMove lowers the alpha.
void cHUDElement_ComboElements::ShowCurrentMoveLevel(int32_t level) {
    Element& move = mElements[kCurrentMove];
    // A level outside 1-5 keeps the picture the element had.
    if (level >= 1 && level <= 5) {
        move.texture = kStarSlot1 + (level - 1);
    }
    mText = GameDataServices().GetStringByName("HUD_COMBO_MOVE_START", true);
    move.shown = 1;
    mCurrentMoveAlpha = 1.0f;
    mPulse = kPulseLow;
    mPulseStep = kPulseStep;
}

void cHUDElement_ComboElements::ShowCurrentMove(SwingMove swing) {
    Element& move = mElements[kCurrentMove];
    const int32_t id = swing.GetId();
    if (swing.IsValid()) {
        move.texture = kSwings[id].icon;
        mText = GameDataServices().GetStringByName(kSwings[id].name, true);
    } else {
        mText = GameDataServices().GetStringByName("", true);
    }
    move.shown = 1;
    mCurrentMoveAlpha = kCurrentMoveAlpha;
}

// An invalid swing keeps the previous icon but still turns the element on.
void cHUDElement_ComboElements::ShowUpcomingMove(SwingMove swing) {
    Element& upcoming = mElements[kUpcomingMove];
    if (swing.IsValid()) {
        upcoming.texture = kSwings[swing.GetId()].icon;
    }
    upcoming.shown = 1;
}

void cHUDElement_ComboElements::UnshowElement(int element) {
    if (element >= 0 && element < kNumElements) {
        mElements[element].shown = 0;
    }
}

// The pie and the slide exclude each other, so each trigger clears the other's flag. The pie runs
// between mWindowStart and mWindowEnd, which the caller has to set before the next
// UpdateUpcomingMove.
void cHUDElement_ComboElements::TriggerUpcomingMovePie() {
    mPieRunning = 1;
    mSlideRunning = 0;
    mPieProgress = 0.0f;
    mElements[kPie].texture = kPieSlot0;
}

// Measures from mSlideStart, which this does not set; the caller stores it first.
void cHUDElement_ComboElements::TriggerUpcomingMoveAnim() {
    mSlideRunning = 1;
    mPieRunning = 0;
    mSlideProgress = 0.0f;
    mUpcomingSize = kUpcomingSize;
    mUpcomingAlpha = kUpcomingAlpha;
    mPieAlpha = 1.0f;
}

// Recovers each swing's grade from the picture its badge carries: slot 111 gives the good circle,
// 110 the bad one, anything else the pie circle. It has to run before mSequence is cleared,
// because NumSwings would then be 0.
void cHUDElement_ComboElements::SwitchBadgeCircleTextures() {
    const int32_t n = NumSwings();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t badge = mElements[i].texture;
        const CircleType type = badge == kBadgeSlots[kBadgeGood]  ? kCircleGood
                                : badge == kBadgeSlots[kBadgeBad] ? kCircleBad
                                                                  : kCirclePie;
        ShowBadgeCircle(kBadgeCircle + i, type);
    }
}

void cHUDElement_ComboElements::UpdateBadgePositions() {
    if (!IsFollowing()) {
        return;
    }
    const float s = 1.0f;
    const t2Vector t = mFollower.getSmoothedTarget();
    const int32_t n = NumSwings();
    const float nf = static_cast<float>(n);
    const float a = kBadgeScale * s;
    // Badges are 64 wide and overlap by about 25, giving a pitch of 39. For 4 swings the row is
    // 0.5001 * (256 - 75) = 90.5 wide, so the first badge starts 45.3 left of the target and the
    // next ones follow every 19.5.
    const float w = a * (64.0f * nf - 24.997099f * (nf - 1.0f));
    // A scaled badge is 32.0 wide and its circle 19.2. Both are drawn from their left edge, so
    // half the difference, 6.4, centres the circle on the badge.
    const float circleShift = 0.5f * (32.007206f - 19.200785f) * s;
    for (int32_t i = 0; i < n; ++i) {
        const t2Vector badge(t.x - w * 0.5f + static_cast<float>(i) * 39.0029f * a,
                             t.y + 40.000885f * s);
        mElements[i].position = badge;
        mElements[kBadgeCircle + i].position = t2Vector(badge.x + circleShift, badge.y);
    }
}

void cHUDElement_ComboElements::UpdateIsInSequence() {
    const MoveQuery* query = Query();
    if (IsFollowing() || query == nullptr) {
        return;
    }
    const MoveTimeline::Iterator current = query->GetCurrentSequenceIterator();
    if (!current.IsValid()) {
        return;
    }
    mSequence = current;
    mSwing = 0;
    // Set so that the first swing is put up as the current move as soon as it reports open.
    mAdvancePending = 1;
    mWindowStart = Now();
    // The first pie counts down to the time of swing 0; later ones run to the end of the current
    // swing's range.
    mWindowEnd = query->GetSwingTime(mSequence, 0);
    ShowCurrentMoveLevel(mLevel);
    ShowUpcomingMove(mSequence.GetSequence().GetSwing(0));
    // Update's earlier call did nothing because no combo was followed yet, so the row is placed
    // here for its first draw.
    UpdateBadgePositions();
    const int32_t n = NumSwings();
    for (int32_t i = 0; i < n; ++i) {
        ShowBadgeCircle(kBadgeCircle + i, kCirclePie);
        ShowBadge(i, kBadgePending);
    }
    ShowCircle(kCircleNormal);
    TriggerUpcomingMovePie();
    mRightSwings = 0;
    mWrongSwings = 0;
}

void cHUDElement_ComboElements::UpdateCurrentMove() {
    if (mElements[kCurrentMove].shown == 0) {
        return;
    }
    // The pulse scales the circle in Render, though it advances only while the current move is
    // shown. It moves per update, not by time: 9 steps reach the upper bound and 9 more return to
    // the lower one.
    mPulse += mPulseStep;
    if (mPulse >= kPulseHigh) {
        mPulse = kPulseHigh;
        mPulseStep = -mPulseStep;
    } else if (mPulse <= kPulseLow) {
        mPulse = kPulseLow;
        mPulseStep = -mPulseStep;
    }
}

void cHUDElement_ComboElements::UpdateUpcomingMove() {
    const int32_t now = Now();
    const t2Vector t = mFollower.getSmoothedTarget();
    if (mSlideRunning != 0) {
        // The slide fills what is left of the window. For a window from 1000 to 2000 it starts at
        // 1900; at 1950 the progress is 0.5, the icon is 27.5 right of the target and its alpha is
        // 0.88. An empty or negative span counts as finished, which avoids dividing by zero.
        const float span = static_cast<float>(mWindowEnd - mSlideStart);
        const float done = static_cast<float>(now - mSlideStart);
        mSlideProgress = span > 0.0f ? std::fmin(done / span, 1.0f) : 1.0f;
        mElements[kUpcomingMove].position =
            t2Vector(t.x + kSlideDistance - kSlideDistance * mSlideProgress, t.y);
        mUpcomingAlpha = kUpcomingAlpha + 0.239954f * mSlideProgress;
        mPieAlpha = 1.0f - 0.5535945f * mSlideProgress;
        mUpcomingSize = kUpcomingSize;
        if (mSlideProgress >= 1.0f) {
            mSlideRunning = 0;
            mSlideStart = -1;
            mUpcomingAlpha = kUpcomingAlpha;
            mPieAlpha = 1.0f;
        }
        return;
    }
    if (mPieRunning == 0) {
        return;
    }
    const float span = static_cast<float>(mWindowEnd - mWindowStart);
    mPieProgress = span > 0.0f ? static_cast<float>(now - mWindowStart) / span : 1.0f;
    // Each frame covers a sixteenth of the window: progress 0.5 gives frame 8 and slot 132. The
    // clamp keeps a time before or after the window inside the pie's pictures.
    int32_t frame = shell::SaturateToInt(std::trunc(static_cast<double>(mPieProgress / 0.0625f)));
    frame = frame < 0 ? 0 : (frame > kPieFrames ? kPieFrames : frame);
    mElements[kPie].texture = kPieSlot0 + frame;
    if (mPieProgress >= kSlideAt) {
        mSlideStart = now;
        mPieProgress = 0.0f;
        TriggerUpcomingMoveAnim();
    }
}

// A positioned sound is tied to the dancer; the others pass -1 in its place.
void cHUDElement_ComboElements::PlaySwingSound(int32_t sound, bool positioned) const {
    if (mHidden == 0) {
        HudDance().PlayCueSound(positioned ? mDancer : -1, sound);
    }
}

void cHUDElement_ComboElements::Update() {
    mFollower.updateSmoothing(huddance::kPositionRate, huddance::kScaleRate);
    const t2Vector t = mFollower.getSmoothedTarget();
    mElements[kCircle].position = t;
    mElements[kCurrentMove].position = t;
    // This is the resting place. UpdateUpcomingMove runs later in the same update and overwrites
    // it while the slide is running, so the order matters.
    mElements[kUpcomingMove].position = t2Vector(t.x + kSlideDistance, t.y);
    UpdateBadgePositions();
    UpdateIsInSequence();
    UpdateCurrentMove();
    UpdateUpcomingMove();

    const MoveQuery* query = Query();
    if (IsFollowing() && query != nullptr) {
        const int32_t n = NumSwings();
        const int32_t now = Now();
        // The bound stops the query from being asked about a swing past the end once all are
        // graded.
        const int32_t status = mSwing < n ? query->GetSwingStatus(mSequence, mSwing) : 0;
        const bool last = mSwing == n - 1;
        if (status == MoveQuery::kSwingRight) {
            mRightSwings += 1;
            PlaySwingSound(kRightSound, true);
            // The tally already includes this swing, and a tie counts as finished well: 2 right
            // and 2 wrong still plays the sound.
            if (last && mRightSwings >= mWrongSwings) {
                PlaySwingSound(kFinishedSound, false);
            }
            ShowCircle(kCircleGood);
            ShowBadge(mSwing, kBadgeGood);
            mAdvancePending = 1;
            mSwing += 1;
        } else if (status == MoveQuery::kSwingWrong) {
            mWrongSwings += 1;
            PlaySwingSound(kWrongSound, true);
            if (last && mRightSwings >= mWrongSwings) {
                PlaySwingSound(kFinishedSound, false);
            }
            ShowBadge(mSwing, kBadgeBad);
            mAdvancePending = 1;
            mSwing += 1;
        } else if (status == MoveQuery::kSwingOpen && mAdvancePending != 0) {
            ShowCircle(kCircleNormal);
            const Sequence sequence = mSequence.GetSequence();
            ShowCurrentMove(sequence.GetSwing(mSwing));
            mWindowStart = now;
            mWindowEnd = query->GetSwingRangeEndTime(mSequence, mSwing);
            if (mSwing + 1 < n) {
                ShowUpcomingMove(sequence.GetSwing(mSwing + 1));
            } else {
                // The last swing has no successor. Hiding this element hides the pie too, as
                // Render draws them together, but mWindowEnd is still needed for the closing test
                // below.
                UnshowElement(kUpcomingMove);
            }
            TriggerUpcomingMovePie();
            mAdvancePending = 0;
        }
        // Grading the last swing early is not enough: the guide waits for the window to end as
        // well.
        if (mSwing >= n && now >= mWindowEnd) {
            UnshowElement(kCurrentMove);
            UnshowElement(kCircle);
            SwitchBadgeCircleTextures();
            mSequence = MoveTimeline::Iterator();
            // The beat length is divided by 1000 to get seconds, so a beat of 500 keeps the badges
            // up for 1 second.
            StartTimer(2.0f * query->m_playerIt.GetSongBeatLength() / 1000.0f);
        }
    }
    cHUDElement::Update();
}

// The drop is added here, so stored positions stay relative to the follower's target. A badge
// stored 40 below the target is therefore drawn about 94 below it.
void cHUDElement_ComboElements::DrawElement(int element, float scale, float alpha, uint32_t key,
                                            unsigned flags) const {
    const Element& e = mElements[element];
    // Slot 150 is one past the last texture: nothing to draw.
    if (e.texture < 0 || e.texture >= kNoTexture) {
        return;
    }
    SortKey(key);
    RenderTexture(huddance::Texture(e.texture), t2Vector(e.position.x, e.position.y + kDrop),
                  White(alpha), t2Vector(scale, scale), flags);
}

void cHUDElement_ComboElements::Render() {
    if (mHidden != 0) {
        return;
    }
    const float s = 1.0f;
    const Element& move = mElements[kCurrentMove];
    if (move.shown != 0) {
        DrawElement(kCurrentMove, kMoveScale * s, mCurrentMoveAlpha, 5, kCentred);
        cFontFx* font = cHUDMan::mFontVandelHud;
        if (mText != nullptr && font != nullptr) {
            const float t = kMoveScale * s * kNameScale;
            // The font is shared through the HUD manager, so its whole look is set before drawing.
            // The scale starts from m_BaseScale, which keeps repeated draws from compounding it.
            font->m_Colour = COMBO_MOVE_NAME_TEXT_COLOR;
            font->mOutlineColour = COMBO_MOVE_NAME_TEXT_OUTLINE_COLOR;
            font->mOutlineWidth = kNameOutline;
            font->m_Scale = t2Vector(font->m_BaseScale.x * t, font->m_BaseScale.y * t);
            font->mCharSize = 2;
            cFontFx::tStyle style;
            style.mFlags = cFontFx::kOutline;
            style.mHAlign = 1;
            style.mVAlign = 5;
            SortKey(0);
            const t2Vector at = mFollower.getSmoothedTarget();
            // The rise shrinks with the text: t is 0.9 * 0.6 = 0.54, the rise is 42, and the name
            // lands about 12 below the target.
            font->drawString2D(t2Vector(at.x, at.y + kDrop - kNameRise * t),
                               reinterpret_cast<const char*>(mText), style, 0.0f);
        }
    }
    if (mElements[kUpcomingMove].shown != 0) {
        // The pie sits where the upcoming icon is.
        Element& pie = mElements[kPie];
        // Copied at draw time, so the pie slides along with the icon.
        pie.position = mElements[kUpcomingMove].position;
        DrawElement(kPie, mUpcomingSize * s, mPieAlpha, 3, kCentred);
        DrawElement(kUpcomingMove, mUpcomingSize * s, mUpcomingAlpha, 2, kCentred);
    }
    if (mElements[kCircle].shown != 0) {
        DrawElement(kCircle, mPulse * s, mCircleAlpha, 6, kCentred);
    }
    for (int i = 0; i < kMaxSwings; ++i) {
        if (mElements[i].shown != 0) {
            DrawElement(i, kBadgeScale * s, 1.0f, 0, kLeftMiddle);
        }
    }
    for (int i = kBadgeCircle; i < kBadgeCircle + kMaxSwings; ++i) {
        if (mElements[i].shown != 0) {
            DrawElement(i, kBadgeCircleScale * s, kBadgeCircleAlpha, 1, kLeftMiddle);
        }
    }
}
