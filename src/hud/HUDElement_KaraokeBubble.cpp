/*
 * Counts down to a dancer's next sequence: a display message stores the dancer, Update turns the
 * next start into seconds, or -1 when there is none, and Render draws the bubble and pie from that
 * value.
 */
#include "hud/HUDElement_KaraokeBubble.h"

#include <cmath>

#include "audio/game/song_numbers.h"
#include "hud/hud_karaoke_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_tuning.h"

using namespace hudkaraoke;

void cHUDElement_KaraokeBubble::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    // Hide matches neither branch, so it is swallowed and never reaches the base class.
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        mDancer = a.i;
    } else if (message != HUDMSG_HIDE) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

// No display timer: the bubble stays until it is removed.
void cHUDElement_KaraokeBubble::Update() {
    iHudKaraoke& karaoke = HudKaraoke();
    const int32_t now = Audio::TruncToI32(1000.0f * karaoke.SongTime());
    int32_t at = 0;
    mSecondsToSequence = karaoke.NextSequenceBeginMs(mDancer, now, at)
                             ? static_cast<float>(at - now) / 1000.0f
                             : -1.0f;
}

void cHUDElement_KaraokeBubble::Render() {
    if (mSecondsToSequence < 0.0f) {
        return;
    }
    const t2Vector at = cHUDMan::Placement(kKaraokeBubblePlacement);
    const tARGB white(1.0f, 1.0f, 1.0f, 1.0f);
    constexpr unsigned kCentred = 4u + 16u;
    SortKey(0, 1);
    RenderTexture(Texture(kBubble), at, white, t2Vector(1.0f, 1.0f), kCentred);
    // Whole seconds pick the pie: 5.9 gives kBubblePie01 + 4, less than one second leaves the bare
    // bubble, and from 16 up the picture stays the same.
    const int32_t seconds = Audio::TruncToI32(mSecondsToSequence);
    const int32_t pie = seconds < 0 ? 0 : seconds > 16 ? 16 : seconds;
    if (pie >= 1) {
        // The pie lies on the bubble.
        SortKey(0, 2);
        RenderTexture(Texture(kBubblePie01 + pie - 1), at, white, t2Vector(1.0f, 1.0f), kCentred);
    }
}
