/*
 * Draws a progress bar with a percentage, and a short flash over another element's icon. The meter
 * fixes its player when it is displayed; Update then takes that player's ratio and low flag from
 * the frame's messages, and Render turns the stored values into bar and text. The flash starts
 * from a message: ProcessMsg sets the visible flag and end time, Update clears the flag by song
 * time, and Render looks up the icon's position in the current HUD list.
 */
#include "hud/HUDElement_DanceMeters.h"

#include <cmath>

#include "core/message/QoxMsg.h"
#include "core/string/UString.h"
#include "hud/FontFx.h"
#include "hud/HUDElement_MoveIcon.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_services.h"
#include "hud/hud_tuning.h"

using huddance::Clamp;
using huddance::kCentred;
using huddance::kLeftMiddle;
using huddance::SortKey;
using huddance::Texture;
using huddance::White;

namespace {

constexpr float kBarWidth = 120.0f;
constexpr float kTextureWidth = 128.0f;
constexpr float kTextOutline = 1.5003375f;
constexpr float kTextScale = 0.6f;

}  // namespace

void cHUDElement_DanceMeters::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        mBad = false;
        mValue = 0.0f;
        // The player is read once here and kept, since Update filters messages by it and the
        // render methods mirror the layout by it; the right HUD list must be current when the
        // display message arrives.
        mPlayer = cHUDMan::CurrentPlayer();
        return;
    }
    if (message == HUDMSG_HIDE) {
        return;
    }
    cHUDElement::ProcessMsg(message, a, b);
}

void cHUDElement_DanceMeters::Update() {
    huddance::ForEachMsg<DanceMetersMsg>([this](const DanceMetersMsg& msg) {
        if (msg.mDancer == mPlayer) {
            mValue = msg.mPerformanceRatio;
            mBad = msg.mLowAtHalfTime != 0;
        }
    });
    cHUDElement::Update();
}

void cHUDElement_DanceMeters::Render() {
    RenderProgressBar();
    RenderProgressText();
}

// Values out of range are printed as they are: 1.2 gives 120 % although the bar stops at full
// width. 0.456 becomes 45.6 and prints as 46 %.
void cHUDElement_DanceMeters::FormatPercent(float value, char16_t* out, size_t outSize) {
    // The formatter truncates at precision 0; rounding first shows the
    // nearest whole percent.
    USTR_sprintf(out, outSize, "%.0f %%", std::round(static_cast<double>(100.0f * value)));
}

void cHUDElement_DanceMeters::RenderProgressBar() const {
    const t2Vector p = cHUDMan::Placement(kDMProgressBarPlacement);
    const float v = Clamp(mValue, 0.0f, 1.0f);
    SortKey(1);
    RenderTexture(Texture(mBad ? kMeterBad : kMeterGood), p, White(), t2Vector(1.0f, 1.0f),
                  kCentred);
    // With v = 0.25 the fill is 30 units wide. It starts at p.x - 60 for the first player; for the
    // second it is moved right by 90 and covers p.x + 30 to p.x + 60.
    float left = p.x - kBarWidth * 0.5f;
    // The second player's bar fills from the right.
    if (mPlayer == 1) {
        left += (1.0f - v) * kBarWidth;
    }
    SortKey(0);
    RenderTexture(Texture(mBad ? kProgressBad : kProgressGood), t2Vector(left, p.y), White(),
                  t2Vector(v * kBarWidth / kTextureWidth, 1.0f), kLeftMiddle);
}

void cHUDElement_DanceMeters::RenderProgressText() const {
    cFontFx* font = cHUDMan::mFontVandelHud;
    if (font == nullptr) {
        return;
    }
    const t2Vector p = cHUDMan::Placement(kDMProgressTextPlacement);
    font->m_Colour = mBad ? kDMProgressTextColorBad : kDMProgressTextColorGood;
    font->mOutlineColour = mBad ? kDMProgressTextOutlineColorBad : kDMProgressTextOutlineColorGood;
    font->mOutlineWidth = kTextOutline;
    font->mOutlineParam = 1.0f;
    font->m_Scale = t2Vector(font->m_BaseScale.x * kTextScale, font->m_BaseScale.y * kTextScale);
    font->mCharSize = 2;
    char16_t text[32];
    FormatPercent(mValue, text, 32);
    cFontFx::tStyle style;
    style.mFlags = cFontFx::kOutline;
    style.mHAlign = mPlayer == 1 ? 2 : 0;
    style.mVAlign = 5;
    SortKey(0);
    font->drawString2D(p, reinterpret_cast<const char*>(text), style, 0.0f);
}

void cHUDElement_Flash::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    switch (message) {
        case HUDMSG_DISPLAY:
        case HUDMSG_REDISPLAY:
            mArgument = a.i;
            mVisible = b.i != 0;
            break;
        case HUDMSG_TIMER_EXPIRED:
            mVisible = false;
            cHUDElement::ProcessMsg(message, a, b);
            break;
        case HUDMSG_HIDE:
            mVisible = false;
            break;
        default:
            cHUDElement::ProcessMsg(message, a, b);
            break;
    }
    // Runs after the switch for whichever message came, so one that leaves the flash visible
    // restarts its time: at song time 12.0 the end becomes 12.5.
    if (mVisible) {
        mEndTime = HudGame().GetSongTime() + kDuration;
    }
}

void cHUDElement_Flash::Update() {
    if (mVisible && HudGame().GetSongTime() > mEndTime) {
        mVisible = false;
    }
}

void cHUDElement_Flash::Render() {
    cHUDFXMan* list = cHUDMan::m_pCurrHUD;
    if (!mVisible || list == nullptr) {
        return;
    }
    // A list without the icon element, or with another type under that id, gives null and no
    // flash.
    const auto* upcoming =
        dynamic_cast<const cHUDElement_FollowingMoveIcon*>(list->GetElement(HUD_UPCOMINGMOVEICON));
    if (upcoming == nullptr) {
        return;
    }
    SortKey(0, 1);
    RenderTexture(Texture(kFlashSlot), upcoming->mFollower.getSmoothedTarget(), White(),
                  t2Vector(1.5f, 1.5f), kCentred);
}
