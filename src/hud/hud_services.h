#pragma once

// The HUD's seams to the services it uses but that live elsewhere: the
// renderer (textures, the HUD pass, quads and text lists), the HUD movie's
// script calls, and the game (event, pads, population, song, battery,
// microphone, options, localised times). Each seam has one current
// implementation; the game installs its own, the tests install recorders.
// The defaults answer as a game with nothing running would.

#include <cstdint>

#include "core/string/VKString.h"

struct tVkVertex;
struct sDrawState;
enum eGMDepthTestMode : uint32_t;
enum eGMAlphaTestMode : uint32_t;

namespace KilnShape {
class Shape;
}

// One corner of a text quad as the colour-and-texture lists take it.
struct tHudTextVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float u = 0.0f;
    float v = 0.0f;
};

class iHudGraphics {
public:
    virtual ~iHudGraphics() = default;

    // A texture made from a shape the renderer copies (lock 0, copy, any id).
    virtual int AddTexture(const KilnShape::Shape* shape, const char* name) = 0;
    virtual void RemoveTexture(int id) = 0;
    virtual unsigned GetTextureWidth(int id) = 0;
    virtual unsigned GetTextureHeight(int id) = 0;
    // 0 for 4:3, 1 for 16:9.
    virtual int GetTVDisplayFormat() = 0;

    // The list pass: viewport, view and draw state pushed, the default draw
    // state, an orthographic width × 480 window, the identity view, layer
    // 16, blend 5, no depth writes and the always-pass depth test.
    virtual void BeginHudPass(float width) = 0;
    virtual void EndHudPass() = 0;

    // The current draw state, whose fields elements change for their quads.
    virtual sDrawState& DrawState() = 0;
    virtual void SetPixelTest(eGMDepthTestMode depth, eGMAlphaTestMode alpha,
                              unsigned reference) = 0;
    virtual void SetTexture(int id, unsigned slot) = 0;
    virtual void RenderTriStrip(int count, const tVkVertex* vertices) = 0;
    // One colour-and-texture list of `quads` quads (four corners each) drawn
    // with `texture` in slot 0 and the texture clamp at 3, queued on the
    // current draw state's layer; the clamp is left at 0 afterwards.
    virtual void QueueTextQuads(int texture, const tHudTextVertex* corners, int quads) = 0;
};

class iHudMovie {
public:
    virtual ~iHudMovie() = default;
    // Runs `function` of the clip at `path` with `count` text arguments; the
    // result is not used.
    virtual void VexCallFunction(const char* function, const char* path, int count,
                                 const char* const* arguments) = 0;
};

// A dancer as the HUD sees it: the rider it follows, its avatar number and
// the name shown (the profile's name for humans, the rider's for CPUs).
struct tHudDancer {
    const void* rider = nullptr;
    int32_t avatar = 0;
    const char16_t* name = nullptr;
};

class iHudGame {
public:
    virtual ~iHudGame() = default;

    // The current game event.
    virtual bool HasCurrentEvent() = 0;
    virtual int32_t HumanPlayerCount() = 0;
    // The controller of human player `human`; -1 when none.
    virtual int32_t ControllerIndex(int32_t human) = 0;
    // The event's game type bits (2 karaoke, 64 edition).
    virtual uint32_t GameType() = 0;

    virtual int32_t PadButtonCount(int32_t controller) = 0;
    virtual bool PadButtonHeld(int32_t controller, int32_t button) = 0;

    // The population's i-th human or CPU member; false when there is none.
    virtual bool GetHumanDancer(int32_t index, tHudDancer& out) = 0;
    virtual bool GetComputerDancer(int32_t index, tHudDancer& out) = 0;

    virtual bool IsBatteryLow(int32_t playerSlot) = 0;

    virtual float GetMicVolume() = 0;
    virtual void SetMicVolume(float volume) = 0;
    virtual void SetOptionsMicVolume(float volume) = 0;

    virtual bool IsSongPlaying() = 0;
    virtual float GetSongTime() = 0;
    virtual float GetSongLength() = 0;
    virtual int32_t GetNumBeats() = 0;
    virtual float BeatNumberToMs(int32_t beat) = 0;
    // Summed length in milliseconds of the song's last beats of one dance
    // sequence.
    virtual uint32_t LastSequenceBeatsMs() = 0;

    // A whole number of seconds in the language's time format 3.
    virtual cVKString GetLocalTime(int32_t seconds) = 0;
};

// A game with no event running: no players, no song, a healthy battery;
// the volume kept as set. The default, and a base for scripted games.
class cHudIdleGame : public iHudGame {
public:
    bool HasCurrentEvent() override { return false; }
    int32_t HumanPlayerCount() override { return 0; }
    int32_t ControllerIndex(int32_t) override { return -1; }
    uint32_t GameType() override { return 0; }
    int32_t PadButtonCount(int32_t) override { return 0; }
    bool PadButtonHeld(int32_t, int32_t) override { return false; }
    bool GetHumanDancer(int32_t, tHudDancer&) override { return false; }
    bool GetComputerDancer(int32_t, tHudDancer&) override { return false; }
    bool IsBatteryLow(int32_t) override { return false; }
    float GetMicVolume() override { return mVolume; }
    void SetMicVolume(float volume) override { mVolume = volume; }
    void SetOptionsMicVolume(float) override {}
    bool IsSongPlaying() override { return false; }
    float GetSongTime() override { return 0.0f; }
    float GetSongLength() override { return 0.0f; }
    int32_t GetNumBeats() override { return 0; }
    float BeatNumberToMs(int32_t) override { return 0.0f; }
    uint32_t LastSequenceBeatsMs() override { return 0; }
    // The language's form when localisation runs, else the plain number.
    cVKString GetLocalTime(int32_t seconds) override;

    float mVolume = 0.0f;
};

iHudGraphics& HudGraphics();
iHudMovie& HudMovie();
iHudGame& HudGame();
// Null puts the default back.
void SetHudGraphics(iHudGraphics* graphics);
void SetHudMovie(iHudMovie* movie);
void SetHudGame(iHudGame* game);

// The graphics seam over the real graphics manager (the default).
iHudGraphics& HudGraphicsOverRenderer();
