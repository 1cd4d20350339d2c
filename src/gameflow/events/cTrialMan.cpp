/*
 * Turns the front end's trial and choreography editor records into queued events. prepareTrial
 * writes the two song ids into the trial record, so it has to run before setupDanceEvent and
 * setupKaraokeEvent, which read them back through FillTrialEvent. Each setup gives up on an
 * unknown song; otherwise it fills a new event, publishes stage and game type in cCommonBE::Data
 * and hands the event to StartSequenceWith. SetEventResults later stores a score in the same trial
 * record.
 */
#include "gameflow/events/cTrialMan.h"

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cEditionEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/events/event_queue.h"
#include "world/world_log.h"

namespace {

constexpr eStage kTrialStage = static_cast<eStage>(0);
constexpr tBEGameType kEditorSolo = static_cast<tBEGameType>(65);
constexpr tBEGameType kEditorDuo = static_cast<tBEGameType>(69);

// Null means either that there is no item database or that it has no such song; callers treat both
// as a refusal.
const ItemDB::Song* FindSong(int32_t id) {
    const ItemDB* items = ItemDB::Instance();
    return items != nullptr ? items->GetSongWithId(id) : nullptr;
}

// A screen without a name leaves the event's outro overlay untouched.
void SetOverlayScreen(iGameEvent& event, int32_t screen) {
    if (const char* name = cScreensBE::getScreenName(static_cast<eFEScreen>(screen))) {
        event.setOutroOverlay(cVKString(name));
    }
}

// The song, the player and the first prebuilt one-player choreography of
// the trial's level; a song without one is danced improvised.
bool FillTrialEvent(cChallengeEvent& event, const tTrialFlow& flow, int32_t which,
                    eBrainType brain) {
    const int32_t songId = flow.trialEvents[which].songId;
    const ItemDB::Song* song = FindSong(songId);
    if (song == nullptr) {
        // Leaving before addPlayer and setPlayerCharacterSlot keeps the shared character slot as
        // it was; the caller still owns the event and deletes it.
        WorldReport(
            "cTrialMan: song %d is not in the item database; the trial event is not "
            "queued\n",
            static_cast<int>(songId));
        return false;
    }
    event.addPlayer(0, flow.slotId, brain, 0);
    // A trial is sung and danced without sabotages.
    event.m_sabotageManager.m_bEnabled = false;
    cCommonBE::setPlayerCharacterSlot(0, flow.slotId);
    event.m_songId = song->mGId;
    event.m_danceStyle = static_cast<int32_t>(song->mDanceStyle);
    event.m_choreographyMode = kChoreographyLoaded;
    // The index is made and filled at start-up; without it there is no
    // prebuilt choreography to dance.
    ChoreoManager* index = ChoreoManager::instance;
    // A missing or unfilled index gives null, which the next test handles like a query with no
    // match: the mode falls back to kChoreographyImprovised and results[0] is not read.
    ChoreoManager::ChoreoQuery* results =
        index != nullptr && index->IsInitialised()
            ? index->Query(ChoreoManager::kQueryPrebuilt, event.m_songId, 1,
                           cTrialMan::kChoreographyLevel, &ChoreoManager::msDefaultQueryResults)
            : nullptr;
    if (results == nullptr || results->count <= 0) {
        WorldReport(
            "cTrialMan: song %d has no prebuilt level-%d choreography; danced "
            "improvised\n",
            static_cast<int>(event.m_songId), static_cast<int>(cTrialMan::kChoreographyLevel));
        event.m_choreographyMode = kChoreographyImprovised;
    } else {
        event.setChoreography(true, cTrialMan::kChoreographyLevel,
                              results->results[0].GetBaseHeader().index);
    }
    SetOverlayScreen(event, cTrialMan::kResultsScreen);
    return true;
}

}  // namespace

// The setup calls take their songs from these two entries: index 0 for the dance, index 1 for the
// karaoke.
void cTrialMan::prepareTrial(tTrialFlow& flow) {
    flow.trialEvents[0].songId = kDanceSong;
    flow.trialEvents[1].songId = kKaraokeSong;
    // The screen record's flag here is the one the front end's screens read
    // as "IsPauseMenu"; the background flag belongs to the overlay, which
    // sets it whenever it shows a screen.
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kUpgradeScreen);
    cScreensBE::Data.secondScreen = 1;
    cScreensBE::Data.pauseMenu = true;
}

bool cTrialMan::setupDanceEvent(const tTrialFlow& flow) {
    cDanceEvent* event = new cDanceEvent(kGameTypeDance);
    // Only a refused event is deleted here; after StartSequenceWith this function no longer
    // touches it.
    if (!FillTrialEvent(*event, flow, 0, kBrainLocalDancer)) {
        delete event;
        return false;
    }
    // Written after the fill has succeeded, so a refused song leaves the shared stage and game
    // type alone.
    cCommonBE::Data.stage = kTrialStage;
    cCommonBE::Data.gameType = kGameTypeDance;
    StartSequenceWith(event, kTrialStage, true);
    return true;
}

bool cTrialMan::setupKaraokeEvent(const tTrialFlow& flow) {
    cKaraokeEvent* event = new cKaraokeEvent(kGameTypeKaraokeSolo);
    if (!FillTrialEvent(*event, flow, 1, kBrainSinger)) {
        delete event;
        return false;
    }
    cCommonBE::Data.stage = kTrialStage;
    cCommonBE::Data.gameType = kGameTypeKaraokeSolo;
    // Queued: it follows the dance song.
    StartSequenceWith(event, kTrialStage, false);
    return true;
}

void cTrialMan::SetEventResults(const tEventResults& results) {
    tTrialFlow& flow = cFeBE::Data.trialFlow;
    const int32_t index = flow.currentTrialEvent;
    // The index comes from the shared record and selects one of two songs, so 2 or -1 is reported
    // and dropped before the write. The index is not advanced here.
    if (index < 0 || index > 1) {
        WorldReport("cTrialMan: trial index %d is outside the two songs; result dropped\n",
                    static_cast<int>(index));
        return;
    }
    flow.trialEvents[index].score = results.percent;
}

bool cChoreographyMan::setupChoreographyEvent(const tChoreographyFlow& flow) {
    const ItemDB::Song* song = FindSong(flow.songId);
    if (song == nullptr) {
        WorldReport("cChoreographyMan: song %d is not in the item database; nothing queued\n",
                    static_cast<int>(flow.songId));
        return false;
    }
    // Both checks come before the first write, so a refusal leaves the shared data untouched and
    // allocates no event.
    if (flow.editorType != 0 && flow.editorType != 1) {
        WorldReport(
            "cChoreographyMan: editor type %d is neither one nor two players; nothing "
            "queued\n",
            static_cast<int>(flow.editorType));
        return false;
    }
    // Type 0 gives game type 65 and one player; type 1 gives 69 and a second player from
    // slotId[1].
    const bool duo = flow.editorType == 1;
    cCommonBE::Data.stage = kStageTraining;
    cCommonBE::Data.gameType = duo ? kEditorDuo : kEditorSolo;
    cEditionEvent* event = new cEditionEvent(duo ? kEditorDuo : kEditorSolo);
    event->m_stage = kStageTraining;
    event->addPlayer(0, flow.slotId[0], kBrainLocalDancer, -1);
    if (duo) {
        event->addPlayer(1, flow.slotId[1], kBrainLocalDancer, -1);
    }
    event->m_songId = flow.songId;
    event->m_danceStyle = static_cast<int32_t>(song->mDanceStyle);
    SetOverlayScreen(*event, kEndChoreographyScreen);
    event->setEditedChoreographyLevel(flow.level);
    // Here the record decides the last argument, which the trial fixes as true for its dance and
    // false for its karaoke.
    StartSequenceWith(event, kStageTraining, flow.inEdition);
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kAcademyScreen);
    cScreensBE::Data.secondScreen = 1;
    cScreensBE::Data.pauseMenu = false;
    return true;
}
