#pragma once

// Checked reading of a show record that a front-end script may have set
// whole: counts cut to their arrays, indexes tested before use, and the
// profile behind a human contestant.

#include <cstdint>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/itemdb/ItemDB.h"

namespace showrecord {

constexpr int32_t kMaxChallenges = 3;
constexpr int32_t kMaxEvents = 4;
constexpr int32_t kMaxParticipants = 4;
constexpr int32_t kMaxEventSlots = 2;
// The game type's bits: dancing, singing, and two contestants per event.
constexpr int32_t kDanceTypeBit = 1;
constexpr int32_t kKaraokeTypeBit = 2;
constexpr int32_t kCoopTypeBit = 4;

inline bool InRange(int32_t value, int32_t count) {
    return value >= 0 && value < count;
}

inline int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

inline int32_t ChallengeCount(const tStarShow& show) {
    return Clamp(show.challengeCount, 0, kMaxChallenges);
}

inline int32_t EventCount(const tChallenge& challenge) {
    return Clamp(challenge.eventCount, 0, kMaxEvents);
}

inline int32_t SlotCount(const tChallengeEvent& event) {
    return Clamp(event.participantCount, 0, kMaxEventSlots);
}

inline int32_t PlayerCount(const tStarShow& show) {
    return Clamp(show.numPlayers, 0, kMaxParticipants);
}

// The participant in slot `slot` of an event, -1 when it leaves the table.
inline int32_t SlotParticipant(const tChallengeEvent& event, int32_t slot) {
    if (!InRange(slot, SlotCount(event))) {
        return -1;
    }
    const int32_t participant = event.participantIds[slot];
    return InRange(participant, kMaxParticipants) ? participant : -1;
}

inline tChallenge* CurrentChallenge(tStarShow& show) {
    return InRange(show.currentChallenge, ChallengeCount(show))
               ? &show.challenges[show.currentChallenge]
               : nullptr;
}

inline const tChallenge* CurrentChallenge(const tStarShow& show) {
    return CurrentChallenge(const_cast<tStarShow&>(show));
}

inline tChallengeEvent* CurrentEvent(tStarShow& show) {
    tChallenge* challenge = CurrentChallenge(show);
    if (challenge == nullptr || !InRange(challenge->currentEvent, EventCount(*challenge))) {
        return nullptr;
    }
    return &challenge->events[challenge->currentEvent];
}

inline const tChallengeEvent* CurrentEvent(const tStarShow& show) {
    return CurrentEvent(const_cast<tStarShow&>(show));
}

// The profile slot of a human contestant whose slot holds a custom
// character, else -1.
inline int32_t ProfileSlot(const tContestant& contestant) {
    if (!contestant.human || !InRange(contestant.index, kProfileSlotCount)) {
        return -1;
    }
    return cCommonBE::getCustomCharacterBySlot(contestant.index) != nullptr ? contestant.index : -1;
}

// The roster character a contestant appears as: a human's custom character
// is based on one; kCharacterNone when there is none.
inline eCharacter RosterCharacter(const tContestant& contestant) {
    if (contestant.human) {
        const int32_t slot = ProfileSlot(contestant);
        return slot < 0 ? kCharacterNone : cCommonBE::getCustomCharacterBySlot(slot)->character;
    }
    return InRange(contestant.index, kCharacterCount) ? static_cast<eCharacter>(contestant.index)
                                                      : kCharacterNone;
}

inline bool HasHuman(const tStarShow& show, const tChallengeEvent& event) {
    for (int32_t slot = 0; slot < SlotCount(event); ++slot) {
        const int32_t participant = SlotParticipant(event, slot);
        if (participant >= 0 && show.contestants[participant].human) {
            return true;
        }
    }
    return false;
}

// The item database's record of a song id, null when there is none.
inline const ItemDB::Song* ShowSong(int32_t id) {
    const ItemDB* items = ItemDB::Instance();
    return items != nullptr ? items->GetSongWithId(id) : nullptr;
}

}  // namespace showrecord
