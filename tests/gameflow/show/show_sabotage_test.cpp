// The show's sabotage option reaching the events a karaoke challenge queues:
// switched off, none of them ever rolls; switched on, each rolls every
// 12.5 s of song as the sabotage manager's own tests describe.

#include <vector>

#include "core/hash/Random.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/show/cStarShowMan.h"
#include "karaoke_scoring/karaoke_fixture.h"
#include "show_fixture.h"

namespace {

using karaoketest::FakeScoreLinks;
using karaoketest::PostedMessages;
using karaoketest::RecordingSounds;

TEST_F(ShowTest, AKaraokeChallengesEventsFollowTheSabotageOption) {
    for (int32_t slot = 0; slot < 4; ++slot) {
        MakeProfile(slot, static_cast<eCharacter>(slot), 1);
    }
    FakeScoreLinks links;
    RecordingSounds sounds;
    SetScoreLinks(&links);
    SetControlGame(&sounds);
    support::RunWithEngineHeap([&] {
        // One note held from 2 s to 300 s: every window is singable.
        support::ChartFixture fixture;
        fixture.vertices.push_back({2000.0f, 1, 64});
        fixture.vertices.push_back({300000.0f, 0, 64});
        const std::vector<uint8_t> image = fixture.Image();
        Audio::cSongInfo chart;
        ASSERT_TRUE(chart.LoadImage(image.data(), image.size()));
        links.chart = &chart;

        // The option off first: a manager left on by default would roll.
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(enabled ? "sabotages on" : "sabotages off");
            cCommonBE::Data.persist.showSabotagesEnabled = enabled;
            VKsrand(5);
            tStarShow show = MakeShow(4, 2, {kGameTypeKaraokeCoop});
            cStarShowMan::GenerateEvents(show);
            ASSERT_TRUE(cStarShowMan::GoToNextChallenge(show));
            cStarShowMan::LaunchNextChallenge(show);
            cGameFlowMan* flow = cGameFlowMan::get();
            ASSERT_NE(flow->m_sequence, nullptr);
            ASSERT_EQ(flow->m_sequence->m_eventCount, 2) << "two pairs of humans";
            for (int32_t e = 0; e < flow->m_sequence->m_eventCount; ++e) {
                auto* karaoke = dynamic_cast<cKaraokeEvent*>(flow->m_sequence->m_events[e]);
                ASSERT_NE(karaoke, nullptr) << "event " << e;
                cSabotageManager& manager = karaoke->m_sabotageManager;
                EXPECT_EQ(manager.m_bEnabled, enabled) << "event " << e;

                // Both contestants at a level whose every roll succeeds.
                manager.setContestantStats(0, 1, 9, false);
                manager.setContestantStats(1, 1, 9, false);
                karaoke->m_state = kEventPlaying;
                PostedMessages<SabotageMsg>();
                size_t announced = 0;
                for (float t = 0.0f; t <= 60.0f; t += 1.0f / 60.0f) {
                    links.songSeconds = t;
                    manager.update();
                    announced += PostedMessages<SabotageMsg>().size();
                }
                EXPECT_EQ(announced, enabled ? 4u : 0u) << "event " << e;
                if (!enabled) {
                    EXPECT_EQ(manager.m_lastRollTime, -1.0f) << "event " << e << " rolled";
                }
            }
            flow->setSequence(nullptr);
        }
        links.chart = nullptr;
    });
    SetControlGame(nullptr);
    SetScoreLinks(nullptr);
}

}  // namespace
