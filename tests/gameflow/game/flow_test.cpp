// The event sequence and the flow singleton, and the events' own setup.

#include <gtest/gtest.h>

#include "dance/moves/move_services.h"

#include "characters/anim/anim_game_event.h"
#include "game_fakes.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/game_service_links.h"
#include "hud/hud_services.h"

namespace game_test {
namespace {

class FlowTest : public ::testing::Test {
protected:
    FlowTest() { cMissionControl::construct(nullptr); }
    ~FlowTest() override {
        cGameFlowMan::get()->purge();
        cGameFlowMan::get()->m_nextSequence = nullptr;
        cMissionControl::destroy();
    }

    // A sequence of `count` events handed to the flow and started.
    cGameEventSequence* Start(int count, TestEvent** events) {
        auto* sequence = new cGameEventSequence();
        sequence->m_stage = static_cast<eStage>(3);
        for (int i = 0; i < count; ++i) {
            events[i] = new TestEvent(i == 1 ? kGameTypeKaraokeSolo : kGameTypeDance);
            EXPECT_TRUE(sequence->addEvent(events[i]));
        }
        cGameFlowMan* flow = cGameFlowMan::get();
        flow->setSequence(sequence);
        flow->init();
        flow->start();
        return sequence;
    }

    InstalledFakes fakes;
};

// The editor's Dance again starts its new sequence from the end screen's
// script, which runs inside the old sequence's event: that sequence stays
// whole while the overlay's exit is pending and goes when the exit restarts
// the flow, or at an update once no exit is pending.
TEST_F(FlowTest, ASequenceReplacedFromTheOverlayLivesUntilTheOverlayHasExited) {
    TestEvent* events[1] = {};
    cGameEventSequence* old = Start(1, events);
    cGameFlowMan* flow = cGameFlowMan::get();
    flow->update();
    auto* next = new cGameEventSequence();
    auto* again = new TestEvent();
    next->addEvent(again);

    flow->replaceSequenceFromOverlay(next);
    EXPECT_EQ(flow->m_sequence, next);
    EXPECT_EQ(flow->m_retiredSequence, old);
    fakes.services.mExitPending = true;
    flow->update();
    EXPECT_EQ(flow->m_retiredSequence, old);
    EXPECT_EQ(events[0]->mPurges, 0);
    EXPECT_EQ(old->m_currentEvent, events[0]);

    fakes.services.mExitPending = false;
    flow->restart();
    EXPECT_EQ(flow->m_retiredSequence, nullptr);
    EXPECT_EQ(flow->getCurrentEvent(), again);
    EXPECT_EQ(again->mInits, 1);

    // Without an overlay exit the replaced sequence goes at the next update.
    auto* third = new cGameEventSequence();
    third->addEvent(new TestEvent());
    flow->replaceSequenceFromOverlay(third);
    EXPECT_EQ(flow->m_retiredSequence, next);
    EXPECT_EQ(again->mPurges, 0);
    flow->update();
    EXPECT_EQ(flow->m_retiredSequence, nullptr);
    EXPECT_EQ(flow->m_sequence, third);
}

TEST_F(FlowTest, EventsFollowOneAnotherUntilTheFlowExits) {
    TestEvent* events[3] = {};
    Start(3, events);
    cGameFlowMan* flow = cGameFlowMan::get();

    // The first event is current and initialised, with the sequence's stage
    // and its game type published.
    EXPECT_EQ(flow->getCurrentEvent(), events[0]);
    EXPECT_EQ(events[0]->mInits, 1);
    EXPECT_EQ(events[0]->m_stage, 3);
    EXPECT_EQ(cCommonBE::Data.gameType, kGameTypeDance);
    EXPECT_EQ(events[1]->mInits, 0);
    EXPECT_EQ(fakes.population.mResets, 1);

    // State 0 starts, the next updates play until the event ends; the update
    // after that purges it and makes the second one current.
    flow->update();
    EXPECT_EQ(events[0]->mStarts, 1);
    for (int i = 0; i < 3; ++i) {
        flow->update();
    }
    EXPECT_EQ(events[0]->m_state, kEventEnded);
    EXPECT_EQ(events[0]->mediator(kMediatorHUD).mUpdates, 3);
    flow->update();
    EXPECT_EQ(events[0]->mPurges, 1);
    EXPECT_EQ(flow->getCurrentEvent(), events[1]);
    EXPECT_EQ(events[1]->mInits, 1);
    EXPECT_EQ(cCommonBE::Data.gameType, kGameTypeKaraokeSolo);

    // After the last event the flow holds no sequence and mission control
    // has the exit pending.
    for (int i = 0; i < 20 && flow->m_sequence != nullptr; ++i) {
        flow->update();
    }
    EXPECT_EQ(flow->m_sequence, nullptr);
    EXPECT_EQ(flow->getCurrentEvent(), nullptr);
    EXPECT_EQ(cMissionControl::TheMissionControl->getState(), cMissionControl::kExitPurge)
        << "the exit command is taken by the same update";
}

TEST_F(FlowTest, RestartStartsAgainFromTheFirstEvent) {
    TestEvent* events[3] = {};
    Start(3, events);
    cGameFlowMan* flow = cGameFlowMan::get();
    for (int i = 0; i < 5; ++i) {
        flow->update();
    }
    ASSERT_EQ(flow->getCurrentEvent(), events[1]);
    flow->update();
    ASSERT_EQ(events[1]->m_state, kEventPlaying);

    flow->restart();
    // Every stand-in mediator of the second event was reset (the others are
    // real ones), then it was purged and the first event initialised again.
    int standIns = 0;
    for (iMediator* mediator : events[1]->m_mediators) {
        if (auto* standIn = dynamic_cast<cStandInMediator*>(mediator)) {
            EXPECT_EQ(standIn->mResets, 1) << standIn->getType();
            ++standIns;
        }
    }
    EXPECT_GE(standIns, 1) << "the test event's counting HUD mediator";
    EXPECT_EQ(fakes.services.mEffectResets, 1);
    EXPECT_EQ(events[1]->m_state, kEventBuilt);
    EXPECT_EQ(events[1]->mPurges, 1);
    EXPECT_EQ(flow->getCurrentEvent(), events[0]);
    EXPECT_EQ(events[0]->mInits, 2);
}

TEST_F(FlowTest, ExitLeavesNoEventAndPauseNeedsASequence) {
    TestEvent* events[2] = {};
    Start(2, events);
    cGameFlowMan* flow = cGameFlowMan::get();
    flow->update();

    flow->pause();
    EXPECT_TRUE(events[0]->m_bPaused);
    EXPECT_EQ(fakes.music.mPauses, 1);
    // A second pause does not pause the music again.
    flow->pause();
    EXPECT_EQ(fakes.music.mPauses, 1);
    flow->unpause();
    flow->unpause();
    EXPECT_EQ(fakes.music.mResumes, 1);

    flow->exit();
    EXPECT_EQ(flow->getCurrentEvent(), nullptr);
    EXPECT_EQ(flow->m_sequence, nullptr);
    EXPECT_EQ(cMissionControl::TheMissionControl->getCommand(), kMissionCommandExit);
    // Without a sequence pause and unpause reach nothing.
    flow->pause();
    flow->unpause();
    EXPECT_EQ(flow->getCurrentEvent(), nullptr);
}

TEST_F(FlowTest, AReplayKeepsThePopulationAndANinthEventIsRefused) {
    auto* sequence = new cGameEventSequence();
    auto* replay = new TestEvent();
    replay->m_bIsReplay = true;
    ASSERT_TRUE(sequence->addEvent(replay));
    for (int i = 1; i < cGameEventSequence::kMaxEvents; ++i) {
        ASSERT_TRUE(sequence->addEvent(new TestEvent()));
    }
    EXPECT_FALSE(sequence->addEvent(new TestEvent()));
    EXPECT_EQ(sequence->m_eventCount, cGameEventSequence::kMaxEvents);
    cGameFlowMan::get()->setSequence(sequence);
    cGameFlowMan::get()->start();
    EXPECT_EQ(cGameFlowMan::get()->getCurrentEvent(), replay);
    EXPECT_EQ(fakes.population.mResets, 0);
}

TEST_F(FlowTest, TheAnimationsTheMovesAndTheHudReadTheCurrentEvent) {
    TestEvent* events[1] = {};
    Start(1, events);
    events[0]->m_danceStyle = 2;
    events[0]->m_bFacialAnimation = true;
    events[0]->addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 1);
    const tAnimGameEvent* anim = AnimCurrentGameEvent();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->danceStyle, 2);
    EXPECT_TRUE(anim->facialAnimation);
    int32_t gameType = -1;
    int32_t danceStyle = -1;
    ASSERT_TRUE(GetCurrentEventInfo(&gameType, &danceStyle));
    EXPECT_EQ(gameType, static_cast<int32_t>(kGameTypeDance));
    EXPECT_EQ(danceStyle, 2);

    InstallHudGame();
    EXPECT_TRUE(HudGame().HasCurrentEvent());
    EXPECT_EQ(HudGame().HumanPlayerCount(), 1);
    EXPECT_EQ(HudGame().ControllerIndex(0), 1);
    EXPECT_EQ(HudGame().ControllerIndex(1), -1);
    EXPECT_EQ(HudGame().ControllerIndex(2), -1);
    EXPECT_EQ(HudGame().GameType(), static_cast<uint32_t>(kGameTypeDance));

    cGameFlowMan::get()->exit();
    EXPECT_EQ(AnimCurrentGameEvent(), nullptr);
    EXPECT_FALSE(GetCurrentEventInfo(&gameType, &danceStyle));
    EXPECT_FALSE(HudGame().HasCurrentEvent());
    RemoveHudGame();
}

TEST(GameEvent, ANewEventHasItsDefaultsAndSevenMediators) {
    TestEvent event;
    EXPECT_EQ(event.m_state, kEventBuilt);
    iMediator* const byRole[] = {event.m_pCharacterMediator, event.m_pMusicMediator,
                                 event.m_pOverlayMediator,   event.m_pWorldMediator,
                                 event.m_pCameraMediator,    event.m_pHUDMediator,
                                 event.m_pScoreMediator};
    for (int type = 0; type < kMediatorCount; ++type) {
        ASSERT_NE(byRole[type], nullptr);
        EXPECT_EQ(byRole[type], event.m_mediators[type]);
        EXPECT_EQ(byRole[type]->getType(), type);
        EXPECT_EQ(byRole[type]->m_pEvent, nullptr);
    }
    EXPECT_EQ(event.m_danceStyle, 4);
    EXPECT_EQ(event.m_choreographyLevel, 1);
    EXPECT_EQ(event.m_controllers[0], -1);
    EXPECT_EQ(event.m_controllers[1], -1);
    EXPECT_FALSE(event.m_bControllerMap);
    for (const RiderDefinition& rider : event.m_riders) {
        EXPECT_EQ(rider.brainType, kBrainUnset);
    }
    EXPECT_TRUE(event.getIntroOverlay().isEmpty());
    EXPECT_TRUE(event.getOutroOverlay().isEmpty());
}

TEST(GameEvent, PlayersComputersAndTheirControllers) {
    TestEvent event;
    EXPECT_TRUE(event.addPlayer(0, static_cast<eCharacter>(2), kBrainLocalDancer, -1));
    EXPECT_FALSE(event.m_bControllerMap);
    EXPECT_TRUE(event.addPlayer(1, 5, kBrainLocalDancer, 2));
    EXPECT_TRUE(event.m_bControllerMap);
    EXPECT_EQ(event.m_controllers[1], 2);
    EXPECT_EQ(event.m_controllers[0], -1);
    EXPECT_TRUE(event.addComputer(2, static_cast<eCharacter>(4), kBrainCPU));
    EXPECT_EQ(event.m_numHumans, 2u);
    EXPECT_EQ(event.m_numContestants, 3u);
    EXPECT_TRUE(event.m_riders[1].bCustomCharacter);
    EXPECT_EQ(event.m_riders[1].customCharacterSlot, 5);
    EXPECT_EQ(event.m_riders[2].character, 4);
    EXPECT_EQ(event.m_riders[2].brainType, kBrainCPU);

    // Slots outside the sixteen are refused and count nobody.
    EXPECT_FALSE(event.addPlayer(16, static_cast<eCharacter>(1), kBrainLocalDancer, 0));
    EXPECT_FALSE(event.addComputer(-1, 3, kBrainCPU));
    EXPECT_EQ(event.m_numContestants, 3u);
    event.setSkillLevel(2, static_cast<ePlayerSkillLevel>(4));
    event.setSkillLevel(40, static_cast<ePlayerSkillLevel>(4));
    EXPECT_EQ(event.m_riders[2].skillLevel, 4);
}

TEST(GameEvent, ExitPurgesAndPauseAfterExitDoesNothing) {
    TestEvent event;
    event.init();
    event.exit();
    EXPECT_EQ(event.m_state, kEventExited);
    EXPECT_EQ(event.mediator(kMediatorHUD).mPurges, 1);
    EXPECT_FALSE(event.m_bInitialised);
    event.pause();
    EXPECT_FALSE(event.m_bPaused);
    EXPECT_FALSE(dynamic_cast<cMusicMediator&>(*event.m_pMusicMediator).m_bMusicPaused);
    // A second purge of an event no longer initialised does nothing.
    event.purge();
    EXPECT_EQ(event.mediator(kMediatorHUD).mPurges, 1);
}

}  // namespace
}  // namespace game_test
