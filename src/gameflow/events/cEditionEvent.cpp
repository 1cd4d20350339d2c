#include "gameflow/events/cEditionEvent.h"

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/moves/ChoreoFileHandler.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/event_queue.h"
#include "gameflow/score/cScoreMediator.h"
#include "world/world_log.h"

namespace {

constexpr int32_t kEndChoreographyScreen = 16;
constexpr int32_t kNoLimit = 1 << 30;

int32_t BeatOf(const MoveTimeline::Iterator& it) {
    return SongBeats().getBeatNumber(static_cast<uint32_t>(it.GetTime() < 0 ? 0 : it.GetTime()));
}

}  // namespace

void cEditionEvent::init() {
    m_choreographyMode = kChoreographyImprovised;
    m_choreographyLevel = m_editedLevel;
    if (cFeBE::Data.choreographyFlow.inEdition) {
        // A restarted edit records again.
        m_bRecorded = false;
    }
    cChallengeEvent::init();
}

void cEditionEvent::update() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (bus != nullptr && bus->ReadFrameMsg<GameExitAnimCompleteMsg>() != nullptr) {
        if (!m_bRecorded) {
            recordChoreography();
        }
        // The editor's screen shows the validity even when nothing could be
        // recorded.
        publishChoreographyInfo();
    }
    if (bus != nullptr) {
        for (const DanceMetersMsg* msg = bus->ReadFrameMsg<DanceMetersMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            if (msg->mDancer == 0 || msg->mDancer == 1) {
                // A validity is a ratio of 0 to 1; the scorer's ratio can
                // pass 1 (more points than the valid choreography's), which
                // the end screen would show as more than 100 %.
                m_validity[msg->mDancer] = std::clamp(msg->mPerformanceRatio, 0.0f, 1.0f);
            }
        }
    }
    cChallengeEvent::update();
    if (m_state == kEventPlaying && m_playFrames == 0) {
        // The entrance has just completed: the scorers learn the level.
        if (cScoreMediator* score = scoreMediator()) {
            score->setEditedChoreographyLevel(m_editedLevel);
        }
    }
}

float cEditionEvent::getValidityPercentage(int32_t dancer) const {
    return dancer == 0 || dancer == 1 ? m_validity[dancer] : 0.0f;
}

void cEditionEvent::RecordTimeline(const MoveTimeline& performed, MoveTimeline& recorded) {
    MoveTimeline::Iterator it = performed.GetIterator();
    for (; it.IsValid(); it.MoveToNextEvent(kNoLimit)) {
        MoveTimeline::Iterator next = it;
        const bool hasNext = next.MoveToNextEvent(kNoLimit) && next.IsValid();
        if (it.AtSequenceBegin() || it.AtSequenceComplete()) {
            continue;
        }
        if (it.AtGroovy() && hasNext && BeatOf(next) - BeatOf(it) < kGroovyMinBeats) {
            continue;
        }
        if (it.AtSequenceTrigger() && hasNext) {
            MoveTimeline::Iterator after = next;
            const bool hasAfter = after.MoveToNextEvent(kNoLimit) && after.IsValid();
            if (!next.AtSequenceBegin() || !hasAfter || !after.AtSequenceComplete()) {
                continue;
            }
        }
        recorded.AddEventLike(it);
    }
    recorded.m_danceStyle = performed.m_danceStyle;
}

bool cEditionEvent::recordChoreography() {
    ChoreoManager* index = ChoreoManager::instance;
    if (index == nullptr || !index->IsInitialised()) {
        WorldReport("cEditionEvent: no choreography index; nothing recorded\n");
        return false;
    }
    const int32_t players = static_cast<int32_t>(m_numHumans);
    const int slot = index->GetFirstFreeUserChoreoIndex(m_songId, players);
    const uint8_t* header = slot < 0 ? nullptr : index->GetUserChoreo(m_songId, players, slot);
    if (header == nullptr) {
        // Every slot of the song is taken: keep the player's choreographies
        // rather than writing over one of them.
        WorldReport(
            "cEditionEvent: all %d choreography slots of song %d are used; nothing "
            "recorded\n",
            kUserSlots, static_cast<int>(m_songId));
        return false;
    }
    for (uint32_t i = 0; i < m_numHumans && i < 2; ++i) {
        const eDancer dancer = static_cast<eDancer>(i);
        MoveTimeline& recorded = m_recordedTimelines[i];
        if (!MoveMan::CanGet(dancer)) {
            continue;
        }
        MoveMan* moves = MoveMan::Get(dancer);
        const t2Vector start = moves->GetInitialDancerPosition();
        recorded.Reset(start, start);
        RecordTimeline(moves->GetPlayerTimeline(), recorded);
        recorded.m_danceStyle = static_cast<DanceStyle>(m_danceStyle);
    }
    index->SetActiveChoreography(header);
    index->mActive.loaded = true;
    index->mActive.unsavedRecording = true;
    index->SetActiveChoreographyLevel(m_editedLevel);
    index->SetActiveChoreographyNumPlayers(static_cast<int>(m_numContestants));
    ChoreoFileHandler writer(&m_recordedTimelines[0],
                             m_numHumans > 1 ? &m_recordedTimelines[1] : nullptr);
    writer.SaveToBuffer(index->mActive.record, ChoreoManager::kRecordSize);
    m_bRecorded = true;
    return true;
}

void cEditionEvent::publishChoreographyInfo() {
    tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
    flow.result[0] = SaturateToInt(100.0f * m_validity[0]);
    flow.result[1] = SaturateToInt(100.0f * m_validity[1]);
    flow.resultCount = 2;
    flow.inEdition = true;
}

void cEditionEvent::queueReplay() {
    const bool two = m_numHumans > 1;
    cDanceEvent* replay = new cDanceEvent(two ? kGameTypeDanceCoop : kGameTypeDance);
    const int32_t slots = two ? 2 : 1;
    for (int32_t slot = 0; slot < slots; ++slot) {
        replay->addComputer(slot, m_riders[slot].customCharacterSlot, kBrainReplay);
        replay->setSkillLevel(slot, m_riders[slot].skillLevel);
    }
    replay->m_choreographyMode = kChoreographyLoaded;
    replay->m_songId = m_songId;
    replay->m_danceStyle = m_danceStyle;
    if (const char* name =
            cScreensBE::getScreenName(static_cast<eFEScreen>(kEndChoreographyScreen))) {
        replay->setOutroOverlay(cVKString(name));
    }
    replay->m_bIsReplay = true;
    AppendToCurrentSequence(replay);
}

void cEditionEvent::end() {
    if (m_bReplayRequested) {
        queueReplay();
    }
    cChallengeEvent::end();
}
