/*
 * Runs the karaoke lane: layout maths from time and note to screen, colours for scores and
 * singers, timed sabotages, and a smoothed song clock. The display message resets this state.
 * Update takes a new sabotage from the frame's message and starts or stops the lyric clip, while a
 * finished arrow sabotage is ended when isArrowSabotageNow is asked. Render advances the smoothed
 * clock before it draws the parts of the lane in a fixed order.
 */
#include "hud/HUDElement_Karaoke.h"

#include "audio/game/song_numbers.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "core/message/SabotageType.h"
#include "hud/FontFx.h"
#include "hud/hud_karaoke_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_tuning.h"

namespace {

constexpr const char* kClip = "ROZEVE.elements.Karaoke";
constexpr float kDefaultWindow = 2.5f;
constexpr float kWideWindowScale = 1.334375f;  // 854 / 640
constexpr float kPerfect = 1.0f;
constexpr float kGood = 0.85f;
constexpr float kBad = 0.3f;

void CallClip(const char* function, int count = 0, const char* const* arguments = nullptr) {
    HudMovie().VexCallFunction(function, kClip, count, arguments);
}

tARGB Blend(const tARGB& first, const tARGB& second, float f) {
    return tARGB(first.a * f + second.a * (1.0f - f), first.r * f + second.r * (1.0f - f),
                 first.g * f + second.g * (1.0f - f), first.b * f + second.b * (1.0f - f));
}

// The screen width the window is measured against.
float WindowWidth() {
    return hudkaraoke::ScreenWidth();
}

}  // namespace

// Seconds of song the lane spans. A setting of zero or less falls back to 2.5, and a wide screen
// shows 854/640 times as much, so the default becomes about 3.34 seconds.
float cHUDElement_Karaoke::getTimeDisplayed() {
    const float displayed = HudKaraoke().KaraokeTimeDisplayed();
    float window = displayed > 0.0f ? displayed : kDefaultWindow;
    if (hudkaraoke::WideScreen()) {
        window *= kWideWindowScale;
    }
    return window;
}

// The share of the window beyond the now line, in seconds. It fits getDisplayStartTime: that start
// plus getTimeDisplayed equals the song time plus this delay.
float cHUDElement_Karaoke::getDisplayDelay() {
    const float width = WindowWidth();
    return (width - kNowLineOffset) * getTimeDisplayed() / width;
}

float cHUDElement_Karaoke::getDisplayStartTime(float songTime) {
    return songTime - (kNowLineOffset / WindowWidth()) * getTimeDisplayed();
}

float cHUDElement_Karaoke::getNoteY(int32_t row) {
    // Before a chart is loaded the rows are those of a one-note chart.
    int32_t low = 0;
    int32_t high = 0;
    if (const Audio::cSongInfo* chart = HudKaraoke().Chart()) {
        low = static_cast<int32_t>(chart->GetHeader().mLowestNote & 0xFFu);
        high = static_cast<int32_t>(chart->GetHeader().mHighestNote & 0xFFu);
    }
    // The two extra steps leave a gap below the first row and above the last. Notes 50 to 60 give
    // 12 steps: row 0 sits 1/12 of the height, about 10.6, above the bottom line and row 10 sits
    // 11/12 above it.
    const int32_t steps = high - low + 2;
    // A chart whose highest note lies below its lowest has no rows to
    // divide into; its notes sit on the bottom line.
    if (steps <= 0) {
        return kNoteBottom;
    }
    return kNoteBottom - 126.974304f * static_cast<float>(row + 1) / static_cast<float>(steps);
}

// The colour runs without a jump across the bands, because each blend reaches its neighbour's
// colour at the limit. A score of 0.925 is half good and half average; 0.3 and below is plain bad.
tARGB cHUDElement_Karaoke::getScoreColor(float score) {
    const tARGB& good = kKaraokeChunkGoodColor;
    const tARGB& average = kKaraokeChunkAvgColor;
    const tARGB& bad = kKaraokeChunkBadolor;
    if (score > kPerfect) {
        return good;
    }
    if (score > kGood) {
        return Blend(good, average, (score - kGood) / (kPerfect - kGood));
    }
    if (score > kBad) {
        return Blend(average, bad, (score - kBad) / (kGood - kBad));
    }
    return bad;
}

tARGB cHUDElement_Karaoke::getPlayerColor(Audio::eSingingPlayer player) {
    return hudkaraoke::SingerColour(static_cast<uint32_t>(player), kKaraokeChunkP1Color,
                                    kKaraokeChunkP2Color, kKaraokeChunkDuetColor);
}

float cHUDElement_Karaoke::getHyphenSize() {
    cFontFx* font = cHUDMan::mFontVandelText;
    if (font == nullptr) {
        return 0.0f;
    }
    font->m_Scale = t2Vector(font->m_BaseScale.x * 1.1997325f, font->m_BaseScale.y * 1.199856f);
    const int32_t mode = font->mCharSize;
    // The text is 16-bit, so the shared font is switched over for the measurement and its earlier
    // mode is put back afterwards; m_Scale keeps the value set here.
    font->mCharSize = 2;
    const float width = font->getStrWidth(reinterpret_cast<const char*>(u"-"), 0);
    font->mCharSize = mode;
    return 1.1997325f * (1.0000385f + width);
}

void cHUDElement_Karaoke::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    switch (message) {
        case HUDMSG_DISPLAY: {
            mMarkerLevel = 0.5f;
            mMarkerTargetY = getNoteY(0);
            mMarkerAngle = 0.0f;
            mMarkerY = getNoteY(0);
            mSingerTime = 0.0f;
            mSinger = Audio::kSingingPlayerNobody;
            mMarkerActive = false;
            mKaraokeMode = a.i == 1 ? 1u : 0u;
            mShowPlayerIcons = static_cast<uint32_t>(b.i);
            const char* mode = mKaraokeMode == 1 ? "1" : "0";
            CallClip("initKaraokeMode", 1, &mode);
            CallClip("display");
            mBlank.on = false;
            mArrow.on = false;
            mLyrics.on = false;
            const float songTime = HudKaraoke().SongTime();
            mSmoothedTime = songTime;
            mTimeStep = kTimeStep;
            mLastSongTime = songTime;
            mParticles.reset();
            mGlowScrollU = mGlowScrollV = mGlowTime = 0.0f;
            mGlowActive = mGlowFading = mGlowTopLevel = false;
            mGlowTexColor = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
            mGlowBarColor = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
            mFlourishState[0] = mFlourishState[1] = 0;
            break;
        }
        case HUDMSG_TIMER_EXPIRED:
            // The lane stays for the whole song.
            break;
        case HUDMSG_HIDE:
            CallClip("hide");
            break;
        default:
            cHUDElement::ProcessMsg(message, a, b);
            break;
    }
}

void cHUDElement_Karaoke::Update() {
    cHUDElement::Update();
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        if (const SabotageMsg* sabotage = bus->ReadFrameMsg<SabotageMsg>()) {
            // The enable functions take the end in whole seconds.
            const int32_t end = Audio::TruncToI32(sabotage->mEnd);
            switch (sabotage->mKind) {
                case kSabotageBlankPage:
                    enableBlankSabotage(sabotage->mStart, end);
                    break;
                case kSabotageLyrics:
                    enableLyricsSabotage(sabotage->mStart, end);
                    break;
                case kSabotageArrow:
                    enableArrowSabotage(sabotage->mStart, end);
                    break;
                default:
                    break;
            }
        }
    }
    // The clip starts once the sabotage's start comes into the window and stops when its end has
    // left it. With a window of 2.5 seconds, a sabotage from 40 to 45 starts the clip when the
    // window begins at 37.5 and stops it once the window begins after 45.
    if (mLyrics.on) {
        const float start = getDisplayStartTime(HudKaraoke().SongTime());
        if (start > mLyrics.end) {
            disableLyricsSabotage();
        } else if (start + getTimeDisplayed() >= mLyrics.start && !mLyrics.playing) {
            CallClip("playLyricSabotage");
            mLyrics.playing = true;
        }
    }
    mGlowScrollU += 0.011780579f;
    mGlowScrollV += 0.02533726f;
    mGlowTime += 0.016666668f;
}

void cHUDElement_Karaoke::enableBlankSabotage(float start, int32_t end) {
    disableBlankSabotage();
    mBlank.start = start;
    mBlank.end = static_cast<float>(end);
    mBlank.on = true;
}

void cHUDElement_Karaoke::enableArrowSabotage(float start, int32_t end) {
    disableArrowSabotage();
    mArrow.start = start;
    mArrow.end = static_cast<float>(end);
    mArrow.on = true;
}

void cHUDElement_Karaoke::enableLyricsSabotage(float start, int32_t end) {
    // Stops the clip of a sabotage still running before its times are overwritten; clearing the
    // playing flag then lets Update start the clip for the new one.
    disableLyricsSabotage();
    mLyrics.start = start;
    mLyrics.end = static_cast<float>(end);
    mLyrics.on = true;
    mLyrics.playing = false;
}

void cHUDElement_Karaoke::disableBlankSabotage() {
    mBlank.on = false;
}

void cHUDElement_Karaoke::disableArrowSabotage() {
    if (mArrow.on) {
        mArrow.on = false;
        mMarkerAngle = 0.0f;
    }
}

void cHUDElement_Karaoke::disableLyricsSabotage() {
    if (mLyrics.on) {
        CallClip("stopLyricSabotage");
        mLyrics.on = false;
        mLyrics.playing = false;
    }
}

// Asking also ends the sabotage once its end has passed, so this is not a plain query. Before the
// start it returns false and leaves the sabotage on.
bool cHUDElement_Karaoke::isArrowSabotageNow() {
    if (!mArrow.on) {
        return false;
    }
    const float now = HudKaraoke().SongTime();
    if (now > mArrow.end) {
        disableArrowSabotage();
        return false;
    }
    return now > mArrow.start;
}

// Call once per drawn frame: each call moves the clock on by mTimeStep and then adjusts that step
// for the next call, so the smoothed time glides instead of jumping with the song clock.
void cHUDElement_Karaoke::updateSmoothedCurrentTime() {
    const float songTime = HudKaraoke().SongTime();
    mSmoothedTime += mTimeStep;
    const float error = songTime - mSmoothedTime;
    const float speedError = (songTime - mLastSongTime) - mTimeStep;
    const float window = getTimeDisplayed();
    // An error larger than the whole window, as after a seek, is not worked off gradually; the
    // clock snaps to the song time and the step returns to its nominal length.
    if (error > window || error < -window) {
        mSmoothedTime = songTime;
        mTimeStep = kTimeStep;
        mLastSongTime = songTime;
    } else {
        mLastSongTime = songTime;
        // Corrects the speed, not the position. If the song is 0.1 seconds ahead and both run
        // equally fast, the step grows by about 0.002; the second term reacts to a difference in
        // speed.
        mTimeStep = mTimeStep + 0.020044949f * error + 0.15995441f * speedError;
    }
}

void cHUDElement_Karaoke::Render() {
    updateSmoothedCurrentTime();
    sDrawState& state = HudGraphics().DrawState();
    DS_SET(state, 2, LAYER, 13u);
    RenderBackground();
    RenderPitchChunks();
    RenderPlayerPitch();
    RenderProgressBar();
    renderPageMarkers();
    mParticles.render();
    DS_SET(HudGraphics().DrawState(), 2, LAYER, 16u);
}
