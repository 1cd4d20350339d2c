// The karaoke lane's backgrounds, now bar, note tubes, lyrics and singer
// icons.

#include <algorithm>
#include <cmath>

#include "hud/FontFx.h"
#include "hud/HUDElement_Karaoke.h"
#include "hud/hud_karaoke_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_tuning.h"

using namespace hudkaraoke;

namespace {

constexpr tARGB kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const t2Vector kWholeTexture[2] = {t2Vector(0.0f, 0.0f), t2Vector(1.0f, 1.0f)};

constexpr float kEdgeMargin = 4.0008492f;  // seconds drawn beyond both edges
constexpr float kTubeHalfWidth = 7.0024633f;
constexpr float kHighlightHalfWidth = 1.2915385f;
constexpr float kShadeHalfWidth = 3.1525698f;
const t2Vector kHighlightOffset(0.07429906f, -2.4708076f);
const t2Vector kShadeOffset(0.7815893f, -0.87765044f);
constexpr float kLyricY = 420.09985f;
constexpr float kLyricSpacing = 1.0000385f;
constexpr float kLyricFade = 2.0004246f;
constexpr float kSyllableGap = 1.1997788f;
constexpr float kIconStop = 76.05848f;
constexpr float kIconLead = 4.0002804f;

void Line(t2Vector from, t2Vector to, float halfWidth, const tARGB& colour, uint32_t key) {
    SortKey(key);
    const t2Vector line[2] = {from, to};
    cHUDElement::RenderTexture(Texture(kLyricsBackground), line, halfWidth, kWholeTexture, colour,
                               false);
}

struct tTubeColours {
    tARGB main;
    tARGB light;
    tARGB dark;
};

// The light shade lies three quarters of the way to white, the dark one at 86 percent: a channel
// of 0.4 becomes about 0.85 and 0.34.
tTubeColours TubeColours(const tARGB& c) {
    const float l = 0.75000817f;
    const float k = 0.24999183f;
    const float d = 0.8599928f;
    const float e = 0.1400072f;
    return {c, tARGB(k * c.a + l, k * c.r + l, k * c.g + l, k * c.b + l),
            tARGB(d * c.a + e, d * c.r, d * c.g, d * c.b)};
}

// The three circles of a tube's rounded end.
void Cap(t2Vector at, const tTubeColours& colours) {
    const int circle = Texture(kCircle);
    const float main = std::floor(kTubeHalfWidth);
    Rectangle(circle, at.x - main, at.y - main, at.x + main, at.y + main, colours.main, 295);
    const t2Vector light = at + kHighlightOffset;
    const float lightRadius = std::floor(kHighlightHalfWidth);
    Rectangle(circle, light.x - lightRadius, light.y - lightRadius, light.x + lightRadius,
              light.y + lightRadius, colours.light, 280);
    const t2Vector dark = at + kShadeOffset;
    const float darkRadius = std::floor(kShadeHalfWidth);
    Rectangle(circle, dark.x - darkRadius, dark.y - darkRadius, dark.x + darkRadius,
              dark.y + darkRadius, colours.dark, 285);
}

// The three lines of a tube's body, each offset from the main line.
void Body(t2Vector from, t2Vector to, const tTubeColours& colours) {
    // Rounding down turns the offsets into (0, -3) and (0, -1), so both lines shift upwards by
    // whole units. The keys of highlight and shade equal those in Cap, which lets the layers of
    // circle and line sort together.
    const t2Vector up3(std::floor(kHighlightOffset.x), std::floor(kHighlightOffset.y));
    const t2Vector up1(std::floor(kShadeOffset.x), std::floor(kShadeOffset.y));
    Line(from, to, kTubeHalfWidth, colours.main, 294);
    Line(from + up3, to + up3, kHighlightHalfWidth, colours.light, 280);
    Line(from + up1, to + up1, kShadeHalfWidth, colours.dark, 285);
}

float Seconds(const Audio::SongVertex& vertex) {
    return vertex.mTime * 0.001f;
}

bool StartLike(const Audio::SongVertex& vertex) {
    return vertex.mKind == Audio::SongVertex::kTubeStart ||
           vertex.mKind == Audio::SongVertex::kOutside;
}

// An offset moved 0.01 towards 0 without crossing it.
float Settle(float offset) {
    if (offset > 0.0f) {
        return std::max(0.0f, offset - 0.01f);
    }
    return std::min(0.0f, offset + 0.01f);
}

}  // namespace

void cHUDElement_Karaoke::RenderBackground() {
    const int band = Texture(kLyricsBackground);
    Rectangle(band, 0.0f, kNoteBottom, 900.0f, kLaneBottom, kKaraokeLyricsBackground, 330);
    Rectangle(band, 0.0f, kNoteTop, 900.0f, kNoteBottom, kKaraokeChunksBackground, 330);

    sDrawState& state = HudGraphics().DrawState();
    const sDrawState saved = state;
    DS_SET(state, 1, ABLEND, 7u);
    Rectangle(Texture(kStar1), 0.0f, kNoteTop, 159.97678f, kLaneBottom, kWhite, 340);
    Rectangle(Texture(kStar2), 159.97678f, kNoteTop, 319.95355f, kLaneBottom, kWhite, 340);
    // The right pair runs right to left, so it comes out mirrored.
    Rectangle(Texture(kStar1), 854.0f, kNoteTop, 694.0232f, kLaneBottom, kWhite, 340);
    Rectangle(Texture(kStar2), 694.0232f, kNoteTop, 534.04645f, kLaneBottom, kWhite, 340);
    HudGraphics().DrawState() = saved;

    if (const Audio::cSongInfo* chart = HudKaraoke().Chart()) {
        // The notes come from the low byte and are subtracted as signed values, so a highest note
        // below the lowest gives a negative span and no lines. Notes 60 to 65 give a span of 5 and
        // lines at rows 1, 3 and 5.
        const int32_t span = static_cast<int32_t>(chart->GetHeader().mHighestNote & 0xFFu) -
                             static_cast<int32_t>(chart->GetHeader().mLowestNote & 0xFFu);
        for (int32_t row = 1; row <= span; row += 2) {
            const float y = std::floor(getNoteY(row));
            Rectangle(band, 0.0f, y - 1.0f, 900.0f, y + 1.0f, kKaraokeChunksLines, 320);
        }
    }
    const int border = Texture(kBorder);
    SortKey(320);
    RenderTexture(border, t2Vector(0.0f, kNoteTop), kWhite, t2Vector(30.0f, 1.0f), 16u);
    RenderTexture(border, t2Vector(0.0f, kLaneBottom), kWhite, t2Vector(30.0f, 1.0f), 16u + 2u);
}

void cHUDElement_Karaoke::RenderProgressBar() {
    const float window = getTimeDisplayed();
    const float start = getDisplayStartTime(mSmoothedTime);
    const float x0 = std::floor(IntegerWidth() * (mSmoothedTime - start) / window - 2.5077488f);
    // x0 is already whole, so adding 5.015 and rounding down gives x0 + 5: the bar keeps its width
    // while the song runs.
    const float x1 = std::floor(5.0154977f + x0);
    const float match = HudKaraoke().PitchMatchLevel();
    // The no-voice value is a marker, not a distance, so it is tested before the arithmetic.
    // Otherwise the sign is dropped: a match of 0 scores 1, 3 or -3 scores 0.5, and 6 or more
    // scores 0.
    const tARGB colour = match == iHudKaraoke::kNoVoice
                             ? tARGB(1.0f, 0.5f, 0.5f, 0.5f)
                             : getScoreColor(std::max(0.0f, 1.0f - std::fabs(match / 6.0f)));
    Rectangle(Texture(kProgressBar), x0, kNoteTop, x1, kLaneBottom, colour, 260);
}

// Returns whether the icon's place lies left of the right-hand stop. After a false,
// RenderPitchChunks asks for no more icons in that frame, since later ones would be pinned to the
// same spot.
bool cHUDElement_Karaoke::renderScrollingPlayerIcon(Audio::eSingingPlayer player, float time) {
    if (mShowPlayerIcons == 0) {
        return false;
    }
    const int icon = Texture(player == Audio::kSingingPlayerBoth ? kPlayerBoth
                             : player == Audio::kSingingPlayer2  ? kPlayer2
                                                                 : kPlayer1);
    const float window = getTimeDisplayed();
    const float start = getDisplayStartTime(mSmoothedTime);
    const float end = start + window;
    float x = IntegerWidth() * (time - start) / window;
    const float stop = IntegerWidth() - kIconStop;
    const bool onLane = x < stop;
    if (!onLane) {
        x = stop;
    }
    const float ahead = (time - end) / kIconLead;
    if (ahead >= 1.0f) {
        return onLane;
    }
    float scale = 1.4f;
    if (ahead > 0.0f) {
        scale *= 1.0f + 0.3f * HUDSin(std::fmod(6.0f * (time - end), 6.2831855f));
    }
    const t2Vector at(x, 285.05127f);
    constexpr unsigned kFlags = 4u + 32u;  // centred, bottom edge at the position
    SortKey(250);
    RenderTexture(icon, at, kWhite, t2Vector(scale, scale), kFlags);
    // A passage 2.1 seconds beyond the edge gives ahead 0.525 and pie 5, so kPlayerPie07 + 4. Once
    // the passage is inside the edge, steps is 0 or less and no pie is drawn.
    const float steps = std::floor(8.0f * ahead + 1.0f);
    const int pie = steps < 0.0f ? 0 : steps > 8.0f ? 8 : static_cast<int>(steps);
    if (pie >= 1) {
        SortKey(240);
        // PlayerPie07 just before the passage enters, PlayerPie00 far away.
        RenderTexture(Texture(kPlayerPie07 + pie - 1), at, kWhite, t2Vector(scale, scale), kFlags);
    }
    return onLane;
}

// Walks the vertices near the lane in chart order, drawing each tube segment and then the vertex's
// lyric. It leaves mMarkerTargetY and mMarkerActive for RenderPlayerPitch, and stores lyric
// offsets in the chart itself, where renderPageMarkers reads them too.
void cHUDElement_Karaoke::RenderPitchChunks() {
    iHudKaraoke& karaoke = HudKaraoke();
    const float now = mSmoothedTime;
    const float window = getTimeDisplayed();
    const float start = getDisplayStartTime(now);
    const float end = start + window;
    const float width = DrawWidth();
    auto screenX = [&](float t) { return width * (t - start) / window; };
    const float leftLimit = start - kEdgeMargin;
    const float rightLimit = end + kEdgeMargin;
    const float nowX = std::floor(screenX(now));
    const float hyphen = getHyphenSize();

    Audio::cSongInfo* chart = karaoke.Chart();
    if (chart == nullptr) {
        return;
    }
    Audio::eSingingPlayer lastSinger = Audio::kSingingPlayerNobody;
    // The last singer's icon stays on the now line until a whole window has passed without a note.
    // Keeping that singer in lastSinger stops the loop from drawing the icon again for the same
    // singer's next tube.
    if (now - mSingerTime < window && karaoke.SongTime() > 0.0f) {
        renderScrollingPlayerIcon(mSinger, now);
        lastSinger = mSinger;
    }
    bool iconOnLane = true;
    bool targetSet = false;
    Audio::eSingingPlayer currentSinger = Audio::kSingingPlayerNobody;
    mMarkerActive = false;

    // The range keeps within the chart even when its tubes are not closed.
    const int count = chart->GetVertexCount();
    if (count <= 0 || Seconds(*chart->GetVertexByIndex(count - 1)) < leftLimit) {
        return;
    }
    int first = 0;
    while (first < count && !(Seconds(*chart->GetVertexByIndex(first)) > leftLimit)) {
        ++first;
    }
    if (first == count) {
        return;
    }
    // The time test can land in the middle of a tube. Stepping back to its opening vertex matters
    // because segment i needs vertex i - 1.
    while (first > 0 && (chart->GetVertexByIndex(first)->mKind == Audio::SongVertex::kTubeEnd ||
                         chart->GetVertexByIndex(first)->mKind == Audio::SongVertex::kTubePoint)) {
        --first;
    }
    // Starting one before first may give -1, hence the check before a kind is read. The second
    // loop runs on to the closing vertex, so a tube cut by the right edge still gets its end.
    int last = first - 1;
    while (last + 1 < count && !(Seconds(*chart->GetVertexByIndex(last + 1)) > rightLimit)) {
        ++last;
    }
    if (last >= 0) {
        while (last + 1 < count &&
               (chart->GetVertexByIndex(last)->mKind == Audio::SongVertex::kTubeStart ||
                chart->GetVertexByIndex(last)->mKind == Audio::SongVertex::kTubePoint)) {
            ++last;
        }
    }
    if (mBlank.on && start > mBlank.end) {
        disableBlankSabotage();
    }
    iHudGraphics& graphics = HudGraphics();
    DS_SET(graphics.DrawState(), 1, ZWRITE, 1u);
    graphics.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_GREATER, 20);

    const int32_t low = static_cast<int32_t>(chart->GetHeader().mLowestNote & 0xFFu);
    const bool coop = CoopKaraoke();
    cFontFx* font = cHUDMan::mFontVandelText;
    bool prevStartLike = false;
    Audio::SongVertex* prevLyric = nullptr;
    float prevEnd = 0.0f;
    float prevFade = 0.0f;

    for (int i = first; i <= last; ++i) {
        Audio::SongVertex& vertex = *chart->GetVertexByIndex(i);
        const bool closes = vertex.mKind == Audio::SongVertex::kTubeEnd;
        // Each segment joins vertex i - 1 to vertex i, so a tube of start, point and end gives
        // two, each scored under the index of its first vertex.
        if (i >= 1 && (closes || vertex.mKind == Audio::SongVertex::kTubePoint)) {
            const Audio::SongVertex& from = *chart->GetVertexByIndex(i - 1);
            const float t0 = Seconds(from);
            const float t1 = Seconds(vertex);
            // Blanking hides only what has not been sung. With a blank from 10 to 14 and a tube
            // from 12 to 13, nothing shows at 11; at 12.5 the start cap and the part up to the now
            // line appear, and at 13.5 the whole tube.
            const bool blanked = mBlank.on && t1 >= mBlank.start && t0 < mBlank.end;
            float x0 = screenX(t0);
            float x1 = screenX(t1);
            const float y0 = getNoteY(static_cast<int32_t>(from.mNote) - low);
            const float y1 = getNoteY(static_cast<int32_t>(vertex.mNote) - low);
            // A long tube's end moves in by 0.866 * 7, about 6.1 units. A tube from 100 to 110 has
            // its middle at 105, so each end moves 0.866 * 3.5 and they stop near 103 and 107
            // without meeting.
            const float mid = (x0 + x1) / 2.0f;
            // The round caps then end near the note's true start and end.
            if (prevStartLike) {
                x0 += 0.866f * std::min(mid - 1.5f - x0, kTubeHalfWidth);
            }
            if (closes) {
                x1 -= 0.866f * std::min(x1 - (1.5f + mid), kTubeHalfWidth);
            }
            const t2Vector p0(std::floor(x0), std::floor(y0));
            const t2Vector p1(std::floor(x1), std::floor(y1));
            const Audio::eSingingPlayer singer =
                coop ? static_cast<Audio::eSingingPlayer>(from.mCoopSinger)
                     : Audio::kSingingPlayer1;
            tARGB playerColour = getPlayerColor(singer);
            playerColour.a = 1.0f;
            const float score = karaoke.ChunkScore(i - 1);
            const tTubeColours singerColours = TubeColours(playerColour);
            const tTubeColours scoreColours =
                TubeColours(score >= 0.0f ? getScoreColor(score) : playerColour);
            const bool visible = p0.x - kTubeHalfWidth < width && p1.x + kTubeHalfWidth > 0.0f;
            if (visible) {
                if (!(blanked && t0 >= now)) {
                    Cap(p0, now > t0 ? scoreColours : singerColours);
                }
                if (closes && !(blanked && t1 >= now)) {
                    Cap(p1, now > t1 ? scoreColours : singerColours);
                }
            }
            if (now >= t1) {
                if (visible) {
                    Body(p0, p1, scoreColours);
                }
            } else {
                if (!blanked && visible) {
                    Body(p0, p1, singerColours);
                }
                if (now < t0) {
                    // Only the first unfinished segment steers the marker, so later tubes cannot
                    // pull it away. With the earlier note at 10, the next at 12 and now at 11.5, f
                    // is 0.75: the goal lies three quarters of the way to the next note, and each
                    // call closes a fifth of the remaining distance.
                    if (!mMarkerActive && !targetSet) {
                        if (i < 2) {
                            mMarkerTargetY = p0.y;
                        } else {
                            const Audio::SongVertex& before = *chart->GetVertexByIndex(i - 2);
                            const float y2 = getNoteY(static_cast<int32_t>(before.mNote) - low);
                            const float t2 = Seconds(before);
                            // Between tubes the target glides from the last
                            // note of one to the first note of the next.
                            if (t0 != t2) {
                                const float f = (now - t2) / (t0 - t2);
                                if (f >= 0.0f) {
                                    mMarkerTargetY +=
                                        0.2f * (p0.y * f + y2 * (1.0f - f) - mMarkerTargetY);
                                }
                            }
                        }
                    }
                } else {
                    mMarkerActive = true;
                    currentSinger = singer;
                    // The split is where the now line crosses the segment, and the part up to it
                    // takes the score colours. The width test guards the division when both ends
                    // round to the same x.
                    const float u = p1.x != p0.x ? (nowX - p0.x) / (p1.x - p0.x) : 0.0f;
                    const t2Vector split(p0.x + (p1.x - p0.x) * u, p0.y + (p1.y - p0.y) * u);
                    Body(p0, split, scoreColours);
                    mMarkerTargetY += 0.2f * (split.y - mMarkerTargetY);
                }
                targetSet = true;
            }
            if (targetSet) {
                const bool sung = t0 <= now && now < t1;
                // A new singer whose tube has reached the now line gets the icon held there; a
                // later one's icon travels with the start of the tube.
                if (singer != lastSinger) {
                    float iconTime = t0;
                    if (x0 < nowX) {
                        iconTime = now;
                        mSingerTime = now;
                        mSinger = currentSinger;
                    }
                    if (iconOnLane) {
                        iconOnLane = renderScrollingPlayerIcon(singer, iconTime);
                    }
                    lastSinger = singer;
                } else if (sung) {
                    mSingerTime = now;
                    mSinger = singer;
                }
            }
        }
        prevStartLike = StartLike(vertex);

        // The lyric of this vertex, drawn whatever the blank sabotage hides.
        if (mLyrics.on && start > mLyrics.end) {
            disableLyricsSabotage();
        }
        const char16_t* text = chart->GetLyricsAt(vertex.mLyricIndex);
        // Vertices without text leave prevLyric and prevEnd as they are, so spacing is still
        // measured between neighbouring syllables.
        if (text == nullptr || font == nullptr) {
            continue;
        }
        font->m_Colour = kHUD_KaraokeLyrics_CurLineColor;
        font->m_Scale = t2Vector(font->m_BaseScale.x * 1.1997325f, font->m_BaseScale.y * 1.199856f);
        const float ti = Seconds(vertex);
        const float tn = i + 1 < count ? Seconds(*chart->GetVertexByIndex(i + 1)) : ti;
        // On the left, full strength holds until the next vertex is about 2 seconds off the lane;
        // 3 seconds off gives 0.5. The value does not tint the text: it drops syllables at 0 and
        // weights how strongly neighbours push each other.
        const float fade = std::max(0.0f, std::min(1.0f, (tn - leftLimit) / kLyricFade) *
                                              std::min(1.0f, (rightLimit - ti) / kLyricFade));
        if (fade <= 0.0f) {
            continue;
        }
        float x = screenX(ti);
        if (vertex.mLyricOffset != 0.0f) {
            x += vertex.mLyricOffset;
            vertex.mLyricOffset = Settle(vertex.mLyricOffset);
        }
        // The text is 16-bit, so the font has to read two bytes a character here. The shared font
        // gets its old size back on both ways out.
        const int32_t mode = font->mCharSize;
        font->mCharSize = 2;
        cFontFx::tStyle style;
        style.mVAlign = 4;
        SortKey(300);
        float w = font->drawString2D(t2Vector(x, kLyricY), reinterpret_cast<const char*>(text),
                                     style, kLyricSpacing)
                      .x;
        if (w <= 0.0f) {
            font->mCharSize = mode;
            continue;
        }
        // Join kinds 0 and 3 reserve one and a half hyphen widths after the syllable, the others
        // only the small gap. Kinds 0 and 2 allow a hyphen before it, if the space is wider than
        // one.
        const uint32_t join = vertex.mLyricJoin;
        w += join == 0 || join == 3 ? 1.5f * hyphen : kSyllableGap;
        if (prevLyric != nullptr) {
            const float gap = x - prevEnd;
            if (gap < 0.0f) {
                // Overlapping syllables drift apart over the next frames.
                const float push = 0.5f * -gap * fade;
                // An overlap of 4 with both fades at 1 gives a push of 2: from the next call on
                // this syllable stands 2 further right and the previous one 2 further left, until
                // Settle has taken the offsets back.
                vertex.mLyricOffset += prevFade * push;
                prevLyric->mLyricOffset -= prevFade * push;
            } else if ((join == 0 || join == 2) && gap > hyphen) {
                cFontFx::tStyle centred;
                centred.mHAlign = 1;
                centred.mVAlign = 4;
                font->drawString2D(t2Vector(((prevEnd - kSyllableGap) + x) / 2.0f, kLyricY),
                                   reinterpret_cast<const char*>(u"-"), centred, kLyricSpacing);
            }
        }
        font->mCharSize = mode;
        prevFade = fade;
        prevEnd = x + w;
        prevLyric = &vertex;
    }
}
