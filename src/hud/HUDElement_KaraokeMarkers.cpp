// The karaoke lane's pitch marker, page markers, co-op page tints and the
// flourish glow above the lane.

#include <algorithm>
#include <cmath>

#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "hud/HUDElement_Karaoke.h"
#include "hud/hud_karaoke_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_tuning.h"

using namespace hudkaraoke;

namespace {

constexpr float kMaxAngle = 1.0003369f;
constexpr float kPageClearance = 28.00084f;
constexpr float kGlowRamp = 0.6f;
// One step per glow call, so a full glow takes about 36 calls to fade.
constexpr float kGlowFadeStep = 0.027777778f;

tARGB Mix(const tARGB& first, const tARGB& second, float f) {
    return tARGB(first.a * (1.0f - f) + second.a * f, first.r * (1.0f - f) + second.r * f,
                 first.g * (1.0f - f) + second.g * f, first.b * (1.0f - f) + second.b * f);
}

}  // namespace

void cHUDElement_Karaoke::RenderPlayerPitch() {
    iHudKaraoke& karaoke = HudKaraoke();
    const float match = karaoke.PitchMatchLevel();
    const bool arrow = isArrowSabotageNow();
    // Without a voice there is no marker, except under the arrow sabotage, which does not use the
    // pitch.
    if (match == iHudKaraoke::kNoVoice && !arrow) {
        return;
    }
    const float now = mSmoothedTime;
    if (!arrow) {
        // Leaving mMarkerY alone during the sabotage fixes the height the arrow falls from: 2
        // seconds after its start it is 50 * 2 * 2 = 200 units lower.
        mMarkerY = mMarkerTargetY;
    }
    const float since = now - mArrow.start;
    const float y = arrow ? mMarkerY + 50.0f * since * since : mMarkerY;
    const float level = arrow ? 0.75f : std::min(6.0f * karaoke.MicrophoneRms(), 1.0f);
    // The level closes half the gap but at most 0.1 a call, which damps jumps in the microphone
    // level: a gap of 0.75 moves it by 0.1, a gap of 0.1 by 0.05.
    mMarkerLevel += std::clamp(0.5f * (level - mMarkerLevel), -0.1f, 0.1f);
    const float window = getTimeDisplayed();
    const float start = getDisplayStartTime(now);
    const float x = std::floor(IntegerWidth() * (now - start) / window) - 5.0f;
    if (!arrow) {
        // A match of 2 aims at about -0.79 radians. One of 6 would aim at -2.36, but the clamp
        // stops the turn near 1 radian; it also pulls back an angle that the arrow's steps of 0.3
        // have run up.
        const float target = -0.74997663f * 3.1415927f * match / 6.0f;
        mMarkerAngle =
            std::clamp(mMarkerAngle + 0.2f * (target - mMarkerAngle), -kMaxAngle, kMaxAngle);
    } else {
        mMarkerAngle += 0.3f;
    }
    const int indicator = Texture(kPitchIndicator);
    SortKey(270);
    RenderTexture(indicator, t2Vector(x, y), tARGB(mMarkerLevel, 1.0f, 1.0f, 1.0f),
                  t2Vector(1.0f, 1.0f), t3Vector(0.0f, 0.0f, mMarkerAngle), 8u + 16u);
    // Particles need a tube under the now line, which RenderPitchChunks records in mMarkerActive.
    if (mMarkerActive) {
        const float width =
            indicator >= 0 ? static_cast<float>(HudGraphics().GetTextureWidth(indicator)) : 0.0f;
        mParticles.update(t2Vector(x, y), mMarkerLevel, mMarkerAngle, width);
    }
}

void cHUDElement_Karaoke::renderPageMarkers() {
    iHudKaraoke& karaoke = HudKaraoke();
    const Audio::cSongInfo* chart = karaoke.Chart();
    if (chart == nullptr || !(karaoke.SongTime() > 0.0f)) {
        return;
    }
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        for (const FlourishStatusMsg* msg = bus->ReadFrameMsg<FlourishStatusMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            // Only the two dancers have a state.
            if (msg->mDancer != 0 && msg->mDancer != 1) {
                continue;
            }
            // A dancer's state holds until the next message for that dancer; with several in one
            // frame the last one read counts.
            mFlourishState[msg->mDancer] = msg->mStarLevelIsTwoOrMore != 0 ? 2
                                           : msg->mStarLevelIsOne != 0     ? 1
                                                                           : 0;
        }
    }
    const bool coop = CoopKaraoke();
    const float screen = ScreenWidth();
    const float width = IntegerWidth();
    const float window = getTimeDisplayed();
    const float start = getDisplayStartTime(mSmoothedTime);
    const int pages = chart->GetPageCount();
    float prevXb = 0.0f;
    bool glowDrawn = false;
    auto singerOf = [coop](const Audio::SongVertex& vertex) {
        return coop ? vertex.mCoopSinger : 0u;
    };

    // Each pass handles the page that ends at marker k: it runs from prevXb, where the previous
    // gap closed, to xa. Pass -1 stands for the stretch before the first marker, with time 0, and
    // gets no tint or closing bar.
    for (int k = -1; k < pages; ++k) {
        float pageTime = 0.0f;
        if (k >= 0) {
            const float* page = chart->GetScoringPage(k);
            pageTime = page != nullptr ? *page * 0.001f : 0.0f;
        }
        const Audio::SongVertex* before = chart->GetVertexBeforeTime(pageTime * 1000.0f, nullptr);
        const Audio::SongVertex* after = chart->GetVertexAfterTime(pageTime * 1000.0f, nullptr);
        const uint32_t singerL = before != nullptr ? singerOf(*before) : 0u;
        const float tb = before != nullptr ? before->mTime * 0.001f : pageTime;
        const uint32_t singerR = after != nullptr ? singerOf(*after) : singerL;
        const float ta = after != nullptr ? after->mTime * 0.001f : pageTime;
        float xa = std::floor(width * (tb - start) / window);
        float xb = std::floor(width * (ta - start) / window);
        // The marker keeps clear of the notes on both sides of the gap.
        if (before != nullptr) {
            xa += std::max(before->mLyricOffset, kPageClearance);
        }
        if (after != nullptr) {
            xb += std::min(after->mLyricOffset, -kPageClearance);
        }
        // Notes at 100 and 140 give xa 128 and xb 112; crossed edges would make the pages overlap,
        // so both meet at 120.
        if (xb < xa) {
            xa = xb = (xa + xb) / 2.0f;
        }
        const tARGB colourL =
            SingerColour(singerL, kKaraokeP1Color, kKaraokeP2Color, kKaraokeDuetColor);
        const tARGB colourR =
            SingerColour(singerR, kKaraokeP1Color, kKaraokeP2Color, kKaraokeDuetColor);

        if (xa > 0.0f && prevXb < width) {
            if (coop && k >= 0) {
                Rectangle(Texture(kLyricsBackground), prevXb, kNoteTop, xa, kLaneBottom, colourL,
                          312, 0);
            }
            bool onFire = false;
            bool top = false;
            // In a duet either dancer's flourish lights the page; the range test on the other
            // branch keeps the index within the two states.
            if (singerL == Audio::kSingingPlayerBoth) {
                onFire = mFlourishState[0] == 1 || mFlourishState[1] == 1;
                top = mFlourishState[0] == 2 || mFlourishState[1] == 2;
            } else if (singerL <= Audio::kSingingPlayer2) {
                onFire = mFlourishState[singerL] == 1;
                top = mFlourishState[singerL] == 2;
            }
            if (onFire || top) {
                mGlowFading = false;
                // Rising to the top level restarts the ramp for its colour change and leap.
                // Falling back to the lower level changes nothing here: the top level ends only
                // when neither state holds, and the fade then starts.
                if (mGlowActive) {
                    if (top && !mGlowTopLevel) {
                        mGlowTopLevel = true;
                        mGlowTime = 0.0f;
                    }
                } else {
                    mGlowActive = true;
                    mGlowTime = 0.0f;
                }
            } else {
                if (mGlowActive) {
                    mGlowFading = true;
                    mGlowTime = 0.0f;
                }
                mGlowActive = false;
                mGlowTopLevel = false;
            }
            if (mGlowActive || mGlowFading) {
                RenderGlow(coop ? prevXb : 0.0f, coop ? xa : screen, 0.0f, glowDrawn, coop);
            }
        }
        if (k >= 0 && xa > 0.0f && xa - 32.0f < width) {
            Rectangle(Texture(kWhiteBar), xa - 32.0f, kNoteTop, xa, kLaneBottom, colourL, 310, 1);
        }
        if (coop && k < pages - 1 && xb + 32.0f > 0.0f && xb < width) {
            Rectangle(Texture(kWhiteBar), xb, kNoteTop, xb + 32.0f, kLaneBottom, colourR, 310, 0);
        }
        prevXb = xb;
    }
}

// Steps the glow's colours by one of three states, fading, top level or first level, and then
// draws flames, haze and two rims. The step comes before the test of drawn, so it happens even in
// calls that draw nothing.
void cHUDElement_Karaoke::RenderGlow(float left, float right, float bump, bool& drawn, bool coop) {
    const float f = std::clamp(mGlowTime / kGlowRamp, 0.0f, 1.0f);
    const tARGB white(1.0f, 1.0f, 1.0f, 1.0f);
    if (mGlowFading) {
        mGlowTexColor.a = std::max(0.0f, mGlowTexColor.a - kGlowFadeStep);
        mGlowBarColor.a = std::max(0.0f, mGlowBarColor.a - kGlowFadeStep);
        // The max above lands on exactly 0, so an exact comparison can end the fade.
        if (mGlowTexColor.a == 0.0f && mGlowBarColor.a == 0.0f) {
            mGlowFading = false;
        }
    } else if (mGlowTopLevel) {
        if (f <= 0.5f) {
            mGlowTexColor = Mix(kKFXColorOFTex, white, f);
            mGlowBarColor = Mix(kKFXColorOFBar, white, f);
        } else {
            mGlowTexColor = Mix(white, kKFXColorLUTex, f);
            mGlowBarColor = Mix(white, kKFXColorLUBar, f);
        }
        // The sine is 0 at both ends of the ramp and 1 in the middle, so the glow leaps from about
        // 71 units to 213 and back.
        bump = 142.14644f * HUDSin(3.1415927f * f);
    } else {
        mGlowTexColor = kKFXColorOFTex;
        mGlowTexColor.a *= f;
        mGlowBarColor = kKFXColorOFBar;
        mGlowBarColor.a *= f;
    }
    if (drawn) {
        return;
    }
    const float screen = ScreenWidth();
    iHudGraphics& graphics = HudGraphics();
    // A copy, put back after the haze, so the blend change reaches the flames and haze but not the
    // rims.
    const sDrawState saved = graphics.DrawState();
    DS_SET(graphics.DrawState(), 1, ABLEND, 7u);
    // Page edges can lie off screen. Clamping first makes repeats follow the visible width, 512
    // units giving 2, so the textures keep their density whatever the page's width.
    const float x0 = std::clamp(left, 0.0f, screen);
    const float x1 = std::clamp(right, 0.0f, screen);
    const float height = 71.07322f + bump;
    const float repeats = (x1 - x0) / 256.0f;
    const t2Vector rectangle[2] = {t2Vector(x0, kNoteTop - height), t2Vector(x1, kNoteTop)};
    iHudKaraoke& karaoke = HudKaraoke();
    SortKey(316);
    const t2Vector flames[2] = {t2Vector(mGlowScrollU, 0.0f),
                                t2Vector(mGlowScrollU + 0.37105703f * repeats, 1.0f)};
    RenderTexture(karaoke.EffectTexture(kGlowFlames), rectangle, flames, mGlowTexColor, 0u);
    SortKey(317);
    const t2Vector haze[2] = {t2Vector(0.0f, mGlowScrollV),
                              t2Vector(1.0000416f * repeats, 1.0f + mGlowScrollV)};
    // Two corners have alpha 0 and two the glow's own, so the haze thins out to nothing across its
    // height.
    const tARGB clear(0.0f, 1.0f, 1.0f, 1.0f);
    const tARGB bottom(mGlowTexColor.a, 1.0f, 1.0f, 1.0f);
    const tARGB corners[4] = {clear, clear, bottom, bottom};
    RenderTexture(karaoke.EffectTexture(kGlowHaze), rectangle, haze, corners, 0u);
    graphics.DrawState() = saved;

    const int rim = Texture(kBorderMomentum);
    SortKey(315);
    // The rim scales from the unclamped edges, a factor of 1 per 32 units: a page 320 wide gives
    // 10.
    const t2Vector rimScale((right - left) / 32.0f, 1.0f);
    RenderTexture(rim, t2Vector(left, kNoteTop), mGlowBarColor, rimScale, 16u);
    RenderTexture(rim, t2Vector(left, kLaneBottom), mGlowBarColor, rimScale, 16u + 2u);
    // Alone the glow spans the whole lane once; in co-op each page has its own.
    if (!coop) {
        drawn = true;
    }
}
