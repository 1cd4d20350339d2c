/*
 * Builds the global state a show test runs on and takes it down again: message bus, common data,
 * the star show record behind cGameBE, a seeded generator and an item database with songs 7 and
 * 30. SetUp points the globals at these objects, and TearDown clears the pointers before mDb is
 * destroyed with the fixture. In between, a test calls MakeProfile for the persistent data and
 * MakeShow for a local show to hand on.
 */
#include "show_fixture.h"

#include "core/hash/Random.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/GameBE.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/show/cStarShowMan.h"

void ShowTest::SetUp() {
    cMsgBus::ms_instance = new cMsgBus();
    cCommonBE::init();
    // The static keeps the record alive for cGameBE after SetUp returns. It also outlives the
    // test, so it has to be initialised again each time.
    static tStarShow held;
    VexConvert::Init_tStarShow(held);
    cGameBE::Data.starShow = &held;
    VKsrand(1234);
    const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
    mDb = std::make_unique<ItemDB>(none);
    for (int id : {7, 30}) {
        ItemDB::Song song{};
        song.mGId = id;
        song.mLevel = 1;
        song.mCheat = -1;
        song.mDanceStyle = id == 30 ? kDanceStyleHipHop : kDanceStylePop;
        mDb->AddSong(song);
    }
    ItemDB::spInstance = mDb.get();
    cStarShowMan::mIsReady = false;
}

void ShowTest::TearDown() {
    cGameFlowMan* flow = cGameFlowMan::get();
    flow->setSequence(nullptr);
    delete flow->m_nextSequence;
    flow->m_nextSequence = nullptr;
    ItemDB::spInstance = nullptr;
    cGameBE::Data.starShow = nullptr;
    cMsgBus::Destruct();
}

void ShowTest::MakeProfile(int32_t slot, eCharacter character, int32_t level) {
    cCommonBE::Data.persist.customCharacters[slot].character = character;
    for (int32_t style = 0; style < kBEDanceStyleCount; ++style) {
        cCommonBE::Data.persist.stats[slot].styleLevel[style] =
            static_cast<ePlayerSkillLevel>(level);
    }
}

tStarShow ShowTest::MakeShow(int32_t players, int32_t remotes,
                             std::initializer_list<int32_t> types) {
    tStarShow show;
    VexConvert::Init_tStarShow(show);
    show.numPlayers = players;
    show.numRemotes = remotes;
    for (int32_t i = 0; i < players; ++i) {
        show.contestants[i].human = true;
        show.contestants[i].index = i;
    }
    for (int32_t type : types) {
        tChallenge& challenge = show.challenges[show.challengeCount++];
        challenge.gameType = type;
        challenge.stage = 0;
        challenge.choreographyMode = 0;
    }
    return show;
}
