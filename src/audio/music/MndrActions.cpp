// The action interpreter: one event advances action by action, each action
// completing at once or staying pending until a later pass.

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

namespace {

using Map::kElse;
using Map::kElseIf;
using Map::kEnd;
using Map::kWhile;

// The codes are read out of the action data, so their values are fixed. MNDRI_serviceaction
// handles kFlow before RunOperation is reached; a code without a case there, such as 10 to 12, has
// no effect and counts as done.
enum Operation : uint32_t {
    kFlow = 1,
    kWait = 2,
    kWaitForBeat = 3,
    kGoToNode = 4,
    kVolumeFade = 5,
    kDryLevelFade = 6,
    kEffectSendFade = 7,
    kSetValue = 8,
    kQueueEvent = 9,
    kCallback = 13,
    kArithmetic = 14,
    kPauseOrResume = 15,
    kBank = 16,
    kPitchFade = 17,
    kStretchFade = 18,
};

// The word at byte 8 packs the operands, and each operation cuts it up in its own way. The two
// waits also write to it, keeping their progress there between passes.
uint32_t Operands(const uint8_t* action) {
    return Map::Word(action + 8);
}
void SetOperands(uint8_t* action, uint32_t value) {
    Map::SetWord(action + 8, value);
}
// A16 is the signed upper half of the operands and B16 the signed lower half: 0xFFFF0014 gives -1
// and 20.
int32_t A16(const uint8_t* action) {
    return Map::SignedBits(Operands(action), 16, 16);
}
int32_t B16(const uint8_t* action) {
    return Map::SignedBits(Operands(action), 0, 16);
}
int KindA(const uint8_t* action) {
    return static_cast<int>(Map::ActionKindA(action));
}
int KindB(const uint8_t* action) {
    return static_cast<int>(Map::ActionKindB(action));
}
// The subtraction is unsigned, so the difference holds across a wrap of the clock: 5 minus
// 0xFFFFFFFB gives 10.
int Elapsed(const uint8_t* event) {
    return static_cast<int32_t>(milliseconds - Map::Word(event + 4 * Map::kEventLastFinished));
}
bool IsFlow(const uint8_t* action, uint32_t kind) {
    return Map::ActionOperation(action) == kFlow && Map::ActionFlowKind(action) == kind;
}

// The last parameter is the done flag the action already has, which code 7 hands back as its
// result.
bool Compare(uint32_t comparison, int a, int b, bool unchanged) {
    switch (comparison) {
        case 0:
            return true;
        case 1:
            return a == b;
        case 2:
            return a != b;
        case 3:
            return a > b;
        case 4:
            return a < b;
        case 5:
            return a >= b;
        case 6:
            return a <= b;
        default:
            // Code 7 compares nothing.
            return unchanged;
    }
}

// Flow action; the answer when the action answers at once (the rest of
// its tracks are not visited), else -1.
int RunFlow(uint8_t* event, uint8_t* action, MNDRTRACK* track) {
    const uint32_t kind = Map::ActionFlowKind(action);
    // A true condition earlier in the block would have marked this else done, so reaching it here
    // means its body has to run.
    if (kind == kElse) {
        Map::SetActionDone(action, true);
        return 1;
    }
    // The end of an if block keeps its done flag and answers 1. The end of a loop answers 0, so
    // MNDRI_serviceevent stops without stepping past the while that has just become current.
    if (kind == kEnd) {
        Map::SetActionDone(action, true);
        if (MNDRI_restoretolastwhile(action, event) != 0) {
            if (Map::Word(event + 4 * Map::kEventLastFinished) == milliseconds) {
                // A loop runs at most one iteration per pass.
                Map::SetWord(event + 4 * Map::kEventLastFinished, milliseconds + 1);
            }
            Map::SetActionDone(action, false);
        }
        return Map::ActionDone(action) ? 1 : 0;
    }
    const int a = MNDRI_getvalue(A16(action), KindA(action), track, event);
    const int b = MNDRI_getvalue(B16(action), KindB(action), track, event);
    const bool result = Compare(Map::ActionComparison(action), a, b, Map::ActionDone(action));
    uint8_t* last = Map::EventAction(event, Map::EventActionCount(event) - 1);
    // A true while answers 1 but stays undone, and the end of its body leads back here for the
    // next test. A false one has its body and end marked done, so the event steps over them.
    if (kind == kWhile) {
        if (!result) {
            MNDRI_conditiondone(event, action, 0, last);
        }
        Map::SetActionDone(action, !result);
        return 1;
    }
    // An if or else-if is finished once tested; the outcome lives on only in the done flags of the
    // actions after it.
    MNDRI_conditiondone(event, action, result ? 1 : 0, last);
    Map::SetActionDone(action, true);
    return -1;
}

// Waits until the resolved time has passed since the event's last finished action. For a countdown
// value, the lower half of the operands remembers the smallest value seen, because the value can
// jump up again between two passes without being seen at 0. Polls of 300, 120 and 5000 store 300,
// then 120, and at 5000 the wait becomes 0 and the action ends.
void RunWait(uint8_t* event, uint8_t* action, MNDRTRACK* track) {
    int wait = MNDRI_getvalue(A16(action), KindB(action), track, event);
    const int smallest = B16(action);
    if (smallest > 0 && smallest < wait) {
        wait = 0;
    }
    const int32_t index = A16(action);
    const bool countdown = KindB(action) == 1 && (index == 20 || index == 21 || index == 22);
    if (countdown) {
        if (smallest == 0 || smallest > wait) {
            SetOperands(action,
                        Map::WithBits(Operands(action), 0, 16, static_cast<uint32_t>(wait)));
        }
        if (wait > 0) {
            return;
        }
    }
    // Clearing the lower half lets the same action start afresh when a loop runs it again.
    if (wait <= Elapsed(event)) {
        Map::SetActionDone(action, true);
        SetOperands(action, Map::WithBits(Operands(action), 0, 16, 0));
    }
}

// The upper half of the operands holds the computed wait in milliseconds, with 0 meaning not
// computed yet. The beat position is therefore asked for once, and later passes only compare the
// stored wait with the elapsed time.
void RunWaitForBeat(uint8_t* event, uint8_t* action, MNDRTRACK* track) {
    uint32_t operands = Operands(action);
    if (Map::Bits(operands, 16, 16) == 0) {
        track->implementation->UpdateStatus();
        MNDRBEATINFO info;
        // With no beat information and no current node there is no beat to wait for, so the action
        // ends at once.
        if (MNDRI_beatinfo(track, &info) < 0 && track->currentNode < 0) {
            Map::SetActionDone(action, true);
            return;
        }
        const int step = static_cast<int>(Map::Bits(operands, 12, 4));
        const int division = 1 << Map::Bits(operands, 8, 4);
        const int first = static_cast<int>(Map::Bits(operands, 4, 4));
        // The lower limit keeps a computed wait apart from the 0 that means not computed, and the
        // upper one leaves 0xFFFF free as the mark of a finished wait.
        const int wait = Map::ClampInt(MNDRI_calcwaitbeat(step, division, first, &info), 1, 0xFFFE);
        operands = Map::WithBits(operands, 16, 16, static_cast<uint32_t>(wait));
        SetOperands(action, operands);
    }
    if (Map::SignedBits(operands, 16, 16) <= Elapsed(event)) {
        Map::SetActionDone(action, true);
        SetOperands(action, Map::WithBits(operands, 16, 16, 0xFFFF));
    }
}

// Moves the track to another node and queues it for playback. The done flag is set only when
// queueing succeeds; each earlier return leaves the action undone for a later pass to retry. The
// track record and the queued event count are saved first so that a failed attempt can be undone.
void RunGoToNode(uint8_t* event, uint8_t* action, MNDRTRACK* track) {
    const MNDRTRACK saved = *track;
    const int32_t savedEvents = mdstate->queuedEvents;
    int node = MNDRI_getvalue(A16(action), KindA(action), track, event);
    const int group =
        MNDRI_getvalue(Map::SignedBits(Operands(action), 8, 8), KindB(action), track, event);
    const int nodeCount = static_cast<int>(mdstate->tables.nodeCount);
    // The node count itself is let through because, with a group, the number is a position counted
    // from 1 and not an index.
    if (node < -1 || node > nodeCount) {
        node = -1;
    }
    int target = -1;
    if (node >= 0) {
        if (group < 0) {
            target = node;
        } else {
            // Counts the nodes of kind 0 in the group until the wanted position. If nodes 2, 7 and
            // 9 belong to group 5, position 2 gives target 7; position 0 or one past the last
            // match leaves the target at -1.
            int found = 0;
            for (int i = 0; i < nodeCount; ++i) {
                const uint8_t* candidate = MNDRI_getnode(i);
                if (Map::NodeKind(candidate) == 0 &&
                    Map::NodeGroup(candidate) == static_cast<uint32_t>(group) && ++found == node) {
                    target = i;
                    break;
                }
            }
        }
        const uint8_t* targetNode = MNDRI_getnode(target);
        // A track may only enter nodes that its own slot owns.
        if (targetNode == nullptr || Map::NodeOwner(targetNode) != track->slot) {
            return;
        }
    }
    if (track->hold) {
        return;
    }
    // Bit 7 asks for the present playback to be stopped first. This comes after the ownership and
    // hold checks, so a refused move does not interrupt the track.
    if (Map::Bits(Operands(action), 7, 1) != 0) {
        MNDRI_stop(track);
    }
    int result = -1;
    if (track->loadingBank < 0 && track->implementation->ReadyForNewRequest() != 0) {
        track->beat = -1;
        // A node value of -1 skips the lookup and leaves the track without a current node when it
        // is queued.
        const int entered =
            target >= 0 ? MNDRI_enternode(track->currentNode, target, track->branchValue, 1) : -1;
        track->currentNode = static_cast<int16_t>(entered);
        result = MNDRI_queuenode(track);
    }
    // Without putting both back, the next attempt would start from a node that was entered but
    // never queued.
    if (result < 0) {
        *track = saved;
        mdstate->queuedEvents = savedEvents;
        return;
    }
    Map::SetActionDone(action, true);
}

// Queues a copy of the event found, so the original stays as it is. When nothing is found or the
// copy fails, the action still counts as done and is not retried.
void RunQueueEvent(uint8_t* event, uint8_t* action, MNDRTRACK* track) {
    const uint32_t literal = Map::Bits(Operands(action), 8, 24);
    const uint32_t wanted = static_cast<uint32_t>(
        MNDRI_getvalue(static_cast<int>(literal), KindA(action), track, event));
    // An operand that resolves to itself must match in full; one that resolves to a different
    // value is compared by its low 16 bits only.
    const uint32_t mask = wanted == literal ? 0xFFFFFFFFu : 0xFFFFu;
    const uint8_t* found = MNDRI_findevent(wanted, mask);
    if (found != nullptr) {
        uint8_t* copy = MNDRI_copyevent(found);
        if (copy != nullptr) {
            MNDRI_addevent(mdstate->projectId | kInstanceMask, copy);
        }
    }
}

// Works in 64 bits, where no operation on two ints can overflow, and keeps the low 32 bits:
// 2147483647 plus 1 gives -2147483648. The remainder takes the sign of x, so -7 and 3 give -1. An
// unknown operation returns x.
int Arithmetic(uint32_t operation, int x, int y) {
    const int64_t wideX = x;
    const int64_t wideY = y;
    int64_t result = wideX;
    switch (operation) {
        case 1:
            result = wideX + wideY;
            break;
        case 2:
            result = wideX - wideY;
            break;
        case 3:
            result = wideX * wideY;
            break;
        case 4:
            // Division by 0 leaves X as it is.
            result = y != 0 ? wideX / wideY : wideX;
            break;
        case 5:
            result = y != 0 ? wideX - (wideX / wideY) * wideY : wideX;
            break;
        default:
            break;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(result)));
}

// Runs one action for one track. Cases that break are marked done at the bottom, whatever the
// called function reports; cases that return look after the flag themselves, which is how the
// waits and the node change stay pending.
void RunOperation(uint8_t* event, uint8_t* action, MNDRTRACK* track, uint32_t handle) {
    const uint32_t operands = Operands(action);
    IMndrTrack* playback = track->implementation;
    switch (Map::ActionOperation(action)) {
        case kWait:
            RunWait(event, action, track);
            return;
        case kWaitForBeat:
            RunWaitForBeat(event, action, track);
            return;
        case kGoToNode:
            RunGoToNode(event, action, track);
            return;
        case kVolumeFade:
        case kDryLevelFade:
        case kEffectSendFade: {
            // The three level fades share one layout: target in bits 24-31, signed curve from -64
            // to 63 in bits 17-23, duration in bits 0-15. The action is done once the fade is
            // started, so a following action does not wait for it.
            const int target = static_cast<int>(Map::Bits(operands, 24, 8));
            const int duration = MNDRI_getvalue(static_cast<int>(Map::Bits(operands, 0, 16)),
                                                KindB(action), track, event);
            const int curve = Map::SignedBits(operands, 17, 7);
            if (Map::ActionOperation(action) == kVolumeFade) {
                MNDRI_fade(track, target, duration, curve);
            } else if (Map::ActionOperation(action) == kDryLevelFade) {
                MNDRI_drylevelfade(track, target, duration, curve);
            } else {
                MNDRI_sfxfade(track, target, duration, curve);
            }
            break;
        }
        case kSetValue: {
            // The kinds are crossed here: the source in the upper half goes with kind B, and the
            // destination in bits 8-15 with kind A.
            const int value = MNDRI_getvalue(A16(action), KindB(action), track, event);
            Map::SetActionDone(action, true);
            MNDRI_setvalue(static_cast<int>(Map::Bits(operands, 8, 8)), KindA(action), value, track,
                           event);
            return;
        }
        case kQueueEvent:
            RunQueueEvent(event, action, track);
            break;
        case kCallback: {
            const int b = MNDRI_getvalue(static_cast<int>(Map::Bits(operands, 0, 16)),
                                         KindB(action), track, event);
            const int a = MNDRI_getvalue(A16(action), KindA(action), track, event);
            if (eventaction != nullptr) {
                // The hook may leave another project selected, so the current one is put back
                // before the pass goes on.
                MNDRFINDERSTATE* current = mdstate;
                eventaction(static_cast<int>(handle), b, a);
                mdstate = current;
            }
            break;
        }
        case kArithmetic: {
            // The field in bits 24-31 is both the first operand and the destination. Operands
            // 0x0501000A add to field 5: if it holds 7 and the lower half resolves to 10, it
            // becomes 17.
            const int field = static_cast<int>(Map::Bits(operands, 24, 8));
            const int x = MNDRI_getvalue(field, KindA(action), track, event);
            const int y = MNDRI_getvalue(B16(action), KindB(action), track, event);
            Map::SetActionDone(action, true);
            MNDRI_setvalue(field, KindA(action), Arithmetic(Map::Bits(operands, 16, 8), x, y),
                           track, event);
            return;
        }
        case kPauseOrResume: {
            const int delay = MNDRI_getvalue(static_cast<int>(Map::Bits(operands, 16, 16)),
                                             KindB(action), track, event);
            const int pause = static_cast<int>(Map::Bits(operands, 15, 1));
            // A delay only records the time at which to pause or resume; the action itself is done
            // at once in either case.
            if (delay < 1) {
                track->paused = static_cast<uint8_t>(pause);
                playback->Pause(pause);
            } else if (pause) {
                track->pauseTime = milliseconds + static_cast<uint32_t>(delay);
            } else {
                track->resumeTime = milliseconds + static_cast<uint32_t>(delay);
            }
            break;
        }
        case kBank: {
            const int bank = MNDRI_getvalue(static_cast<int>(Map::Bits(operands, 24, 8)),
                                            KindB(action), track, event);
            if (Map::Bits(operands, 16, 8) == 0) {
                MNDRI_loadbank(track, bank);
            } else {
                MNDRI_unloadbank(track, bank);
            }
            break;
        }
        case kPitchFade:
        case kStretchFade: {
            // These fades give the target 14 bits, which leaves 14 for the duration and 3 for a
            // curve from -4 to 3.
            const int target = static_cast<int>(Map::Bits(operands, 18, 14));
            const int duration = MNDRI_getvalue(static_cast<int>(Map::Bits(operands, 0, 14)),
                                                KindB(action), track, event);
            const int curve = Map::SignedBits(operands, 15, 3);
            if (Map::ActionOperation(action) == kPitchFade) {
                MNDRI_pitchfade(track, target, duration, curve);
            } else {
                MNDRI_stretchfade(track, target, duration, curve);
            }
            break;
        }
        default:
            break;
    }
    Map::SetActionDone(action, true);
}

}  // namespace

// Advances one queued event as far as it can go in this pass and returns how many actions it
// stepped over, including those already marked done by a condition. It stops at the first action
// that stays pending, and the next pass resumes there.
int MNDRI_serviceevent(int slot) {
    uint8_t* event = mdstate->eventQueue[slot];
    // A time stamp ahead of the clock, as a loop's end sets it, holds the event back until the
    // clock has caught up.
    if (Map::Word(event + 4 * Map::kEventLastFinished) > milliseconds) {
        return 0;
    }
    int finished = 0;
    while (Map::EventCurrentAction(event) < Map::EventActionCount(event)) {
        uint8_t* action = Map::EventAction(event, Map::EventCurrentAction(event));
        if (!Map::ActionDone(action) && MNDRI_serviceaction(event, action) == 0) {
            break;
        }
        // The action may have moved the event on (a loop's end goes back to
        // its while) or queued others; the copy itself stays in place.
        Map::SetEventCurrentAction(event, Map::EventCurrentAction(event) + 1);
        // The stamp is the start of the next action's wait. Of two waits of 100 and 50, the second
        // counts from the pass in which the first was seen to end.
        if (Map::Word(event + 4 * Map::kEventLastFinished) <= milliseconds) {
            Map::SetWord(event + 4 * Map::kEventLastFinished, milliseconds);
        }
        ++finished;
    }
    return finished;
}

// Applies an action to each track its first word selects and returns 1 when it is done. The done
// flag belongs to the action and not to a track, so a wait ends as soon as one of its tracks
// finishes it. If no track qualifies, nothing sets the flag and the action stays pending.
int MNDRI_serviceaction(uint8_t* event, uint8_t* action) {
    const uint32_t word = Map::Word(action);
    const uint32_t id = mdstate->projectId;
    for (int k = 0; k < kTrackSlots; ++k) {
        if ((word & (1u << k)) == 0) {
            continue;
        }
        // The handle names one slot in the instance being serviced; the project bits are those
        // that the action and the current project share.
        const uint32_t handle = (id & kInstanceMask) | (word & kProjectMask & id) | (1u << k);
        MNDRTRACK* track = MNDRI_gettrackptr(handle);
        if (track == nullptr || track->implementation == nullptr) {
            continue;
        }
        // Bit 28 limits the action to the main voice, and otherwise any of bits 29-31 limits it to
        // the others. The word 0x10000005 selects slots 0 and 2, each only if it is the main
        // voice.
        const bool mainOnly = Map::Bits(word, 28, 1) != 0;
        const bool othersOnly = !mainOnly && Map::Bits(word, 29, 3) != 0;
        if ((mainOnly && !track->mainVoice) || (othersOnly && track->mainVoice)) {
            continue;
        }
        if (Map::ActionOperation(action) == kFlow) {
            const int answer = RunFlow(event, action, track);
            if (answer >= 0) {
                return answer;
            }
            continue;
        }
        RunOperation(event, action, track, handle);
    }
    return Map::ActionDone(action) ? 1 : 0;
}

// Turns the outcome of a condition into done flags on the actions after it, up to the end at the
// same depth. In if, wait, else, fade, end, a true result leaves the wait and marks else, fade and
// end. A false one marks the wait and stops at the else, which is then still to be run or tested.
// Deeper flow actions do not stop the scan and are marked along with their branch.
void MNDRI_conditiondone(uint8_t* event, uint8_t* condition, int result, uint8_t* last) {
    const uint32_t depth = Map::ActionDepth(condition);
    bool skipping = result == 0;
    for (uint8_t* action = condition + Map::kActionBytes; action <= last;
         action += Map::kActionBytes) {
        const bool sameLevel =
            Map::ActionOperation(action) == kFlow && Map::ActionDepth(action) == depth &&
            (IsFlow(action, kEnd) || IsFlow(action, kElse) || IsFlow(action, kElseIf));
        if (sameLevel) {
            if (IsFlow(action, kEnd)) {
                Map::SetActionDone(action, true);
                return;
            }
            if (result == 0) {
                return;
            }
            skipping = true;
        }
        if (skipping) {
            Map::SetActionDone(action, true);
        }
    }
    (void)event;
}

// Looks back for the nearest flow action at the depth of this end, which is the head or the last
// branch of its own block. Only a while makes it current again and returns 1; anything else means
// the block was no loop.
int MNDRI_restoretolastwhile(uint8_t* action, uint8_t* event) {
    const uint32_t depth = Map::ActionDepth(action);
    uint8_t* first = Map::EventAction(event, 0);
    for (uint8_t* at = action; at > first;) {
        at -= Map::kActionBytes;
        if (Map::ActionOperation(at) != kFlow || Map::ActionDepth(at) != depth) {
            continue;
        }
        if (Map::ActionFlowKind(at) != kWhile) {
            return 0;
        }
        Map::SetEventCurrentAction(event, static_cast<uint32_t>((at - first) / Map::kActionBytes));
        // The flags of the whole body are cleared, this end included, or the next round would skip
        // what the last one finished.
        for (uint8_t* clear = at; clear <= action; clear += Map::kActionBytes) {
            Map::SetActionDone(clear, false);
        }
        return 1;
    }
    return 0;
}
