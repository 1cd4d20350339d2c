#pragma once

// Converters between the game's records and the UI movies' script values.
// To_ reads a script value into a record, From_ builds a new script value,
// Init_ resets a record to its defaults; the Array forms do the same over a
// fixed array. The member names are the interface with the movies.
//
// A member missing from a script object leaves its field as it was; a
// script array's length is clamped to 0 ... capacity.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/GameBE.h"

class VexValue;

// Records that only go to the movies.
struct tChoreographiesQueryInfo {
    int32_t choreographiesNum = 0;
    int32_t choreographiesMaxLevel = 0;
};

struct tStage {
    int32_t id = -1;
    cVKString name;
};

struct tPackageItem {
    int32_t BEId = 0;
    int32_t danceStyle = 0;
    int32_t level = 0;
};

struct tGroovy {
    tPackageItem packageItem;
    int32_t halID = 0;
};

struct tSequence {
    tPackageItem packageItem;
};

struct tSong {
    tPackageItem packageItem;
    int32_t songType = 0;
    int32_t cheatType = 0;
};

struct tGroovys {
    static constexpr int32_t kCapacity = 32;
    tGroovy groovys[kCapacity];
    int32_t count = 0;
};

struct tSequences {
    static constexpr int32_t kCapacity = 16;
    tSequence sequences[kCapacity];
    int32_t count = 0;
};

struct tSongs {
    static constexpr int32_t kCapacity = 72;
    tSong songs[kCapacity];
    int32_t count = 0;
};

namespace VexConvert {

// Elementary values.
void To_int(VexValue* value, int32_t& out);
void To_bool(VexValue* value, bool& out);
void To_cVKString(VexValue* value, cVKString& out);
VexValue* From_int(int32_t value);
VexValue* From_bool(bool value);
VexValue* From_cVKString(const cVKString& value);
void Init_int(int32_t& value);
void Init_bool(bool& value);
void Init_cVKString(cVKString& value);

// Enumerations travel as their 32-bit values, unchecked.
void To_eStage(VexValue* value, int32_t& out);
VexValue* From_eStage(int32_t value);
void Init_eStage(int32_t& value);
void To_tBEGameType(VexValue* value, int32_t& out);
VexValue* From_tBEGameType(int32_t value);
void Init_tBEGameType(int32_t& value);
void To_eChoreographyMode(VexValue* value, int32_t& out);
VexValue* From_eChoreographyMode(int32_t value);
void Init_eChoreographyMode(int32_t& value);
void To_eChoreographyEditorType(VexValue* value, int32_t& out);
VexValue* From_eChoreographyEditorType(int32_t value);
void Init_eChoreographyEditorType(int32_t& value);
void To_eFEFlow(VexValue* value, int32_t& out);
VexValue* From_eFEFlow(int32_t value);
void Init_eFEFlow(int32_t& value);
void To_eDanceMoveType(VexValue* value, int32_t& out);
VexValue* From_eDanceMoveType(int32_t value);
void Init_eDanceMoveType(int32_t& value);
void To_DanceStyle(VexValue* value, int32_t& out);
VexValue* From_DanceStyle(int32_t value);
void Init_DanceStyle(int32_t& value);
void To_eTrialEvent(VexValue* value, int32_t& out);
VexValue* From_eTrialEvent(int32_t value);
void Init_eTrialEvent(int32_t& value);
void To_ePlayerSkillLevel(VexValue* value, ePlayerSkillLevel& out);
VexValue* From_ePlayerSkillLevel(ePlayerSkillLevel value);
VexValue* From_eSongTypes(int32_t value);
VexValue* From_eCheatTypes(int32_t value);

// Arrays of plain values.
void ArrayTo_int(VexValue* array, int32_t* first, int32_t capacity, int32_t& count);
VexValue* ArrayFrom_int(const int32_t* first, int32_t count);
void ArrayInit_int(int32_t* first, int32_t count);
void ArrayTo_bool(VexValue* array, bool* first, int32_t capacity, int32_t& count);
VexValue* ArrayFrom_bool(const bool* first, int32_t count);
void ArrayInit_bool(bool* first, int32_t count);
void ArrayTo_ePlayerSkillLevel(VexValue* array, ePlayerSkillLevel* first, int32_t capacity,
                               int32_t& count);
VexValue* ArrayFrom_ePlayerSkillLevel(const ePlayerSkillLevel* first, int32_t count);
VexValue* ArrayFrom_tBEGameType(const int32_t* first, int32_t count);

// Choreographies and the star show.
void To_tChoreography(VexValue* value, tChoreography& out);
VexValue* From_tChoreography(const tChoreography& record);
void Init_tChoreography(tChoreography& record);
VexValue* ArrayFrom_tChoreography(const tChoreography* first, int32_t count);

void To_tChallengeEvent(VexValue* value, tChallengeEvent& out);
VexValue* From_tChallengeEvent(const tChallengeEvent& record);
void ArrayTo_tChallengeEvent(VexValue* array, tChallengeEvent* first, int32_t capacity,
                             int32_t& count);
VexValue* ArrayFrom_tChallengeEvent(const tChallengeEvent* first, int32_t count);
void ArrayInit_tChallengeEvent(tChallengeEvent* first, int32_t count);

void To_tChallenge(VexValue* value, tChallenge& out);
VexValue* From_tChallenge(const tChallenge& record);
void ArrayTo_tChallenge(VexValue* array, tChallenge* first, int32_t capacity, int32_t& count);
VexValue* ArrayFrom_tChallenge(const tChallenge* first, int32_t count);
void ArrayInit_tChallenge(tChallenge* first, int32_t count);

void To_tStarShowStats(VexValue* value, tStarShowStats& out);
VexValue* From_tStarShowStats(const tStarShowStats& record);
void Init_tStarShowStats(tStarShowStats& record);

void To_tContestant(VexValue* value, tContestant& out);
VexValue* From_tContestant(const tContestant& record);
void Init_tContestant(tContestant& record);
void ArrayTo_tContestant(VexValue* array, tContestant* first, int32_t capacity, int32_t& count);
VexValue* ArrayFrom_tContestant(const tContestant* first, int32_t count);
void ArrayInit_tContestant(tContestant* first, int32_t count);

void To_tStarShow(VexValue* value, tStarShow& out);
VexValue* From_tStarShow(const tStarShow& record);

// Profile statistics and scores.
void To_tBEStats(VexValue* value, tBEStats& out);
VexValue* From_tBEStats(const tBEStats& record);
void To_tBEScoreData(VexValue* value, tBEScoreData& out);
VexValue* From_tBEScoreData(const tBEScoreData& record);

// The menu flows.
void To_tMainFlow(VexValue* value, tMainFlow& out);
VexValue* From_tMainFlow(const tMainFlow& record);
void To_tAcademyFlow(VexValue* value, tAcademyFlow& out);
VexValue* From_tAcademyFlow(const tAcademyFlow& record);
void To_tPrepareFlow(VexValue* value, tPrepareFlow& out);
VexValue* From_tPrepareFlow(const tPrepareFlow& record);
void To_tChoreographyFlow(VexValue* value, tChoreographyFlow& out);
VexValue* From_tChoreographyFlow(const tChoreographyFlow& record);
void To_tAuditionFlow(VexValue* value, tAuditionFlow& out);
VexValue* From_tAuditionFlow(const tAuditionFlow& record);
void To_tTrialFlow(VexValue* value, tTrialFlow& out);
VexValue* From_tTrialFlow(const tTrialFlow& record);
void To_tTrialEvent(VexValue* value, tTrialEvent& out);
VexValue* From_tTrialEvent(const tTrialEvent& record);
void Init_tTrialEvent(tTrialEvent& record);
void ArrayTo_tTrialEvent(VexValue* array, tTrialEvent* first, int32_t capacity, int32_t& count);
VexValue* ArrayFrom_tTrialEvent(const tTrialEvent* first, int32_t count);
void ArrayInit_tTrialEvent(tTrialEvent* first, int32_t count);

// Lists that only go to the movies.
VexValue* From_tChoreographiesQueryInfo(const tChoreographiesQueryInfo& record);
VexValue* From_tStage(const tStage& record);
VexValue* ArrayFrom_tStage(const tStage* first, int32_t count);
// A song's result of one player: "player", "perfectSequences",
// "completedSequences" and "percent".
VexValue* From_tEventResults(const tEventResults& record);
VexValue* ArrayFrom_tEventResults(const tEventResults* first, int32_t count);
VexValue* From_tPackageItem(const tPackageItem& record);
VexValue* From_tGroovy(const tGroovy& record);
VexValue* ArrayFrom_tGroovy(const tGroovy* first, int32_t count);
VexValue* From_tSequence(const tSequence& record);
VexValue* ArrayFrom_tSequence(const tSequence* first, int32_t count);
VexValue* From_tSong(const tSong& record);
VexValue* ArrayFrom_tSong(const tSong* first, int32_t count);
VexValue* From_tGroovys(const tGroovys& record);
VexValue* From_tSequences(const tSequences& record);
VexValue* From_tSongs(const tSongs& record);

}  // namespace VexConvert
