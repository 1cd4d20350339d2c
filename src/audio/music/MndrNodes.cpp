// The node walk: routes, branches, control nodes, and queueing each piece
// on the playback track ahead of time.

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

namespace {

// Control nodes can form cycles that never reach a region; the walk gives
// up after this many control nodes, as at a dead end.
constexpr int kMostControlNodes = 4096;

// Keeps the low 16 bits as a signed number, so 65535 becomes -1, the mark for no node.
int16_t Node16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

// Wraps to the range -16 to 15, so 31 becomes -1. Loop counters and beats are stored this way.
int8_t Signed5(int value) {
    return static_cast<int8_t>(Map::SignedBits(static_cast<uint32_t>(value), 0, 5));
}

// Gives null for an owner number beyond the track slots as well as for an empty slot.
MNDRTRACK* OwnerTrack(const uint8_t* node) {
    const uint32_t owner = Map::NodeOwner(node);
    return owner < kTrackSlots ? mdstate->tracks[owner] : nullptr;
}

void ReportProgress(int node) {
    if (songprogress != nullptr) {
        // The callback may call into the engine, which selects projects.
        MNDRFINDERSTATE* current = mdstate;
        songprogress(static_cast<int>(current->projectId), node);
        mdstate = current;
    }
}

void QueueNodeEvent(const uint8_t* node) {
    const uint8_t* event = MNDRI_findevent(Map::NodeEventId(node), 0xFFFFFFu);
    if (event == nullptr) {
        return;
    }
    // The queue gets a copy, so the event in the map keeps its state. If no copy can be made, the
    // event is dropped and the walk goes on.
    uint8_t* copy = MNDRI_copyevent(event);
    if (copy != nullptr) {
        MNDRI_addevent(mdstate->projectId | kInstanceMask, copy);
    }
}

}  // namespace

// Replaces a destination according to the route set of the node being left. With no origin or no
// route set, the destination passes through unchanged.
int MNDRI_routenode(int from, int to) {
    const uint8_t* node = from >= 0 ? MNDRI_getnode(from) : nullptr;
    const uint32_t set = node != nullptr ? Map::NodeRouteSet(node) : 0;
    if (set == 0) {
        return to;
    }
    const uint8_t* map = mdstate->map;
    const uint32_t index = mdstate->tables.routeIndex;
    const uint32_t first = Map::Word(map + index + 4 * (set - 1));
    const uint32_t last = Map::Word(map + index + 4 * set);
    int16_t result = Node16(to);
    for (uint32_t word = first; word < last; ++word) {
        const uint32_t route = Map::Word(map + 4 * word);
        // The upper half of a route is the destination to replace and the lower half its
        // replacement. The result feeds the following routes: 5 to 9 and then 9 to 12 turns 5 into
        // 12, while the opposite order stops at 9.
        if (Map::SignedBits(route, 16, 16) == result) {
            result = Node16(static_cast<int32_t>(route));
        }
    }
    return result;
}

// Measures from the value to the nearer end of each range. For value 60, the range 0 to 40 is 20
// away and 70 to 90 is 10 away, so the second wins. The first branch wins a tie.
int MNDRI_pickclosestbranch(int count, int value, const uint8_t* node) {
    if (count <= 0) {
        return -1;
    }
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        const Map::Branch branch = Map::NodeBranch(node, static_cast<uint32_t>(i));
        const int toLowest = branch.lowest > value ? branch.lowest - value : value - branch.lowest;
        const int toHighest =
            branch.highest > value ? branch.highest - value : value - branch.highest;
        const int distance = toLowest < toHighest ? toLowest : toHighest;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // When nothing lies closer than 127, the first branch is taken.
    if (bestDistance >= 127) {
        best = 0;
    }
    return Map::NodeBranch(node, static_cast<uint32_t>(best)).target;
}

// Chooses where a node leads without applying routes; callers do that with MNDRI_routenode. With
// `commit` zero the loop counter stays as it is.
int MNDRI_nextnode(int index, int value, int commit) {
    const uint8_t* node = MNDRI_getnode(index);
    if (node == nullptr) {
        return -1;
    }
    MNDRTRACK* owner = OwnerTrack(node);
    if (owner == nullptr) {
        return -1;
    }
    if (owner->loopNode == index) {
        // A running loop replaces the caller's value with its counter, read before the decrement.
        // A count of 3 branches on 3, 2, 1 and 0, and the pass that sees 0 ends the loop. A
        // negative count isn't decremented, so -1 keeps branching on 127.
        value = owner->loopCounter & 127;
        if (Map::NodeCount(node) > 0 && commit) {
            const int before = owner->loopCounter;
            owner->loopCounter = Signed5(before - 1);
            if (before == 0) {
                owner->loopNode = -1;
            }
        }
    }
    const int count = static_cast<int>(Map::NodeBranchCount(node));
    for (int i = 0; i < count; ++i) {
        const Map::Branch branch = Map::NodeBranch(node, static_cast<uint32_t>(i));
        // Both ends are inclusive, and where ranges overlap the first branch wins.
        if (value >= branch.lowest && value <= branch.highest) {
            return branch.target;
        }
    }
    return MNDRI_pickclosestbranch(count, value, node);
}

// Follows control nodes until it reaches a node with a region, and returns -1 at a dead end. With
// `commit` zero it looks ahead: no loop starts, nothing is reported or queued, and no random value
// is drawn.
int MNDRI_enternode(int from, int to, int value, int commit) {
    if (to < 0) {
        return -1;
    }
    int index = MNDRI_routenode(from, to);
    const uint8_t* node = MNDRI_getnode(index);
    if (index < 0 || node == nullptr) {
        return -1;
    }
    // The owner comes from the first node and serves the whole walk here, while MNDRI_nextnode
    // looks up the owner of each node it visits.
    MNDRTRACK* owner = OwnerTrack(node);
    const int given = value;
    for (int steps = 0; Map::NodeKind(node) <= 0; ++steps) {
        if (steps >= kMostControlNodes) {
            return -1;
        }
        const int32_t kind = Map::NodeKind(node);
        if (commit) {
            if (kind == 0) {
                if (owner != nullptr) {
                    owner->sectionNode = index;
                }
                if (Map::NodeSectionOption(node) == 1) {
                    value = static_cast<int>(MNDRI_random() & 127);
                }
                ReportProgress(index);
            } else if (kind == -1) {
                // Starts the loop only if it isn't already running on this node, so coming back to
                // it continues the count instead of restarting it.
                if (owner != nullptr && Map::NodeCount(node) != 0 && owner->loopNode != index) {
                    owner->loopCounter = Signed5(Map::NodeCount(node));
                    owner->loopNode = Node16(index);
                }
            } else if (kind == -2) {
                value = static_cast<int>(MNDRI_random() & 127);
            } else if (kind == -3) {
                QueueNodeEvent(node);
            }
        }
        // Routes are taken from the node where the walk began, not from the control node just
        // passed.
        const int next = MNDRI_routenode(from, MNDRI_nextnode(index, value, commit));
        if (next < 0) {
            if (commit && from >= 0) {
                ReportProgress(next);
            }
            return -1;
        }
        // A random value counts for the node that drew it; the next node gets the caller's value
        // again.
        value = given;
        index = next;
        node = MNDRI_getnode(index);
        if (node == nullptr) {
            return -1;
        }
    }
    // Routes the found node once more, so a chain listed in reverse order can still move it on:
    // with 9 to 12 before 5 to 9, a walk that arrived at 9 returns 12.
    return MNDRI_routenode(from, index);
}

void MNDRI_seeknextnode(int slot) {
    MNDRTRACK* track = mdstate->tracks[slot];
    if (track == nullptr || track->currentNode < 0) {
        return;
    }
    // Choosing a node changes loop, section and beat fields, so the whole track is saved before
    // the first change.
    const MNDRTRACK saved = *track;
    const int32_t savedEvents = mdstate->queuedEvents;
    const int carry = track->bank ? 1 : -1;
    const uint8_t* current = MNDRI_getnode(track->currentNode);
    const int beats = current != nullptr
                          ? static_cast<int>(Map::NodeBeatsPerBar(current) * Map::NodeBars(current))
                          : 0;
    int next = 0;
    int beat = track->beat;
    // Beat by beat, the node stays current while beats remain. With four beats, MNDRI_queuenode
    // sets the beat to 0 after queueing the fourth, and the next call moves to another node.
    if (current != nullptr && track->beat >= 1 && Map::NodeBeatByBeat(current) &&
        track->beat <= beats) {
        next = track->currentNode;
    } else {
        next = MNDRI_nextnode(track->currentNode, track->branchValue, 1);
        if (next < 0) {
            ReportProgress(next);
        } else {
            next = MNDRI_enternode(track->currentNode, next, track->branchValue, 1);
        }
        beat = next >= 0 ? carry : -1;
    }
    track->currentNode = Node16(next);
    track->beat = Signed5(beat);
    // A refused step, also one that waits for the master's beat, leaves the
    // track as it was so that the same step is tried on a later pass.
    if (MNDRI_queuenode(track) < 0) {
        *track = saved;
        mdstate->queuedEvents = savedEvents;
    }
}

// Prepares the track's current node and passes it to Play, or only sets a time for a later pass. A
// negative result makes MNDRI_seeknextnode undo the step.
int MNDRI_queuenode(MNDRTRACK* track) {
    const uint8_t* current = track->currentNode >= 0 ? MNDRI_getnode(track->currentNode) : nullptr;
    if (current == nullptr) {
        // The end of the music counts as success, so the cleared state isn't rolled back.
        track->currentNode = -1;
        track->beat = -1;
        track->sectionNode = -1;
        return 0;
    }
    const int32_t sectionIndex = Map::NodeSection(current);
    const uint8_t* section = MNDRI_getnode(sectionIndex);
    track->sectionNode = section != nullptr ? sectionIndex : -1;
    uint32_t length = MNDRI_regionlength(track->currentNode);
    const uint32_t beats = Map::NodeBeatsPerBar(current) * Map::NodeBars(current);
    const uint32_t period = mdstate->timerPeriod;
    int startBeat = 0;
    // Without a bank the piece is played whole, with start beat 0 and no timing against a master.
    if (!track->bank) {
        track->beat = -1;
    } else {
        const int master = mdstate->masterTrack;
        // A track can't follow itself, and an empty master slot is ignored.
        const bool anotherMaster =
            master >= 0 && master != track->slot && mdstate->tracks[master] != nullptr;
        const bool syncToMaster =
            section != nullptr && Map::NodeSyncToMaster(section) && anotherMaster;
        const bool beatByBeat = section != nullptr && Map::NodeBeatByBeat(section);
        MNDRBEATINFO masterInfo;
        if (anotherMaster) {
            MNDRI_beatinfo(mdstate->tracks[master], &masterInfo);
        }
        // A track that has no beat yet picks its starting point relative to the master here and
        // returns without playing.
        if (track->beat < 0 && section != nullptr && Map::NodeSyncMode(section) != 0 &&
            anotherMaster) {
            uint32_t time = 0;
            const int chosen = MNDRI_choosesynchtime(track->currentNode, section, masterInfo, time);
            track->beat = Signed5(chosen);
            // Without a later point to aim at the piece starts at the next pass.
            track->stepTime = time != 0 ? time - 5 * period : milliseconds;
            // Zero stands for no step time elsewhere in this method, so a computed time of 0 moves
            // to 1.
            if (track->stepTime == 0) {
                track->stepTime = 1;
            }
            return 0;
        }
        // These matter only under syncToMaster, which implies that the master's beat was measured
        // above.
        const int32_t toNextBeat = static_cast<int32_t>(masterInfo.word[kBeatInfoToNextBeat]);
        const int32_t beatLength = static_cast<int32_t>(masterInfo.word[kBeatInfoBeatLength]);
        // Waits while the master's next beat is at least one period away but closer than half a
        // beat. With a beat of 500 and a period of 10, distances from 10 to 249 are put off.
        if (track->beat >= 0 && syncToMaster && toNextBeat >= static_cast<int32_t>(period) &&
            toNextBeat < beatLength / 2) {
            return kNotYet;
        }
        if (track->beat < 1) {
            track->beat = 1;
        }
        track->stepTime = 0;
        startBeat = track->beat;
        if (syncToMaster && beatLength != 0) {
            int32_t wait = toNextBeat;
            // A beat less than one period away is too close, so the one after it is used. With a
            // beat of 500, a period of 10 and 4 left, the wait is 504 and the step comes 50
            // earlier, 454 from now.
            if (wait < static_cast<int32_t>(period)) {
                wait += beatLength;
            }
            track->stepTime = milliseconds + static_cast<uint32_t>(wait) - 5 * period;
        }
        if (beatByBeat) {
            // Stores the beat for the next call, or 0 after the last one, while startBeat keeps
            // the beat to play now.
            track->beat = Signed5(static_cast<uint32_t>(startBeat) >= beats ? 0 : startBeat + 1);
            // A node without bars or beats has a product of 0, so its length stays undivided.
            if (beats != 0) {
                length /= beats;
            }
        } else {
            track->beat = 0;
        }
    }
    if (track->implementation == nullptr) {
        return kNoStatus;
    }
    return track->implementation->Play(track->currentNode, MNDRI_sampleoffset(track->currentNode),
                                       startBeat, 0, length);
}
