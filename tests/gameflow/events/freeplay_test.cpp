// Free play: the event a song list's set-up builds (each game type, its
// players, remotes, levels, choreography and way back), the set-ups it
// refuses, and the merge of a played song into the players' profiles.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScoreMerge.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cFreePlayMan.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "prebuilt_choreo_disc.h"
#include "support/engine/engine_machine.h"

namespace {

namespace fs = std::filesystem;

// Drives cFreePlayMan through the global state it works with: the running sequence in cGameFlowMan
// and the cCommonBE, cScreensBE and cGameBE data. The fixture copies that data, fills it with
// known values and puts it back afterwards, so that one test does not colour the next. A fixture
// test builds a request with Setup, hands it to setupFreePlayEvent inside Run, where the
// choreography manager works on a made-up disc, and reads the outcome through Running. The merge
// test goes a step further and feeds results for the queued event to MergeEventResults. The last
// test needs no fixture and calls the score arithmetic directly.
constexpr int32_t kSong = 30;       // pop, with prebuilt choreographies
constexpr int32_t kHipHopSong = 7;  // hip-hop, none
// Is in the item database like the other two, so HasTrack alone is what gets it refused.
constexpr int32_t kNoTrackSong = 12;

// Stands in for the track lookup that setupFreePlayEvent takes as its last argument. Every id but
// 12 has a track, 99 included, which leaves the item database as the only ground for refusing song
// 99.
bool HasTrack(int32_t song) {
    return song != kNoTrackSong;
}

class FreePlayTest : public ::testing::Test {
protected:
    // The three copies come first because the lines further down overwrite the same globals, and
    // TearDown restores from the copies.
    void SetUp() override {
        mCommon = std::make_unique<cCommonBE::tData>(cCommonBE::Data);
        mScreens = cScreensBE::Data;
        mGame = cGameBE::Data;
        // Prebuilt entries (song, level, index, players): song 30 has a
        // one-player and a two-player choreography at level 2, the
        // two-player one listed after one of another level.
        mDisc = eventstest::MakePrebuiltChoreoDisc(
            "events-freeplay", {{30, 2, 4, 1}, {30, 3, 0, 2}, {30, 2, 1, 2}, {30, 2, 0, 2}});

        // No item text is supplied, so the songs the tests rely on are the ones added by hand
        // below.
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        // The style picks which of a profile's style levels counts: pop is index 0 and hip-hop
        // index 1.
        for (const auto& [id, style] :
             {std::pair{kSong, kDanceStylePop}, std::pair{kHipHopSong, kDanceStyleHipHop},
              std::pair{kNoTrackSong, kDanceStylePop}}) {
            ItemDB::Song song{};
            song.mGId = id;
            song.mDanceStyle = style;
            mDb->AddSong(song);
        }
        // The global only borrows the database. mDb keeps ownership, so TearDown clears this
        // pointer before the fixture's members are destroyed.
        ItemDB::spInstance = mDb.get();
        cMsgBus::ms_instance = new cMsgBus();

        // Has to run before the profile lines below, which write into the persistent data it
        // initialises.
        cCommonBE::initPersistGameData();
        // Profiles in slots 3 and 6; slot 6 dances pop at level 4 and
        // hip-hop at 2.
        for (int slot : {3, 6}) {
            // A character is all that is given here to turn a slot into a profile. Slot 4 gets
            // none and is later refused as a free slot.
            cCommonBE::Data.persist.customCharacters[slot].character = static_cast<eCharacter>(1);
        }
        // Two different levels, so that reading the wrong style index shows up. Slot 3 keeps its
        // initial levels, and the first test expects 1 there.
        cCommonBE::Data.persist.stats[6].styleLevel[0] = static_cast<ePlayerSkillLevel>(4);
        cCommonBE::Data.persist.stats[6].styleLevel[1] = static_cast<ePlayerSkillLevel>(2);
        // Marker values. An accepted set-up must replace them (stage 3, initial screen 12, second
        // screen 2, no pause menu), while the refusal test expects the stage, the initial screen
        // and the pause menu to be as set here.
        cCommonBE::Data.stage = static_cast<eStage>(5);
        cScreensBE::Data.initialScreen = static_cast<eFEScreen>(17);
        cScreensBE::Data.secondScreen = 1;
        cScreensBE::Data.pauseMenu = true;
    }
    // The flow manager outlives the fixture, so it has to be left without a sequence. That happens
    // first, while the message bus and the item database are still in place.
    void TearDown() override {
        cGameFlowMan* flow = cGameFlowMan::get();
        flow->setSequence(nullptr);
        // Deleting null does nothing, so this also covers the usual case where no sequence waits.
        // Nulling the pointer afterwards keeps the flow manager from holding a freed one.
        delete flow->m_nextSequence;
        flow->m_nextSequence = nullptr;
        cMsgBus::Destruct();
        ItemDB::spInstance = nullptr;
        fs::remove_all(mDisc);
        cCommonBE::Data = *mCommon;
        cScreensBE::Data = mScreens;
        cGameBE::Data = mGame;
    }

    // Runs the body with mDisc as the engine's files, between Init and Purge of the choreography
    // manager, so anything that asks the manager must be inside the body. A failed ASSERT in the
    // body returns from the body's lambda only: Purge still runs, and the exit code is checked on
    // its own.
    void Run(const std::function<void()>& body) {
        const int code = support::RunWithEngineFiles(mDisc.string(), [&] {
            ChoreoManager* manager = ChoreoManager::GetInstance();
            manager->Init();
            body();
            manager->Purge();
        });
        EXPECT_EQ(code, 0);
    }

    // The defaults fit the fixture: both slots hold profiles, and song 30 has prebuilt
    // choreographies at level 2. Player 2's slot is filled for solo types as well, so the solo
    // cases also show that it is ignored. Fields not set here, userChoreography among them, keep
    // their own defaults.
    static tFEFreePlaySetup Setup(int32_t type, int32_t song = kSong, int32_t level = 2) {
        tFEFreePlaySetup setup;
        setup.gameType = type;
        setup.songId = song;
        setup.level = level;
        setup.stage = 3;
        setup.playerSlots[0] = 6;
        setup.playerSlots[1] = 3;
        return setup;
    }

    // Gives null both when there is no sequence and when it holds any number of events other than
    // one, so a set-up that queued two fails the same check as one that queued none. Call it again
    // after each set-up, because a new one replaces the sequence.
    static iGameEvent* Running() {
        const cGameEventSequence* sequence = cGameFlowMan::get()->m_sequence;
        return sequence != nullptr && sequence->m_eventCount == 1 ? sequence->m_events[0] : nullptr;
    }

    // Root of the made-up choreography disc. Run serves it as the engine's files and TearDown
    // deletes the whole tree.
    fs::path mDisc;
    std::unique_ptr<ItemDB> mDb;

private:
    std::unique_ptr<cCommonBE::tData> mCommon;
    cScreensBE::tData mScreens;
    cGameBE::tData mGame;
};

// Queues the four types one after another in a single run, so each pass after the first also shows
// that a set-up replaces the running sequence at once instead of waiting behind it.
TEST_F(FreePlayTest, EachGameTypeIsOneEventOfItsPlayersOnTheirRemotes) {
    struct Case {
        int32_t type;
        int32_t song;
        bool dance;
        uint32_t players;
        eBrainType brain;
        int32_t style;
        int32_t level0;       // player 1's level in the song's style
        int32_t choreoIndex;  // -1: improvised
    };
    // The level column follows the song's style in slot 6: 4 for song 30 (pop), 2 for song 7
    // (hip-hop). The index column follows the disc list: at level 2, song 30 has index 4 for one
    // player and index 1, then 0, for two. Song 7 has no entry, hence -1.
    const Case cases[] = {
        {kGameTypeDance, kSong, true, 1, kBrainLocalDancer, 0, 4, 4},
        {kGameTypeKaraokeSolo, kHipHopSong, false, 1, kBrainSinger, 1, 2, -1},
        // The first two-player level-2 result, not the lowest index.
        {kGameTypeDanceCoop, kSong, true, 2, kBrainLocalDancer, 0, 4, 1},
        {kGameTypeKaraokeCoop, kSong, false, 2, kBrainSinger, 0, 4, 1},
    };
    Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            cVKString refusal;
            // An ASSERT, because the checks below dereference the event that a refused set-up
            // would not have queued.
            ASSERT_TRUE(cFreePlayMan::setupFreePlayEvent(Setup(c.type, c.song), refusal, &HasTrack))
                << refusal.c_str();
            const cGameEventSequence* sequence = cGameFlowMan::get()->m_sequence;
            ASSERT_NE(sequence, nullptr);
            EXPECT_EQ(sequence->m_stage, 3);
            EXPECT_EQ(cGameFlowMan::get()->m_nextSequence, nullptr);
            iGameEvent* event = Running();
            ASSERT_NE(event, nullptr);
            // The two casts together pin the class down: a karaoke case has to fail the dance cast
            // as well as pass its own.
            EXPECT_EQ(dynamic_cast<cDanceEvent*>(event) != nullptr, c.dance);
            EXPECT_EQ(dynamic_cast<cKaraokeEvent*>(event) != nullptr, !c.dance);
            EXPECT_EQ(static_cast<int32_t>(event->getGameType()), c.type);
            EXPECT_EQ(event->m_songId, c.song);
            EXPECT_EQ(event->m_danceStyle, c.style);
            EXPECT_EQ(event->m_numHumans, c.players);
            // Contestants equal humans, so no computer-controlled dancers are added.
            EXPECT_EQ(event->m_numContestants, c.players);
            EXPECT_TRUE(event->m_bControllerMap);
            // Same order as playerSlots in Setup.
            const int32_t slots[2] = {6, 3};
            for (uint32_t k = 0; k < c.players; ++k) {
                EXPECT_EQ(event->m_riders[k].brainType, c.brain);
                EXPECT_TRUE(event->m_riders[k].bCustomCharacter);
                EXPECT_EQ(event->m_riders[k].customCharacterSlot, slots[k]);
                EXPECT_EQ(event->m_controllers[k], static_cast<int32_t>(k)) << "player k, remote k";
            }
            // This is the profile's level in the song's style, not the level of the set-up. The
            // set-up asks for 2 in every case, and that number picks the choreography instead.
            EXPECT_EQ(event->m_riders[0].skillLevel, c.level0);
            if (c.players == 2) {
                EXPECT_EQ(event->m_riders[1].skillLevel, 1) << "a new profile's level";
            } else {
                // -1 marks a place without a remote. It stays so in a solo game even though player
                // 2's slot holds a profile.
                EXPECT_EQ(event->m_controllers[1], -1);
            }
            if (c.choreoIndex >= 0) {
                EXPECT_EQ(event->m_choreographyMode, kChoreographyLoaded);
                EXPECT_TRUE(event->m_bPrebuiltChoreography);
                EXPECT_EQ(event->m_choreographyLevel, 2);
                EXPECT_EQ(event->m_choreographyIndex, c.choreoIndex);
            } else {
                EXPECT_EQ(event->m_choreographyMode, kChoreographyImprovised);
            }
            // The sabotage manager belongs to cChallengeEvent, the base that the dance and karaoke
            // events share, so one cast serves all four cases.
            auto* challenge = dynamic_cast<cChallengeEvent*>(event);
            ASSERT_NE(challenge, nullptr);
            EXPECT_FALSE(challenge->sabotageManager().m_bEnabled);
            EXPECT_STREQ(event->getOutroOverlay().c_str(),
                         "screens/S_SplashScreenVictory/SplashScreenVictory");
            EXPECT_TRUE(event->getIntroOverlay().isEmpty());
            EXPECT_EQ(cCommonBE::Data.stage, 3);
            EXPECT_EQ(cScreensBE::Data.initialScreen, 12) << "back by the main menu";
            EXPECT_EQ(cScreensBE::Data.secondScreen, 2);
            EXPECT_FALSE(cScreensBE::Data.pauseMenu);
        }
        // A level without a choreography of the song is danced improvised.
        cVKString refusal;
        // The disc lists song 30 at levels 2 and 3 only. Finding nothing at level 5 is no ground
        // for refusal, so the set-up must still be accepted.
        ASSERT_TRUE(
            cFreePlayMan::setupFreePlayEvent(Setup(kGameTypeDance, kSong, 5), refusal, &HasTrack));
        EXPECT_EQ(Running()->m_choreographyMode, kChoreographyImprovised);
    });
}

// The cases run in sequence without a reset between them, so each one relies on the refusals
// before it having left no trace. The reason is matched as a part of the message, which leaves the
// wording around it free.
TEST_F(FreePlayTest, ASetUpItCannotPlayQueuesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        tFEFreePlaySetup setup;
        const char* reason;
    };
    // Each of these three set-ups starts out valid and has one slot spoilt: -1 for nobody, 4 for a
    // slot without a character, 20 for a number beyond the profile table.
    tFEFreePlaySetup alone = Setup(kGameTypeDanceCoop);
    alone.playerSlots[1] = -1;
    tFEFreePlaySetup freeSlot = Setup(kGameTypeKaraokeCoop);
    freeSlot.playerSlots[1] = 4;
    tFEFreePlaySetup noPlayer = Setup(kGameTypeDance);
    noPlayer.playerSlots[0] = 20;
    // Type 17 is a real game type, the practice event's, but not one that free play queues. The
    // two song cases have valid players, so the song is the only thing wrong with them.
    const Case cases[] = {
        {"no game type", Setup(0), "game type 0"},
        {"practice", Setup(17), "game type 17"},
        {"a type with another bit", Setup(3), "game type 3"},
        {"co-op alone", alone, "player 2 has no profile"},
        {"co-op with a free slot", freeSlot, "player 2 has no profile (slot 4)"},
        {"a slot outside the table", noPlayer, "player 1 has no profile"},
        {"a song not in the items", Setup(kGameTypeDance, 99), "song 99 is not in the item"},
        {"a song without a track", Setup(kGameTypeKaraokeSolo, kNoTrackSong), "song 12 has no"},
    };
    Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            cVKString refusal;
            EXPECT_FALSE(cFreePlayMan::setupFreePlayEvent(c.setup, refusal, &HasTrack));
            EXPECT_NE(std::string(refusal.c_str()).find(c.reason), std::string::npos)
                << refusal.c_str();
            // Nothing global may be written before every check has passed, so the flow and the
            // marker values from SetUp are looked at after each refusal.
            EXPECT_EQ(cGameFlowMan::get()->m_sequence, nullptr);
            EXPECT_EQ(cGameFlowMan::get()->m_nextSequence, nullptr);
            EXPECT_EQ(cCommonBE::Data.stage, 5);
            EXPECT_EQ(cScreensBE::Data.initialScreen, 17);
            EXPECT_TRUE(cScreensBE::Data.pauseMenu);
        }
        // A solo type plays player 1 alone, whatever player 2's slot holds.
        tFEFreePlaySetup solo = Setup(kGameTypeDance);
        // The same free slot that gets the co-op case refused above.
        solo.playerSlots[1] = 4;
        cVKString refusal;
        EXPECT_TRUE(cFreePlayMan::setupFreePlayEvent(solo, refusal, &HasTrack));
    });
}

// Takes one user-made choreography through three situations: active but not loaded, loaded, and
// loaded while something else is asked for. The loaded flag is set by hand, so the test does not
// depend on a read finishing.
TEST_F(FreePlayTest, AUserMadeChoiceIsDancedAsLoadedAndRefusedUnloaded) {
    Run([&] {
        ChoreoManager& manager = *ChoreoManager::GetInstance();
        // The player's own choreography of song 30 for one dancer, slot 3
        // at level 4 (no prebuilt one has that level), in the user index.
        uint8_t* header = manager.GetUserChoreo(kSong, 1, 3);
        ASSERT_NE(header, nullptr);
        // Edits the record's header in place. The level written here has to equal the set-up's
        // level for the choice to be accepted.
        header[ChoreoManager::kHeaderUsed] = 1;
        header[ChoreoManager::kHeaderLevel] = 4;
        tFEFreePlaySetup mine = Setup(kGameTypeDance, kSong, 4);
        mine.userChoreography = 3;

        // Made active but not loaded (its read still under way or failed):
        // refused, nothing queued.
        manager.SetActiveChoreography(header);
        // Guards the premise: if activating also marked the record as loaded, the refusal below
        // would prove nothing.
        ASSERT_FALSE(manager.mActive.loaded);
        cVKString refusal;
        EXPECT_FALSE(cFreePlayMan::setupFreePlayEvent(mine, refusal, &HasTrack));
        EXPECT_NE(std::string(refusal.c_str()).find("user-made choreography 3 of song 30"),
                  std::string::npos)
            << refusal.c_str();
        EXPECT_EQ(cGameFlowMan::get()->m_sequence, nullptr);

        // Loaded: the event dances it, and finds it loaded when it starts.
        manager.mActive.loaded = true;
        // The flag is the only thing changed since the refusal, so it alone decides the outcome.
        ASSERT_TRUE(cFreePlayMan::setupFreePlayEvent(mine, refusal, &HasTrack)) << refusal.c_str();
        iGameEvent* event = Running();
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->m_choreographyMode, kChoreographyLoaded);
        EXPECT_FALSE(event->m_bPrebuiltChoreography);
        EXPECT_EQ(event->m_choreographyLevel, 4);
        EXPECT_EQ(event->m_choreographyIndex, 3);
        EXPECT_FALSE(event->loadChoreography()) << "the loaded choreography is kept";
        EXPECT_EQ(manager.mActive.kind, ChoreoManager::kKindUser);
        EXPECT_TRUE(manager.mActive.loaded);

        // Another slot, level, song or player count than the loaded one is
        // refused too: the game would dance the wrong record.
        struct Case {
            const char* name;
            int32_t type;
            int32_t song;
            int32_t level;
            int32_t slot;
        };
        // Each row departs in one respect from the loaded record, which is song 30, slot 3, level
        // 4, one dancer. Level 2 does have a prebuilt choreography, yet a user-made choice must
        // not fall back on it.
        const Case others[] = {{"another slot", kGameTypeDance, kSong, 4, 2},
                               {"another level", kGameTypeDance, kSong, 2, 3},
                               {"another song", kGameTypeDance, kHipHopSong, 4, 3},
                               {"two dancers", kGameTypeDanceCoop, kSong, 4, 3}};
        for (const Case& c : others) {
            SCOPED_TRACE(c.name);
            tFEFreePlaySetup other = Setup(c.type, c.song, c.level);
            other.userChoreography = c.slot;
            EXPECT_FALSE(cFreePlayMan::setupFreePlayEvent(other, refusal, &HasTrack));
            EXPECT_NE(std::string(refusal.c_str()).find("is not loaded"), std::string::npos)
                << refusal.c_str();
        }

        // Without a user-made choice the level's prebuilt one is danced,
        // whatever the index has loaded.
        ASSERT_TRUE(cFreePlayMan::setupFreePlayEvent(Setup(kGameTypeDance), refusal, &HasTrack));
        EXPECT_TRUE(Running()->m_bPrebuiltChoreography);
        // Index 4 is the disc's one-player entry at level 2. The user-made record, index 3, is
        // still loaded at this point.
        EXPECT_EQ(Running()->m_choreographyIndex, 4);
    });
}

// No song is really played: the results are written straight into cGameBE, and MergeEventResults
// is called twice for the same co-op event, so the second round builds on the first.
TEST_F(FreePlayTest, APlayedSongMergesIntoEachPlayersProfile) {
    Run([&] {
        cVKString refusal;
        ASSERT_TRUE(
            cFreePlayMan::setupFreePlayEvent(Setup(kGameTypeDanceCoop), refusal, &HasTrack));
        const iGameEvent& event = *Running();
        // Scores are indexed by profile slot, not by player number. Being references, these show
        // the values after each merge without being fetched again.
        tBEScoreData& first = cCommonBE::Data.persist.scores[6];
        tBEScoreData& second = cCommonBE::Data.persist.scores[3];
        // Player 1 has two solo dances averaging 70 behind it.
        first.numScores = 2;
        first.averageScore = 70;
        first.totalPoints = 140;
        // Index 0 is solo dance. The co-op result has to land in index 1 and leave this one alone.
        first.numScoresForEventType[0] = 2;
        first.averageScoreForEventType[0] = 70;
        // One play of another song, so that the first merge brings song 30 level with it and the
        // second puts it ahead, 2 to 1.
        cCommonBE::Data.persist.stats[6].songPlayed[kHipHopSong] = 1;
        cCommonBE::Data.persist.stats[6].favoriteSong = kHipHopSong;
        // Row 0 belongs to player 1 (slot 6) and row 1 to player 2 (slot 3). The last value is the
        // percent, which is what the averages and points below are made from.
        cGameBE::Data.results[0] = {0, 3, 4, 85};
        cGameBE::Data.results[1] = {1, 0, 4, 40};

        cFreePlayMan::MergeEventResults(event);
        EXPECT_EQ(first.numScores, 3);
        EXPECT_EQ(first.averageScore, 75) << "(70 x 2 + 85) / 3 = 75";
        // The percent is added to the points: 140 + 85 = 225.
        EXPECT_EQ(first.totalPoints, 225);
        EXPECT_EQ(first.numScoresForEventType[0], 2) << "solo dance untouched";
        EXPECT_EQ(first.numScoresForEventType[1], 1);
        EXPECT_EQ(first.averageScoreForEventType[1], 85);
        // Slot 3 has no earlier scores, so its first average is the result itself: (0 x 0 + 40) /
        // 1 = 40.
        EXPECT_EQ(second.numScores, 1);
        EXPECT_EQ(second.averageScore, 40);
        EXPECT_EQ(second.totalPoints, 40);
        EXPECT_EQ(second.averageScoreForEventType[1], 40);
        const tBEStats& stats = cCommonBE::Data.persist.stats[6];
        EXPECT_EQ(stats.songPlayed[kSong], 1);
        EXPECT_EQ(stats.favoriteSong, kHipHopSong) << "a tie keeps the favourite";
        // With no earlier plays to compete with, a single play makes the song the favourite.
        EXPECT_EQ(cCommonBE::Data.persist.stats[3].favoriteSong, kSong);

        // Played again with 40 and 81: the averages round half up.
        cGameBE::Data.results[0].percent = 40;
        cGameBE::Data.results[1].percent = 81;
        cFreePlayMan::MergeEventResults(event);
        EXPECT_EQ(first.averageScoreForEventType[1], 63) << "(85 + 40) / 2 = 62.5";
        EXPECT_EQ(second.averageScore, 61) << "(40 + 81) / 2 = 60.5";
        EXPECT_EQ(stats.songPlayed[kSong], 2);
        EXPECT_EQ(stats.favoriteSong, kSong) << "now played more than the old favourite";
    });
}

TEST(ScoreMerge, TypesIndexTheirArraysAndEmptyCountsAverageZero) {
    EXPECT_EQ(ScoreEventTypeIndex(kGameTypeDance), 0);
    EXPECT_EQ(ScoreEventTypeIndex(kGameTypeDanceCoop), 1);
    EXPECT_EQ(ScoreEventTypeIndex(kGameTypeKaraokeSolo), 2);
    EXPECT_EQ(ScoreEventTypeIndex(kGameTypeKaraokeCoop), 3);
    // A type without a score array gives -1, which must be checked for before it is used as an
    // index.
    EXPECT_EQ(ScoreEventTypeIndex(17), -1);
    int32_t average = 0;
    int32_t count = 0;
    // Adding nothing to nothing leaves a count of 0, which must not be divided by.
    MergeScoreAverage(average, count, 0, 0);
    EXPECT_EQ(average, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ScoreAverage(0, 0), 0);
    // 5 / 2 = 2.5 goes up to 3, the same half-up rule that the profile merge follows.
    EXPECT_EQ(ScoreAverage(5, 2), 3);
}

}  // namespace
