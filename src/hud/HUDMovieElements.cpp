/*
 * Turns HUD messages into script calls on clips of the HUD movie. Elements build a clip path with
 * HUDClipPath, pass arguments as text through HUDClipCall, and hand messages they do not treat to
 * cHUDElement. Where a clip's path or number can vary, the element stores it on display, because
 * the list sends HIDE with zero arguments. The overlay's operations also use that stored path, so
 * they need a DISPLAY first.
 */
#include "hud/HUDMovieElements.h"

#include <cstdio>

#include "core/message/MsgBus.h"
#include "core/shell/gx_colour.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "hud/hud_tuning.h"

namespace {

// The crowd level's step towards each new score rate.
constexpr float kCrowdFollow = 0.025043255f;

// Holds a number as text for one script call. The longest value, -2147483648, takes 12 bytes with
// its terminator, so 16 is enough. The object must live until the call returns, since only its
// pointer is passed.
struct tNumber {
    char text[16];
    explicit tNumber(int32_t value) { std::snprintf(text, sizeof text, "%d", value); }
};

const char* TruthText(bool value) {
    return value ? "true" : "false";
}

// Message 0 takes the clip path and shows the clip, message 4 hides it;
// false for the other messages.
bool ShowOrHideClip(cVKString& clip, const cVKString& path, eHUDMessage message) {
    // The path is stored on display so that HIDE reaches the same clip. REDISPLAY gives false and
    // so goes on to the base class.
    if (message == HUDMSG_DISPLAY) {
        clip = path;
        HUDClipCall(clip, "display");
        return true;
    }
    if (message == HUDMSG_HIDE) {
        HUDClipCall(clip, "hide");
        return true;
    }
    return false;
}

}  // namespace

// The argument strings belong to the caller and often sit on its stack, so they are good only for
// the length of the call. An empty list is sent as a count of 0 with a null pointer.
void HUDClipCall(const char* path, const char* function,
                 std::initializer_list<const char*> arguments) {
    HudMovie().VexCallFunction(function, path, static_cast<int>(arguments.size()),
                               arguments.size() != 0 ? arguments.begin() : nullptr);
}

cVKString HUDClipPath(const char* name, int number) {
    cVKString path(kHUDClipRoot);
    path += name;
    // Zero is a real number here and is appended: "LowBattery" with 0 gives
    // "ROZEVE.elements.LowBattery0", while -1 leaves the name bare.
    if (number >= 0) {
        path += number;
    }
    return path;
}

bool HUDDancerForRow(int row, tHudDancer& out) {
    iHudGame& game = HudGame();
    const int32_t humans = game.HumanPlayerCount();
    // With one human, row 1 gives human 0 and row 2 gives CPU 2 - 1 - 1 = 0. With two humans, row
    // 2 gives human 1.
    if (humans == 2 || row == 1) {
        const int index = row - 1;
        return index >= 0 && game.GetHumanDancer(index, out);
    }
    const int index = row - 1 - humans;
    return index >= 0 && game.GetComputerDancer(index, out);
}

void cHUDElement_SafeZone::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    // The path is fixed, so it is rebuilt for each message and the element needs no field for it.
    cVKString clip = HUDClipPath("SafeZone");
    if (!ShowOrHideClip(clip, clip, message)) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_LowBattery::Update() {
    // Ends the warning when this player's battery is no longer low; cHUDFXMan::UpdateStaticHUD
    // makes a new one if it drops again.
    if (!HudGame().IsBatteryLow(mPlayer)) {
        Finish();
    }
    cHUDElement::Update();
}

void cHUDElement_LowBattery::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        // Kept because HIDE carries 0 in its arguments, which would otherwise always take down the
        // first player's clip.
        mPlayer = a.i;
        HUDClipCall(HUDClipPath("LowBattery", mPlayer), "display");
    } else if (message == HUDMSG_HIDE) {
        HUDClipCall(HUDClipPath("LowBattery", mPlayer), "hide");
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_RezivIdude::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    // One trainer clip, whichever list shows it.
    const cVKString path = HUDClipPath("RezivIdude", 0);
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        // A nonzero first argument puts the trainer on the right, zero on the left. The position
        // also depends on the list being worked on and the TV format.
        const t2Vector at = cHUDMan::Placement(a.i != 0 ? kTrainerRightAlone : kTrainerLeftAlone);
        const tNumber x(shell::SaturateToInt(at.x));
        const tNumber y(shell::SaturateToInt(at.y));
        HUDClipCall(path, "changePosition", {x.text, y.text});
        // The position is sent before the clip is shown, and a redisplay only moves the clip
        // without starting it again.
        if (message == HUDMSG_DISPLAY) {
            HUDClipCall(path, "display");
        }
    } else if (message == HUDMSG_HIDE) {
        HUDClipCall(path, "hide");
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_CutsceneText::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    const cVKString path = HUDClipPath("CutSceneText");
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        // Bounded: a line too long for the buffer ends at its last whole
        // character.
        char line[kLineBytes];
        // The first argument must point to UTF-16 text. It is converted here and now, so the
        // element keeps no pointer to it.
        MCTextToUtf8(static_cast<const char16_t*>(a.p), line, kLineBytes);
        const tNumber number(b.i);
        HUDClipCall(path, "display", {line, number.text});
    } else if (message == HUDMSG_HIDE) {
        HUDClipCall(path, "hide");
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_IntroCSLogo::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        // The movie plays the logo through by itself.
        HUDClipCall(HUDClipPath("IntroCSLogo"), "display");
        // The element is only a trigger: it finishes at once and the next walk removes it. That
        // removal sends HIDE, which is ignored below so the logo is not cut short.
        Finish();
    } else if (message != HUDMSG_HIDE) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_PracticeHelpBar::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
        // Remembered so that HIDE can name the bar shown last.
        mBar = a.i;
        const tNumber value(b.i);
        HUDClipCall(HUDClipPath("PracticeHelpBar", mBar), "display", {value.text});
    } else if (message == HUDMSG_HIDE) {
        HUDClipCall(HUDClipPath("PracticeHelpBar", mBar), "hide");
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_CrowdMeter::Update() {
    if (const cMsgBus* bus = cMsgBus::ms_instance) {
        for (const ScoreStatusMsg* msg = bus->ReadFrameMsg<ScoreStatusMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            // Each message moves the level about 2.5% of the way to its rate, so the speed follows
            // the number of messages and not the time passed. From 0.5 with a rate of 1.0 the
            // level becomes about 0.5125, shown as 51.
            mLevel += kCrowdFollow * (msg->mRate - mLevel);
            // Only the shown value is limited to 0 to 1; mLevel keeps its own value for the next
            // step.
            const float shown = mLevel < 0.0f ? 0.0f : (mLevel > 1.0f ? 1.0f : mLevel);
            const tNumber percent(shell::SaturateToInt(100.0f * shown));
            HUDClipCall(mPath, "update", {percent.text});
        }
    }
    cHUDElement::Update();
}

void cHUDElement_CrowdMeter::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        // Every new showing starts from the middle, whatever level was reached before.
        mLevel = 0.5f;
    }
    if (!ShowOrHideClip(mPath, HUDClipPath("CrowdMeter"), message)) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_AuditionOverlay::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    // The number is fixed at 0, so both players' lists would drive the same clip.
    if (!ShowOrHideClip(mPath, HUDClipPath("AuditionOverlay", 0), message)) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_AuditionOverlay::setText(const char* text) {
    // A null text is sent as an empty string, so the script still gets its one argument.
    HUDClipCall(mPath, "setMainText", {text != nullptr ? text : ""});
}

void cHUDElement_AuditionOverlay::setIcon(int32_t first, int32_t second, int32_t third) {
    const tNumber a(first), b(second), c(third);
    HUDClipCall(mPath, "setMoveIcons", {a.text, b.text, c.text});
}

void cHUDElement_AuditionOverlay::allowContinue(bool allow) {
    HUDClipCall(mPath, "enableContinue", {TruthText(allow)});
}

void cHUDElement_AuditionOverlay::resetFeedbackIcons(int32_t count) {
    const tNumber n(count);
    HUDClipCall(mPath, "resetSuccessIcons", {n.text});
}

void cHUDElement_AuditionOverlay::setFeedback(bool success) {
    HUDClipCall(mPath, "setFeedback", {TruthText(success)});
}

void cHUDElement_WiiButton::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (!ShowOrHideClip(mPath, HUDClipPath("WiiButton", 0), message)) {
        cHUDElement::ProcessMsg(message, a, b);
    }
}

void cHUDElement_Avatar::LoadAvatar() {
    tHudDancer dancer;
    // A row without a member sends nothing rather than a stranger's avatar.
    if (!HUDDancerForRow(cHUDMan::PlacementRow(), dancer)) {
        return;
    }
    // Changed only when a dancer was found, so a redisplay that finds none keeps the earlier
    // rider.
    mRider = dancer.rider;
    const tNumber avatar(dancer.avatar);
    HUDClipCall(mPath, "loadAvatar", {avatar.text});
}

void cHUDElement_Avatar::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message == HUDMSG_DISPLAY) {
        mRider = nullptr;
        // The clip number is the list's index, 0 or 1, whereas the dancer is looked up by
        // placement row, 1 or 2.
        mPath = HUDClipPath("mcAvatar", cHUDMan::CurrentPlayer());
        HUDClipCall(mPath, "display");
        LoadAvatar();
    } else if (message == HUDMSG_REDISPLAY) {
        // The clip is already showing, so only the avatar in it is loaded again, for whichever
        // dancer the row names now.
        LoadAvatar();
    } else if (message == HUDMSG_HIDE) {
        HUDClipCall(mPath, "hide");
    } else {
        cHUDElement::ProcessMsg(message, a, b);
    }
}
