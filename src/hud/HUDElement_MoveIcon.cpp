/*
 * Forwards move-icon messages to clips in the HUD movie as named calls with text arguments. A
 * display message first stores the clip path, which the later calls reuse, then the base class
 * shows the clip, and SendState passes on the pie and move type. The following icons also send a
 * smoothed position on each update, while the current icon draws the groovy name itself with the
 * shared font.
 */
#include "hud/HUDElement_MoveIcon.h"

#include <charconv>
#include <cstdio>

#include "core/shell/gx_colour.h"
#include "hud/FontFx.h"
#include "hud/HUDMan.h"
#include "hud/HUDMovieElements.h"
#include "hud/MoveIcon.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"
#include "hud/hud_tuning.h"
#include "render/DrawState.h"

namespace {

// The follower's smoothing rates for position and size.
constexpr float kPositionRate = 0.19622411f;
constexpr float kScaleRate = 0.11457171f;

constexpr float kGroovyNameOutline = 1.0062704f;
constexpr float kGroovyNameScale = 0.8583319f;

// "x,y,scale" with the scale as "%f" in the "C" locale, whatever the
// process locale says.
void FormatPosition(char (&text)[64], int32_t x, int32_t y, float scale) {
    // Two 32-bit numbers and their commas take at most 24 characters, which leaves ample room for
    // a scale between 0.5 and 1. For 120, 200 and 0.75 the text is "120,200,0.750000".
    const int head = std::snprintf(text, sizeof text, "%d,%d,", x, y);
    char* end = text + sizeof text - 1;
    const auto result =
        std::to_chars(text + head, end, static_cast<double>(scale), std::chars_format::fixed, 6);
    *(result.ec == std::errc() ? result.ptr : text + head) = '\0';
}

}  // namespace

void cHUDElement_MoveIcon::TakePath(eHUDMessage message, const char* clip) {
    // The path is taken on display alone; a redisplay or hide goes to the clip stored then.
    if (message == HUDMSG_DISPLAY) {
        mPath = HUDClipPath(clip, cHUDMan::CurrentPlayer());
    }
}

void cHUDElement_MoveIcon::SendState(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    // The payload in b is a tMoveIconState pointer only for the state command, so the command must
    // be checked before the cast.
    if ((message != HUDMSG_DISPLAY && message != HUDMSG_REDISPLAY) || a.i != kCommandState) {
        return;
    }
    const auto* state = static_cast<const tMoveIconState*>(b.p);
    if (state == nullptr) {
        return;
    }
    char pie[16];
    std::snprintf(pie, sizeof pie, "%d", state->pie);
    HUDClipCall(mPath.c_str(), "updateAnimation", {pie});
    // A missing name is sent as an empty string, so the clip still gets the call.
    HUDClipCall(mPath.c_str(), "setMoveType", {state->name != nullptr ? state->name->c_str() : ""});
}

void cHUDElement_MoveIcon::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    switch (message) {
        case HUDMSG_DISPLAY:
            HUDClipCall(mPath.c_str(), "display");
            HUDClipCall(mPath.c_str(), "show");
            mShown = true;
            // A display may carry a command as well: with the unshow command the clip is shown and
            // then unshown, leaving mShown false. The state command matches neither branch below
            // and is left to SendState.
            [[fallthrough]];
        case HUDMSG_REDISPLAY:
            if (a.i == kCommandShow) {
                HUDClipCall(mPath.c_str(), "show");
                mShown = true;
            } else if (a.i == kCommandUnshow) {
                HUDClipCall(mPath.c_str(), "unshow");
                mShown = false;
            }
            break;
        case HUDMSG_HIDE:
            HUDClipCall(mPath.c_str(), "unshow");
            HUDClipCall(mPath.c_str(), "hide");
            break;
        default:
            cHUDElement::ProcessMsg(message, a, b);
            break;
    }
}

void cHUDElement_CurrentMoveIcon::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    TakePath(message, "CurrentMoveIcon");
    // The clip is displayed and shown before it takes its first state.
    cHUDElement_MoveIcon::ProcessMsg(message, a, b);
    SendState(message, a, b);
}

void cHUDElement_CurrentMoveIcon::Render() {
    const int player = cHUDMan::CurrentPlayer();
    iHudDance& dance = HudDance();
    // The name is drawn here rather than by the movie, so it has to follow mShown itself.
    if (!mShown || !dance.HasMoves(player) || !dance.HasTargetGroovy(player)) {
        return;
    }
    const char16_t* text = dance.TargetGroovyName(player);
    cFontFx* font = cHUDMan::mFontVandelText;
    if (font == nullptr) {
        return;
    }
    sDrawState& state = HudGraphics().DrawState();
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, 0u);
    const t2Vector at = cHUDMan::Placement(kGroovyNamePlacement);
    // cHUDElement_PlayerNames sets its own look on this same font, so colours, outline and scale
    // are set again before each draw.
    font->m_Colour = DANCE_FEEDBACK_TEXT_COLOR_GROOVY_NAME;
    font->mOutlineColour = DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_NAME;
    font->mOutlineWidth = kGroovyNameOutline;
    font->mOutlineParam = 1.0f;
    // Starts from the base scale, so repeated frames do not shrink the text further.
    font->m_Scale =
        t2Vector(font->m_BaseScale.x * kGroovyNameScale, font->m_BaseScale.y * kGroovyNameScale);
    // The name is char16_t text handed over as a char pointer; the size of 2 matches its two-byte
    // units.
    font->mCharSize = 2;
    if (text == nullptr) {
        return;
    }
    cFontFx::tStyle style;
    style.mFlags = cFontFx::kOutline;
    // The first player's name grows rightwards from the left edge, the
    // second's leftwards from the right edge.
    style.mHAlign = player == 0 ? 0 : 2;
    style.mVAlign = 5;
    font->drawString2D(at, reinterpret_cast<const char*>(text), style, 0.0f);
}

void cHUDElement_FollowingMoveIcon::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    // Must come before the base call, which already uses mPath for its clip calls.
    TakePath(message, mClip);
    if (message == HUDMSG_DISPLAY) {
        // Replaces the default follower, made for player 0 and the screen view, with one for the
        // current player in the movie's view.
        mFollower = cMovingHud(cHUDMan::CurrentPlayer(), cMovingHud::kViewMovie);
    }
    cHUDElement_MoveIcon::ProcessMsg(message, a, b);
    SendState(message, a, b);
}

void cHUDElement_FollowingMoveIcon::Update() {
    mFollower.updateSmoothing(kPositionRate, kScaleRate);
    float scale = mFollower.getSmoothedScale();
    // Held between 0.5 and 1, so the icon never shrinks below half size and the drop follows the
    // same limits.
    scale = scale > 0.5f ? (scale < 1.0f ? scale : 1.0f) : 0.5f;
    const t2Vector target = mFollower.getSmoothedTarget();
    // With a target y of 200, a drop of 140 and a scale of 0.75, the icon lands at 305.
    const float y = target.y + mDrop * scale;
    char text[64];
    FormatPosition(text, shell::SaturateToInt(static_cast<double>(target.x)),
                   shell::SaturateToInt(static_cast<double>(y)), scale);
    HUDClipCall(mPath.c_str(), "updatePosition", {text});
    cHUDElement::Update();
}
