// The event queues: copies of map events in each project's pool, the
// priority rule, releasing with pool compaction, and the public calls that
// queue and clear events.

#include <cstring>

#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

namespace {

// Queues events as pointers to copies that lie back to back in a project's fixed pool. MNDR_event
// finds an event in the map, copies it and queues it; MNDRI_serviceeventqueue then runs each
// queued event or releases it when it is finished, timed out or outranked. One copy may stand in
// the queues of several projects, which is why most steps walk all of them. A release closes the
// gap in the pool and moves later copies, so a pointer to a copy must not be kept across it.
bool InPool(const MNDRFINDERSTATE* project, const uint8_t* event) {
    return event >= project->eventPool && event < project->eventPool + kEventPoolBytes;
}

using Map::kElse;
using Map::kElseIf;
using Map::kEnd;
using Map::kFlowOperation;
using Map::kIf;
using Map::kWhile;

// Gives the start, the branches and the end of a block the same depth and the actions inside it
// one more: if, action, else, action, end become 0, 1, 0, 1, 0. Three bits are kept, so a depth of
// 8 is stored as 0.
void NumberDepths(uint8_t* event) {
    int depth = 0;
    const uint32_t count = Map::EventActionCount(event);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* action = Map::EventAction(event, i);
        if (Map::ActionOperation(action) != kFlowOperation) {
            Map::SetActionDepth(action, static_cast<uint32_t>(depth) & 7);
            continue;
        }
        switch (Map::ActionFlowKind(action)) {
            case kEnd:
                --depth;
                Map::SetActionDepth(action, static_cast<uint32_t>(depth) & 7);
                break;
            case kWhile:
            case kIf:
                Map::SetActionDepth(action, static_cast<uint32_t>(depth) & 7);
                ++depth;
                break;
            case kElseIf:
            case kElse:
                Map::SetActionDepth(action, static_cast<uint32_t>(depth - 1) & 7);
                break;
            default:
                break;
        }
    }
}

}  // namespace

// Appends the copy behind the last queued one in the current project's pool. Nothing reserves the
// space until a queue points at it, so MNDRI_addevent must follow before the next copy is made, or
// that one would land on the same bytes.
uint8_t* MNDRI_copyevent(const uint8_t* event) {
    if (mdstate == nullptr || event == nullptr) {
        return nullptr;
    }
    uint8_t* pool = mdstate->eventPool;
    uint8_t* end = pool;
    // The other projects' queues count too, since they may hold copies that lie in this pool.
    for (const MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        for (int i = 0; i < project->queuedEvents; ++i) {
            uint8_t* queued = project->eventQueue[i];
            if (queued != nullptr && InPool(mdstate, queued)) {
                uint8_t* queuedEnd = queued + Map::EventBytes(queued);
                if (queuedEnd > end) {
                    end = queuedEnd;
                }
            }
        }
    }
    const uint32_t bytes = Map::EventBytes(event);
    // A copy that would fill the pool to its last byte is refused as well: with 100 bytes left, an
    // event of 100 gets null.
    if (bytes >= static_cast<uint32_t>(pool + kEventPoolBytes - end)) {
        return nullptr;
    }
    std::memcpy(end, event, bytes);
    Map::SetField(end, 4, 11, 3, 0);
    return end;
}

int MNDRI_addevent(uint32_t projectIds, uint8_t* event) {
    NumberDepths(event);
    int result = kNothingSelected;
    for (MNDRFINDERSTATE* project : mdstates) {
        // All bits of the project's id must be present in projectIds; sharing some is not enough.
        if (project == nullptr ||
            (project->projectId & projectIds & 0xFF000000u) != project->projectId) {
            continue;
        }
        // The first full queue ends the call; projects served before it keep the event.
        if (project->queuedEvents >= kEventQueueLength) {
            return kNoRoom;
        }
        const uint32_t now = MNDR_milliseconds();
        Map::SetWord(event + 4 * Map::kEventQueued, now);
        Map::SetWord(event + 4 * Map::kEventLastFinished, now);
        project->eventQueue[project->queuedEvents++] = event;
        result = 0;
    }
    return result;
}

int MNDRI_serviceeventqueue() {
    int completed = 0;
    for (int i = 0; i < kEventQueueLength; ++i) {
        // A release moves the next event into slot i, so the same slot is looked at again until
        // its event is serviced or the queue ends.
        for (;;) {
            if (i >= mdstate->queuedEvents) {
                mdstate->eventQueue[i] = nullptr;
                break;
            }
            const uint8_t* event = mdstate->eventQueue[i];
            MNDREVENTRESULT reason = static_cast<MNDREVENTRESULT>(0);
            if (Map::EventCurrentAction(event) >= Map::EventActionCount(event)) {
                reason = kEventCompleted;
            }
            const uint32_t timeout = Map::Word(event + 4 * Map::kEventTimeout);
            // With an event queued at 1000 and a timeout of 500, 1500 is still in time and 1501 is
            // not. A timeout of 0 means none.
            if (timeout != 0 && Map::Word(event + 4 * Map::kEventQueued) + timeout < milliseconds) {
                reason = kEventTimedOut;
            }
            // This call can release later events and so move copies in the pool. From here on the
            // event is reached by its slot, as the pointer read above may be out of date.
            if (Map::EventPriority(event) != 0 && MNDRI_eventtakespriority(i) == 0) {
                reason = kEventSuperseded;
            }
            if (reason != 0) {
                MNDRI_releaseevent(i, reason);
                continue;
            }
            completed += MNDRI_serviceevent(i);
            break;
        }
    }
    return completed;
}

// Compares one event with those queued after it, skipping priority 0. The sign is split off: only
// a positive priority drops later events, and a later negative one can win without a higher level.
int MNDRI_eventtakespriority(int slot) {
    const int priority = Map::EventPriority(mdstate->eventQueue[slot]);
    const int level = priority < 0 ? -priority : priority;
    int later = slot + 1;
    while (later < mdstate->queuedEvents) {
        const int other = Map::EventPriority(mdstate->eventQueue[later]);
        if (other == 0) {
            ++later;
            continue;
        }
        const int otherLevel = other < 0 ? -other : other;
        // An odd level also beats its equals, an even one only lower levels: 3 drops a later 3
        // because 3 < 4, while 4 leaves a later 4 because 4 < 4 fails. No step forward follows, as
        // the next event has moved into this slot.
        if (priority > 0 && otherLevel < level + (level & 1)) {
            MNDRI_releaseevent(later, kEventSuperseded);
            continue;
        }
        // The later event wins here: a 3 queued after a 2 gives 3 + 1 > 2. A later -2 against 2
        // does not win, as 2 > 2 fails, and both stay.
        if ((other < 0 || otherLevel > level) && otherLevel + (otherLevel & 1) > level) {
            return 0;
        }
        ++later;
    }
    return 1;
}

void MNDRI_removeevent(uint8_t* event) {
    for (MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        for (int i = 0; i < project->queuedEvents; ++i) {
            if (project->eventQueue[i] != event) {
                continue;
            }
            // Closing the gap keeps the remaining events in the order they were queued, which the
            // priority rule depends on.
            for (int j = i; j + 1 < project->queuedEvents; ++j) {
                project->eventQueue[j] = project->eventQueue[j + 1];
            }
            project->eventQueue[--project->queuedEvents] = nullptr;
            break;
        }
    }
}

// Changes the queues' pointers only; MNDRI_releaseevent moves the bytes itself.
void MNDRI_moveevent(uint8_t* from, uint8_t* to) {
    for (MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        for (uint8_t*& entry : project->eventQueue) {
            if (entry == from) {
                entry = to;
            }
        }
    }
}

void MNDRI_releaseevent(int slot, MNDREVENTRESULT) {
    uint8_t* event = mdstate->eventQueue[slot];
    if (event == nullptr) {
        return;
    }
    const uint32_t bytes = Map::EventBytes(event);
    // The queues let go of the copy before the pool closes over it: a copy
    // moved down to this address must not be taken for the released one.
    MNDRI_removeevent(event);
    // Space is reclaimed in the current project's pool only; an event lying elsewhere just leaves
    // the queues.
    if (!InPool(mdstate, event)) {
        return;
    }
    uint8_t* poolEnd = mdstate->eventPool + kEventPoolBytes;
    uint8_t* tail = event + bytes;
    if (tail > poolEnd) {
        return;
    }
    // The copies behind it move down; they are moved in address order so
    // that no entry is moved twice.
    uint8_t* moved[kProjectSlots * kEventQueueLength];
    int count = 0;
    for (const MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        for (uint8_t* entry : project->eventQueue) {
            if (entry == nullptr || entry < tail || entry >= poolEnd) {
                continue;
            }
            int at = 0;
            while (at < count && moved[at] < entry) {
                ++at;
            }
            // A copy queued in several projects is listed once; a second entry would shift its
            // pointers twice.
            if (at < count && moved[at] == entry) {
                continue;
            }
            for (int j = count; j > at; --j) {
                moved[j] = moved[j - 1];
            }
            moved[at] = entry;
            ++count;
        }
    }
    // With 64 bytes released at offset 0, the copies at 64 and 128 go to 0 and 64. Starting with
    // 128 would put two copies at 64, and the next step would move both to 0.
    for (int i = 0; i < count; ++i) {
        MNDRI_moveevent(moved[i], moved[i] - bytes);
    }
    // Source and target can overlap, hence memmove. The bytes shift by the same amount as the
    // pointers, and the freed end of the pool is zeroed.
    std::memmove(event, tail, static_cast<size_t>(poolEnd - tail));
    std::memset(poolEnd - bytes, 0, bytes);
}

void MNDRI_dropeventsinpool(MNDRFINDERSTATE* pool) {
    for (MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        for (int i = 0; i < project->queuedEvents;) {
            // After a removal the next event sits at index i, so i advances only when nothing was
            // removed. The pool is not compacted here.
            if (InPool(pool, project->eventQueue[i])) {
                MNDRI_removeevent(project->eventQueue[i]);
            } else {
                ++i;
            }
        }
    }
}

int MNDR_event(int handle, unsigned event) {
    if (!MNDRI_lock(kLockWaitForever)) {
        return kLockBusy;
    }
    const auto bits = static_cast<uint32_t>(handle);
    int result = kNothingSelected;
    uint8_t* copy = nullptr;
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        // The top byte of the event selects projects by the map's byte 12 and the low 24 bits are
        // the id. With a 2 in that byte, 0x04000123 asks for event 0x123.
        if (MNDRI_switchproject(slot, bits) == 0 ||
            (event & (0x01000000u << mdstate->map[12])) == 0) {
            continue;
        }
        const uint8_t* found = MNDRI_findevent(event & 0xFFFFFFu, 0xFFFFFFu);
        if (found == nullptr) {
            continue;
        }
        if (Map::EventInternal(found)) {
            result = kNothingSelected;
            continue;
        }
        // One copy serves all matching projects and lies in the pool of the first one that had
        // room for it.
        if (copy == nullptr) {
            copy = MNDRI_copyevent(found);
        }
        if (copy != nullptr) {
            result = MNDRI_addevent(mdstate->projectId, copy);
        }
    }
    MNDRI_unlock();
    return result;
}

int MNDR_clearallevents(int handle) {
    if (!MNDRI_lock(kLockWaitForever)) {
        return kLockBusy;
    }
    int result = kNothingSelected;
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        if (MNDRI_switchproject(slot, static_cast<uint32_t>(handle)) == 0) {
            continue;
        }
        result = 0;
        // Each release takes the first event out, so the loop ends with an empty queue. Copies
        // shared with other projects leave their queues too.
        while (mdstate->queuedEvents > 0) {
            MNDRI_releaseevent(0, kEventSuperseded);
        }
    }
    MNDRI_unlock();
    return result;
}
