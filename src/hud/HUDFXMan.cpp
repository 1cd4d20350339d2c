/*
 * Keeps one player's live HUD elements in a packed array and drives them by messages.
 * DisplayElement checks the id's enable flag, then either sends REDISPLAY to the live element or
 * has CreateNew build one and send it DISPLAY. Update and Render both go through Walk, which
 * removes elements whose id has become HUD_NONE, so an element ends by being marked and is deleted
 * on a later step. DisplayElement, Remove, Reset, Update and Render point cHUDMan::m_pCurrHUD at
 * this list before running element code, because elements derive their player and placement from
 * it.
 */
#include "hud/HUDFXMan.h"

#include "hud/HUDElement_Charger.h"
#include "hud/HUDElement_ComboElements.h"
#include "hud/HUDElement_DanceFeedback.h"
#include "hud/HUDElement_DanceMeters.h"
#include "hud/HUDElement_EndCountDown.h"
#include "hud/HUDElement_FlourishElements.h"
#include "hud/HUDElement_Karaoke.h"
#include "hud/HUDElement_KaraokeBubble.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/HUDElement_MicVolume.h"
#include "hud/HUDElement_MoveIcon.h"
#include "hud/HUDElement_PlayerNames.h"
#include "hud/HUDElement_SabotageIcon.h"
#include "hud/HUDMan.h"
#include "hud/HUDMovieElements.h"
#include "hud/hud_services.h"
#include "render/RenderToggles.h"

// Every id but 9 re-shows its live element instead of making another.
const int8_t cHUDFXMan::MultipleInstance[kDecayEntries] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// No id has a default display time.
float cHUDFXMan::HUDfxDecaySec[kDecayEntries] = {};
cHUDFXMan::tElementFactory cHUDFXMan::ElementFactory = nullptr;

// A new list has every id disabled, so nothing can be shown before EnableAllElements.
cHUDFXMan::cHUDFXMan() : mElements(new cHUDElement*[kMaxElements]()) {
    DisableAllElements();
}

// Reset needs the array, so the live elements are hidden and deleted before it is freed.
cHUDFXMan::~cHUDFXMan() {
    Reset();
    delete[] mElements;
}

cHUDElement* cHUDFXMan::Construct(eHUDElementID id) {
    switch (id) {
        case HUD_SAFEZONE:
            return new cHUDElement_SafeZone();
        case HUD_LOWBATTERY:
            return new cHUDElement_LowBattery();
        case HUD_ENDCOUNTDOWN:
            return new cHUDElement_EndCountDown();
        case HUD_REZIVIDUDE:
            return new cHUDElement_RezivIdude();
        case HUD_CUTSCENETEXT:
            return new cHUDElement_CutsceneText();
        case HUD_INTROCSLOGO:
            return new cHUDElement_IntroCSLogo();
        case HUD_PRACTICEHELPBAR:
            return new cHUDElement_PracticeHelpBar();
        case HUD_KARAOKE:
            return new cHUDElement_Karaoke();
        case HUD_KARAOKEBUBBLE:
            return new cHUDElement_KaraokeBubble();
        case HUD_SABOTAGEICON:
            return new cHUDElement_SabotageIcon();
        case HUD_GHOSTANIM:
            return new cHUDElement_GhostAnimElement();
        case HUD_PLAYERNAMES:
            return new cHUDElement_PlayerNames();
        case HUD_CROWDMETER:
            return new cHUDElement_CrowdMeter();
        case HUD_MICVOLUME:
            return new cHUDElement_MicVolume();
        case HUD_AUDITIONOVERLAY:
            return new cHUDElement_AuditionOverlay();
        case HUD_WIIBUTTON:
            return new cHUDElement_WiiButton();
        case HUD_AVATAR:
            return new cHUDElement_Avatar();
        case HUD_METRONOME:
            return new cHUDElement_Metronome();
        case HUD_CURRENTMOVEICON:
            return new cHUDElement_CurrentMoveIcon();
        case HUD_UPCOMINGMOVEICON:
            return new cHUDElement_UpcomingMoveIcon();
        case HUD_SPECIALMOVEICON:
            return new cHUDElement_SpecialMoveIcon();
        case HUD_DANCEFEEDBACK:
            return new cHUDElement_DanceFeedback();
        case HUD_CHARGER:
            return new cHUDElement_Charger();
        case HUD_SEQUENCECHARGER:
            return new cHUDElement_SequenceCharger();
        case HUD_FLOURISH:
            return new cHUDElement_FlourishElements();
        case HUD_COMBO:
            return new cHUDElement_ComboElements();
        case HUD_DANCEMETERS:
            return new cHUDElement_DanceMeters();
        case HUD_FLASH:
            return new cHUDElement_Flash();
        default:
            // Ids this build has no class for are plain elements.
            return new cHUDElement();
    }
}

// Returns -1 for an unknown or disabled id and when all 15 slots are taken. It does not look for a
// live element of the same id; DisplayElement does that first.
int cHUDFXMan::CreateNew(eHUDElementID id, tUniVar32 a, tUniVar32 b) {
    if (!IsHUDElementId(id) || mEnabled[id] < 1 || mNumElements >= kMaxElements) {
        return -1;
    }
    cHUDElement* element = ElementFactory != nullptr ? ElementFactory(id) : Construct(id);
    // The slot is good only until the next removal, which can move the last element into another
    // place.
    const int slot = mNumElements;
    mElements[slot] = element;
    // The id is set before DISPLAY is sent, so an element that finishes itself while handling that
    // message, as the intro logo does, keeps its finished mark.
    element->mID = id;
    element->ProcessMsg(HUDMSG_DISPLAY, a, b);
    mNumElements += 1;
    return slot;
}

void cHUDFXMan::DisplayElement(eHUDElementID id, tUniVar32 a, tUniVar32 b) {
    // Ids without an enable flag are never shown.
    if (!IsHUDElementId(id) || mEnabled[id] <= 0) {
        return;
    }
    cHUDMan::m_pCurrHUD = this;
    if (MultipleInstance[id] != 0) {
        if (cHUDElement* live = GetElement(id)) {
            live->ProcessMsg(HUDMSG_REDISPLAY, a, b);
            return;
        }
    }
    CreateNew(id, a, b);
}

// Gives the first match in array order. Id 9 can have several live elements, and removals reorder
// the array, so the match need not be the oldest.
cHUDElement* cHUDFXMan::GetElement(eHUDElementID id) const {
    for (int i = 0; i < mNumElements; ++i) {
        if (mElements[i]->mID == id) {
            return mElements[i];
        }
    }
    return nullptr;
}

void cHUDFXMan::Remove(cHUDElement* element) {
    cHUDMan::m_pCurrHUD = this;
    if (element == nullptr) {
        return;
    }
    // HIDE goes out while the element is still alive and listed, so it can use its stored state,
    // such as a clip path, to take its picture down.
    element->ProcessMsg(HUDMSG_HIDE, tUniVar32(0), tUniVar32(0));
    for (int i = 0; i < mNumElements; ++i) {
        if (mElements[i] == element) {
            delete element;
            const int last = mNumElements - 1;
            // Filling the gap with the last element keeps slots 0 to mNumElements - 1 free of
            // nulls, which GetElement and Walk rely on. When the removed element is itself the
            // last, the next line clears the slot.
            mElements[i] = mElements[last];
            mElements[last] = nullptr;
            mNumElements = last;
            return;
        }
    }
}

void cHUDFXMan::Reset() {
    cHUDMan::m_pCurrHUD = this;
    for (int i = 0; i < mNumElements; ++i) {
        mElements[i]->ProcessMsg(HUDMSG_HIDE, tUniVar32(0), tUniVar32(0));
        delete mElements[i];
        mElements[i] = nullptr;
    }
    mNumElements = 0;
}

template <class Visit>
void cHUDFXMan::Walk(Visit visit) {
    // As many steps as there were elements: a removal moves the last one
    // into the cursor slot, which is then visited in its turn.
    const int steps = mNumElements;
    int cursor = 0;
    // With A finished in the list A, B, C, step 0 removes A and puts C in slot 0, step 1 visits C
    // and step 2 visits B. The cursor test also stops the walk if a visit shortens the list.
    for (int step = 0; step < steps && cursor < mNumElements; ++step) {
        cHUDElement* element = mElements[cursor];
        if (element->mID == HUD_NONE) {
            Remove(element);
        } else {
            visit(*element);
            ++cursor;
        }
    }
}

void cHUDFXMan::Update() {
    cHUDMan::m_pCurrHUD = this;
    // Runs before the walk, so a low-battery warning made here gets its first update in the same
    // frame.
    UpdateStaticHUD();
    Walk([](cHUDElement& element) { element.Update(); });
}

void cHUDFXMan::UpdateStaticHUD() {
    const int player = cHUDMan::CurrentPlayer();
    // Asked again on each update while the battery is low. Once the element is live this only
    // sends it REDISPLAY, and the element finishes itself when the battery is no longer low.
    if (HudGame().IsBatteryLow(player)) {
        DisplayElement(HUD_LOWBATTERY, tUniVar32(player), tUniVar32(0));
    }
}

void cHUDFXMan::Render() {
    if (cRenderToggles::m_DisableHUD != 0) {
        return;
    }
    cHUDMan::m_pCurrHUD = this;
    iHudGraphics& graphics = HudGraphics();
    // The pass is 854 units wide when the display format is 1 and 640 otherwise.
    graphics.BeginHudPass(graphics.GetTVDisplayFormat() == 1 ? 854.0f : 640.0f);
    // Elements finished during Update are taken out here, before they would be drawn.
    Walk([](cHUDElement& element) { element.Render(); });
    graphics.EndHudPass();
}

void cHUDFXMan::EnableAllElements() {
    for (int8_t& flag : mEnabled) {
        flag = 1;
    }
}

void cHUDFXMan::DisableAllElements() {
    for (int8_t& flag : mEnabled) {
        flag = 0;
    }
    // Clearing the flags only blocks new elements, so those already live are hidden and deleted at
    // once.
    Reset();
}
