// The show's cut-scene event over a script served from memory: casting the
// contestants and extras, their places and facings, the states from the
// HUD's movie to the outro overlay, the skip, and the remote that answers
// the outro at the end of a show; and the show's two cut-scene launches.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "dance/stage/Stage.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gamedata/igcdb/IGCScriptSource.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_population.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/show/cStarShowMan.h"
#include "support/engine/engine_machine.h"

namespace {

std::string gScript;

const char* ServeScript(const char* path, int* size) {
    if (std::string(path).find("INTRO.xml") == std::string::npos &&
        std::string(path).find("END.xml") == std::string::npos) {
        return nullptr;
    }
    *size = static_cast<int>(gScript.size());
    return gScript.c_str();
}

// Actors 0 .. n-1 at locators 1 .. n, x = actor, heading `heading` degrees;
// actor i plays roster character i.
std::string Actors(int count, float heading, float end = 1.0f) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) {
        out << "<CHAR_LOC><CHAR_LOC_ID>" << i + 1 << "</CHAR_LOC_ID><CHAR_LOC_X_POS>" << i
            << "</CHAR_LOC_X_POS><CHAR_LOC_Y_POS>0</CHAR_LOC_Y_POS><CHAR_LOC_Z_POS>0"
               "</CHAR_LOC_Z_POS><CHAR_LOC_ROT>"
            << heading << "</CHAR_LOC_ROT></CHAR_LOC>";
        out << "<ACTOR><ACTOR_ID>" << i << "</ACTOR_ID><ACTOR_LOC_ID>" << i + 1
            << "</ACTOR_LOC_ID><CHAR_TYPE>" << i << "</CHAR_TYPE></ACTOR>";
    }
    out << "<END_EVENT><END_TRIGGER_TIME>" << end << "</END_TRIGGER_TIME></END_EVENT>";
    return "<IGC_SCRIPT>" + out.str() + "</IGC_SCRIPT>";
}

// Records the placements.
class PlacementPopulation final : public iGamePopulation {
public:
    void Teleport(cRider*, const t4Vector& position, const t4Vector& direction, const t4Vector&,
                  const t4Vector&, int32_t, bool) override {
        positions.push_back(position);
        directions.push_back(direction);
    }
    std::vector<t4Vector> positions;
    std::vector<t4Vector> directions;
};

// Records the event's calls; the stage faces +Y.
class CutSceneLinks final : public iChallengeLinks {
public:
    void AddRiderDefinition(iGameEvent& event, int32_t slot) override {
        iChallengeLinks::AddRiderDefinition(event, slot);
        calls.push_back("rider " + std::to_string(slot));
    }
    void LoadCharacters(iGameEvent&) override { calls.push_back("load"); }
    void LinkToStage(iGameEvent&) override {}
    cStage* EventStage(iGameEvent&) override { return stage; }
    void EnableHUD(iGameEvent&) override { calls.push_back("hud on"); }
    void DisableHUD(iGameEvent&) override { calls.push_back("hud off"); }
    void ShowOverlay(iGameEvent&, bool intro) override {
        calls.push_back(intro ? "intro overlay" : "outro overlay");
    }
    bool IsFinishedShowingOverlay(iGameEvent&) override { return overlayDone; }
    void SetLockedController(int32_t slot, int32_t channel) override {
        calls.push_back("lock " + std::to_string(slot) + " " + std::to_string(channel));
    }
    void ClearLockedControllers() override { calls.push_back("unlock all"); }

    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    cStage* stage = nullptr;
    bool overlayDone = false;
    std::vector<std::string> calls;
};

class CutSceneEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        cCommonBE::init();
        static tStarShow held;
        VexConvert::Init_tStarShow(held);
        cGameBE::Data.starShow = &held;
        mStage.createStage(t2Vector(5.0f, 5.0f), t4Vector(0.0f, 0.0f, 0.0f, 1.0f),
                           t4Vector(0.0f, 1.0f, 0.0f, 0.0f), 1.0f);
        mLinks.stage = &mStage;
        SetChallengeLinks(&mLinks);
        SetGamePopulation(&mPopulation);
        IGCSetScriptSource(&ServeScript);
    }
    void TearDown() override {
        IGCSetScriptSource(nullptr);
        SetGamePopulation(nullptr);
        SetChallengeLinks(nullptr);
        cGameFlowMan* flow = cGameFlowMan::get();
        flow->setSequence(nullptr);
        delete flow->m_nextSequence;
        flow->m_nextSequence = nullptr;
        cGameBE::Data.starShow = nullptr;
        cMsgBus::Destruct();
    }

    // A cut scene with `contestants` roster contestants (characters 0, 1, ...).
    static void AddContestants(cCutSceneEvent& event, int contestants) {
        for (int slot = 0; slot < contestants; ++slot) {
            if (slot == 0) {
                event.addPlayer(0, static_cast<eCharacter>(0), kBrainLocalDancer, -1);
            } else {
                event.addComputer(slot, static_cast<eCharacter>(slot), kBrainExtra);
            }
        }
    }
    void Run(const std::function<void()>& body) { EXPECT_EQ(support::RunWithEngineHeap(body), 0); }

    cStage mStage{false, false};
    CutSceneLinks mLinks;
    PlacementPopulation mPopulation;
};

TEST_F(CutSceneEventTest, ActorsBeyondTheContestantsAreExtras) {
    struct Case {
        int actors;
        int contestants;
        std::vector<int> extras;
    };
    const Case cases[] = {{6, 4, {4, 5}}, {2, 4, {}}, {4, 4, {}}, {3, 1, {1, 2}}};
    for (const Case& c : cases) {
        gScript = Actors(c.actors, 0.0f);
        mPopulation.positions.clear();
        Run([&] {
            cCutSceneEvent event(kCutSceneIntro);
            AddContestants(event, c.contestants);
            event.init();
            auto* characters = dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator);
            ASSERT_NE(characters, nullptr);
            ASSERT_NE(event.m_pCutSceneDB, nullptr);
            EXPECT_EQ(event.m_pCutSceneDB->mActorCount, c.actors);
            std::vector<int> extras;
            for (uint32_t i = 0; i < characters->m_numNPCs; ++i) {
                extras.push_back(characters->m_npcCharacters[i]);
            }
            EXPECT_EQ(extras, c.extras) << c.actors << " actors, " << c.contestants;
            // Each actor is placed at its start, contestants first.
            ASSERT_EQ(mPopulation.positions.size(), static_cast<size_t>(c.actors));
            for (int actor = 0; actor < c.actors; ++actor) {
                EXPECT_FLOAT_EQ(mPopulation.positions[actor].x,
                                event.m_pCutSceneDB->mActors[actor]->mLocator.position.x);
                EXPECT_EQ(mPopulation.positions[actor].w, 1.0f);
            }
            event.purge();
        });
    }
}

TEST_F(CutSceneEventTest, TheStartHeadingTurnsTheStagesFacingAboutZ) {
    struct Case {
        float heading;
        float x, y;
    };
    const float quarter = 1.5707964f;
    const Case cases[] = {{0.0f, 0.0f, 1.0f},
                          {quarter, -1.0f, 0.0f},
                          {2.0f * quarter, 0.0f, -1.0f},
                          {4.0f * quarter + quarter, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        const t4Vector facing =
            cCutSceneEvent::FacingFor(t4Vector(0.0f, 1.0f, 0.0f, 0.0f), c.heading);
        EXPECT_NEAR(facing.x, c.x, 1e-5f) << c.heading;
        EXPECT_NEAR(facing.y, c.y, 1e-5f) << c.heading;
        EXPECT_EQ(facing.z, 0.0f);
    }
    // The script gives headings in degrees.
    gScript = Actors(1, 90.0f);
    mPopulation.directions.clear();
    Run([&] {
        cCutSceneEvent event(kCutSceneIntro);
        AddContestants(event, 1);
        event.init();
        ASSERT_EQ(mPopulation.directions.size(), 1u);
        EXPECT_NEAR(mPopulation.directions[0].x, -1.0f, 1e-5f);
        EXPECT_NEAR(mPopulation.directions[0].y, 0.0f, 1e-5f);
        event.purge();
    });
}

TEST_F(CutSceneEventTest, TheScriptRunsOnceTheHudIsReadyAndASkipShowsTheOutroNext) {
    gScript = Actors(1, 0.0f, 30.0f);
    Run([&] {
        cCutSceneEvent event(kCutSceneIntro);
        AddContestants(event, 4);
        event.init();
        event.start();
        EXPECT_EQ(event.getState(), kEventIntro);
        auto* hud = dynamic_cast<cHUDMediator*>(event.m_pHUDMediator);
        ASSERT_NE(hud, nullptr);
        // The HUD's movie is not loaded: the cut scene waits.
        event.update();
        EXPECT_EQ(event.getState(), kEventIntro);
        EXPECT_EQ(event.m_pCutSceneDB->mClock, 0.0f);
        hud->m_bMovieInitialised = true;
        hud->m_bMovieLoaded = true;
        event.update();
        EXPECT_EQ(event.getState(), kEventPlaying);
        EXPECT_EQ(mLinks.Count("hud on"), 1);
        EXPECT_GT(event.m_pCutSceneDB->mClock, 0.0f) << "the script runs in the same update";
        event.update();

        event.skipEvent();
        EXPECT_EQ(mLinks.Count("outro overlay"), 0);
        event.update();
        EXPECT_EQ(event.getState(), kEventOutro);
        EXPECT_EQ(mLinks.Count("hud off"), 1);
        EXPECT_EQ(mLinks.Count("outro overlay"), 1);
        event.update();
        EXPECT_EQ(event.getState(), kEventOutro) << "the overlay is still up";
        mLinks.overlayDone = true;
        event.update();
        EXPECT_EQ(event.getState(), kEventEnded);
        event.purge();
        EXPECT_EQ(event.m_pCutSceneDB, nullptr);
    });
}

TEST_F(CutSceneEventTest, AtTheEndOfAShowTheLastEventsOnlyRemoteAnswersTheOutro) {
    struct Case {
        bool over;
        int32_t first, second;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, 0, -1, {"unlock all", "lock 0 0"}},
        {true, 1, -1, {"unlock all", "lock 0 1"}},
        {true, 0, 1, {}},
        {true, -1, -1, {}},
        {false, 0, -1, {}},
    };
    for (const Case& c : cases) {
        tStarShow show;
        VexConvert::Init_tStarShow(show);
        show.over = c.over;
        show.challengeCount = 3;
        show.currentChallenge = 2;
        show.challenges[2].currentEvent = 1;
        show.challenges[2].events[1].controllerIds[0] = c.first;
        show.challenges[2].events[1].controllerIds[1] = c.second;
        cGameBE::setStarShow(show);
        mLinks.calls.clear();
        cCutSceneEvent event(kCutSceneEnd);
        event.lockControllerForOutroOverlay();
        EXPECT_EQ(mLinks.calls, c.calls);
    }
}

TEST_F(CutSceneEventTest, TheShowsIntroRunsAtOnceAndItsOutroPutsTheWinnerFirst) {
    cCommonBE::Data.persist.customCharacters[3].character = kCharacterJuno;
    tStarShow show;
    VexConvert::Init_tStarShow(show);
    show.numPlayers = 1;
    show.challengeCount = 3;
    show.contestants[0] = {true, 3, {}};
    for (int32_t q = 1; q < 4; ++q) {
        show.contestants[q].index = q + 1;  // Petra, Oren, Cody
    }
    const int32_t ranks[4] = {2, 0, 3, 1};
    for (int32_t q = 0; q < 4; ++q) {
        show.challenges[2].totalRanks[q] = ranks[q];
    }

    cStarShowMan::LaunchIntroCutScene(show);
    cGameFlowMan* flow = cGameFlowMan::get();
    ASSERT_NE(flow->m_sequence, nullptr);
    auto* intro = dynamic_cast<cCutSceneEvent*>(flow->m_sequence->m_events[0]);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->m_cutSceneType, kCutSceneIntro);
    EXPECT_EQ(flow->m_sequence->m_stage, 0);
    EXPECT_EQ(cCommonBE::Data.gameType, kGameTypeCutScene);
    EXPECT_EQ(intro->m_riders[0].customCharacterSlot, 3);
    EXPECT_EQ(intro->m_riders[0].brainType, kBrainLocalDancer);
    EXPECT_EQ(intro->m_riders[1].character, 2);
    EXPECT_EQ(intro->m_riders[1].brainType, kBrainExtra);

    cStarShowMan::LaunchOutroCutScene(show);
    ASSERT_NE(flow->m_nextSequence, nullptr);
    auto* outro = dynamic_cast<cCutSceneEvent*>(flow->m_nextSequence->m_events[0]);
    ASSERT_NE(outro, nullptr);
    EXPECT_EQ(outro->m_cutSceneType, kCutSceneEnd);
    // Participant 1 (Petra, a computer contestant) won: slot 0.
    EXPECT_EQ(outro->m_riders[0].character, 2);
    EXPECT_EQ(outro->m_riders[0].brainType, kBrainLocalDancer);
    EXPECT_EQ(outro->m_riders[1].character, 4) << "rank 1: participant 3";
    EXPECT_EQ(outro->m_riders[2].customCharacterSlot, 3) << "rank 2: the player";
    EXPECT_EQ(outro->m_riders[3].character, 3);
    EXPECT_EQ(std::string(outro->getOutroOverlay().c_str()),
              "screens/B08_StarShowTally/B08_StarShowTally");
}

// The roster's names as the demo disc's locale gives them: under the show's
// keys ("~SHOW_CONTESTANT_%d"), none under the roster's own.
class RosterNames final : public cQuietGameDataServices {
public:
    using cQuietGameDataServices::GetStringByName;
    const char16_t* GetStringByName(const char* key, bool) override {
        const std::string name = key;
        if (name == "~SHOW_CONTESTANT_0") {
            return u"Kit";
        }
        if (name == "~SHOW_CONTESTANT_1") {
            return u"Juno";
        }
        return nullptr;
    }
};

// The player tags carry the contestants' names: a profile's own name, a
// profile made without a name by its base character's name (never an empty
// greeting), a roster contestant by the roster's name.
TEST_F(CutSceneEventTest, ThePlayerTagsNameEveryContestantAndAnUnnamedProfileByItsBase) {
    struct Case {
        const char16_t* profileName;
        eCharacter base;
        const char* expected;
    };
    constexpr Case kCases[] = {
        {u"Mia", kCharacterKit, "Mia"},
        {u"", kCharacterKit, "Kit"},
        {u"", kCharacterJuno, "Juno"},
    };
    RosterNames names;
    SetGameDataServices(&names);
    gScript = Actors(2, 0.0f);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        cCommonBE::Data.persist.customCharacters[4].character = c.base;
        cCommonBE::setCustomCharacterName(4, c.profileName);
        Run([&] {
            cCutSceneEvent event(kCutSceneIntro);
            event.addPlayer(0, 4, kBrainLocalDancer, -1);
            event.addComputer(1, kCharacterJuno, kBrainExtra);
            event.init();
            ASSERT_NE(event.m_pCutSceneDB, nullptr);
            EXPECT_STREQ(event.m_pCutSceneDB->mDialogueTags[0].tag, "<PLAYER1>");
            EXPECT_STREQ(event.m_pCutSceneDB->mDialogueTags[0].value, c.expected);
            EXPECT_STREQ(event.m_pCutSceneDB->mDialogueTags[1].value, "Juno");
            event.purge();
        });
    }
    SetGameDataServices(nullptr);
}

}  // namespace
