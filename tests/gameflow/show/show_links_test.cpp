// The show's neighbours reach the show manager: the front end's mode
// managers (the natives' show calls) and the scorers' result links.

#include "gamedata/backend/GameBE.h"
#include "gameflow/events/tutorial_binding.h"
#include "gameflow/score/score_links.h"
#include "gameflow/show/cStarShowMan.h"
#include "show_fixture.h"

namespace {

TEST_F(ShowTest, TheModeManagersRunTheShowOnTheRecordTheyAreGiven) {
    MakeProfile(0, kCharacterKit, 1);
    cTutorialModeBinding binding;
    tStarShow show = MakeShow(1, 1, {kGameTypeDance, kGameTypeDance});
    binding.GenerateEvents(show);
    EXPECT_TRUE(cStarShowMan::mIsReady);
    EXPECT_EQ(show.contestantCount, 4);
    // The first step after GenerateEvents lands on challenge 0.
    EXPECT_TRUE(binding.GoToNextChallenge(show));
    EXPECT_EQ(show.currentChallenge, 0);
    EXPECT_FALSE(binding.GoToNextEvent(show));
    cGameBE::setStarShow(show);
    const std::string key = binding.JudgeComments().c_str();
    // A rfind from position 0 is a starts-with test. The rest of the key is left out because its
    // number is drawn at random. The 0 is the variant for an event without a score.
    EXPECT_EQ(key.rfind("~DESC_JC_SELMA_DANCE_0_", 0), 0u) << key;
    binding.ClearStarShow();
    EXPECT_FALSE(cStarShowMan::mIsReady);
}

TEST_F(ShowTest, TheScorersResultsReachTheShow) {
    MakeProfile(0, kCharacterKit, 2);
    tStarShow show = MakeShow(1, 1, {kGameTypeDance});
    cStarShowMan::GenerateEvents(show);
    ASSERT_TRUE(cStarShowMan::GoToNextChallenge(show));
    tChallenge& challenge = show.challenges[0];
    // Level 2 equals the profile's level, so the modifier is 0 and 64 passes unchanged into all
    // three scores. Level 1 would take off 5.
    challenge.events[challenge.currentEvent].choreography.level = 2;
    challenge.events[challenge.currentEvent].songId = 7;
    cGameBE::setStarShow(show);

    iScoreLinks links;
    links.ShowSetEventResults(tEventResults{0, 0, 0, 64});
    links.ShowFinalizeEventResults();
    // The links are given no show, so the outcome is read back from the record in cGameBE, not
    // from the local show.
    const tStarShow after = cGameBE::getStarShow();
    const tChallengeEvent& event = after.challenges[0].events[challenge.currentEvent];
    EXPECT_EQ(event.score[0], 64);
    EXPECT_EQ(event.adjustedScore[0], 64);
    EXPECT_EQ(event.finalScore[0], 64);
    EXPECT_EQ(after.contestants[0].stats.averageScore, 64);
}

}  // namespace
