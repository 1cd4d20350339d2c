// The dance feedback words: the controller's priorities, its groovy grading
// over real move timelines and a scripted bus, practice and end of song;
// the word element's size, bracket and smoothing.

#include <cmath>
#include <vector>

#include "hud/DanceFeedbackHud.h"
#include "hud/HUDElement_DanceFeedback.h"
#include "hud_feedback_fakes.h"

namespace hudtest {
namespace {

using Kind = DanceFeedbackHud::DanceFeedbackElement;

class HudFeedback : public HudFeedbackTest {
protected:
    // The shown word of a dancer: (kind, text id) of its live element, or
    // (-1, -1) when there is none.
    std::pair<int, int> Word(int dancer) {
        const auto* word = Live<cHUDElement_DanceFeedback>(dancer, HUD_DANCEFEEDBACK);
        return word != nullptr ? std::pair<int, int>(word->mKind, word->mTextId)
                               : std::pair<int, int>(-1, -1);
    }
    // One game update: the bus turns over, the controller runs, and the
    // lists drop removed elements. Returns the GroovyFeedbackMsgs the
    // controller read (posted by the previous update).
    int Step(DanceFeedbackHud& hud) {
        bus.Update();
        const int graded = Readable<GroovyFeedbackMsg>();
        hud.Update();
        man->Update();
        return graded;
    }
    // A target groovy from 1000 ms to the next icon event at 5000 ms.
    void GroovyTarget(MoveTimeline& target, bool followedByAnother = true) {
        target.AddIdle(0);
        target.AddGroovy(GroovyMove(0), 1000);
        if (followedByAnother) {
            target.AddGroovy(GroovyMove(1), 5000);
        }
        target.AddIdle(100'000);
    }

    MoveTimeline player;
    MoveTimeline target;
};

TEST_F(HudFeedback, PriorityDecidesWhichWordShows) {
    target.AddIdle(0);
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        hud.ShowElement(Kind::kGroovyFeedback, 8, 0, 1.0f);
        EXPECT_EQ(Word(0), std::make_pair(2, 8));
        // The flourish word displaces it, and no groovy word gets past it.
        hud.ShowElement(Kind::kFlourishLevel, 19, 0, 1.0f);
        man->Update();
        EXPECT_EQ(Word(0), std::make_pair(0, 19));
        EXPECT_EQ(hud.mShown[Kind::kGroovyFeedback][0], 0);
        hud.ShowElement(Kind::kGroovyFeedback, 9, 0, 1.0f);
        man->Update();
        EXPECT_EQ(Word(0), std::make_pair(0, 19));
        EXPECT_FALSE(hud.CanShowElement(Kind::kGroovyFeedback, 0));
        EXPECT_TRUE(hud.CanShowElement(Kind::kGroovyFeedback, 1));

        // Dancer 1: a combo word refuses an edition hint; a new combo word
        // removes a page word or a hint shown before it.
        hud.ShowElement(Kind::kComboFeedback, 0, 1, 1.0f);
        hud.ShowElement(Kind::kEditionHint, 21, 1, 1.0f);
        man->Update();
        EXPECT_EQ(Word(1), std::make_pair(3, 0));
        for (const int kind : {Kind::kPageFeedback, Kind::kEditionHint}) {
            SCOPED_TRACE(kind);
            hud.UnshowElement(Kind::kComboFeedback, 1);
            hud.ShowElement(kind, 9, 1, 1.0f);
            man->Update();
            ASSERT_EQ(Word(1), std::make_pair(kind, 9));
            hud.ShowElement(Kind::kComboFeedback, 1, 1, 1.0f);
            man->Update();
            EXPECT_EQ(hud.mShown[kind][1], 0);
            EXPECT_EQ(Word(1), std::make_pair(3, 1));
        }
        EXPECT_EQ(List(1).NumElements(), 1);
    });
}

TEST_F(HudFeedback, TwoWordsInOneUpdateTheSecondReplacesTheFirst) {
    target.AddIdle(0);
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        SequenceCompleteMsg perfect;
        perfect.mResult = SequenceCompleteMsg::kPerfect;
        SequenceCompleteMsg failed;
        failed.mResult = SequenceCompleteMsg::kFailed;
        Post(perfect);
        Post(failed);
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(3, 2));
        EXPECT_EQ(List(0).NumElements(), 1);

        // A page word (larger kind) in the same update as a combo word is
        // refused; one for dancer 5 is ignored.
        SequenceCompleteMsg approved;
        approved.mResult = SequenceCompleteMsg::kApproved;
        PageMsg page;
        page.mGrade = 3;
        PageMsg stray;
        stray.mPlayer = 5;
        Post(approved);
        Post(page);
        Post(stray);
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(3, 1));
        EXPECT_EQ(hud.mShown[Kind::kPageFeedback][0], 0);
    });
}

TEST_F(HudFeedback, GroovyStartedInThePastClosesOneSectionPerUpdate) {
    GroovyTarget(target);
    player.AddIdle(0);
    MoveQuery query(player, target);
    query.MoveTo(3500);  // 62.5 % into the groovy
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        Step(hud);
        EXPECT_EQ(hud.mGroovy[0].section, 1);
        EXPECT_FLOAT_EQ(hud.mGroovy[0].start, 1000.0f);
        EXPECT_FLOAT_EQ(hud.mGroovy[0].length, 4000.0f);
        Step(hud);
        EXPECT_EQ(hud.mGroovy[0].section, 2);
        EXPECT_EQ(hud.mGroovy[0].scores[0], 2);
        EXPECT_EQ(hud.mGroovy[0].scores[1], 2);
        Step(hud);  // 0.625 < 0.75: a sample of the third quarter
        EXPECT_EQ(hud.mGroovy[0].section, 2);
        EXPECT_FLOAT_EQ(hud.mGroovy[0].samples, 1.0f);
    });
}

TEST_F(HudFeedback, OneGradePerGroovyAtThreeQuartersWithTheSumOfThreeSections) {
    // The player dances the groovy at the song's tempo: every sample is 1.0.
    GroovyTarget(target);
    player.AddIdle(0);
    player.AddGroovy(GroovyMove(0), 1000);
    player.AddIdle(100'000);
    MoveQuery query(player, target);
    query.m_playerTempo = 120.0f;
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        int graded = 0;
        int gradedAt = -1;
        for (int t = 1100; t < 5000; t += 100) {
            query.MoveTo(t);
            query.m_playerTempo = 120.0f;
            ASSERT_EQ(query.GetGroovyStatus(), MoveQuery::kGroovyGood);
            const int n = Step(hud);
            if (n != 0 && gradedAt < 0) {
                gradedAt = t;
                // The grade shows at once as the top groovy word.
                EXPECT_EQ(Word(0), std::make_pair(2, 8));
            }
            graded += n;
        }
        graded += Step(hud);
        EXPECT_EQ(graded, 1);
        EXPECT_EQ(gradedAt, 4100);  // read one update after 4000 ms
        EXPECT_EQ(hud.mGroovy[0].scores[0] + hud.mGroovy[0].scores[1] + hud.mGroovy[0].scores[2],
                  9);
        EXPECT_EQ(hud.mGroovy[0].section, 3);
    });
}

TEST_F(HudFeedback, GradesFollowTheSectionAverages) {
    struct Case {
        float tempo;  // of the player's groovy; 0 dances none
        int id;       // the word shown
    };
    // Far off counts 0.75 (section 3); no groovy 0 (section 0).
    const Case cases[] = {{120.0f, 8}, {0.0f, 8}, {-1.0f, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        MoveTimeline playerTimeline;
        MoveTimeline targetTimeline;
        GroovyTarget(targetTimeline);
        playerTimeline.AddIdle(0);
        if (c.tempo >= 0.0f) {
            playerTimeline.AddGroovy(GroovyMove(0), 1000);
        }
        playerTimeline.AddIdle(100'000);
        MoveQuery query(playerTimeline, targetTimeline);
        query.m_playerTempo = c.tempo;
        dance.query[0] = &query;
        Run([&] {
            DanceFeedbackHud hud(false, false, false);
            for (int t = 1100; t <= 4200; t += 100) {
                query.MoveTo(t);
                query.m_playerTempo = c.tempo;
                Step(hud);
            }
            EXPECT_EQ(Word(0), std::make_pair(2, c.id));
        });
        dance.query[0] = nullptr;
    }
}

TEST_F(HudFeedback, NoFurtherIconEventMeansNoGrade) {
    GroovyTarget(target, false);
    player.AddIdle(0);
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        int graded = 0;
        for (int t = 1100; t < 20'000; t += 250) {
            query.MoveTo(t);
            graded += Step(hud);
        }
        EXPECT_EQ(graded, 0);
        EXPECT_GT(hud.mGroovy[0].length, 20'000.0f);
    });
}

TEST_F(HudFeedback, BothDancersAreGradedOnTheFirstDancersClock) {
    GroovyTarget(target);
    player.AddIdle(0);
    MoveTimeline player2;
    MoveTimeline target2;
    GroovyTarget(target2);
    player2.AddIdle(0);
    MoveQuery first(player, target);
    MoveQuery second(player2, target2);
    first.MoveTo(3500);
    second.MoveTo(1500);  // its own clock is only 12.5 % in
    dance.query[0] = &first;
    dance.query[1] = &second;
    Run([&] {
        DanceFeedbackHud hud(true, false, false);
        Step(hud);
        Step(hud);
        EXPECT_EQ(hud.mGroovy[1].section, 2);
        EXPECT_FLOAT_EQ(hud.mGroovy[1].progress, 0.625f);
    });
}

TEST_F(HudFeedback, PracticeShowsEachStatusChangeForFourBeats) {
    game.gameType = 17;
    target.AddIdle(0);
    target.AddGroovy(GroovyMove(0), 1000);
    target.AddIdle(100'000);
    player.AddIdle(0);
    player.AddGroovy(GroovyMove(0), 3000);
    player.AddIdle(100'000);
    MoveQuery query(player, target);
    query.m_playerTempo = 120.0f;
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        query.MoveTo(1500);
        Step(hud);
        ASSERT_EQ(Word(0), std::make_pair(2, 17));  // no groovy from the player
        const cHUDElement* shown = List(0).GetElement(HUD_DANCEFEEDBACK);
        for (int t = 1600; t < 2500; t += 100) {
            query.MoveTo(t);
            Step(hud);
        }
        EXPECT_EQ(List(0).GetElement(HUD_DANCEFEEDBACK), shown);  // the same word
        query.MoveTo(3200);
        query.m_playerTempo = 120.0f;
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(2, 12));
        EXPECT_EQ(hud.mHideTime[0], 3200 + 4 * 500);
        query.MoveTo(5199);
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(2, 12));
        query.MoveTo(5200);
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(-1, -1));
        EXPECT_EQ(hud.mCurrentKind[0], Kind::kNoElement);
    });
}

TEST_F(HudFeedback, WordsEndAtTheLastBeatUnlessTheSoundtrackLoops) {
    target.AddIdle(0);
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud once(false, false, false);
        DanceFeedbackHud looping(false, false, true);
        EXPECT_FLOAT_EQ(once.mLastBeatTime, 239.5f);
        once.ShowElement(Kind::kComboFeedback, 0, 0, 100.0f);
        game.songTime = 239.5f;
        Step(once);
        looping.Update();
        EXPECT_TRUE(once.mFinished);
        EXPECT_FALSE(looping.mFinished);
        EXPECT_EQ(Word(0), std::make_pair(-1, -1));
        FlourishLevelChangeMsg level;
        level.mLevelPlusOne = 1;
        Post(level);
        Step(once);
        EXPECT_EQ(Word(0), std::make_pair(-1, -1));
    });
}

TEST_F(HudFeedback, EditionHintsShowOnceAndGoWhenTheMetersCalm) {
    game.gameType = 64;
    target.AddIdle(0);
    MoveQuery query(player, target);
    dance.query[0] = &query;
    Run([&] {
        DanceFeedbackHud hud(false, false, false);
        DanceMetersMsg meters;
        meters.mGroovyMeter = 2;
        meters.mSequenceMeter = 2;
        Post(meters);
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(6, 23));  // the combo hint comes first
        const cHUDElement* shown = List(0).GetElement(HUD_DANCEFEEDBACK);
        Post(meters);
        Step(hud);
        EXPECT_EQ(List(0).GetElement(HUD_DANCEFEEDBACK), shown);
        Post(DanceMetersMsg());
        Step(hud);
        EXPECT_EQ(Word(0), std::make_pair(-1, -1));
        EXPECT_EQ(hud.mLastEditionHint[0], DanceFeedbackHud::kNoText);
    });
}

// The word element.

class HudFeedbackWord : public HudFeedback {
protected:
    cHUDElement_DanceFeedback* Show(int dancer, int kind, int textId) {
        man->DisplayElement(dancer, HUD_DANCEFEEDBACK, tUniVar32(kind), tUniVar32(textId));
        return Live<cHUDElement_DanceFeedback>(dancer, HUD_DANCEFEEDBACK);
    }
};

TEST_F(HudFeedbackWord, SizeFollowsTheDancerWithinItsBounds) {
    struct Case {
        int kind;
        int textId;
        float dancerScale;
        float expected;
    };
    const float kMin = cHUDElement_DanceFeedback::kMinScale;
    const Case cases[] = {
        {0, 20, 1.0f, 1.11f},             // the top flourish word at full size
        {2, 8, 0.9f, 0.9f},               // AWESOME follows the dancer
        {2, 8, 0.5f, 0.85008216f},        // but never below the floor
        {3, 5, 1.0f, 0.85008216f},        // an id without a size: the floor
        {1, 9, 1.0f, 0.0f},               // a combo name without a size: nothing
        {1, 3, 0.2f, 0.9512489f * kMin},  // a tiny dancer counts as the minimum
        {1, 3, 1.7f, 0.9512489f},         // a huge one as 1.0
        {6, 21, 0.5f, 0.90083647f * 0.5f},
        {7, 8, 0.2f, 0.9f},
    };
    Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind * 100 + c.textId);
            cHUDElement_DanceFeedback* word = Show(0, c.kind, c.textId);
            ASSERT_NE(word, nullptr);
            word->mFollower.mSmoothedScale = c.dancerScale;
            EXPECT_FLOAT_EQ(word->WordScale(), c.expected);
            man->RemoveElement(0, HUD_DANCEFEEDBACK);
            man->Update();
        }
    });
}

TEST_F(HudFeedbackWord, WordsStayBelowTheScreenTopButLoweredOnesAreNotClamped) {
    dance.twoDancers = true;
    Run([&] {
        // Dancers at full size (320 × 480 on 640 × 480) near the top.
        PlaceDancer(0, t2Vector(200.0f, 40.0f), 320.0f, 480.0f);
        PlaceDancer(1, t2Vector(400.0f, 40.0f), 320.0f, 480.0f);
        cHUDElement_DanceFeedback* first = Show(0, 2, 8);
        cHUDElement_DanceFeedback* second = Show(1, 2, 8);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const float h = 10.0f * 1.0f;  // the font's average height × scale 1.0
        EXPECT_EQ(first->mLowered, 0);
        EXPECT_EQ(second->mLowered, 1);
        EXPECT_FLOAT_EQ(first->mPosition.y, h * 0.5f + 70.89435f);
        EXPECT_FLOAT_EQ(first->mPosition.x, 200.0f);
        EXPECT_FLOAT_EQ(second->mPosition.y, 40.0f - 240.0f + h);

        // Combo words clamp the same way from the unscaled height.
        cHUDElement_DanceFeedback word;
        word.mFollower.mSmoothedTarget = t2Vector(100.0f, 400.0f);
        EXPECT_FLOAT_EQ(word.GetBracketedFeedbackPosition(h).y, 400.0f - 240.0f - h);
    });
}

TEST_F(HudFeedbackWord, FlourishAndGroovyWordsLagByTheMeanOfTwentySamples) {
    Run([&] {
        PlaceDancer(0, t2Vector(100.0f, 300.0f), 320.0f, 480.0f);
        cHUDElement_DanceFeedback* word = Show(0, 0, 19);
        ASSERT_NE(word, nullptr);
        // The dancer's follower jumps 60 pixels right: each render adds one
        // sample, and the word reaches it only after twenty.
        word->mFollower.mSmoothedTarget.x = 160.0f;
        std::vector<float> xs;
        for (int i = 0; i < 25; ++i) {
            word->Render();
            xs.push_back(word->mPosition.x);
        }
        EXPECT_FLOAT_EQ(xs[0], 100.0f + 60.0f / 2.0f);
        EXPECT_FLOAT_EQ(xs[9], 100.0f + 60.0f * 10.0f / 11.0f);
        EXPECT_FLOAT_EQ(xs[18], (100.0f + 19.0f * 160.0f) / 20.0f);  // the ring is full
        EXPECT_FLOAT_EQ(xs[19], 160.0f);  // and its first sample is overwritten
        EXPECT_EQ(word->mSampleCount, 20u);

        // A combo word follows directly.
        cHUDElement_DanceFeedback* combo = Show(1, 3, 0);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->mSampleCount, 0u);
    });
}

TEST_F(HudFeedbackWord, DrawsItsLocalisedTextExceptForReservedKinds) {
    Run([&] {
        PlaceDancer(0, t2Vector(100.0f, 300.0f), 320.0f, 480.0f);
        for (const int kind : {4, 5, 2, 7}) {
            graphics.texts.clear();
            cHUDElement_DanceFeedback* word = Show(0, kind, 8);
            ASSERT_NE(word, nullptr);
            man->Render();
            // "HUD_FEEDBACK_GROOVY_0" is 21 glyphs, drawn outline and fill.
            EXPECT_EQ(graphics.texts.empty(), kind == 4 || kind == 5) << kind;
            man->RemoveElement(0, HUD_DANCEFEEDBACK);
            man->Update();
        }
    });
}

}  // namespace
}  // namespace hudtest
