#pragma once

// The front end's records that the back-end data holds: the menu flows that
// remember the player's choices and the star show (career) with its
// challenges. They belong to the front end, which converts them to and from
// script values; the back-end data keeps them for the whole run. Only the
// fields the game reads so far are here, each reset by its VexConvert::Init_*
// function.

#include <cstdint>

#include "core/string/VKString.h"

struct tMainFlow {
    int32_t slotId;
};

struct tAcademyFlow {
    int32_t slotId;
    int32_t previousFlow;
};

struct tPrepareFlow {
    int32_t slotId;
    int32_t groovyId;
    int32_t sequenceId;
    int32_t danceStyle;
    int32_t danceMoveType;
    int32_t previousFlow;
};

struct tChoreographyFlow {
    int32_t slotId[2];
    int32_t slotIdCount;
    int32_t result[2];
    int32_t resultCount;
    int32_t editorType;
    int32_t songId;
    int32_t level;
    cVKString choreographyName;
    bool inEdition;
};

struct tTrialEvent {
    int32_t score;
    int32_t songId;
};

struct tTrialFlow {
    int32_t slotId;
    int32_t currentTrialEvent;
    tTrialEvent trialEvents[2];
    int32_t previousFlow;
};

struct tAuditionFlow {
    int32_t slotId;
    int32_t groovyId;
    int32_t danceMoveType;
    bool fromMain;
};

// A choreography chosen for an event, named for the UI.
struct tChoreography {
    int32_t relativeId = 0;
    int32_t level = 0;
    int32_t nbPlayer = 0;
    bool prebuilt = false;
    cVKString creatorName;
    cVKString choreographyName;
};

struct tChallengeEvent {
    int32_t songId = 0;
    tChoreography choreography;
    int32_t participantIds[2] = {};
    int32_t participantCount = 0;
    int32_t controllerIds[2] = {};
    bool hasBribeMari[2] = {};
    bool secondFlags[2] = {};
    int32_t score[2] = {};
    int32_t modifierScore[2] = {};
    int32_t adjustedScore[2] = {};
    int32_t finalScore[2] = {};
};

struct tChallenge {
    int32_t stage = -1;
    int32_t gameType = 0;
    int32_t currentEvent = 0;
    tChallengeEvent events[4];
    int32_t eventCount = 0;
    int32_t points[4] = {};
    int32_t totalRanks[4] = {};
    int32_t totalPoints[4] = {};
    int32_t choreographyMode = 0;
};

struct tStarShowStats {
    int32_t currentTokens = 0;
    int32_t totalTokens = 0;
    int32_t averageScore = 0;
    int32_t averageDifficulty = 0;
    int32_t awardsCount[25] = {};
};

struct tContestant {
    bool human = false;
    int32_t index = 0;
    tStarShowStats stats;
};

// Copies (construction and assignment) copy every field, the events'
// strings sharing their buffers.
struct tStarShow {
    int32_t currentChallenge = 0;
    tChallenge challenges[3];
    int32_t challengeCount = 0;
    tContestant contestants[4];
    int32_t contestantCount = 0;
    int32_t numPlayers = 0;
    int32_t numRemotes = 0;
    bool over = false;
};

namespace VexConvert {

void Init_tMainFlow(tMainFlow& flow);
void Init_tAcademyFlow(tAcademyFlow& flow);
void Init_tPrepareFlow(tPrepareFlow& flow);
void Init_tChoreographyFlow(tChoreographyFlow& flow);
void Init_tTrialFlow(tTrialFlow& flow);
void Init_tAuditionFlow(tAuditionFlow& flow);
void Init_tChallengeEvent(tChallengeEvent& event);
void Init_tChallenge(tChallenge& challenge);
void Init_tStarShow(tStarShow& show);

}  // namespace VexConvert
