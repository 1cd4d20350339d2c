// The charge gauges, the flourish panel and its star animator, the combo
// guide and the editor meters with the flash, over a scripted bus and real
// move timelines.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/string/UString.h"
#include "hud/HUDElement_Charger.h"
#include "hud/HUDElement_ComboElements.h"
#include "hud/HUDElement_DanceMeters.h"
#include "hud/HUDElement_FlourishElements.h"
#include "hud/HUDElement_MoveIcon.h"
#include "hud_feedback_fakes.h"

namespace hudtest {
namespace {

class HudGauges : public HudFeedbackTest {
protected:
    // One game update of the HUD with the posted messages made readable.
    void Step() {
        bus.Update();
        man->Update();
    }
    ChargeMsg Charge(int dancer, float amount, int full = 0, int chargeable = 0, int total = 0) {
        ChargeMsg msg;
        msg.mDancer = dancer;
        msg.SetAmount(amount);
        msg.mNumFullSections = full;
        msg.mNumChargeableSections = chargeable;
        msg.mNumSectionsTotal = total;
        return msg;
    }
};

// Chargers.

TEST_F(HudGauges, SingleBarIsReplacedByTheFullPictureOnlyAtExactlyOne) {
    Run([&] {
        PlaceDancer(0, t2Vector(300.0f, 240.0f), 320.0f, 480.0f);
        man->DisplayElement(0, HUD_CHARGER, tUniVar32(0), tUniVar32(0));
        for (const float amount : {1.0f, 0.999f, 0.25f}) {
            SCOPED_TRACE(amount);
            Post(Charge(0, amount));
            Post(Charge(1, 0.5f));  // the other dancer's charge changes nothing
            Step();
            graphics.quads.clear();
            man->Render();
            const bool full = amount == 1.0f;
            EXPECT_EQ(QuadsOf(cHUDElement_Charger::kFullSlot).size(), full ? 1u : 0u);
            EXPECT_EQ(QuadsOf(cHUDElement_Charger::kEmptySlot).size(), full ? 0u : 1u);
            const std::vector<tQuad> bar = QuadsOf(cHUDElement_Charger::kProgressSlot);
            ASSERT_EQ(bar.size(), full ? 0u : 1u);
            if (!full) {
                EXPECT_FLOAT_EQ(Left(bar[0]), 240.0f);
                EXPECT_NEAR(Width(bar[0]), 120.0f * amount, 0.01f);
            }
        }
    });
}

TEST_F(HudGauges, SequenceGaugeSpendsAStarPerRaisingMessage) {
    MoveTimeline player;
    MoveTimeline target;
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        man->DisplayElement(0, HUD_SEQUENCECHARGER, tUniVar32(0), tUniVar32(3));
        Post(Charge(0, 0.2f, 0, 3, 3));
        Step();
        Post(Charge(0, 0.7f, 2, 3, 3));  // two sections at once: one message
        Post(Charge(1, 0.9f, 3, 3, 3));  // the other dancer's
        Step();
        EXPECT_EQ(dance.sounds, (std::vector<std::pair<int32_t, int32_t>>{{0, 6 - (3 - 2)}}));
        bus.Update();
        EXPECT_EQ(Readable<StarLossMsg>(), 1);
        EXPECT_EQ(bus.ReadFrameMsg<StarLossMsg>()->mPlayer, 0);

        // Hidden: it keeps reading but is silent; shown again, only a later
        // rise counts.
        dance.sounds.clear();
        man->DisplayElement(0, HUD_SEQUENCECHARGER, tUniVar32(1), tUniVar32(1));
        Post(Charge(0, 0.9f, 3, 3, 3));
        Step();
        man->DisplayElement(0, HUD_SEQUENCECHARGER, tUniVar32(0), tUniVar32(0));
        Post(Charge(0, 0.9f, 3, 3, 3));
        Step();
        EXPECT_TRUE(dance.sounds.empty());
        bus.Update();
        EXPECT_EQ(Readable<StarLossMsg>(), 0);

        // The tutorial hears the sound but loses no star.
        game.gameType = 9;
        Post(Charge(0, 1.0f, 4, 4, 4));
        Step();
        EXPECT_EQ(dance.sounds.size(), 1u);
        bus.Update();
        EXPECT_EQ(Readable<StarLossMsg>(), 0);
    });
    dance.query[0] = nullptr;
}

TEST_F(HudGauges, SequenceGaugeDrawsSectionsLockedPartAndStars) {
    MoveTimeline player;
    MoveTimeline target;
    MoveQuery query(player, target);
    dance.query[1] = &query;
    struct Case {
        int chargeable;  // given at display
        int full;
        int total;
        size_t separators;
        bool locked;
    };
    const Case cases[] = {{2, 1, 4, 3, true}, {3, 3, 3, 2, false}, {1, 0, 1, 0, false}};
    Run([&] {
        PlaceDancer(1, t2Vector(300.0f, 200.0f), 320.0f, 480.0f);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.total);
            man->DisplayElement(1, HUD_SEQUENCECHARGER, tUniVar32(1), tUniVar32(c.chargeable));
            Post(Charge(1, 0.5f, c.full, c.chargeable, c.total));
            Step();
            graphics.quads.clear();
            man->Render();
            EXPECT_EQ(QuadsOf(65).size(), c.separators);  // the second dancer's pictures
            EXPECT_EQ(QuadsOf(63).size(), static_cast<size_t>(c.full));
            const std::vector<tQuad> locked = QuadsOf(69);
            ASSERT_EQ(locked.size(), c.locked ? 1u : 0u);
            if (c.locked) {
                EXPECT_FLOAT_EQ(Left(locked[0]), 300.0f - 62.0f + 62.0f);
                EXPECT_FLOAT_EQ(Width(locked[0]), 64.0f);  // half of 128
            }
            const std::vector<tQuad> progress = QuadsOf(67);
            ASSERT_EQ(progress.size(), 1u);
            EXPECT_NEAR(Width(progress[0]),
                        0.5f * static_cast<float>(c.chargeable) / c.total * 124.0f, 0.01f);
            man->RemoveElement(1, HUD_SEQUENCECHARGER);
            man->Update();
        }
    });
    dance.query[1] = nullptr;
}

// Flourish panel.

TEST_F(HudGauges, GrowLastsThirteenUpdatesAndShrinkFifteen) {
    Run([&] {
        FlourishHudAnimator animator;
        const int expected[2] = {13, 15};
        for (int shrink = 0; shrink < 2; ++shrink) {
            shrink != 0 ? animator.ShrinkStar() : animator.GrowStar();
            int updates = 0;
            float highest = 0.0f;
            while (animator.mAnimating && updates < 100) {
                animator.Update(3);
                highest = std::max(highest, animator.mStarScale.x);
                ++updates;
            }
            EXPECT_EQ(updates, expected[shrink]);
            EXPECT_FLOAT_EQ(animator.mStarScale.x, shrink != 0 ? 1.249916f : 1.2502961f);
            EXPECT_FLOAT_EQ(animator.mStarPosition.x, animator.mStarBase.x);
            EXPECT_FLOAT_EQ(animator.mStarPosition.y, animator.mStarBase.y);
            if (shrink == 0) {
                EXPECT_FLOAT_EQ(highest, 1.7f);
            }
        }
    });
}

TEST_F(HudGauges, FlourishPanelReadsItsDancersMessagesInOrder) {
    Run([&] {
        man->DisplayElement(-1, HUD_FLOURISH, tUniVar32(0), tUniVar32(0));
        auto* panel = Live<cHUDElement_FlourishElements>(1, HUD_FLOURISH);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->mDancer, 1);

        // A level change and a star loss in one update: the shrink wins,
        // started from the base values.
        FlourishLevelChangeMsg level;
        level.mDancer = 1;
        level.mLevelPlusOne = 1;
        StarLossMsg loss;
        loss.mPlayer = 1;
        ScoreStatusMsg score;
        score.mPlayer = 1;
        score.mStars = 9;
        FlourishStatusMsg other;  // dancer 0's: ignored
        other.mGaugeLevel = 1.5f;
        other.mStarLevel = 2;
        Post(level);
        Post(loss);
        Post(score);
        Post(other);
        Step();
        EXPECT_EQ(panel->mAnimator.mPhase, FlourishHudAnimator::kShrinkOut);
        EXPECT_FLOAT_EQ(panel->mAnimator.mProgress, 0.3000309f);
        EXPECT_FLOAT_EQ(panel->mAnimator.mStarScale.x,
                        1.249916f + (0.90015584f - 1.249916f) * 0.3000309f);
        EXPECT_EQ(panel->mStars, 9);
        EXPECT_FLOAT_EQ(panel->mGauge, 0.0f);
        EXPECT_EQ(panel->mStarLevel, 0);

        // 9 to 10 stars: the number's base moves at once, the drawn number
        // only when the next animation starts.
        for (int i = 0; i < 20; ++i) {
            Step();
        }
        ASSERT_FALSE(panel->mAnimator.mAnimating);
        const t2Vector drawn = panel->mAnimator.mNumberPosition;
        score.mStars = 10;
        Post(score);
        Step();
        EXPECT_EQ(panel->mAnimator.mDigits, 2);
        EXPECT_FLOAT_EQ(drawn.x, panel->mAnimator.mNumberPosition.x);
        Post(level);
        Step();
        EXPECT_FLOAT_EQ(panel->mAnimator.mNumberStart.x, panel->mAnimator.mNumberBase.x);
        EXPECT_FLOAT_EQ(panel->mAnimator.mNumberStartScale.x, 0.90010273f);
    });
}

TEST_F(HudGauges, MeterShowsTheGaugeFractionUnlessReady) {
    struct Case {
        int dancer;
        float gauge;
        int level;
        bool ready;
        int fillSlot;
        float fillWidth;  // drawn width of the fill
        float fillLeft;   // relative to the meter's left edge
    };
    const float w = 120.0f * 1.1495258f;
    const Case cases[] = {
        {0, 2.0f, 1, false, 77, 0.0f, 0.0f},                // a whole gauge: empty bar
        {0, 1.25f, 0, false, 78, 0.25f * w, 0.0f},          // chillin', a quarter in
        {1, 0.25f, 3, false, 76, 0.25f * w, 0.75f * w},     // from the right
        {1, 2.0f, 2, true, 76, 128.0f * 1.1495258f, 0.0f},  // ready: the whole picture
    };
    Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.gauge);
            man->DisplayElement(c.dancer, HUD_FLOURISH, tUniVar32(0), tUniVar32(0));
            FlourishStatusMsg status;
            status.mDancer = c.dancer;
            status.mGaugeLevel = c.gauge;
            status.mStarLevel = c.level;
            status.mReady = c.ready ? 1 : 0;
            Post(status);
            Step();
            graphics.quads.clear();
            man->Render();
            const std::vector<tQuad> fill = QuadsOf(c.fillSlot);
            const std::vector<tQuad> background = QuadsOf(c.fillSlot + 3);
            ASSERT_EQ(fill.size(), 1u);
            ASSERT_EQ(background.size(), 1u);
            EXPECT_NEAR(Width(fill[0]), c.fillWidth, 0.01f);
            if (!c.ready) {
                EXPECT_NEAR(Left(fill[0]) - Left(background[0]), c.fillLeft, 0.01f);
            }
            EXPECT_EQ(QuadsOf(75).size(), c.ready ? 1u : 0u);
            man->RemoveElement(c.dancer, HUD_FLOURISH);
            man->Update();
        }
    });
}

// Combo guide.

class HudCombo : public HudGauges {
protected:
    // A five-swing combo of dancer 0 beginning at 1000 ms and complete at
    // 7000 ms: swing windows of 1000 ms from 2000 ms. The player dances
    // each swing halfway through its window, the third one wrong.
    void SetUp() override {
        HudGauges::SetUp();
        Choreograph(player, target, kFiveSwingCombo, {true, true, false, true, true});
    }
    // Dancer 0's combo `id` beginning at 1000 ms and complete at 7000 ms,
    // its swings sharing the 5000 ms from 2000 ms; the player dances each
    // swing halfway through its window, right when `right[i]` says so (a
    // clap, which none of the combos asks for, otherwise).
    static void Choreograph(MoveTimeline& player, MoveTimeline& target, int id,
                            const std::vector<bool>& right) {
        const Sequence combo(id, kDancerFirst);
        target.AddIdle(0);
        target.AddSequenceBegin(combo, 1000);
        target.AddSequenceComplete(7000);
        target.AddIdle(100'000);
        player.AddIdle(0);
        player.AddSequenceBegin(combo, 1000);
        const int window = 5000 / static_cast<int>(right.size());
        for (size_t i = 0; i < right.size(); ++i) {
            const int at = 2000 + window * static_cast<int>(i) + window / 2;
            player.AddSwing(right[i] ? combo.GetSwing(static_cast<int>(i)) : SwingMove(5), at);
        }
        player.AddSequenceComplete(7000);
        player.AddIdle(100'000);
    }
    struct tFrame {
        int time;
        std::vector<std::pair<int32_t, int32_t>> sounds;
        float pulse;
        bool slide;
        float slideProgress;
        int32_t windowEnd;
    };
    // Runs the guide from 1000 ms in 50 ms updates until it ends (or 12 s).
    std::vector<tFrame> Play(MoveQuery& query, cHUDElement_ComboElements*& combo, bool hidden) {
        std::vector<tFrame> frames;
        query.MoveTo(1000);
        man->DisplayElement(0, HUD_COMBO, tUniVar32(3), tUniVar32(hidden ? 1 : 0));
        combo = Live<cHUDElement_ComboElements>(0, HUD_COMBO);
        if (combo == nullptr) {
            return frames;
        }
        for (int t = 1000; t < 12'000; t += 50) {
            query.MoveTo(t);
            dance.sounds.clear();
            cHUDElement_ComboElements* live = Live<cHUDElement_ComboElements>(0, HUD_COMBO);
            if (live == nullptr) {
                break;
            }
            Step();
            // A guide whose timer ran out is deleted by the next list walk
            // (the render's), so its state is read first.
            frames.push_back({t, dance.sounds, live->mPulse, live->mSlideRunning != 0,
                              live->mSlideProgress, live->mWindowEnd});
            if (t == 6900) {
                std::copy(std::begin(live->mElements), std::end(live->mElements),
                          std::begin(atLastWindow));
            }
            graphics.quads.clear();
            man->Render();
            if (!hidden && !graphics.quads.empty()) {
                drawn = true;
            }
            for (const tQuad& quad : graphics.quads) {
                EXPECT_NE(quad.texture, kTextureBase + 150);
                EXPECT_GE(quad.texture, kTextureBase);
            }
        }
        return frames;
    }
    // Each sound the guide played, with the time of its update.
    static std::vector<std::pair<int, int32_t>> Heard(const std::vector<tFrame>& frames) {
        std::vector<std::pair<int, int32_t>> heard;
        for (const tFrame& f : frames) {
            for (const auto& s : f.sounds) {
                heard.push_back({f.time, s.second});
            }
        }
        return heard;
    }

    MoveTimeline player;
    MoveTimeline target;
    bool drawn = false;
    // The sub-elements as the last window closes.
    cHUDElement_ComboElements::Element atLastWindow[cHUDElement_ComboElements::kNumElements];
};

TEST_F(HudCombo, FiveSwingsGradedWithSoundsAndBadges) {
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        cHUDElement_ComboElements* combo = nullptr;
        const std::vector<tFrame> frames = Play(query, combo, false);
        ASSERT_FALSE(frames.empty());
        const std::vector<std::pair<int, int32_t>> heard = Heard(frames);
        // Right swings 17 (positioned), the wrong one 20, and with the last
        // right swing the finishing 21 (without position) in the same update.
        const std::vector<std::pair<int, int32_t>> expected = {{2550, 17}, {3550, 17}, {4550, 20},
                                                               {5550, 17}, {6550, 17}, {6550, 21}};
        EXPECT_EQ(heard, expected);
        EXPECT_TRUE(drawn);

        // Badges 0-4 and circles 6-10 in use; the sixth of each never.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(atLastWindow[i].shown, 1) << i;
            EXPECT_EQ(atLastWindow[6 + i].shown, 1) << i;
            EXPECT_EQ(atLastWindow[i].texture, i == 2 ? 110 : 111) << i;
        }
        EXPECT_EQ(atLastWindow[5].shown, 0);
        EXPECT_EQ(atLastWindow[11].shown, 0);

        // After the last window: circles switched to the grades, then the
        // element ends two beats (1 s = 60 updates at 50 ms steps) later.
        EXPECT_NEAR(frames.back().time, 7000 + 60 * 50, 50);
    });
    dance.query[0] = nullptr;
}

// The finishing sound comes with the last swing, right or wrong, when the
// right swings are at least as many as the wrong ones: a tie finishes.
TEST_F(HudCombo, TheLastSwingFinishesWhenRightSwingsAreAtLeastAsManyAsWrongOnes) {
    // Sequence 0: a four-swing combo, windows of 1250 ms from 2000 ms, each
    // graded in the first update after its swing halfway through.
    constexpr int kFourSwingCombo = 0;
    constexpr int kRight = 17;
    constexpr int kWrong = 20;
    constexpr int kFinished = 21;
    struct Case {
        const char* what;
        std::vector<bool> right;
        std::vector<int32_t> lastSounds;  // in the update of the last swing
    };
    const Case cases[] = {
        {"wrong, wrong, right, right", {false, false, true, true}, {kRight, kFinished}},
        {"right, right, wrong, wrong", {true, true, false, false}, {kWrong, kFinished}},
        {"wrong, wrong, wrong, right", {false, false, false, true}, {kRight}},
        {"right, right, right, wrong", {true, true, true, false}, {kWrong, kFinished}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveTimeline comboPlayer;
        MoveTimeline comboTarget;
        Choreograph(comboPlayer, comboTarget, kFourSwingCombo, c.right);
        MoveQuery query(comboPlayer, comboTarget);
        dance.query[0] = &query;
        Run([&] {
            cHUDElement_ComboElements* combo = nullptr;
            const std::vector<tFrame> frames = Play(query, combo, false);
            ASSERT_FALSE(frames.empty());
            const std::vector<std::pair<int, int32_t>> heard = Heard(frames);
            std::vector<std::pair<int, int32_t>> expected;
            for (int i = 0; i < 3; ++i) {
                expected.push_back(
                    {2650 + 1250 * i, c.right[static_cast<size_t>(i)] ? kRight : kWrong});
            }
            for (const int32_t sound : c.lastSounds) {
                expected.push_back({6400, sound});
            }
            EXPECT_EQ(heard, expected);
        });
        dance.query[0] = nullptr;
    }
}

TEST_F(HudCombo, PieTurnsIntoTheSlideAtNinetyPercentAndTheSlideEndsWithTheWindow) {
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        cHUDElement_ComboElements* combo = nullptr;
        const std::vector<tFrame> frames = Play(query, combo, false);
        // Swing 1's window is [3000, 4000): the slide starts at 3900 and
        // ends at 4000.
        bool sawStart = false;
        for (size_t i = 1; i < frames.size(); ++i) {
            if (frames[i].time == 3900) {
                EXPECT_FALSE(frames[i - 1].slide);
                EXPECT_TRUE(frames[i].slide);
                sawStart = true;
            }
            if (frames[i].time == 3950) {
                EXPECT_FLOAT_EQ(frames[i].slideProgress, 0.5f);
            }
            if (frames[i].time == 4000) {
                EXPECT_FALSE(frames[i].slide);
                EXPECT_FLOAT_EQ(frames[i].slideProgress, 1.0f);
            }
        }
        EXPECT_TRUE(sawStart);

        // The circle pulses between its bounds a step at a time (shorter
        // where a bound cuts the step).
        float low = 10.0f, high = 0.0f;
        for (size_t i = 1; i < frames.size() && frames[i].time < 7000; ++i) {
            low = std::min(low, frames[i].pulse);
            high = std::max(high, frames[i].pulse);
            const float step = std::fabs(frames[i].pulse - frames[i - 1].pulse);
            EXPECT_GT(step, 0.0f) << frames[i].time;
            EXPECT_LE(step, 0.011998133f + 1e-6f) << frames[i].time;
        }
        EXPECT_FLOAT_EQ(low, cHUDElement_ComboElements::kPulseLow);
        EXPECT_FLOAT_EQ(high, cHUDElement_ComboElements::kPulseHigh);
    });
    dance.query[0] = nullptr;
}

TEST_F(HudCombo, HiddenGuideFollowsSilentlyAndEndsByItsTimer) {
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        cHUDElement_ComboElements* combo = nullptr;
        const std::vector<tFrame> frames = Play(query, combo, true);
        ASSERT_FALSE(frames.empty());
        for (const tFrame& f : frames) {
            EXPECT_TRUE(f.sounds.empty()) << f.time;
        }
        EXPECT_FALSE(drawn);
        EXPECT_EQ(atLastWindow[4].texture, 111);  // graded all the same
        EXPECT_NEAR(frames.back().time, 7000 + 60 * 50, 50);
    });
    dance.query[0] = nullptr;
}

TEST_F(HudCombo, UnknownPicturesAreNotDrawn) {
    Run([&] {
        man->DisplayElement(0, HUD_COMBO, tUniVar32(9), tUniVar32(0));
        auto* combo = Live<cHUDElement_ComboElements>(0, HUD_COMBO);
        ASSERT_NE(combo, nullptr);
        // A level outside 1-5 and an invalid swing leave slot 150.
        combo->ShowCurrentMoveLevel(9);
        combo->ShowUpcomingMove(SwingMove(7));
        combo->ShowCircle(cHUDElement_ComboElements::kCircleNormal);
        for (int i = 0; i < 6; ++i) {
            combo->mElements[i].shown = 1;
        }
        graphics.quads.clear();
        man->Render();
        ASSERT_EQ(graphics.quads.size(), 1u);  // only the circle has a picture
        EXPECT_EQ(graphics.quads[0].texture, kTextureBase + 143);
    });
}

// Editor meters and the flash.

TEST_F(HudGauges, MeterBarAndPercentage) {
    char16_t text[32];
    cHUDElement_DanceMeters::FormatPercent(0.456f, text, 32);
    EXPECT_EQ(std::u16string(text), u"46 %");
    cHUDElement_DanceMeters::FormatPercent(1.3f, text, 32);
    EXPECT_EQ(std::u16string(text), u"130 %");

    struct Case {
        int player;
        float value;
        float left;  // relative to the bar's left end
        float width;
    };
    const Case cases[] = {
        {0, 1.3f, 0.0f, 120.0f}, {1, 0.25f, 90.0f, 30.0f}, {0, -0.5f, 0.0f, 0.0f}};
    Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            man->DisplayElement(c.player, HUD_DANCEMETERS, tUniVar32(0), tUniVar32(0));
            DanceMetersMsg msg;
            msg.mDancer = c.player;
            msg.mPerformanceRatio = c.value;
            msg.mLowAtHalfTime = 1;
            Post(msg);
            Step();
            graphics.quads.clear();
            man->Render();
            const std::vector<tQuad> frames = QuadsOf(cHUDElement_DanceMeters::kMeterBad);
            const std::vector<tQuad> bars = QuadsOf(cHUDElement_DanceMeters::kProgressBad);
            ASSERT_EQ(bars.size(), 1u);
            ASSERT_EQ(frames.size(), 1u);
            const float frameLeft = Left(frames[0]) + (128.0f - 120.0f) * 0.5f;
            EXPECT_NEAR(Left(bars[0]) - frameLeft, c.left, 0.01f);
            EXPECT_NEAR(Width(bars[0]), c.width, 0.01f);
            man->RemoveElement(c.player, HUD_DANCEMETERS);
            man->Update();
        }
    });
}

TEST_F(HudGauges, FlashShowsForHalfASecondOverTheUpcomingMoveIcon) {
    Run([&] {
        PlaceDancer(0, t2Vector(300.0f, 200.0f), 320.0f, 480.0f);
        game.songTime = 10.0f;
        man->DisplayElement(0, HUD_FLASH, tUniVar32(0), tUniVar32(0));
        auto* flash = Live<cHUDElement_Flash>(0, HUD_FLASH);
        ASSERT_NE(flash, nullptr);
        EXPECT_FALSE(flash->mVisible);
        man->DisplayElement(0, HUD_FLASH, tUniVar32(0), tUniVar32(1));
        ASSERT_TRUE(flash->mVisible);
        // No upcoming-move icon: nothing drawn even while visible.
        man->Render();
        EXPECT_TRUE(QuadsOf(cHUDElement_Flash::kFlashSlot).empty());

        man->DisplayElement(0, HUD_UPCOMINGMOVEICON, tUniVar32(0), tUniVar32(0));
        man->Update();
        man->Render();
        const std::vector<tQuad> drawn = QuadsOf(cHUDElement_Flash::kFlashSlot);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_FLOAT_EQ(Width(drawn[0]), 128.0f * 1.5f);
        EXPECT_FLOAT_EQ(Left(drawn[0]), 300.0f - 96.0f);

        game.songTime = 10.5f;
        man->Update();
        EXPECT_TRUE(flash->mVisible);
        game.songTime = 10.51f;
        man->Update();
        EXPECT_FALSE(flash->mVisible);
    });
}

}  // namespace
}  // namespace hudtest
