#include "gamedata/backend/FeRecords.h"

namespace VexConvert {

void Init_tMainFlow(tMainFlow& flow) {
    flow.slotId = 0;
}

void Init_tAcademyFlow(tAcademyFlow& flow) {
    flow.slotId = 0;
    flow.previousFlow = -1;
}

void Init_tPrepareFlow(tPrepareFlow& flow) {
    flow.slotId = 0;
    flow.groovyId = 0;
    flow.sequenceId = 0;
    flow.danceStyle = 0;
    flow.danceMoveType = -1;
    flow.previousFlow = -1;
}

void Init_tChoreographyFlow(tChoreographyFlow& flow) {
    flow.slotId[0] = flow.slotId[1] = 0;
    flow.slotIdCount = 0;
    flow.result[0] = flow.result[1] = 0;
    flow.resultCount = 0;
    flow.editorType = -1;
    flow.songId = 0;
    flow.level = 0;
    flow.choreographyName = "";
    flow.inEdition = false;
}

void Init_tTrialFlow(tTrialFlow& flow) {
    flow.slotId = 0;
    flow.currentTrialEvent = -1;
    flow.trialEvents[0] = tTrialEvent{0, 0};
    flow.trialEvents[1] = tTrialEvent{0, 0};
    flow.previousFlow = -1;
}

void Init_tAuditionFlow(tAuditionFlow& flow) {
    flow.slotId = 0;
    flow.groovyId = 0;
    flow.danceMoveType = -1;
    flow.fromMain = false;
}

void Init_tChallengeEvent(tChallengeEvent& event) {
    event = tChallengeEvent{};
}

void Init_tChallenge(tChallenge& challenge) {
    challenge.stage = -1;
    challenge.gameType = 0;
    challenge.currentEvent = 0;
    for (auto& event : challenge.events) {
        Init_tChallengeEvent(event);
    }
    challenge.eventCount = 0;
    for (int i = 0; i < 4; ++i) {
        challenge.points[i] = 0;
        challenge.totalRanks[i] = 0;
        challenge.totalPoints[i] = 0;
    }
    challenge.choreographyMode = 0;
}

void Init_tStarShow(tStarShow& show) {
    show.currentChallenge = 0;
    show.challengeCount = 0;
    for (auto& challenge : show.challenges) {
        Init_tChallenge(challenge);
    }
    show.contestantCount = 0;
    for (auto& contestant : show.contestants) {
        contestant = tContestant{};
    }
    show.numPlayers = 0;
    show.numRemotes = 0;
    show.over = false;
}

}  // namespace VexConvert
