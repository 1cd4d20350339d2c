#pragma once

// The HUD elements that draw nothing themselves but drive clips of the HUD
// movie through script calls: the safe-zone frame, the low-battery warning,
// the trainer panel, cutscene dialogue, the intro logo, the practice help
// bar, the crowd meter, the tutorial overlay, the remote-button prompt and
// the player's avatar. Every argument travels as text.

#include <cstdint>
#include <initializer_list>

#include "core/string/VKString.h"
#include "hud/HUDElement.h"

// The HUD movie's clips live under this path.
constexpr const char* kHUDClipRoot = "ROZEVE.elements.";

// One script call on a clip.
void HUDClipCall(const char* path, const char* function,
                 std::initializer_list<const char*> arguments = {});
// The clip path of `name`, with `number` appended in decimal when it is not
// negative.
cVKString HUDClipPath(const char* name, int number = -1);

class cHUDElement_SafeZone final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
};

class cHUDElement_LowBattery final : public cHUDElement {
public:
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
    int32_t mPlayer = 0;
};

class cHUDElement_RezivIdude final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
};

class cHUDElement_CutsceneText final : public cHUDElement {
public:
    static constexpr int kLineBytes = 1024;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
};

class cHUDElement_IntroCSLogo final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
};

class cHUDElement_PracticeHelpBar final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
    int32_t mBar = 0;
};

class cHUDElement_CrowdMeter final : public cHUDElement {
public:
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
    float mLevel = 0.0f;
    cVKString mPath;
};

// The tutorial's overlay; the tutorial event drives it through the
// operations below on the live element.
class cHUDElement_AuditionOverlay final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
    void setText(const char* text);
    void setIcon(int32_t first, int32_t second, int32_t third);
    void allowContinue(bool allow);
    void resetFeedbackIcons(int32_t count);
    void setFeedback(bool success);
    cVKString mPath;
};

class cHUDElement_WiiButton final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
    cVKString mPath;
};

class cHUDElement_Avatar final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
    cVKString mPath;
    const void* mRider = nullptr;

private:
    void LoadAvatar();
};

struct tHudDancer;
// The dancer shown for a placement row: with two humans or on row 1 the
// human of index row − 1, otherwise the CPU of index row − 1 − humans.
// False when that index names no member (row 0 names none).
bool HUDDancerForRow(int row, tHudDancer& out);
