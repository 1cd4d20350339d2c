// The show (career) natives of "Game". The show logic works on a copy of
// the held show record; the natives that change the show write the copy
// back before returning, the read-only ones drop whatever the logic
// changed in it. Indexes read from the record (participants, dancer slots,
// challenges, events) are checked before use, since a movie can set any
// record through "SetStarShow".

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/cGameCmdTranslator.h"
#include "ui/natives/fe_game_links.h"
#include "ui/natives/game_natives_support.h"
#include "ui/vex/VexValueFactory.h"

using namespace gamenatives;

namespace {

// These must match the array sizes of the show record, because they are the only bounds the checks
// below apply.
constexpr int32_t kMaxChallenges = 3;
constexpr int32_t kMaxEvents = 4;
constexpr int32_t kMaxParticipants = 4;

bool InRange(int32_t value, int32_t count) {
    return value >= 0 && value < count;
}

// The show's current event, or null when its indexes leave the tables.
const tChallengeEvent* CurrentEvent(const tStarShow& show) {
    // The challenge index is checked first because the second index, currentEvent, is read out of
    // the challenge it selects.
    if (!InRange(show.currentChallenge, kMaxChallenges)) {
        return nullptr;
    }
    const tChallenge& challenge = show.challenges[show.currentChallenge];
    return InRange(challenge.currentEvent, kMaxEvents) ? &challenge.events[challenge.currentEvent]
                                                       : nullptr;
}

// The participant dancing in slot `dancer` of the current event; -1 when
// the slot or the participant index leaves the tables.
int32_t EventParticipant(const tStarShow& show, int32_t dancer) {
    const tChallengeEvent* event = CurrentEvent(show);
    if (event == nullptr || !IsDancer(dancer)) {
        return -1;
    }
    // The slot was checked before it indexes participantIds. The id found there is checked as
    // well, because callers go on to index contestants and totalRanks with it.
    const int32_t participant = event->participantIds[dancer];
    return InRange(participant, kMaxParticipants) ? participant : -1;
}

// Runs `step` on a copy of the held show and writes the copy back.
template <class Step>
auto OnShowCopy(Step step) {
    tStarShow show = cGameBE::getStarShow();
    // The destructor does the write-back, so one return statement serves steps that return nothing
    // and steps that return a bool. It runs once the step's result is computed, whatever that
    // result is. Until then, code called by the step that reads cGameBE::getStarShow() does not
    // see the step's changes.
    struct WriteBack {
        tStarShow& show;
        ~WriteBack() { cGameBE::setStarShow(show); }
    } writeBack{show};
    return step(show);
}

}  // namespace

int32_t cGameCmdTranslator::SabotageLevel(const tStarShow& show, int32_t dancer) {
    const int32_t participant = EventParticipant(show, dancer);
    if (participant < 0) {
        return 0;
    }
    // A valid participant also proves that currentChallenge is inside the table, so
    // challenges[current - 1] stays in bounds. In challenge 2, a participant whose totalRanks
    // entry in challenge 1 is 3 gets level 4; in challenge 0 the level is 1.
    const int32_t current = show.currentChallenge;
    return 1 + (current > 0 ? show.challenges[current - 1].totalRanks[participant] : 0);
}

VexValue* cGameCmdTranslator::sMethod_ClearStarShow(VexValue*, int) {
    FEModeManagers().ClearStarShow();
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_KillStarShow(VexValue*, int) {
    FEModeManagers().KillStarShow();
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_RestartStarShow(VexValue*, int) {
    FEModeManagers().RestartStarShow();
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetStarShow(VexValue*, int) {
    return VexConvert::From_tStarShow(cGameBE::getStarShow());
}

VexValue* cGameCmdTranslator::sMethod_SetStarShow(VexValue*, int) {
    tStarShow show;
    // The record is initialised before the conversion, so its contents do not depend on
    // To_tStarShow writing every field. The held show is then replaced as a whole, not merged with
    // the old one.
    VexConvert::Init_tStarShow(show);
    VexConvert::To_tStarShow(GetVexValue(0), show);
    cGameBE::setStarShow(show);
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GenerateStarShowEvents(VexValue*, int) {
    OnShowCopy([](tStarShow& show) { FEModeManagers().GenerateEvents(show); });
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_StartChallengeSequence(VexValue*, int) {
    OnShowCopy([](tStarShow& show) { FEModeManagers().LaunchNextChallenge(show); });
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GoToNextChallenge(VexValue*, int) {
    // The copy is written back when the answer is false too, so whatever the step changed before
    // declining to move is kept.
    const bool moved =
        OnShowCopy([](tStarShow& show) { return FEModeManagers().GoToNextChallenge(show); });
    return VexValueFactory::CreateBoolean(moved);
}

VexValue* cGameCmdTranslator::sMethod_GoToNextEvent(VexValue*, int) {
    const bool moved =
        OnShowCopy([](tStarShow& show) { return FEModeManagers().GoToNextEvent(show); });
    return VexValueFactory::CreateBoolean(moved);
}

VexValue* cGameCmdTranslator::sMethod_StarShowSaveData(VexValue*, int) {
    OnShowCopy([](tStarShow& show) { FEModeManagers().SaveData(show); });
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_StartIntroCutScene(VexValue*, int) {
    tStarShow show = cGameBE::getStarShow();
    FEModeManagers().LaunchIntroCutScene(show);
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_StartOutroCutScene(VexValue*, int) {
    tStarShow show = cGameBE::getStarShow();
    FEModeManagers().LaunchOutroCutScene(show);
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetJudgeComments(VexValue*, int) {
    const cVKString comments = FEModeManagers().JudgeComments();
    return VexValueFactory::CreateString(comments.c_str());
}

VexValue* cGameCmdTranslator::sMethod_GetAllowedGameTypes(VexValue*, int) {
    const tStarShow show = cGameBE::getStarShow();
    int32_t table[4];
    int32_t count = FEModeManagers().AllowedGameTypes(table, show.numPlayers, show.numRemotes);
    // The count is clamped to the table's four entries before the array is built from it: -1
    // becomes 0 and 6 becomes 4.
    count = count < 0 ? 0 : (count > 4 ? 4 : count);
    return VexConvert::ArrayFrom_tBEGameType(table, count);
}

VexValue* cGameCmdTranslator::sMethod_GetCPULevels(VexValue*, int) {
    const int32_t participant = IntArgument(0);
    if (!InRange(participant, kMaxParticipants)) {
        return Undefined();
    }
    const tStarShow show = cGameBE::getStarShow();
    const tContestant& contestant = show.contestants[participant];
    int32_t levels[kBEDanceStyleCount];
    for (int32_t style = 0; style < kBEDanceStyleCount; ++style) {
        // A human's level is looked up by contestant.index, not by the participant number the
        // movie passed. The other contestants get theirs from the mode manager, which is given the
        // whole show.
        levels[style] = contestant.human ? ProfileStyleLevel(contestant.index, style)
                                         : FEModeManagers().CpuStyleLevel(show, contestant, style);
    }
    return CreateVexValue(levels, kBEDanceStyleCount);
}

VexValue* cGameCmdTranslator::sMethod_SetSongAndChoreography(VexValue*, int) {
    // Called while an event is queued; from anywhere else there is nothing
    // to set.
    if (!FEGameLinks().HasCurrentEvent()) {
        return Undefined();
    }
    const tStarShow show = cGameBE::getStarShow();
    // CurrentEvent serves only as a range check here. A non-null result means both indexes are
    // inside their tables, so the next line may index challenges directly and the event number
    // handed on is between 0 and 3.
    if (CurrentEvent(show) != nullptr) {
        const int32_t event = show.challenges[show.currentChallenge].currentEvent;
        FEModeManagers().PushEventSongAndChoreography(show, event);
    }
    return Undefined();
}

VexValue* cGameCmdTranslator::sMethod_GetSabotageProbability(VexValue*, int) {
    const int32_t dancer = IntArgument(0);
    const bool disabled = BoolArgument(1);
    if (!IsDancer(dancer)) {
        return Undefined();
    }
    // A bad dancer slot has already answered undefined; a valid slot with no event queued answers
    // 0.0.
    float probability = 0.0f;
    if (FEGameLinks().HasCurrentEvent()) {
        const tStarShow show = cGameBE::getStarShow();
        // The skill argument is the constant 2, so any dancer gets 0.3.
        probability =
            FEModeManagers().GetBaseSabotageProbability(SabotageLevel(show, dancer), 2, disabled);
    }
    return VexValueFactory::CreateFloat(probability);
}

VexValue* cGameCmdTranslator::sMethod_ApplySabotageSettings(VexValue*, int) {
    if (!FEGameLinks().HasCurrentEvent()) {
        return Undefined();
    }
    const tStarShow show = cGameBE::getStarShow();
    const tChallengeEvent* event = CurrentEvent(show);
    if (event == nullptr) {
        return Undefined();
    }
    const ItemDB* items = ItemDB::Instance();
    const ItemDB::Song* song = items != nullptr ? items->GetSongWithId(event->songId) : nullptr;
    // At most two slots are handled, even if the event lists more participants: a count of 4 gives
    // two passes, 1 gives one, and zero or less gives none.
    const int32_t dancers = event->participantCount < 2 ? event->participantCount : 2;
    for (int32_t dancer = 0; dancer < dancers; ++dancer) {
        // Three indexes are in play: dancer is the slot in the event, participant the entry in
        // contestants, and that entry's index the number for the profile lookup. The stats and the
        // bribe flag go by slot, so the three must not be swapped.
        const int32_t participant = EventParticipant(show, dancer);
        if (participant < 0 || !show.contestants[participant].human) {
            continue;
        }
        // Without the song's record there is no style to read a level in.
        if (song == nullptr) {
            continue;
        }
        const int32_t skill = ProfileStyleLevel(show.contestants[participant].index,
                                                static_cast<int32_t>(song->mDanceStyle));
        FEModeManagers().SetContestantStats(dancer, SabotageLevel(show, dancer), skill,
                                            event->hasBribeMari[dancer]);
    }
    return Undefined();
}
