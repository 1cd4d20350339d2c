// The karaoke lane: its window, clock, colours and sabotages, and the
// tubes, lyrics and singer icons it draws over a scripted chart.

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/game/song_player_seams.h"
#include "hud/hud_tuning.h"
#include "hud_karaoke_fakes.h"

namespace hudtest {
namespace {

using support::ChartFixture;
using support::ChartVertex;

constexpr int kCircleSlot = 34;
constexpr int kBodySlot = 33;  // the tubes' bodies use the lyric band's picture

class KaraokeLane : public KaraokeTest {
protected:
    size_t Count(int slot, int key) const { return QuadsOf(slot, key).size(); }
};

TEST_F(KaraokeLane, WindowDelayAndStartTimeByFormat) {
    struct tCase {
        int format;
        float displayed;
        float window;
        float left;   // left edge minus the song time
        float right;  // right edge minus the song time
    };
    const tCase cases[] = {
        {0, 0.0f, 2.5f, -0.6194712f, 1.8805288f},
        {1, 0.0f, 3.3359375f, -0.6194712f, 2.7164663f},
        {0, -1.0f, 2.5f, -0.6194712f, 1.8805288f},  // a bad display time takes the default
        {0, 3.0f, 3.0f, -0.74336547f, 2.2566345f},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.format * 10 + c.displayed);
        graphics.format = c.format;
        karaoke.displayed = c.displayed;
        EXPECT_NEAR(cHUDElement_Karaoke::getTimeDisplayed(), c.window, 1e-6f);
        const float start = cHUDElement_Karaoke::getDisplayStartTime(30.0f);
        EXPECT_NEAR(start - 30.0f, c.left, 1e-5f);
        EXPECT_NEAR(start + cHUDElement_Karaoke::getTimeDisplayed() - 30.0f, c.right, 1e-5f);
        EXPECT_NEAR(cHUDElement_Karaoke::getDisplayDelay(), c.right, 1e-6f);
    }
}

TEST_F(KaraokeLane, SongPlayerTakesTheLaneDelayWhileTheHudExists) {
    graphics.format = 1;
    EXPECT_FLOAT_EQ(Audio::SongPlayerSeams().GetDisplayDelay(),
                    Audio::iSongPlayerSeams::kDefaultDisplayDelay);
    MakeMan();
    EXPECT_NEAR(Audio::SongPlayerSeams().GetDisplayDelay(), 2.7164663f, 1e-6f);
    delete man;
    man = nullptr;
    EXPECT_FLOAT_EQ(Audio::SongPlayerSeams().GetDisplayDelay(),
                    Audio::iSongPlayerSeams::kDefaultDisplayDelay);
}

TEST_F(KaraokeLane, NoteRowsSpanTheNoteAreaWithAndWithoutChart) {
    // Without a chart the rows are those of low = high = 0.
    EXPECT_NEAR(cHUDElement_Karaoke::getNoteY(0), 415.07037f - 126.974304f / 2.0f, 1e-4f);
    ChartFixture chart;
    chart.vertices = {{1000.0f, 3, 60}};
    WithChart(&chart, [&] {
        EXPECT_NEAR(cHUDElement_Karaoke::getNoteY(-1), 415.07037f, 1e-4f);
        EXPECT_NEAR(cHUDElement_Karaoke::getNoteY(13), 288.09607f, 1e-4f);
        EXPECT_GT(cHUDElement_Karaoke::getNoteY(0), cHUDElement_Karaoke::getNoteY(1));
    });
}

TEST_F(KaraokeLane, SmoothedClockFollowsSteadyTimeAndSnapsOnJumps) {
    MakeLaneMan();
    karaoke.songTime = 10.0f;
    cHUDElement_Karaoke& lane = ShowLane();
    for (int frame = 0; frame < 200; ++frame) {
        karaoke.songTime += cHUDElement_Karaoke::kTimeStep;
        lane.updateSmoothedCurrentTime();
        ASSERT_NEAR(lane.mSmoothedTime, karaoke.songTime, 1e-4f) << frame;
    }
    // A jump within a window is caught up gradually ...
    karaoke.songTime += 1.0f;
    lane.updateSmoothedCurrentTime();
    EXPECT_LT(lane.mSmoothedTime, karaoke.songTime - 0.5f);
    // ... one beyond it snaps.
    karaoke.songTime += 3.0f;
    lane.updateSmoothedCurrentTime();
    EXPECT_EQ(lane.mSmoothedTime, karaoke.songTime);
    EXPECT_EQ(lane.mTimeStep, cHUDElement_Karaoke::kTimeStep);
}

TEST_F(KaraokeLane, ScoreColoursAtThresholdsAndBetween) {
    auto same = [](const tARGB& a, const tARGB& b) {
        return a.a == b.a && a.r == b.r && a.g == b.g && a.b == b.b;
    };
    EXPECT_TRUE(same(cHUDElement_Karaoke::getScoreColor(1.0f), kKaraokeChunkGoodColor));
    EXPECT_TRUE(same(cHUDElement_Karaoke::getScoreColor(2.0f), kKaraokeChunkGoodColor));
    EXPECT_TRUE(same(cHUDElement_Karaoke::getScoreColor(0.85f), kKaraokeChunkAvgColor));
    EXPECT_TRUE(same(cHUDElement_Karaoke::getScoreColor(0.3f), kKaraokeChunkBadolor));
    EXPECT_TRUE(same(cHUDElement_Karaoke::getScoreColor(-1.0f), kKaraokeChunkBadolor));
    const tARGB half = cHUDElement_Karaoke::getScoreColor(0.575f);
    EXPECT_NEAR(half.r, (kKaraokeChunkAvgColor.r + kKaraokeChunkBadolor.r) / 2.0f, 1e-5f);
    EXPECT_NEAR(half.g, (kKaraokeChunkAvgColor.g + kKaraokeChunkBadolor.g) / 2.0f, 1e-5f);
    EXPECT_TRUE(
        same(cHUDElement_Karaoke::getPlayerColor(Audio::kSingingPlayer2), kKaraokeChunkP2Color));
    EXPECT_TRUE(same(cHUDElement_Karaoke::getPlayerColor(Audio::kSingingPlayerNobody),
                     tARGB(1.0f, 1.0f, 1.0f, 1.0f)));
}

TEST_F(KaraokeLane, DisplayHideAndTimerMessages) {
    MakeLaneMan();
    ShowLane(0, 1).ProcessMsg(HUDMSG_HIDE, tUniVar32(0), tUniVar32(0));
    man->RemoveElement(0, HUD_KARAOKE);
    man->Update();
    ShowLane(1, 0);
    const std::vector<tCall> init = CallsOf("initKaraokeMode");
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[0].path, "ROZEVE.elements.Karaoke");
    EXPECT_EQ(init[0].arguments, std::vector<std::string>{"0"});
    EXPECT_EQ(init[1].arguments, std::vector<std::string>{"1"});
    EXPECT_EQ(CallsOf("display").size(), 2u);
    // Once by the message, once by the list as it removes the lane.
    EXPECT_EQ(CallsOf("hide").size(), 2u);
    cHUDElement_Karaoke& lane = *static_cast<cHUDElement_Karaoke*>(List(0).GetElement(HUD_KARAOKE));
    lane.ProcessMsg(HUDMSG_TIMER_EXPIRED, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(lane.mID, HUD_KARAOKE);
}

TEST_F(KaraokeLane, SabotageMessagesFirstOnlyWholeSecondEnds) {
    MakeLaneMan();
    cHUDElement_Karaoke& lane = ShowLane();
    SabotageMsg blank;
    blank.mKind = 7;
    blank.mStart = 20.0f;
    blank.mEnd = 12.9f;
    SabotageMsg arrow;
    arrow.mKind = 8;
    Deliver(std::vector<SabotageMsg>{blank, arrow});
    man->Update();
    EXPECT_TRUE(lane.mBlank.on);
    EXPECT_FALSE(lane.mArrow.on);
    EXPECT_EQ(lane.mBlank.start, 20.0f);
    EXPECT_EQ(lane.mBlank.end, 12.0f);

    // Re-enabling the lyric ink stops the running animation first.
    SabotageMsg lyrics;
    lyrics.mKind = 6;
    lyrics.mStart = 40.0f;
    lyrics.mEnd = 50.0f;
    karaoke.songTime = 10.0f;
    Deliver(std::vector<SabotageMsg>{lyrics});
    man->Update();
    EXPECT_TRUE(lane.mLyrics.on);
    EXPECT_TRUE(CallsOf("stopLyricSabotage").empty());
    EXPECT_TRUE(CallsOf("playLyricSabotage").empty());
    Deliver(std::vector<SabotageMsg>{lyrics});
    man->Update();
    EXPECT_EQ(CallsOf("stopLyricSabotage").size(), 1u);

    // The animation starts once the start enters at the right edge and
    // stops once the end has left at the left edge.
    bus.Update();
    karaoke.songTime = 40.0f - 1.8805288f + 0.01f;
    man->Update();
    EXPECT_EQ(CallsOf("playLyricSabotage").size(), 1u);
    man->Update();
    EXPECT_EQ(CallsOf("playLyricSabotage").size(), 1u);
    karaoke.songTime = 50.0f + 0.6194712f + 0.01f;
    man->Update();
    EXPECT_FALSE(lane.mLyrics.on);
    EXPECT_EQ(CallsOf("stopLyricSabotage").size(), 2u);
}

TEST_F(KaraokeLane, TubesAtTheEdgesAreDrawnToTheirCaps) {
    struct tCase {
        const char* name;
        std::vector<ChartVertex> vertices;
        bool capLeftOfScreen;
        bool capRightOfScreen;
    };
    const tCase cases[] = {
        {"begun before the left edge", {{1000.0f, 1, 64}, {9000.0f, 0, 64}}, true, false},
        {"ending past the right edge", {{8500.0f, 1, 64}, {20000.0f, 0, 64}}, false, true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture chart;
        chart.vertices = c.vertices;
        WithChart(&chart, [&] {
            MakeLaneMan();
            cHUDElement_Karaoke& lane = ShowLane();
            DrawAt(lane, 8.0f);
            bool left = false;
            bool right = false;
            for (const tQuad& cap : QuadsOf(kCircleSlot, 295)) {
                left = left || CentreX(cap) < 0.0f;
                right = right || CentreX(cap) > 640.0f;
            }
            EXPECT_EQ(left, c.capLeftOfScreen);
            EXPECT_EQ(right, c.capRightOfScreen);
            EXPECT_EQ(Count(kCircleSlot, 295), 2u);
            EXPECT_GE(Count(kBodySlot, 294), 1u);
        });
    }
}

// Tubes not yet sung take their singer's colour: alone every tube is the
// first player's; in co-op karaoke each tube is its co-op singer's, the
// duet's tubes the duet colour.
TEST_F(KaraokeLane, TubesAheadTakeTheirSingersColourInCoop) {
    ChartFixture chart;
    chart.vertices = {{2000.0f, 1, 62, 65535, 1, 0}, {2400.0f, 0, 62, 65535, 1, 0},
                      {2600.0f, 1, 64, 65535, 1, 1}, {3000.0f, 0, 64, 65535, 1, 1},
                      {3200.0f, 1, 66, 65535, 1, 2}, {3600.0f, 0, 66, 65535, 1, 2}};
    struct tCase {
        uint32_t gameType;
        tARGB colours[3];
    };
    const tCase cases[] = {
        {2u, {kKaraokeChunkP1Color, kKaraokeChunkP1Color, kKaraokeChunkP1Color}},
        {2u | 4u, {kKaraokeChunkP1Color, kKaraokeChunkP2Color, kKaraokeChunkDuetColor}}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.gameType);
        game.gameType = c.gameType;
        WithChart(&chart, [&] {
            MakeLaneMan();
            cHUDElement_Karaoke& lane = ShowLane();
            DrawAt(lane, 1.5f);
            std::vector<tQuad> bodies = QuadsOf(kBodySlot, 294);
            ASSERT_EQ(bodies.size(), 3u);
            std::sort(bodies.begin(), bodies.end(),
                      [](const tQuad& a, const tQuad& b) { return CentreX(a) < CentreX(b); });
            for (size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(bodies[i].v[0].colour[0], HUDColourChannel(c.colours[i].r));
                EXPECT_EQ(bodies[i].v[0].colour[1], HUDColourChannel(c.colours[i].g));
                EXPECT_EQ(bodies[i].v[0].colour[2], HUDColourChannel(c.colours[i].b));
            }
        });
    }
}

// Tubes behind the now line take the colour of the score their phrase was
// sung to, a phrase sung wholly wrong (0) the bad colour, and a tube with
// no score its singer's colour: body and both caps.
TEST_F(KaraokeLane, SungTubesTakeTheirScoresColour) {
    ChartFixture chart;
    // At 8 s the lane's left edge shows 7.38 s: the three tubes lie between
    // it and the now line.
    chart.vertices = {{7450.0f, 1, 62}, {7550.0f, 0, 62}, {7600.0f, 1, 64},
                      {7700.0f, 0, 64}, {7750.0f, 1, 66}, {7850.0f, 0, 66}};
    // Chunk scores are kept on each tube's first vertex.
    karaoke.scores = {{0, 1.0f}, {2, 0.0f}};
    const tARGB expected[3] = {cHUDElement_Karaoke::getScoreColor(1.0f),
                               cHUDElement_Karaoke::getScoreColor(0.0f), kKaraokeChunkP1Color};
    const auto rgb = [](const tARGB& c) {
        return std::vector<uint32_t>{HUDColourChannel(c.r), HUDColourChannel(c.g),
                                     HUDColourChannel(c.b)};
    };
    const auto drawnRgb = [](const tQuad& quad) {
        return std::vector<uint32_t>{static_cast<uint32_t>(quad.v[0].colour[0]),
                                     static_cast<uint32_t>(quad.v[0].colour[1]),
                                     static_cast<uint32_t>(quad.v[0].colour[2])};
    };
    // The three are told apart.
    ASSERT_NE(rgb(expected[0]), rgb(expected[1]));
    ASSERT_NE(rgb(expected[1]), rgb(expected[2]));
    ASSERT_NE(rgb(expected[0]), rgb(expected[2]));
    const auto byX = [](const tQuad& a, const tQuad& b) { return CentreX(a) < CentreX(b); };
    WithChart(&chart, [&] {
        MakeLaneMan();
        cHUDElement_Karaoke& lane = ShowLane();
        DrawAt(lane, 8.0f);
        std::vector<tQuad> bodies = QuadsOf(kBodySlot, 294);
        std::vector<tQuad> caps = QuadsOf(kCircleSlot, 295);
        ASSERT_EQ(bodies.size(), 3u);
        ASSERT_EQ(caps.size(), 6u);
        std::sort(bodies.begin(), bodies.end(), byX);
        std::sort(caps.begin(), caps.end(), byX);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "tube " << i);
            EXPECT_EQ(drawnRgb(bodies[i]), rgb(expected[i])) << "body";
            EXPECT_EQ(drawnRgb(caps[2 * i]), rgb(expected[i])) << "start cap";
            EXPECT_EQ(drawnRgb(caps[2 * i + 1]), rgb(expected[i])) << "end cap";
        }
    });
}

TEST_F(KaraokeLane, ChartLongPastDrawsNoTubesOrLyrics) {
    ChartFixture chart;
    const uint16_t la = chart.Lyric(u"la");
    chart.vertices = {{1000.0f, 1, 64, la}, {2000.0f, 0, 64}};
    WithChart(&chart, [&] {
        MakeLaneMan();
        cHUDElement_Karaoke& lane = ShowLane();
        // The left limit (left edge less 4.0008492 s) just before the end:
        // the tube is off screen, its lyric still in the range ...
        DrawAt(lane, 6.5f);
        EXPECT_EQ(graphics.texts.size(), 1u);
        // ... and just past it.
        DrawAt(lane, 6.63f);
        EXPECT_TRUE(graphics.texts.empty());
        EXPECT_EQ(Count(kCircleSlot, 295), 0u);
        EXPECT_EQ(Count(kBodySlot, 294), 0u);
    });
}

TEST_F(KaraokeLane, BlankSabotageHidesWhatLiesAheadOnly) {
    ChartFixture chart;
    const uint16_t la = chart.Lyric(u"la");
    chart.vertices = {{7000.0f, 1, 62}, {9000.0f, 0, 62}, {9200.0f, 1, 64, la}, {9800.0f, 0, 64}};
    WithChart(&chart, [&] {
        MakeLaneMan();
        cHUDElement_Karaoke& lane = ShowLane();
        DrawAt(lane, 8.0f);
        // Both tubes with both caps; the sung tube's body twice (whole, and
        // its sung part over it).
        EXPECT_EQ(Count(kCircleSlot, 295), 4u);
        EXPECT_EQ(Count(kBodySlot, 294), 3u);
        EXPECT_EQ(graphics.texts.size(), 1u);
        EXPECT_TRUE(lane.mMarkerActive);

        lane.enableBlankSabotage(7.5f, 12);
        DrawAt(lane, 8.0f);
        // Only the sung tube's start cap and its sung part remain.
        EXPECT_EQ(Count(kCircleSlot, 295), 1u);
        EXPECT_EQ(Count(kBodySlot, 294), 1u);
        EXPECT_EQ(graphics.texts.size(), 1u);

        // Once the left edge passes its end the sabotage is over.
        DrawAt(lane, 12.7f);
        EXPECT_FALSE(lane.mBlank.on);
    });
}

TEST_F(KaraokeLane, SegmentOfCoincidentPointsKeepsCapsWithoutBody) {
    ChartFixture chart;
    chart.vertices = {{7000.0f, 1, 62}, {8000.0f, 2, 62}, {8000.1f, 2, 62}, {9000.0f, 0, 62}};
    WithChart(&chart, [&] {
        MakeLaneMan();
        cHUDElement_Karaoke& lane = ShowLane();
        DrawAt(lane, 6.99f);
        // Three start caps and one end cap; bodies for the two long segments.
        EXPECT_EQ(Count(kCircleSlot, 295), 4u);
        EXPECT_EQ(Count(kBodySlot, 294), 2u);
    });
}

TEST_F(KaraokeLane, HyphensOnlyInsideWordsAndWideGaps) {
    struct tCase {
        uint32_t join;
        float secondMs;
        size_t texts;  // syllables plus hyphens
    };
    const tCase cases[] = {
        {2, 8600.0f, 3},  // continues a word across a wide gap
        {1, 8600.0f, 2},
        {3, 8600.0f, 2},
        {2, 7100.0f, 2},  // overlapping: pushed apart instead
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.join * 100000 + c.secondMs);
        ChartFixture chart;
        const uint16_t la = chart.Lyric(u"la");
        const uint16_t di = chart.Lyric(u"di");
        chart.vertices = {{7000.0f, 1, 60, la, 0},
                          {c.secondMs - 50.0f, 0, 60},
                          {c.secondMs, 1, 60, di, c.join},
                          {9500.0f, 0, 60}};
        WithChart(&chart, [&] {
            MakeLaneMan();
            cHUDElement_Karaoke& lane = ShowLane();
            DrawAt(lane, 8.0f);
            EXPECT_EQ(graphics.texts.size(), c.texts);
            const float first = karaoke.chart->GetVertexByIndex(0)->mLyricOffset;
            const float second = karaoke.chart->GetVertexByIndex(2)->mLyricOffset;
            if (c.secondMs < 7500.0f) {
                EXPECT_LT(first, 0.0f);
                EXPECT_GT(second, 0.0f);
            } else {
                EXPECT_EQ(first, 0.0f);
                EXPECT_EQ(second, 0.0f);
            }
        });
    }
}

TEST_F(KaraokeLane, SingerIconWaitsAtTheStopWithItsPie) {
    MakeLaneMan();
    cHUDElement_Karaoke& lane = ShowLane(0, 1);
    karaoke.songTime = 20.0f;
    lane.mSmoothedTime = 20.0f;
    const float end = 20.0f + 1.8805288f;
    struct tCase {
        float time;
        uint32_t icons;
        bool onLane;
        size_t quads;
        int pieSlot;
    };
    const tCase cases[] = {
        {end + 4.0002804f + 0.001f, 1, false, 0, -1},
        {end + 0.1f, 1, false, 2, 25},  // PlayerPie07
        {end - 0.5f, 1, true, 1, -1},   // on the lane: no pie
        {end + 0.1f, 0, false, 0, -1},  // icons off
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.time);
        lane.mShowPlayerIcons = c.icons;
        graphics.quads.clear();
        EXPECT_EQ(lane.renderScrollingPlayerIcon(Audio::kSingingPlayer1, c.time), c.onLane);
        ASSERT_EQ(graphics.quads.size(), c.quads);
        if (c.quads > 0) {
            EXPECT_EQ(graphics.quads[0].texture, TextureOf(22));
        }
        if (c.quads == 2) {
            // Quads sit half a pixel left of their position.
            EXPECT_NEAR(CentreX(graphics.quads[0]) + 0.5f, 640.0f - 76.05848f, 0.01f);
            EXPECT_EQ(graphics.quads[1].texture, TextureOf(c.pieSlot));
        }
    }
}

TEST_F(KaraokeLane, MalformedChartsStayWithinTheirVertices) {
    const std::vector<std::vector<ChartVertex>> charts = {
        {},                                     // empty
        {{7000.0f, 1, 62}, {8000.0f, 2, 64}},   // last tube never closed
        {{7000.0f, 2, 62}, {8000.0f, 0, 64}},   // opens inside a tube
        {{7000.0f, 0, 62}, {9000.0f, 1, 200}},  // a note far outside the range
    };
    for (size_t i = 0; i < charts.size(); ++i) {
        SCOPED_TRACE(i);
        ChartFixture chart;
        chart.vertices = charts[i];
        WithChart(&chart, [&] {
            MakeLaneMan();
            cHUDElement_Karaoke& lane = ShowLane();
            for (float now : {6.0f, 7.5f, 8.5f, 30.0f}) {
                DrawAt(lane, now);
                for (const tQuad& quad : graphics.quads) {
                    ASSERT_TRUE(std::isfinite(CentreX(quad)) && std::isfinite(CentreY(quad)));
                }
            }
            // The empty chart draws no tube at all.
            if (charts[i].empty()) {
                DrawAt(lane, 7.5f);
                EXPECT_EQ(Count(kCircleSlot, 295), 0u);
            }
        });
    }
}

}  // namespace
}  // namespace hudtest
