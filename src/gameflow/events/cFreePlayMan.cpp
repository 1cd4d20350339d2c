#include "gameflow/events/cFreePlayMan.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cPlayListMan.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScoreMerge.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/events/event_queue.h"

namespace {

// The screen record's second word when the front end opens after a game.
constexpr int32_t kReturnFromGame = 2;

bool IsDanceType(int32_t type) {
    return type == kGameTypeDance || type == kGameTypeDanceCoop;
}

bool IsFreePlayType(int32_t type) {
    return IsDanceType(type) || type == kGameTypeKaraokeSolo || type == kGameTypeKaraokeCoop;
}

int32_t PlayersOf(int32_t type) {
    return type == kGameTypeDanceCoop || type == kGameTypeKaraokeCoop ? 2 : 1;
}

bool HasProfile(int32_t slot) {
    return cCommonBE::getCustomCharacterBySlot(slot) != nullptr;
}

int32_t StyleLevel(int32_t slot, int32_t style) {
    if (style < 0 || style >= kBEDanceStyleCount) {
        return kSkillLevelStart;
    }
    return static_cast<int32_t>(cCommonBE::Data.persist.stats[slot].styleLevel[style]);
}

// The first prebuilt choreography of the song for that many players at
// that level, or -1 when there is none (the index is made and filled at
// start-up; without it there is nothing to dance).
int32_t PrebuiltChoreography(int32_t song, int32_t players, int32_t level) {
    ChoreoManager* index = ChoreoManager::instance;
    if (index == nullptr || !index->IsInitialised()) {
        return -1;
    }
    const ChoreoManager::ChoreoQuery* results = index->Query(
        ChoreoManager::kQueryPrebuilt, song, players, level, &ChoreoManager::msDefaultQueryResults);
    if (results == nullptr || results->count <= 0) {
        return -1;
    }
    return results->results[0].GetBaseHeader().index;
}

// Whether the index's active choreography is the user-made one of that
// song, player count, level and slot, and loaded.
bool UserChoreographyLoaded(int32_t song, int32_t players, int32_t level, int32_t slot) {
    const ChoreoManager* index = ChoreoManager::instance;
    if (index == nullptr || !index->IsInitialised()) {
        return false;
    }
    const ChoreoManager::ActiveChoreo& active = index->mActive;
    const ChoreoHeader header = active.GetBaseHeader();
    return active.kind == ChoreoManager::kKindUser && active.loaded && header.songId == song &&
           header.numPlayers == players && header.level == level && header.index == slot;
}

// The song a profile has played most: the one just played takes over only
// when it has now been played more often than the current favourite.
void CountSongPlayed(tBEStats& stats, int32_t song) {
    if (song < 0 || song >= kBESongCount) {
        return;
    }
    ++stats.songPlayed[song];
    const int32_t favourite = stats.favoriteSong;
    if (favourite < 0 || favourite >= kBESongCount ||
        stats.songPlayed[song] > stats.songPlayed[favourite]) {
        stats.favoriteSong = song;
    }
}

}  // namespace

bool cFreePlayMan::SongHasInGameTrack(int32_t songId) {
    if (!Audio::cAudioInterface::isAudioInited()) {
        return false;
    }
    const Audio::cPlayListMan* playlist = Audio::cAudioInterface::getPlayListManager();
    return playlist != nullptr &&
           playlist->getTrackIdForItemDbId(songId, Audio::kTrackCategoryInGame) != -1;
}

bool cFreePlayMan::setupFreePlayEvent(const tFEFreePlaySetup& setup, cVKString& refusal,
                                      tSongHasTrack hasTrack) {
    const int32_t type = setup.gameType;
    if (!IsFreePlayType(type)) {
        refusal.printf("game type %d is not a free-play song (1, 2, 5 or 6)",
                       static_cast<int>(type));
        return false;
    }
    const int32_t players = PlayersOf(type);
    for (int32_t k = 0; k < players; ++k) {
        if (!HasProfile(setup.playerSlots[k])) {
            refusal.printf("game type %d takes %d player%s and player %d has no profile (slot %d)",
                           static_cast<int>(type), static_cast<int>(players),
                           players == 1 ? "" : "s", static_cast<int>(k + 1),
                           static_cast<int>(setup.playerSlots[k]));
            return false;
        }
    }
    const ItemDB* items = ItemDB::Instance();
    const ItemDB::Song* song = items != nullptr ? items->GetSongWithId(setup.songId) : nullptr;
    if (song == nullptr) {
        refusal.printf("song %d is not in the item database", static_cast<int>(setup.songId));
        return false;
    }
    if (hasTrack == nullptr || !hasTrack(setup.songId)) {
        refusal.printf("song %d has no track to play", static_cast<int>(setup.songId));
        return false;
    }
    // A player's own choreography is danced only once the front end has
    // loaded it: the game would otherwise dance whatever was active.
    const bool userMade = setup.userChoreography >= 0;
    if (userMade &&
        !UserChoreographyLoaded(song->mGId, players, setup.level, setup.userChoreography)) {
        refusal.printf(
            "the user-made choreography %d of song %d (level %d, %d player%s) is not "
            "loaded",
            static_cast<int>(setup.userChoreography), static_cast<int>(song->mGId),
            static_cast<int>(setup.level), static_cast<int>(players), players == 1 ? "" : "s");
        return false;
    }

    const auto gameType = static_cast<tBEGameType>(type);
    cChallengeEvent* event = IsDanceType(type)
                                 ? static_cast<cChallengeEvent*>(new cDanceEvent(gameType))
                                 : new cKaraokeEvent(gameType);
    const eBrainType brain = IsDanceType(type) ? kBrainLocalDancer : kBrainSinger;
    event->m_songId = song->mGId;
    event->m_danceStyle = static_cast<int32_t>(song->mDanceStyle);
    // Player k holds remote k.
    for (int32_t k = 0; k < players; ++k) {
        event->addPlayer(k, setup.playerSlots[k], brain, k);
        event->setSkillLevel(k, static_cast<ePlayerSkillLevel>(
                                    StyleLevel(setup.playerSlots[k], event->m_danceStyle)));
    }
    // Free play is sung and danced without sabotages.
    event->m_sabotageManager.m_bEnabled = false;
    const int32_t choreography =
        userMade ? setup.userChoreography : PrebuiltChoreography(song->mGId, players, setup.level);
    if (choreography >= 0) {
        event->m_choreographyMode = kChoreographyLoaded;
        event->setChoreography(!userMade, setup.level, choreography);
    } else {
        event->m_choreographyMode = kChoreographyImprovised;
    }
    if (const char* splash = cScreensBE::getScreenName(static_cast<eFEScreen>(kSplashScreen))) {
        event->setOutroOverlay(cVKString(splash));
    }
    const auto stage = static_cast<eStage>(setup.stage);
    cCommonBE::Data.stage = stage;
    StartSequenceWith(event, stage, true);
    // The way back: the main menu, which the song list is reached from.
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kMainMenuScreen);
    cScreensBE::Data.secondScreen = kReturnFromGame;
    cScreensBE::Data.pauseMenu = false;
    return true;
}

void cFreePlayMan::MergeEventResults(const iGameEvent& event) {
    const int32_t type = static_cast<int32_t>(event.getGameType());
    if (!IsFreePlayType(type)) {
        return;
    }
    const uint32_t humans = event.m_numHumans < 2u ? event.m_numHumans : 2u;
    for (uint32_t k = 0; k < humans; ++k) {
        const RiderDefinition& rider = event.m_riders[k];
        const int32_t slot = rider.customCharacterSlot;
        if (!rider.bCustomCharacter || slot < 0 || slot >= kProfileSlotCount) {
            continue;
        }
        MergeSongScore(cCommonBE::Data.persist.scores[slot], type,
                       cGameBE::Data.results[k].percent);
        CountSongPlayed(cCommonBE::Data.persist.stats[slot], event.m_songId);
    }
}
