#pragma once

// The base of every HUD element: its id (0 once it has finished), the
// display timer, the message protocol the lists and game code use, and the
// textured quads drawn elements are made of.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"

enum eHUDElementID : int32_t {
    HUD_NONE = 0,
    HUD_SAFEZONE = 1,
    HUD_LOWBATTERY = 2,
    HUD_ENDCOUNTDOWN = 3,
    HUD_REZIVIDUDE = 4,
    HUD_CUTSCENETEXT = 5,
    HUD_INTROCSLOGO = 6,
    HUD_PRACTICEHELPBAR = 7,
    HUD_KARAOKE = 8,
    HUD_GHOSTANIM = 9,
    HUD_KARAOKEBUBBLE = 10,
    HUD_PLAYERNAMES = 11,
    HUD_DANCEFEEDBACK = 12,
    HUD_CHARGER = 13,
    HUD_SEQUENCECHARGER = 14,
    HUD_SABOTAGEICON = 15,
    HUD_FLOURISH = 16,
    HUD_COMBO = 17,
    HUD_METRONOME = 18,
    HUD_CURRENTMOVEICON = 19,
    HUD_UPCOMINGMOVEICON = 20,
    HUD_SPECIALMOVEICON = 21,
    HUD_CROWDMETER = 22,
    HUD_DANCEMETERS = 23,
    HUD_FLASH = 24,
    HUD_MICVOLUME = 25,
    HUD_AUDITIONOVERLAY = 26,
    HUD_WIIBUTTON = 27,
    HUD_AVATAR = 28,
};

// Ids with an enable flag (0 to 28).
constexpr int kHUDElementIdCount = 29;

inline bool IsHUDElementId(int32_t id) {
    return id >= 0 && id < kHUDElementIdCount;
}

enum eHUDMessage : int32_t {
    HUDMSG_DISPLAY = 0,
    HUDMSG_REDISPLAY = 1,
    HUDMSG_TIMER_EXPIRED = 2,
    HUDMSG_OUTRO = 3,
    HUDMSG_HIDE = 4,
};

// A message argument: each message reads the member its sender wrote.
union tUniVar32 {
    int32_t i;
    float f;
    const void* p;

    tUniVar32() : p(nullptr) {}
    tUniVar32(int32_t value) : p(nullptr) { i = value; }
    tUniVar32(float value) : p(nullptr) { f = value; }
    tUniVar32(const void* value) : p(value) {}
};

class cHUDElement {
public:
    cHUDElement() = default;
    virtual ~cHUDElement() = default;
    cHUDElement(const cHUDElement&) = delete;
    cHUDElement& operator=(const cHUDElement&) = delete;

    virtual void Render() {}
    virtual void Update();
    virtual void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b);

    // A negative duration takes the id's default; a default of 0 starts
    // nothing.
    void StartTimer(float seconds);
    // Marks the element finished: its list removes it at its next pass.
    void Finish();

    eHUDElementID mID = HUD_NONE;
    float mProgress = 1.0f;
    float mRate = 0.0f;

    // Quads. Texture -1 (a missing picture or an unbound slot) draws
    // nothing. Flags of 1 to 3: 1 and 2 mirror (3: pick the part shown), 4
    // centres and 8 right-aligns horizontally, 16 centres and 32
    // bottom-aligns vertically.
    static void RenderTexture(int texture, t2Vector position, tARGB colour, t2Vector scale,
                              unsigned flags);
    static void RenderTexture(int texture, t2Vector position, tARGB colour, t2Vector scale,
                              const t3Vector& rotation, unsigned flags);
    static void RenderTexture(int texture, t2Vector position, tARGB colour, t2Vector scale,
                              const t3Vector& rotation, t2Vector fraction, unsigned flags);
    static void RenderTexture(int texture, const t2Vector* rectangle,
                              const t2Vector* textureRectangle, tARGB colour, unsigned flags);
    static void RenderTexture(int texture, const t2Vector* rectangle,
                              const t2Vector* textureRectangle, const tARGB* colours,
                              unsigned flags);
    static void RenderTexture(int texture, const t2Vector* line, float halfWidth,
                              const t2Vector* textureRectangle, tARGB colour, bool unused);
};

// A vertex colour channel: the integer part of 128 × the component,
// saturating (NaN and negatives give 0).
uint32_t HUDColourChannel(float component);

// Ids that only run the base display timer.
class cHUDElement_GhostAnimElement final : public cHUDElement {};
