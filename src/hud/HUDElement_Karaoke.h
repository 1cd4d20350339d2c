#pragma once

// The karaoke lane (element 8): the song's note tubes scroll from right to
// left past a fixed "now" line, the lyrics run in a band below them, the
// singer's pitch marker sits on the now line, page markers separate the
// lyric lines, and the three karaoke sabotages (blank page, lyric ink,
// falling arrow) act on them. The movie clip "ROZEVE.elements.Karaoke" is
// told when the lane shows and hides and plays the lyric-ink animation;
// everything else is drawn here.

#include <cstdint>

#include "audio/game/cSongInfo.h"
#include "core/math/ARGBColour.h"
#include "hud/HUDElement.h"
#include "hud/HudParticleSystem.h"

class cHUDElement_Karaoke final : public cHUDElement {
public:
    // Song seconds between display and the first smoothing step.
    static constexpr float kTimeStep = 0.018181818f;
    static constexpr float kNowLineOffset = 158.58463f;
    static constexpr float kNoteTop = 288.09607f;
    static constexpr float kNoteBottom = 415.07037f;
    static constexpr float kLaneBottom = 448.07285f;

    struct tSabotage {
        float start = 0.0f;
        float end = 0.0f;
        bool on = false;
        bool playing = false;
    };

    void Render() override;
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    // Lane geometry; none of these needs an element.
    static float getTimeDisplayed();
    static float getDisplayDelay();
    static float getDisplayStartTime(float songTime);
    static float getNoteY(int32_t row);
    static tARGB getScoreColor(float score);
    static tARGB getPlayerColor(Audio::eSingingPlayer player);
    static float getHyphenSize();

    void enableBlankSabotage(float start, int32_t end);
    void enableArrowSabotage(float start, int32_t end);
    void enableLyricsSabotage(float start, int32_t end);
    void disableBlankSabotage();
    void disableArrowSabotage();
    void disableLyricsSabotage();
    bool isArrowSabotageNow();
    void updateSmoothedCurrentTime();

    void RenderBackground();
    void RenderProgressBar();
    void RenderPitchChunks();
    void RenderPlayerPitch();
    void renderPageMarkers();
    bool renderScrollingPlayerIcon(Audio::eSingingPlayer player, float time);

    uint32_t mKaraokeMode = 0;
    uint32_t mShowPlayerIcons = 0;
    float mSmoothedTime = 0.0f;
    float mTimeStep = kTimeStep;
    float mLastSongTime = 0.0f;
    float mSingerTime = 0.0f;
    Audio::eSingingPlayer mSinger = Audio::kSingingPlayerNobody;
    bool mMarkerActive = false;
    float mMarkerTargetY = 0.0f;
    float mMarkerAngle = 0.0f;
    float mMarkerY = 0.0f;
    float mMarkerLevel = 0.0f;
    cHudParticleSystem mParticles;
    float mGlowScrollU = 0.0f;
    float mGlowScrollV = 0.0f;
    float mGlowTime = 0.0f;
    bool mGlowActive = false;
    bool mGlowFading = false;
    bool mGlowTopLevel = false;
    tARGB mGlowTexColor{1.0f, 1.0f, 1.0f, 1.0f};
    tARGB mGlowBarColor{1.0f, 1.0f, 1.0f, 1.0f};
    tSabotage mBlank;
    tSabotage mArrow;
    tSabotage mLyrics;
    int32_t mFlourishState[2] = {0, 0};

private:
    void RenderGlow(float left, float right, float bump, bool& drawn, bool coop);
};
