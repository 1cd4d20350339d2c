/*
 * Turns a show record into playable challenges and keeps its progress in that same record.
 * GenerateEvents fills the free places with computer contestants, draws who meets whom, assigns
 * remotes and picks imposed songs. GoToNextChallenge and GoToNextEvent then move the record's two
 * cursors, and LaunchNextChallenge builds an event sequence for the challenge the cursor stands
 * on, so the cursor must have moved off -1 first. Events without a human stay out of the sequence:
 * their scores are computed and written straight into the record. Song choice goes through one
 * shared query result, which each query overwrites.
 */
#include "gameflow/show/cStarShowMan.h"

#include "characters/rider/PopulationMan.h"
#include "core/hash/Random.h"
#include "dance/brain/Computer.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/show/show_record.h"
#include "world/world_log.h"

using namespace showrecord;

// Set at the end of GenerateEvents and cleared by ClearStarShow.
bool cStarShowMan::mIsReady = false;

namespace {

// The choreographyMode for which GenerateEvents picks a song per event and LaunchNextChallenge
// hands it to the event; in other modes neither happens.
constexpr int32_t kImposedChoreography = 2;

// Per roster character, per average of the human players' best levels
// (1..5), per dance style.
constexpr int32_t kCpuSkillLevels[cStarShowMan::kRosterCharacters][cStarShowMan::kCpuAverages]
                                 [kBEDanceStyleCount] = {
                                     {{1, 1, 1}, {1, 2, 2}, {2, 3, 2}, {3, 4, 3}, {3, 5, 4}},
                                     {{1, 1, 1}, {1, 2, 2}, {2, 2, 3}, {3, 4, 3}, {3, 5, 4}},
                                     {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 3, 3}, {5, 4, 3}},
                                     {{1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {4, 3, 3}, {5, 3, 4}},
                                     {{1, 1, 1}, {2, 1, 2}, {2, 2, 3}, {3, 3, 4}, {3, 4, 5}},
                                     {{1, 1, 1}, {2, 2, 1}, {2, 3, 2}, {3, 4, 3}, {4, 5, 3}},
};

// A random one of n (n > 0).
int32_t RandomBelow(int32_t n) {
    // The modulo is taken unsigned, so the result is 0 to n - 1 and cannot be negative. An n of 0
    // would divide by zero, which is why callers check their counts first.
    return static_cast<int32_t>(VKrand() % static_cast<uint32_t>(n));
}

// A slot or style outside its array reads as the starting level, so callers may pass a
// contestant's index without checking it.
int32_t ProfileLevel(int32_t slot, int32_t style) {
    if (!InRange(slot, kProfileSlotCount) || !InRange(style, kBEDanceStyleCount)) {
        return kSkillLevelStart;
    }
    return static_cast<int32_t>(cCommonBE::Data.persist.stats[slot].styleLevel[style]);
}

// A human's profile level, or the computer contestant's table level.
ePlayerSkillLevel ParticipantLevel(const tStarShow& show, const tContestant& contestant,
                                   int32_t style) {
    return cStarShowMan::GetLevelForParticipant(show, contestant, static_cast<DanceStyle>(style));
}

// The remote channel of a human in an event's slot: with two remotes the
// pairs always get different remotes.
int32_t ControllerFor(int32_t participant, int32_t other, int32_t remotes) {
    // With any remote count other than two, every human is given channel 0.
    if (remotes != 2) {
        return 0;
    }
    switch (participant) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            // Humans 0 and 1 keep fixed channels, so 2 and 3 give way to them: 2 beside 0 gets
            // channel 1, 2 beside 1 gets 0. When 2 and 3 meet, they get 0 and 1.
            return other == 0 ? 1 : 0;
        default:
            return other == 1 ? 0 : 1;
    }
}

// A song with mCheat -1 needs no unlocking. Any other index outside the cheat array counts as
// locked.
bool SongUnlocked(const ItemDB::Song& song) {
    return song.mCheat == -1 || (InRange(song.mCheat, kBECheatCount) &&
                                 cCommonBE::Data.persist.cheatUnlocked[song.mCheat]);
}

}  // namespace

// Lists the game types a show can offer and returns how many were written; the table needs room
// for four. Three players on one remote get dance and solo karaoke, so the result is 2; two
// players on one remote get all four types.
int32_t cStarShowMan::GeneratePossibleEventsTable(tBEGameType* table, int32_t players,
                                                  int32_t remotes) {
    int32_t count = 0;
    table[count++] = kGameTypeDance;
    if (players <= 2 || remotes >= 2) {
        table[count++] = kGameTypeDanceCoop;
    }
    table[count++] = kGameTypeKaraokeSolo;
    if (players % 2 == 0) {
        table[count++] = kGameTypeKaraokeCoop;
    }
    return count;
}

// Writes participants 0 to 3 into the table in random order, each once. Ids below players are
// humans, the rest computers. Two neighbouring entries form a pair, so only odd entries are
// restricted: pairHumans asks for the same kind as the entry before, mixed for the opposite kind.
// pairHumans wins if both are set.
void cStarShowMan::GenerateRandomContestantsTable(eContestant* table, int32_t players,
                                                  bool pairHumans, bool mixed) {
    players = Clamp(players, 0, kMaxParticipants);
    enum Kind { kEither, kHuman, kComputer };
    for (int32_t i = 0; i < kMaxParticipants; ++i) {
        table[i] = kContestantNone;
    }
    int32_t humansLeft = players;
    for (int32_t i = 0; i < kMaxParticipants; ++i) {
        Kind kind = kEither;
        const bool odd = (i & 1) != 0;
        if (odd && pairHumans) {
            kind = table[i - 1] < players ? kHuman : kComputer;
        } else if (odd && mixed) {
            // If the pair began with a computer and no human is left, the kind stays open and
            // another computer fills it.
            if (table[i - 1] < players) {
                kind = kComputer;
            } else if (humansLeft > 0) {
                kind = kHuman;
            }
        }
        // The entries still to fill are the humans left plus the computers left. With three
        // players in mixed mode, the order human, computer, human leaves one human for entry 3
        // while a computer is wanted: 4 - 3 - 1 = 0, so the choice below opens to either kind.
        const int32_t computersLeft = kMaxParticipants - i - humansLeft;
        int32_t n = kind == kHuman ? humansLeft : (kind == kComputer ? computersLeft : 4 - i);
        // A table for a type the show would not offer (type 6 with an odd
        // number of players, or type 5 pairing humans on one remote) can run
        // out of the allowed kind: the slot then takes either kind.
        if (n == 0) {
            kind = kEither;
            n = 4 - i;
        }
        // Draws a position among the n participants that still qualify; the loop below skips
        // placed ones and those of the wrong kind, and takes the one where the countdown reaches
        // 0. n must therefore equal the number the loop lets through, or the entry would stay at
        // none.
        int32_t pick = RandomBelow(n);
        for (int32_t participant = 0; participant < kMaxParticipants; ++participant) {
            bool placed = false;
            for (int32_t j = 0; j < i; ++j) {
                placed = placed || table[j] == participant;
            }
            const bool human = participant < players;
            if (placed || (kind == kHuman && !human) || (kind == kComputer && human)) {
                continue;
            }
            if (pick-- == 0) {
                table[i] = static_cast<eContestant>(participant);
                humansLeft -= human ? 1 : 0;
                break;
            }
        }
    }
}

// Prepares the whole record for play. Humans must already stand in the first places with
// numRemotes, the game types and choreography modes set; computers, pairings, remotes, results and
// both cursors are written here. Calling it again draws everything anew and discards earlier
// scores.
void cStarShowMan::GenerateEvents(tStarShow& show) {
    const int32_t players = PlayerCount(show);
    bool taken[kRosterCharacters] = {};
    for (int32_t i = 0; i < players; ++i) {
        const tContestant& human = show.contestants[i];
        const eCharacter base = RosterCharacter(human);
        if (InRange(base, kRosterCharacters)) {
            // Keeps a human's roster character from also appearing as a computer contestant. A
            // human without a roster character reserves none.
            taken[base] = true;
        }
        cCommonBE::setPlayerCharacterSlot(i, human.index);
    }
    int32_t pool[kRosterCharacters];
    int32_t poolSize = 0;
    for (int32_t character = 0; character < kRosterCharacters; ++character) {
        if (!taken[character]) {
            pool[poolSize++] = character;
        }
    }
    for (int32_t i = players; i < kMaxParticipants && poolSize > 0; ++i) {
        const int32_t picked = RandomBelow(poolSize);
        const int32_t character = pool[picked];
        // The last pool entry moves into the gap, so no character is drawn twice. Drawing position
        // 1 from {0, 2, 3, 5} gives character 2 and leaves {0, 5, 3}.
        pool[picked] = pool[--poolSize];
        tContestant& computer = show.contestants[i];
        computer = tContestant{};
        computer.human = false;
        // For a computer the index is a roster character, whereas for a human it is a profile
        // slot; read it only after looking at the human flag.
        computer.index = character;
        cCommonBE::setPlayerCharacterSlot(i, character);
    }
    show.contestantCount = kMaxParticipants;
    // Both cursors start one before the first entry, so that the first step of GoToNextChallenge
    // and GoToNextEvent lands on 0.
    show.currentChallenge = -1;
    show.over = false;

    for (int32_t c = 0; c < ChallengeCount(show); ++c) {
        tChallenge& challenge = show.challenges[c];
        const int32_t type = challenge.gameType;
        // Every participant appears once per challenge, so a coop type gives 4 / 2 = 2 events and
        // a solo type 4 / 1 = 4.
        const int32_t perEvent = (type & kCoopTypeBit) != 0 ? 2 : 1;
        challenge.eventCount = kMaxParticipants / perEvent;
        const bool pairHumans = type == kGameTypeKaraokeCoop ||
                                (type == kGameTypeDanceCoop && show.numRemotes > 1 && players == 2);
        // On a single remote all humans share channel 0, so a dance pair is made of one human and
        // one computer as far as the numbers allow. With two remotes, two humans are paired
        // together, while other player counts are drawn freely.
        const bool mixed = show.numRemotes == 1 && type == kGameTypeDanceCoop;
        eContestant table[kMaxParticipants];
        GenerateRandomContestantsTable(table, players, pairHumans, mixed);
        challenge.currentEvent = -1;
        for (int32_t q = 0; q < kMaxParticipants; ++q) {
            challenge.points[q] = 0;
            challenge.totalRanks[q] = 0;
            challenge.totalPoints[q] = 0;
        }
        for (int32_t e = 0; e < challenge.eventCount; ++e) {
            tChallengeEvent& event = challenge.events[e];
            event.participantCount = perEvent;
            for (int32_t k = 0; k < perEvent; ++k) {
                // Event e takes perEvent neighbouring table entries: in a coop challenge, event 1
                // takes entries 2 and 3. This matches the pairs that
                // GenerateRandomContestantsTable forms.
                event.participantIds[k] = table[e * perEvent + k];
                event.hasBribeMari[k] = false;
                event.score[k] = 0;
                event.modifierScore[k] = 0;
                event.adjustedScore[k] = 0;
                event.finalScore[k] = 0;
            }
            // In a mixed event the human takes slot 0.
            if (perEvent == 2) {
                const bool first =
                    show.contestants[SlotParticipant(event, 0) < 0 ? 0 : SlotParticipant(event, 0)]
                        .human;
                const int32_t secondId = SlotParticipant(event, 1);
                const bool second = secondId >= 0 && show.contestants[secondId].human;
                if (!first && second) {
                    std::swap(event.participantIds[0], event.participantIds[1]);
                }
            }
            // Runs after the swap, because the channels are stored per slot and must follow the
            // participants' final order. Computers and empty slots get -1.
            for (int32_t k = 0; k < perEvent; ++k) {
                const int32_t participant = SlotParticipant(event, k);
                // A solo event's unused second slot still names a participant (0
                // in a cleared record), which picks humans 2 and 3's remote.
                const int32_t other = event.participantIds[1 - k];
                if (participant < 0 || !show.contestants[participant].human) {
                    event.controllerIds[k] = -1;
                } else {
                    event.controllerIds[k] = ControllerFor(participant, other, show.numRemotes);
                }
            }
            if (challenge.choreographyMode == kImposedChoreography) {
                tContestant contestants[2];
                for (int32_t k = 0; k < perEvent; ++k) {
                    const int32_t participant = SlotParticipant(event, k);
                    contestants[k] = show.contestants[participant < 0 ? 0 : participant];
                }
                // Events are handled in ascending order, and the song is stored in the record at
                // once, so the choice for a later event can see and avoid the songs of earlier
                // ones.
                SelectImposedSong(perEvent, contestants, event.songId, event.choreography, show,
                                  type == kGameTypeKaraokeSolo, c, e);
            }
        }
    }
    mIsReady = true;
}

// Looks up prebuilt choreographies of a song for this number of players, at the maxLevel entry of
// the song's dance style. The result is the shared msDefaultQueryResults: the next call overwrites
// it, so use it before querying again.
ChoreoManager::ChoreoQuery* cStarShowMan::GetPrebuiltQueryForSong(
    const ItemDB::Song& song, int32_t players, const ePlayerSkillLevel* maxLevel) {
    ChoreoManager* index = ChoreoManager::GetInstance();
    // Emptied first, so that a missing or uninitialised index reports no results instead of those
    // of the previous query.
    ChoreoManager::msDefaultQueryResults.count = 0;
    const int32_t style = InRange(song.mDanceStyle, kBEDanceStyleCount) ? song.mDanceStyle : 0;
    if (index == nullptr || !index->IsInitialised()) {
        return &ChoreoManager::msDefaultQueryResults;
    }
    return index->Query(ChoreoManager::kQueryPrebuilt, song.mGId, players, maxLevel[style],
                        &ChoreoManager::msDefaultQueryResults);
}

// Picks an imposed song and its choreography for one event in three steps: gather the songs to
// avoid, collect the songs that suit the contestants and have a prebuilt choreography, then draw
// one. songId keeps its old value if there is neither a candidate nor a used song.
void cStarShowMan::SelectImposedSong(int32_t players, const tContestant* contestants,
                                     int32_t& songId, tChoreography& choreography, tStarShow& show,
                                     bool karaoke, int32_t challenge, int32_t eventIndex) {
    players = Clamp(players, 1, kMaxEventSlots);
    ePlayerSkillLevel maxLevel[kBEDanceStyleCount];
    bool anyHuman = false;
    // Highest level per style among the event's humans. In an event without humans it stays at the
    // starting level, which limits computers to songs of that level.
    for (int32_t s = 0; s < kBEDanceStyleCount; ++s) {
        maxLevel[s] = kSkillLevelStart;
    }
    for (int32_t k = 0; k < players; ++k) {
        if (!contestants[k].human) {
            continue;
        }
        anyHuman = true;
        for (int32_t s = 0; s < kBEDanceStyleCount; ++s) {
            const ePlayerSkillLevel level = ParticipantLevel(show, contestants[k], s);
            maxLevel[s] = level > maxLevel[s] ? level : maxLevel[s];
        }
    }
    int32_t used[kMaxChallenges * kMaxEvents];
    int32_t usedCount = 0;
    // Only events with a human avoid repeats, and they only avoid songs of other events with a
    // human. A song used in an event between computers may therefore come up again.
    if (anyHuman) {
        const int32_t lastChallenge = Clamp(challenge, 0, ChallengeCount(show) - 1);
        for (int32_t c = 0; c <= lastChallenge && c < ChallengeCount(show); ++c) {
            const tChallenge& past = show.challenges[c];
            // Earlier challenges in another mode had no song picked here, so their stored songs do
            // not count.
            if (c < challenge && past.choreographyMode != kImposedChoreography) {
                continue;
            }
            // Earlier challenges count in full, the current one only up to the event being filled.
            // For challenge 1, event 2, that means all events of challenge 0 and events 0 and 1 of
            // challenge 1.
            const int32_t events =
                c < challenge ? EventCount(past) : Clamp(eventIndex, 0, kMaxEvents);
            for (int32_t e = 0; e < events; ++e) {
                if (HasHuman(show, past.events[e])) {
                    used[usedCount++] = past.events[e].songId;
                }
            }
        }
    }
    const ItemDB* items = ItemDB::Instance();
    int32_t candidates[kBESongCount];
    int32_t candidateCount = 0;
    const int32_t songs = items != nullptr ? items->GetNumSongs() : 0;
    for (int32_t i = 0; i < songs && candidateCount < kBESongCount; ++i) {
        const ItemDB::Song& song = *items->GetSongAtIndex(i);
        bool isUsed = false;
        for (int32_t u = 0; u < usedCount && anyHuman; ++u) {
            isUsed = isUsed || used[u] == song.mGId;
        }
        // Songs of type 2 are left out of every event, and solo karaoke accepts type 0 only.
        if (isUsed || song.mType == 2 || (karaoke && song.mType != 0) || !SongUnlocked(song)) {
            continue;
        }
        const int32_t style = InRange(song.mDanceStyle, kBEDanceStyleCount) ? song.mDanceStyle : 0;
        bool accepted = false;
        // One suitable contestant is enough. A human needs the song's level in its own style or
        // the isLuminaro flag; a computer is measured by the best human in the event.
        for (int32_t k = 0; k < players && !accepted; ++k) {
            if (contestants[k].human) {
                const int32_t slot = contestants[k].index;
                accepted = ProfileLevel(slot, style) >= song.mLevel ||
                           (InRange(slot, kProfileSlotCount) &&
                            cCommonBE::Data.persist.stats[slot].isLuminaro);
            } else {
                accepted = maxLevel[style] >= song.mLevel;
            }
        }
        // Requiring a query result here means that a drawn candidate has a prebuilt choreography.
        // Without a choreography index the list stays empty.
        if (accepted && GetPrebuiltQueryForSong(song, players, maxLevel)->count > 0) {
            candidates[candidateCount++] = song.mGId;
        }
    }
    if (candidateCount > 0) {
        songId = candidates[RandomBelow(candidateCount)];
    } else if (usedCount > 0) {
        // When nothing new suits, a repeated song is preferred to leaving the song unset.
        songId = used[RandomBelow(usedCount)];
    }
    // Queried again, because the shared result still holds the last song tested in the loop, not
    // the one drawn.
    const ItemDB::Song* chosen = ShowSong(songId);
    ChoreoManager::ChoreoQuery* results =
        chosen != nullptr ? GetPrebuiltQueryForSong(*chosen, players, maxLevel) : nullptr;
    if (results != nullptr && results->count > 0) {
        results->results[0].FillData(choreography);
    } else {
        // No prebuilt choreography of the chosen song fits: the event is
        // danced improvised (see PushEventSongAndChoreography).
        choreography = tChoreography{};
        choreography.prebuilt = false;
        choreography.nbPlayer = players;
    }
}

ePlayerSkillLevel cStarShowMan::GetLevelForParticipant(const tStarShow& show,
                                                       const tContestant& contestant,
                                                       DanceStyle style) {
    if (contestant.human) {
        return static_cast<ePlayerSkillLevel>(ProfileLevel(contestant.index, style));
    }
    return GetCpuStyleLevel(show, contestant, style);
}

// Matches a computer to the humans: takes each player's best style level, averages them and reads
// the contestant's table row. Bests of 3 and 4 give 7 / 2 = 3, so row 2; roster character 0 then
// has level 3 in style 1. Players are read from the first places of the record, where the humans
// stand.
ePlayerSkillLevel cStarShowMan::GetCpuStyleLevel(const tStarShow& show,
                                                 const tContestant& contestant, DanceStyle style) {
    // A show always has at least one player; a record from a movie may not,
    // and then counts as one player of level 1. Every human style level 0
    // gives an average of 0, which the table has no row for: it counts as 1.
    const int32_t players = Clamp(show.numPlayers, 1, kMaxParticipants);
    int32_t sum = 0;
    for (int32_t i = 0; i < players; ++i) {
        int32_t best = 0;
        for (int32_t s = 0; s < kBEDanceStyleCount; ++s) {
            const int32_t level = ProfileLevel(show.contestants[i].index, s);
            best = level > best ? level : best;
        }
        sum += best;
    }
    const int32_t average = Clamp(sum / players, 1, kCpuAverages);
    if (!InRange(contestant.index, kRosterCharacters) || !InRange(style, kBEDanceStyleCount)) {
        return kSkillLevelStart;
    }
    return static_cast<ePlayerSkillLevel>(kCpuSkillLevels[contestant.index][average - 1][style]);
}

// Moves to the next event with a human and skips those between computers. When none is left it
// returns false and leaves currentEvent where it was.
bool cStarShowMan::GoToNextEvent(tStarShow& show) {
    tChallenge* challenge = CurrentChallenge(show);
    if (challenge == nullptr) {
        return false;
    }
    for (int32_t e = challenge->currentEvent + 1; e < EventCount(*challenge); ++e) {
        if (e >= 0 && HasHuman(show, challenge->events[e])) {
            challenge->currentEvent = e;
            return true;
        }
    }
    return false;
}

bool cStarShowMan::GoToNextChallenge(tStarShow& show) {
    if (show.currentChallenge >= ChallengeCount(show) - 1) {
        return false;
    }
    // Any cursor below -1 is treated as not started and goes to challenge 0. The cursor has
    // already moved when the event search fails, so false can mean either the end of the show or a
    // challenge without a human event.
    show.currentChallenge = show.currentChallenge < -1 ? 0 : show.currentChallenge + 1;
    return GoToNextEvent(show);
}

// Builds the events of the current challenge and hands the sequence to the game flow. The sequence
// holds only events with a human, in record order, so it follows the same events that
// GoToNextEvent stops at.
void cStarShowMan::LaunchNextChallenge(tStarShow& show) {
    tChallenge* challenge = CurrentChallenge(show);
    if (challenge == nullptr) {
        WorldReport("cStarShowMan: challenge %d is not in the show; nothing launched\n",
                    static_cast<int>(show.currentChallenge));
        return;
    }
    const int32_t type = challenge->gameType;
    cGameEventSequence* sequence = new cGameEventSequence();
    sequence->m_stage = static_cast<eStage>(challenge->stage);
    for (int32_t e = 0; e < EventCount(*challenge); ++e) {
        tChallengeEvent& record = challenge->events[e];
        cChallengeEvent* event = nullptr;
        if ((type & kKaraokeTypeBit) != 0) {
            auto* karaoke = new cKaraokeEvent(static_cast<tBEGameType>(type));
            karaoke->m_bControllersLocked = false;
            karaoke->m_bSingleRemote = show.numRemotes == 1;
            karaoke->m_bMicMuted = true;
            event = karaoke;
        } else {
            event = new cDanceEvent(static_cast<tBEGameType>(type));
        }
        event->m_sabotageManager.m_bEnabled = cCommonBE::Data.persist.showSabotagesEnabled;
        event->m_stage = static_cast<eStage>(challenge->stage);
        if (const char* intro =
                cScreensBE::getScreenName(static_cast<eFEScreen>(kChallengeSetupScreen))) {
            event->setIntroOverlay(cVKString(intro));
        }
        if (const char* outro =
                cScreensBE::getScreenName(static_cast<eFEScreen>(kJudgesCommentsScreen))) {
            event->setOutroOverlay(cVKString(outro));
        }
        for (int32_t k = 0; k < SlotCount(record); ++k) {
            const int32_t participant = SlotParticipant(record, k);
            if (participant < 0) {
                continue;
            }
            const tContestant& contestant = show.contestants[participant];
            // The index means a profile slot for a human and a roster character for a computer,
            // hence the two different calls. Only humans bring a remote channel.
            if (contestant.human) {
                const eBrainType brain =
                    (type & kDanceTypeBit) != 0 ? kBrainLocalDancer : kBrainSinger;
                event->addPlayer(k, contestant.index, brain, record.controllerIds[k]);
                cCommonBE::setPlayerCharacterSlot(k, contestant.index);
            } else {
                event->addComputer(k, static_cast<eCharacter>(contestant.index), kBrainCPU);
            }
        }
        event->m_choreographyMode = static_cast<eChoreographyMode>(challenge->choreographyMode);
        // Done after the contestants are added and before the event goes into the sequence. The
        // call may still change the event's choreography mode to improvised.
        if (challenge->choreographyMode == kImposedChoreography) {
            PushEventSongAndChoreography(show, e, event);
        }
        if (HasHuman(show, record)) {
            sequence->addEvent(event);
            continue;
        }
        // Nobody plays this event: the computer contestants get the scores
        // they aim for in a style drawn for the event.
        const int32_t style = RandomBelow(kBEDanceStyleCount);
        for (int32_t k = 0; k < SlotCount(record); ++k) {
            const int32_t participant = SlotParticipant(record, k);
            const ePlayerSkillLevel level =
                participant < 0 ? kSkillLevelStart
                                : GetCpuStyleLevel(show, show.contestants[participant],
                                                   static_cast<DanceStyle>(style));
            // Adding 0.5 before the cast rounds to the nearest whole number: a target of 7.26
            // becomes 73.1 and is stored as 73.
            const float target = 10.0f * cComputer::getAITargetScore(level) + 0.5f;
            const int32_t score = static_cast<int32_t>(target);
            record.score[k] = score;
            record.adjustedScore[k] = score;
            record.finalScore[k] = score;
            record.modifierScore[k] = 0;
            record.choreography.level = level;
        }
        // This event was not given to the sequence, so it is freed here; only its scores remain,
        // in the record.
        delete event;
    }
    cGameFlowMan* flow = cGameFlowMan::get();
    // With a sequence already running, the new one waits as the next, replacing and freeing one
    // that was waiting before. Otherwise the stage is set first and the sequence starts directly.
    if (flow->m_sequence != nullptr) {
        delete flow->m_nextSequence;
        flow->m_nextSequence = sequence;
    } else {
        cCommonBE::Data.stage = static_cast<eStage>(challenge->stage);
        flow->setSequence(sequence);
    }
}

// Copies the song, choreography and skill levels from the record to the event. The song's own
// style decides the levels, so a contestant may have a different level in the next event. A bad
// index or null event returns before anything is changed or signalled.
void cStarShowMan::PushEventSongAndChoreography(const tStarShow& show, int32_t eventIndex,
                                                iGameEvent* event) {
    const tChallenge* challenge = CurrentChallenge(show);
    if (event == nullptr || challenge == nullptr || !InRange(eventIndex, EventCount(*challenge))) {
        return;
    }
    const tChallengeEvent& record = challenge->events[eventIndex];
    const ItemDB::Song* song = ShowSong(record.songId);
    if (song == nullptr) {
        WorldReport("cStarShowMan: song %d is not in the item database; danced improvised\n",
                    static_cast<int>(record.songId));
        event->m_choreographyMode = kChoreographyImprovised;
        GameMemCardMan::MCOpComplete();
        return;
    }
    const int32_t style = InRange(song->mDanceStyle, kBEDanceStyleCount) ? song->mDanceStyle : 0;
    event->m_danceStyle = style;
    event->m_songId = record.songId;
    event->setChoreography(record.choreography.prebuilt, record.choreography.level,
                           record.choreography.relativeId);
    for (int32_t k = 0; k < SlotCount(record); ++k) {
        const int32_t participant = SlotParticipant(record, k);
        if (participant >= 0) {
            event->setSkillLevel(k, ParticipantLevel(show, show.contestants[participant], style));
        }
    }
    // An imposed song without a prebuilt choreography of its players and
    // level is danced improvised.
    if (challenge->choreographyMode == kImposedChoreography && !record.choreography.prebuilt) {
        event->m_choreographyMode = kChoreographyImprovised;
        GameMemCardMan::MCOpComplete();
        return;
    }
    // loadChoreography comes first in the condition, so it also runs for prebuilt choreographies.
    // MCOpComplete is left out only when the load returns true for one that is not prebuilt.
    if (event->loadChoreography() && !record.choreography.prebuilt) {
        return;
    }
    GameMemCardMan::MCOpComplete();
}

void cStarShowMan::OutroLineUp(const tStarShow& show, int32_t* lineUp) {
    const int32_t last = ChallengeCount(show) - 1;
    bool placed[kMaxParticipants] = {};
    for (int32_t position = 0; position < kMaxParticipants; ++position) {
        int32_t best = -1;
        for (int32_t q = 0; q < kMaxParticipants; ++q) {
            if (placed[q]) {
                continue;
            }
            const int32_t rank = last >= 0 ? show.challenges[last].totalRanks[q] : 0;
            const int32_t bestRank =
                best < 0 ? 0 : (last >= 0 ? show.challenges[last].totalRanks[best] : 0);
            // Comparing with <= lets a later participant win a tie: total ranks {2, 1, 2, 1} give
            // the line-up 3, 1, 2, 0. In a show without challenges all ranks count as 0, which
            // gives 3, 2, 1, 0.
            if (best < 0 || rank <= bestRank) {
                best = q;
            }
        }
        placed[best] = true;
        lineUp[position] = best;
    }
}

void cStarShowMan::ClearStarShow() {
    mIsReady = false;
    tStarShow fresh;
    VexConvert::Init_tStarShow(fresh);
    cGameBE::setStarShow(fresh);
}

// Sends the front end back to the main menu and leaves the show record as it is; ClearStarShow is
// the one that resets it.
void cStarShowMan::KillStarShow() {
    cFeBE::Data.currentFlow = kFEFlowMain;
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kMainMenuScreen);
    cScreensBE::Data.secondScreen = 2;
    cScreensBE::Data.pauseMenu = false;
    GameStandIns().SetOverlayExitModeAndPurge(5);
}

// Starts over with the same humans and remotes. Only the players' places are carried across, so
// computers, challenges and results are dropped, and GenerateEvents has to run again before a
// challenge can be launched.
void cStarShowMan::RestartStarShow() {
    // Taken as a copy, since the stored record is replaced further down.
    const tStarShow current = cGameBE::getStarShow();
    tStarShow fresh;
    VexConvert::Init_tStarShow(fresh);
    fresh.numPlayers = current.numPlayers;
    fresh.numRemotes = current.numRemotes;
    const int32_t players = PlayerCount(current);
    for (int32_t i = 0; i < players; ++i) {
        fresh.contestants[i] = current.contestants[i];
    }
    fresh.contestantCount = players;
    cGameBE::setStarShow(fresh);
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kShowScreen);
    cScreensBE::Data.secondScreen = 2;
    cScreensBE::Data.pauseMenu = false;
    GameStandIns().SetOverlayExitModeAndPurge(8);
}
