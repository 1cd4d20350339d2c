/*
 * Works out how much of the song is left and sends it to a movie clip. The display message stores
 * the time of the last beat and clears the count state; Update then compares the rounded-up
 * seconds with the last count sent and calls the clip only when there is something new.
 */
#include "hud/HUDElement_EndCountDown.h"

#include <cmath>

#include "core/message/MsgBus.h"
#include "core/shell/gx_colour.h"
#include "hud/HUDMan.h"
#include "hud/HUDMovieElements.h"
#include "hud/hud_services.h"

namespace {

constexpr const char* kClip = "ROZEVE.elements.EndCountDown";
constexpr uint32_t kKaraokeGame = 2;
constexpr uint32_t kEditionGame = 64;

}  // namespace

void cHUDElement_EndCountDown::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        iHudGame& game = HudGame();
        mEndTime = game.BeatNumberToMs(game.GetNumBeats() - 1) / 1000.0f;
        // No count from 0 up equals -1, so the first one is sent whatever its value.
        mLastCount = -1.0f;
        mFinished = 0;
        HUDClipCall(kClip, "display");
    } else if (message == HUDMSG_HIDE) {
        HUDClipCall(kClip, "hide");
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_EndCountDown::Update() {
    cHUDElement::Update();
    // One clip: only the first list's copy counts.
    if (cHUDMan::PlacementRow() > 1) {
        return;
    }
    iHudGame& game = HudGame();
    if (!game.IsSongPlaying()) {
        return;
    }
    const float t = game.GetSongTime();
    if (!(t > 0.0f)) {
        return;
    }
    const uint32_t type = game.GameType();
    const float end = (type & kKaraokeGame) != 0 ? game.GetSongLength() : mEndTime;
    // Rounding up keeps a second on show until it is used up: 3.2 seconds left counts as 4, and 0
    // appears only once the end is reached.
    const int32_t left = shell::CeilToInt(end - t);
    const float window = (type & kEditionGame) != 0
                             ? static_cast<float>(game.LastSequenceBeatsMs()) / 1000.0f
                             : kWindowSeconds;
    const cMsgBus* bus = cMsgBus::ms_instance;
    bool beat = static_cast<float>(left) <= window && bus != nullptr &&
                bus->ReadFrameMsg<sBeatMsg>() != nullptr;
    const bool changed = static_cast<float>(left) != mLastCount || beat;
    // Lets the last update through once even when the count has not changed or is already below
    // zero.
    const bool ending = t >= mEndTime && mFinished == 0;
    if (!((changed && left >= 0) || ending)) {
        return;
    }
    if (t >= mEndTime) {
        mFinished = 1;
        beat = true;
    }
    mLastCount = static_cast<float>(left);
    const cVKString text = game.GetLocalTime(left);
    HUDClipCall(kClip, "update", {text.c_str(), beat ? "1" : "0"});
}
