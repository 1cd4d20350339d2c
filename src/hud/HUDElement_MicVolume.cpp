/*
 * Steps the microphone volume while a pad button is held and shows a meter that fades afterwards.
 * Update applies changes and sets mVisibility to 1; Render uses that value as the opacity and
 * reads the volume again for the fill. Without further changes the meter is gone after about 60
 * updates.
 */
#include "hud/HUDElement_MicVolume.h"

#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "hud/hud_tuning.h"
#include "render/DrawState.h"

namespace {

// Pad buttons: the remote's 2 lowers the volume, its 1 raises it.
constexpr int kLowerButton = 2;
constexpr int kRaiseButton = 3;

void SortKey(sDrawState& state, uint32_t key) {
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, key);
}

}  // namespace

void cHUDElement_MicVolume::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        mVisibility = 0.0f;
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_MicVolume::Update() {
    // The fade comes before the buttons are read, so a held button leaves the meter at full
    // opacity. It also runs when there is no current event.
    mVisibility = mVisibility - kStep > 0.0f ? mVisibility - kStep : 0.0f;
    iHudGame& game = HudGame();
    float volume = game.GetMicVolume();
    if (!game.HasCurrentEvent()) {
        return;
    }
    // Writes both the live volume and the options value so that the two stay equal.
    auto apply = [this, &game](float value) {
        mVisibility = 1.0f;
        game.SetMicVolume(value);
        game.SetOptionsMicVolume(value);
    };
    const int32_t humans = game.HumanPlayerCount();
    for (int32_t human = 0; human < humans; ++human) {
        const int32_t controller = game.ControllerIndex(human);
        if (controller == -1) {
            continue;
        }
        const int32_t buttons = game.PadButtonCount(controller);
        // The count is checked first, so a pad with too few buttons is not asked for a missing
        // index.
        if (buttons > kLowerButton && game.PadButtonHeld(controller, kLowerButton)) {
            // The local volume carries over between players: from 0.5, one lowering and the next
            // raising gives 0.4833, then 0.5 again.
            volume = volume - kStep > 0.0f ? volume - kStep : 0.0f;
            apply(volume);
        }
        if (buttons > kRaiseButton && game.PadButtonHeld(controller, kRaiseButton)) {
            volume = volume + kStep < 1.0f ? volume + kStep : 1.0f;
            apply(volume);
        }
    }
}

void cHUDElement_MicVolume::Render() {
    if (mVisibility <= 0.0f || cHUDMan::HUDMan == nullptr) {
        return;
    }
    const cHUDMan& man = *cHUDMan::HUDMan;
    iHudGraphics& graphics = HudGraphics();
    const t2Vector at = cHUDMan::Placement(kMicVolumePlacement);
    const tARGB colour(mVisibility, 1.0f, 1.0f, 1.0f);
    const t2Vector scale(0.99996138f, 0.99996138f);
    constexpr unsigned kFlags = 4 + 32;  // centred, bottom edge at the position
    sDrawState& state = graphics.DrawState();
    DS_SET(state, 1, ZWRITE, 1u);
    graphics.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_GREATER, 20);

    SortKey(state, 300);
    RenderTexture(man.TextureId(kEmptySlot), at, colour, scale, kFlags);
    SortKey(state, 290);
    const t3Vector noTurn(0.0f, 0.0f, 0.0f);
    const float volume = HudGame().GetMicVolume();
    // The vertical factor runs from 0.19 at volume 0 through 0.5 at half to 0.81 at full.
    RenderTexture(man.TextureId(kFullSlot), at, colour, scale, noTurn,
                  t2Vector(1.0f, 0.19f + 0.62f * volume), kFlags);
    SortKey(state, 280);
    RenderTexture(man.TextureId(kFrameSlot), at, colour, scale, kFlags);
    SortKey(state, 270);
    RenderTexture(man.TextureId(kIconSlot), at + t2Vector(32.0f, -32.0f), colour, scale, kFlags);
}
