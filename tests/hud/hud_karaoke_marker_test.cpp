// The karaoke lane's pitch marker, page markers and glow, the HUD sparks,
// the karaoke bubble and the sabotage icon.

#include <cmath>
#include <vector>

#include "hud/HUDElement_KaraokeBubble.h"
#include "hud/HUDElement_SabotageIcon.h"
#include "hud/hud_tuning.h"
#include "hud_karaoke_fakes.h"

namespace hudtest {
namespace {

using support::ChartFixture;

constexpr int kMarkerSlot = 17;
constexpr int kWhiteBarSlot = 19;

class KaraokeMarker : public KaraokeTest {
protected:
    // Turns a level into the message's two flags, which are never both set: 0 leaves both clear, 1
    // sets the first, and 2 or more sets the second.
    static FlourishStatusMsg Flourish(int32_t dancer, int level) {
        FlourishStatusMsg msg;
        msg.mDancer = dancer;
        msg.mStarLevelIsOne = level == 1 ? 1 : 0;
        msg.mStarLevelIsTwoOrMore = level >= 2 ? 1 : 0;
        return msg;
    }
};

TEST_F(KaraokeMarker, SilenceHidesTheMarkerAndKeepsItsState) {
    MakeLaneMan();
    cHUDElement_Karaoke& lane = ShowLane();
    lane.mMarkerAngle = 0.3f;
    lane.mMarkerLevel = 0.4f;
    // The loudness is at full while the match says there is no voice, so the marker has to hide
    // because of the match alone.
    karaoke.match = iHudKaraoke::kNoVoice;
    karaoke.rms = 1.0f;
    DrawAt(lane, 5.0f);
    EXPECT_TRUE(QuadsOf(kMarkerSlot).empty());
    EXPECT_EQ(lane.mMarkerAngle, 0.3f);
    EXPECT_EQ(lane.mMarkerLevel, 0.4f);
}

// The song time stays at 5 s throughout, so the marker moves by a step per draw and not by the
// clock. A constant voice then has to bring it to rest at fixed values.
TEST_F(KaraokeMarker, AngleAndLevelFollowTheVoiceWithinLimits) {
    MakeLaneMan();
    cHUDElement_Karaoke& lane = ShowLane();
    karaoke.match = 6.0f;
    karaoke.rms = 1.0f / 6.0f;
    float level = lane.mMarkerLevel;
    for (int frame = 0; frame < 60; ++frame) {
        DrawAt(lane, 5.0f);
        // A draw may change the level by at most 0.1, so going from 0 to 1 takes ten draws or
        // more. The 1e-6 absorbs rounding.
        ASSERT_LE(std::fabs(lane.mMarkerLevel - level), 0.1f + 1e-6f);
        level = lane.mMarkerLevel;
        ASSERT_EQ(QuadsOf(kMarkerSlot, 270).size(), 1u);
    }
    EXPECT_FLOAT_EQ(lane.mMarkerAngle, -1.0003369f);
    EXPECT_NEAR(lane.mMarkerLevel, 1.0f, 1e-4f);
    // In tune the marker settles level.
    karaoke.match = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        DrawAt(lane, 5.0f);
    }
    EXPECT_NEAR(lane.mMarkerAngle, 0.0f, 1e-4f);
}

TEST_F(KaraokeMarker, ArrowSabotageDropsAndSpinsTheMarkerInSilence) {
    MakeLaneMan();
    cHUDElement_Karaoke& lane = ShowLane();
    karaoke.match = iHudKaraoke::kNoVoice;
    // The sabotage runs from 5 s to 20 s. At 6 s one second has passed, so the drop is 50 * 1 * 1
    // = 50 px. It also keeps the marker on screen although silence would otherwise hide it.
    lane.enableArrowSabotage(5.0f, 20);
    lane.mMarkerLevel = 0.75f;
    const float restY = lane.mMarkerY;
    DrawAt(lane, 6.0f);
    const std::vector<tQuad> marker = QuadsOf(kMarkerSlot, 270);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(marker[0].v[0].colour[3], HUDColourChannel(0.75f));
    // 50 px a second squared below its place, give or take the picture.
    EXPECT_NEAR(CentreY(marker[0]), restY + 50.0f, 20.0f);
    EXPECT_FLOAT_EQ(lane.mMarkerAngle, 0.3f);
    // The same song time again: the drop would be the same, but the angle grows by another 0.3, so
    // the spin counts draws and not seconds.
    DrawAt(lane, 6.0f);
    EXPECT_FLOAT_EQ(lane.mMarkerAngle, 0.6f);
    // Past its end the sabotage turns itself off and the marker straightens.
    DrawAt(lane, 21.0f);
    EXPECT_FALSE(lane.mArrow.on);
    // An exact zero: the angle is reset in one draw and not eased back from 0.6.
    EXPECT_EQ(lane.mMarkerAngle, 0.0f);
    EXPECT_TRUE(QuadsOf(kMarkerSlot).empty());
}

TEST_F(KaraokeMarker, PageMarkersSitBetweenPagesInSingerColours) {
    ChartFixture chart;
    // Vertices come in pairs, a 1 where a note starts and a 0 where it ends, with times in
    // milliseconds. The first page mark, at 2050, falls in the gap between the end at 2000 and the
    // start at 2100.
    chart.vertices = {{1000.0f, 1, 62},
                      {2000.0f, 0, 62},
                      {2100.0f, 1, 64, 65535, 1, 1},
                      {3000.0f, 0, 64, 65535, 1, 1}};
    chart.pages = {2050.0f, 5000.0f};
    struct tCase {
        uint32_t gameType;
        size_t left;
        size_t right;
        size_t tints;
    };
    const tCase cases[] = {{2u, 2, 0, 0}, {2u | 4u, 2, 2, 2}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.gameType);
        game.gameType = c.gameType;
        WithChart(&chart, [&] {
            MakeLaneMan();
            cHUDElement_Karaoke& lane = ShowLane();
            DrawAt(lane, 1.5f);
            std::vector<tQuad> left;
            std::vector<tQuad> right;
            // Left and right bars share one picture and are told apart by mirroring: a first
            // vertex with u = 1 marks a left bar, another value a right one.
            for (const tQuad& bar : QuadsOf(kWhiteBarSlot, 310)) {
                (bar.v[0].uv[0] == 1.0f ? left : right).push_back(bar);
            }
            EXPECT_EQ(left.size(), c.left);
            EXPECT_EQ(right.size(), c.right);
            EXPECT_EQ(QuadsOf(33, 312).size(), c.tints);
            // The notes around page 0 are closer than 56 px: its marker
            // sits midway between them.
            const float start = cHUDElement_Karaoke::getDisplayStartTime(1.5f);
            // The lane shows 2.5 s across 640 px, or 256 px a second, so the 0.1 s gap is about 26
            // px wide. Keeping 28 px clear of both notes would need 56 px, which puts xb left of
            // xa. The two offsets cancel in the mean, so the marker lands in the middle of the
            // gap.
            const float xa = std::floor(640.0f * (2.0f - start) / 2.5f) + 28.00084f;
            const float xb = std::floor(640.0f * (2.1f - start) / 2.5f) - 28.00084f;
            ASSERT_LT(xb, xa);
            ASSERT_FALSE(left.empty());
            EXPECT_NEAR(left[0].v[1].pos.x, (xa + xb) / 2.0f, 0.01f);
            const uint32_t p1Red = HUDColourChannel(kKaraokeP1Color.r);
            EXPECT_EQ(left[0].v[0].colour[0], p1Red);
            if (c.right > 0) {
                // Page 0's right marker opens the second singer's page.
                bool p2 = false;
                for (const tQuad& bar : right) {
                    p2 = p2 || bar.v[0].colour[0] == HUDColourChannel(kKaraokeP2Color.r);
                }
                EXPECT_TRUE(p2);
            }
        });
    }
}

TEST_F(KaraokeMarker, GlowRisesWithTheFlourishAndFadesWhenItDrops) {
    ChartFixture chart;
    chart.vertices = {{1000.0f, 1, 62}, {2000.0f, 0, 62}};
    chart.pages = {2500.0f};
    karaoke.effects = {{35, 935}, {36, 936}};
    WithChart(&chart, [&] {
        MakeLaneMan();
        cHUDElement_Karaoke& lane = ShowLane();
        // A dancer outside the two players changes nothing.
        Deliver(std::vector<FlourishStatusMsg>{Flourish(5, 2)});
        DrawAt(lane, 1.5f);
        EXPECT_FALSE(lane.mGlowActive);

        Deliver(std::vector<FlourishStatusMsg>{Flourish(0, 1)});
        DrawAt(lane, 1.5f);
        EXPECT_TRUE(lane.mGlowActive);
        lane.mGlowTime = 1.0f;
        DrawAt(lane, 1.5f);
        int flames = 0;
        for (const tQuad& quad : graphics.quads) {
            flames += quad.texture == 935 ? 1 : 0;
        }
        EXPECT_EQ(flames, 1);  // once a frame over the whole lane
        EXPECT_FLOAT_EQ(lane.mGlowTexColor.a, 1.0f);

        Deliver(std::vector<FlourishStatusMsg>{Flourish(0, 0)});
        int frames = 0;
        // The draw comes before the test of mGlowFading, so the drop is drawn at least once before
        // the flag is read. The cap of 100 ends the loop if the flag never clears.
        do {
            DrawAt(lane, 1.5f);
            ++frames;
        } while (lane.mGlowFading && frames < 100);
        EXPECT_LE(frames, 36);
        EXPECT_EQ(lane.mGlowTexColor.a, 0.0f);
        DrawAt(lane, 1.5f);
        for (const tQuad& quad : graphics.quads) {
            EXPECT_NE(quad.texture, 935);
        }
    });
}

class HudSparks : public KaraokeTest {
protected:
    int Alive() const {
        int alive = 0;
        for (const auto& particle : sparks.mParticles) {
            alive += particle.alive ? 1 : 0;
        }
        return alive;
    }
    // Puts one level-one flourish on the bus. It holds until the next bus.Update(), which the
    // emission test uses to put the fire out.
    void OnFire() {
        FlourishStatusMsg msg;
        msg.mStarLevelIsOne = 1;
        Deliver(std::vector<FlourishStatusMsg>{msg});
    }
    cHudParticleSystem sparks;
};

TEST_F(HudSparks, FirstRenderMovesNothingThenGapsGiveBirthsInOrder) {
    OnFire();
    // The counter already stands at 100, yet the first render has no earlier frame to measure
    // from, so it takes no time as passed: no births and no budget.
    karaoke.frame = 100;
    sparks.update(t2Vector(150.0f, 350.0f), 1.0f, 0.0f, 32.0f);
    sparks.render();
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(sparks.mBudget, 0.0f);
    // Nine frames at once: 0.15 s of budget, two births of 0.0598 s.
    karaoke.frame = 109;
    sparks.update(t2Vector(150.0f, 350.0f), 1.0f, 0.0f, 32.0f);
    sparks.render();
    // At 60 frames a second, (109 - 100) / 60 = 0.15 s. Two births use 0.1196 s, and the remaining
    // 0.0304 s is too short for a third.
    EXPECT_EQ(Alive(), 2);
    EXPECT_TRUE(sparks.mParticles[0].alive && sparks.mParticles[1].alive);
    for (int i = 0; i < 2; ++i) {
        const auto& spark = sparks.mParticles[i];
        EXPECT_GE(spark.life, 0.96818334f);
        EXPECT_LT(spark.life, 0.96818334f + 0.36664003f);
        // Born behind the point, flying away from the direction within the cone.
        EXPECT_NEAR(spark.startPosition.x, 150.0f - 32.0f, 0.01f);
        const float speed = std::hypot(spark.velocity.x, spark.velocity.y);
        EXPECT_GE(speed, 238.0f);
        EXPECT_LT(speed, 261.0f);
        EXPECT_LT(spark.velocity.x, 0.0f);
        // Negating x makes the angle read 0 for a spark flying straight back along -x instead of
        // pi, so the cone becomes a plain limit of 0.5505 to either side.
        EXPECT_LE(std::fabs(std::atan2(spark.velocity.y, -spark.velocity.x)), 0.5505f);
    }
    // Unbound effect textures draw nothing.
    EXPECT_TRUE(graphics.texts.empty());
}

TEST_F(HudSparks, EmissionNeedsAnUpdateAndAFlourish) {
    OnFire();
    karaoke.frame = 1;
    sparks.update(t2Vector(0.0f, 0.0f), 1.0f, 0.0f, 0.0f);
    sparks.render();
    // A second render without an update emits nothing and clears the budget.
    karaoke.frame = 30;
    // 29 frames have passed, about 0.48 s, which would be eight births at 0.0598 s if the last
    // update still counted.
    sparks.render();
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(sparks.mBudget, 0.0f);
    // With no flourish on fire the update switches emission off.
    bus.Update();
    karaoke.frame = 60;
    sparks.update(t2Vector(0.0f, 0.0f), 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(sparks.mEmitting);
    sparks.render();
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(sparks.mBudget, 0.0f);
}

TEST_F(HudSparks, AtMostFiftyLiveSparksEachAQuad) {
    karaoke.effects = {{33, 733}, {34, 734}};
    FlourishStatusMsg top;
    top.mStarLevelIsTwoOrMore = 1;
    Deliver(std::vector<FlourishStatusMsg>{top});
    karaoke.frame = 1;
    int most = 0;
    for (int step = 0; step < 12; ++step) {
        sparks.update(t2Vector(300.0f, 300.0f), 1.0f, 1.0f, 20.0f);
        graphics.texts.clear();
        sparks.render();
        karaoke.frame += 15;  // 0.25 s: about four births a render
        const int alive = Alive();
        ASSERT_LE(alive, cHudParticleSystem::kNumParticles);
        most = std::max(most, alive);
        if (alive > 0) {
            ASSERT_EQ(graphics.texts.size(), 1u);
            EXPECT_EQ(graphics.texts[0].texture, 734);  // the top level's sparks
            EXPECT_EQ(graphics.texts[0].corners.size(), static_cast<size_t>(alive) * 4u);
        }
    }
    // A render gives at most five births, so more than 10 alive means that sparks from at least
    // three renders were alive together.
    EXPECT_GT(most, 10);
}

using KaraokeBubbleAndIcon = KaraokeTest;

TEST_F(KaraokeBubbleAndIcon, BubbleCountsWholeSecondsToTheNextSequence) {
    struct tCase {
        std::vector<int32_t> sequences;
        size_t quads;
        int pieSlot;
    };
    // At 10 s, 10600 is 0.6 s ahead, which is zero whole seconds. 13500 is 3.5 s ahead, cut to 3,
    // and pie n sits at slot 44 + n - 1, here 46. 20 s is held to pie 16, at slot 59.
    const tCase cases[] = {
        {{10600}, 1, -1},       // under a second: no pie
        {{13500}, 2, 44 + 2},   // three seconds: Pie03
        {{30000}, 2, 44 + 15},  // 20 s: Pie16
        {{5000}, 0, -1},        // none left ahead
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.sequences[0]);
        MakeLaneMan();
        karaoke.songTime = 10.0f;
        karaoke.sequences = c.sequences;
        man->DisplayElement(0, HUD_KARAOKEBUBBLE, tUniVar32(0), tUniVar32(0));
        man->Update();
        graphics.quads.clear();
        man->Render();
        ASSERT_EQ(graphics.quads.size(), c.quads);
        if (c.quads > 0) {
            EXPECT_EQ(graphics.quads[0].texture, TextureOf(42));
        }
        if (c.quads == 2) {
            EXPECT_EQ(graphics.quads[1].texture, TextureOf(c.pieSlot));
        }
        delete man;
        man = nullptr;
    }
}

TEST_F(KaraokeBubbleAndIcon, SabotageIconAppearsPulsesGlidesAndShrinks) {
    MakeLaneMan();
    man->DisplayElement(0, HUD_SABOTAGEICON, tUniVar32(0), tUniVar32(0));
    SabotageMsg blank;
    blank.mKind = 7;
    blank.mStart = 40.0f;
    blank.mEnd = 50.0f;
    // The icon appears at the start minus the lead time, 40 - 3.0021369 = 36.998 s, which is why
    // 36.99 still shows nothing and 37.0 shows it.
    blank.mLeadTime = 3.0021369f;
    Deliver(std::vector<SabotageMsg>{blank});
    man->Update();
    // The manager has taken the message by now. Moving the bus on shows that the icon then runs on
    // its stored times and needs no repeat of the message.
    bus.Update();
    man->Render();
    const t2Vector shown = cHUDMan::Placement(kSabotageIconPlacement);
    const t2Vector end = cHUDMan::Placement(kSabotageIconEndPlacement);
    struct tCase {
        float time;
        size_t quads;  // icon, then the giver
        float x;
    };
    const tCase cases[] = {
        {36.99f, 0, 0.0f},   {37.0f, 2, shown.x},
        {38.9f, 2, shown.x}, {39.5f, 2, (shown.x + end.x) / 2.0f},
        {40.5f, 1, end.x},   {49.9f, 1, end.x},
        {50.1f, 0, 0.0f},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.time);
        karaoke.songTime = c.time;
        man->Update();
        graphics.quads.clear();
        man->Render();
        ASSERT_EQ(graphics.quads.size(), c.quads);
        if (c.quads > 0) {
            EXPECT_EQ(graphics.quads[0].texture, TextureOf(83 + 7));
            // Quads sit half a pixel left of their position.
            EXPECT_NEAR(CentreX(graphics.quads[0]) + 0.5f, c.x, 0.01f);
        }
        if (c.quads == 2) {
            EXPECT_EQ(graphics.quads[1].texture, TextureOf(82));
        }
    }
}

TEST_F(KaraokeBubbleAndIcon, NewSabotageReplacesTheIconAndUnknownKindsShowNothing) {
    MakeLaneMan();
    man->DisplayElement(0, HUD_SABOTAGEICON, tUniVar32(0), tUniVar32(0));
    karaoke.songTime = 45.0f;
    // The same element takes the three messages in turn. Kind 13 comes last, after an icon has
    // been showing, so an old picture left in place would be caught.
    for (const auto& [kind, slot] :
         std::vector<std::pair<int32_t, int>>{{7, 90}, {6, 89}, {13, -1}}) {
        SCOPED_TRACE(kind);
        SabotageMsg msg;
        msg.mKind = kind;
        msg.mStart = 44.0f;
        msg.mEnd = 60.0f;
        Deliver(std::vector<SabotageMsg>{msg});
        man->Update();
        graphics.quads.clear();
        man->Render();
        if (slot < 0) {
            EXPECT_TRUE(graphics.quads.empty());
        } else {
            ASSERT_EQ(graphics.quads.size(), 1u);
            EXPECT_EQ(graphics.quads[0].texture, TextureOf(slot));
        }
    }
}

}  // namespace
}  // namespace hudtest
