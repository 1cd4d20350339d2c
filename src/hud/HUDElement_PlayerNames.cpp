/*
 * Draws a dancer's name and, in one layout, a player icon beside it. Display and redisplay
 * messages store the layout in mKaraokeLayout; Render picks the positions from it and looks up the
 * dancer by the current placement row. The icon comes first and does not depend on the font, the
 * event or the dancer, so it can appear without a name.
 */
#include "hud/HUDElement_PlayerNames.h"

#include "hud/FontFx.h"
#include "hud/HUDMan.h"
#include "hud/HUDMovieElements.h"
#include "hud/hud_services.h"
#include "hud/hud_tuning.h"
#include "render/DrawState.h"

void cHUDElement_PlayerNames::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        mKaraokeLayout = static_cast<uint32_t>(a.i);
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_PlayerNames::Render() {
    if (cHUDMan::HUDMan == nullptr) {
        return;
    }
    const int row = cHUDMan::PlacementRow();
    // Any nonzero layout uses the karaoke position, but only layout 1 also gets the icon.
    const t2Vector at = cHUDMan::Placement(mKaraokeLayout != 0 ? kPlayerNamesPlacement
                                                               : kPlayerNamesPlacementDance);
    if (mKaraokeLayout == 1) {
        sDrawState& state = HudGraphics().DrawState();
        DS_SET(state, 1, ASORT, 1u);
        DS_SET(state, 2, ALPHASORTKEY, 0u);
        const int slot = row == 1 ? kPlayer1IconSlot : kPlayer2IconSlot;
        // The first player's icon sits left of its name, the second's right.
        const unsigned flags = row == 1 ? 16u + 8u : 16u;
        RenderTexture(cHUDMan::HUDMan->TextureId(slot),
                      cHUDMan::Placement(kPlayerNamesIconPlacement), tARGB(1.0f, 1.0f, 1.0f, 1.0f),
                      t2Vector(1.5f, 1.484375f), flags);
    }
    cFontFx* font = cHUDMan::mFontVandelText;
    if (font == nullptr) {
        return;
    }
    // Scaled from the base scale, since m_Scale may still hold what another element set on this
    // shared font.
    font->m_Scale = t2Vector(font->m_BaseScale.x * 0.9f, font->m_BaseScale.y * 0.9f);
    font->m_Colour = PLAYER_NAMES_TEXT_COLOR;
    font->mOutlineColour = PLAYER_NAMES_OUTLINE_COLOR;
    font->mOutlineWidth = kOutlineWidth;
    font->mOutlineParam = 1.0f;
    font->mCharSize = 2;
    if (!HudGame().HasCurrentEvent()) {
        return;
    }
    tHudDancer dancer;
    // A row without a dancer, or a dancer without a name, draws no text.
    if (!HUDDancerForRow(row, dancer) || dancer.name == nullptr) {
        return;
    }
    cFontFx::tStyle style;
    style.mFlags = cFontFx::kOutline;
    // Row 1 is aligned from the left and other rows from the right, matching the side of the icon.
    style.mHAlign = row == 1 ? 0 : 2;
    style.mVAlign = 5;
    font->drawString2D(at, reinterpret_cast<const char*>(dancer.name), style, 0.0f);
}
