/*
 * Shows the picture of a coming sabotage: it pulses, slides to its end position and stays there
 * while the sabotage runs. Update copies the kind and times from the frame's SabotageMsg, and
 * Render works out position and size from those times and the song clock. A kind of -1 means there
 * is nothing to draw.
 */
#include "hud/HUDElement_SabotageIcon.h"

#include <cmath>

#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "hud/hud_karaoke_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_tuning.h"

using namespace hudkaraoke;

void cHUDElement_SabotageIcon::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        // Only a fresh display clears the kind. Redisplay and hide are dropped, so a repeated
        // request leaves the running sabotage alone.
        mKind = -1;
    } else if (message != HUDMSG_REDISPLAY && message != HUDMSG_HIDE) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

// No display timer: the icon follows the sabotages for the whole song.
void cHUDElement_SabotageIcon::Update() {
    const float now = HudKaraoke().SongTime();
    if (mKind >= 0 && mEndTime < now) {
        mKind = -1;
    }
    // Read after the expiry check, so a sabotage announced in the frame the old one ends is kept.
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        if (const SabotageMsg* sabotage = bus->ReadFrameMsg<SabotageMsg>()) {
            mKind = sabotage->mKind;
            mAppearTime = sabotage->mStart - sabotage->mLeadTime;
            mStartTime = sabotage->mStart;
            mEndTime = sabotage->mEnd;
        }
    }
}

void cHUDElement_SabotageIcon::Render() {
    const float now = HudKaraoke().SongTime();
    // Kinds without a picture are not shown.
    if (mKind < 0 || mKind >= kKinds || now < mAppearTime) {
        return;
    }
    const t2Vector shown = cHUDMan::Placement(kSabotageIconPlacement);
    const t2Vector end = cHUDMan::Placement(kSabotageIconEndPlacement);
    t2Vector at = end;
    float scale = 0.75f * 0.7f;
    bool giver = false;
    // With a start of 20 and a lead of 4, the icon pulses between scales 0.45 and 1.05 from 16 to
    // 19.
    if (now < mStartTime - 1.0f) {
        at = shown;
        scale = 0.75f * (1.0f + 0.4f * HUDSin(std::fmod(6.0f * (now - mAppearTime), 6.2831855f)));
        giver = true;
    } else if (now < mStartTime) {
        // u runs from 0 to 1 over the last unit before the start: at 19.25 it is 0.25. A lead
        // under 1 begins partway along the slide.
        const float u = now - (mStartTime - 1.0f);
        at = t2Vector(shown.x * (1.0f - u) + end.x * u, shown.y * (1.0f - u) + end.y * u);
        scale = 0.75f * 0.8f;
        giver = true;
    }
    const tARGB white(1.0f, 1.0f, 1.0f, 1.0f);
    constexpr unsigned kFlags = 4u + 32u;  // centred, bottom edge at the position
    SortKey(254);
    RenderTexture(Texture(kSabotageIcons + mKind), at, white, t2Vector(scale, scale), kFlags);
    if (giver) {
        SortKey(255);
        RenderTexture(Texture(kSabotageGiver), shown + t2Vector(-20.0f, -40.0f), white,
                      t2Vector(1.0f, 1.0f), kFlags);
    }
}
