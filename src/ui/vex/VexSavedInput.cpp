/*
 * Turns input, movie placements and screen grabs into small byte records for the host, and plays
 * such a stream back. A record starts with a 4-byte big-endian clock value, and the low two bits
 * of the byte after it tell its kind. Each replay step applies the records that are due, ticks
 * once and advances the replay clock. When a placement names a movie that has not loaded here yet,
 * the clock stands still and only the linker works, until VexSavedInputMovieLoaded settles the
 * entry in the shared checkpoint list.
 */
#include "ui/vex/VexSavedInput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexFile.h"
#include "ui/vex/VexLinker.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

// Reading tests only the low two bits: 6 & 3 is 2, the movie case, and 3 & 3 is 3, the screen
// grab. Input records have no type byte of their own; the first byte of their word must show 0 or
// 1 there.
constexpr uint8_t kTypeMovie = 6;
constexpr uint8_t kTypeScreenGrab = 3;

bool gRecording = false;

// The stream being replayed: read position and the replay clock.
struct Playback {
    std::vector<uint8_t> buffer;
    size_t position = 0;
    uint32_t tick = 0;
    bool active = false;
};
Playback gPlayback;

// Movies the replay waits for: a movie the recording placed at some tick
// holds the replay there until it has loaded here too.
struct Checkpoint {
    std::string name;
    // Only the Seen state holds the replay: the recording got to the movie first. Loaded means
    // that the movie came first and the recording has yet to reach it.
    VexSavedInputCheckpointState state;
};
std::vector<Checkpoint> gCheckpoints;

Checkpoint* FindCheckpoint(const char* name) {
    for (Checkpoint& checkpoint : gCheckpoints) {
        if (checkpoint.name == name) {
            return &checkpoint;
        }
    }
    return nullptr;
}

bool AnyWaiting() {
    for (const Checkpoint& checkpoint : gCheckpoints) {
        if (checkpoint.state == kVexCheckpointSeen) {
            return true;
        }
    }
    return false;
}

bool LoadedAlready(const char* name) {
    VexLoader* loader = VexRuntimeLoader();
    VexSharedPtr<VexFile> file =
        loader != nullptr ? loader->findFile(name) : VexSharedPtr<VexFile>();
    return file && (file->state == kVexFileLinked || file->state == kVexFileLinkedUnplaced);
}

// The recording reached the placement of `name`.
void ReachMovie(const char* name) {
    Checkpoint* checkpoint = FindCheckpoint(name);
    // An entry that is already satisfied or reached stays as it is, so a second placement of the
    // same movie does not wait again.
    if (checkpoint == nullptr) {
        gCheckpoints.push_back(
            {name, LoadedAlready(name) ? kVexCheckpointLoadedAndReached : kVexCheckpointSeen});
    } else if (checkpoint->state == kVexCheckpointLoaded) {
        checkpoint->state = kVexCheckpointLoadedAndReached;
    }
}

void Send(VexSavedInputRecord& record, size_t byteCount) {
    if (gVexFuncs.DebugAddSavedInput != nullptr) {
        gVexFuncs.DebugAddSavedInput(&record, int(byteCount));
    }
}

void StartRecord(VexSavedInputRecord& record) {
    big_put(record.bytes, uint32_t(gnCurTick), 4);
}

void GrabPending(uint32_t tick) {
    char name[16];
    std::snprintf(name, sizeof(name), "%06u", tick);
    if (gVexFuncs.DebugSetScreenGrabPending != nullptr) {
        gVexFuncs.DebugSetScreenGrabPending(name);
    }
}

void EndReplay() {
    gPlayback = Playback();
    gCheckpoints.clear();
    gRecording = false;
}

void Refuse(const char* what) {
    if (gVexFuncs.DebugPrint != nullptr) {
        // The position has to be printed before EndReplay, which resets it to 0.
        gVexFuncs.DebugPrint("saved input: %s at byte %u; the replay ends\n", what,
                             unsigned(gPlayback.position));
    }
    EndReplay();
}

// Applies every record due at the replay clock; false when a record was
// refused (the replay has ended). A placement whose movie has not loaded
// yet stops the walk there.
bool ApplyDueRecords() {
    // This refers to the live buffer, which Refuse empties, so each refusal must be followed by a
    // return.
    const std::vector<uint8_t>& data = gPlayback.buffer;
    while (gPlayback.position < data.size()) {
        const size_t at = gPlayback.position;
        const size_t left = data.size() - at;
        // Five bytes are the least a record can have: the clock value and the type byte.
        if (left < 5) {
            Refuse("a record cut short");
            return false;
        }
        const uint32_t tick = big_get(&data[at], 4);
        // The record stays unread for a later step. Those behind it are not looked at, so the
        // stream must be in clock order.
        if (tick > gPlayback.tick) {
            return true;
        }
        const uint8_t typeByte = data[at + 4];
        switch (typeByte & 3u) {
            case 0:
            case 1:
                if (left < 8) {
                    Refuse("an input record cut short");
                    return false;
                }
                if (gpPool != nullptr) {
                    // The word begins at the type byte itself, so all four bytes are passed on.
                    gpPool->addInput(big_get(&data[at + 4], 4));
                }
                gPlayback.position = at + 8;
                break;
            case 2: {
                const void* end = std::memchr(&data[at + 5], 0, left - 5);
                if (end == nullptr) {
                    Refuse("a movie name without its end");
                    return false;
                }
                // The position moves past the name before any waiting, so the record is not
                // applied twice. For a record at 100 with the name "ab", the zero is at 107 and
                // reading goes on at 108.
                gPlayback.position = size_t(static_cast<const uint8_t*>(end) - data.data()) + 1;
                ReachMovie(reinterpret_cast<const char*>(&data[at + 5]));
                if (AnyWaiting()) {
                    return true;
                }
                break;
            }
            default:
                if (!gRecording) {
                    GrabPending(gPlayback.tick);
                }
                gPlayback.position = at + 5;
                break;
        }
    }
    return true;
}

}  // namespace

void VexSetSavedInputsEnabled(bool on) {
    gRecording = on;
}

bool VexSavedInputsEnabled() {
    return gRecording;
}

void VexRecordSavedInput(uint32_t word) {
    if (!gRecording) {
        return;
    }
    VexSavedInputRecord record{};
    StartRecord(record);
    big_put(record.bytes + 4, word, 4);
    Send(record, 8);
}

void VexRecordPlacedMovie(const char* movieName) {
    if (!gRecording) {
        return;
    }
    VexSavedInputRecord record{};
    StartRecord(record);
    record.bytes[4] = kTypeMovie;
    // Longer names are cut at kMaxName. The name "ab" makes a record of 8 bytes: four for the
    // clock, one for the type, two letters and the zero.
    const size_t length =
        movieName != nullptr ? strnlen(movieName, VexSavedInputRecord::kMaxName) : 0;
    if (length > 0) {
        std::memcpy(record.bytes + 5, movieName, length);
    }
    record.bytes[5 + length] = 0;
    Send(record, 5 + length + 1);
}

void _addScreenGrabToSavedInputs() {
    if (!gRecording) {
        return;
    }
    GrabPending(uint32_t(gnCurTick));
    VexSavedInputRecord record{};
    StartRecord(record);
    record.bytes[4] = kTypeScreenGrab;
    Send(record, 5);
}

void VexStartSavedInputReplay(const uint8_t* data, size_t length) {
    gPlayback = Playback();
    if (data == nullptr || length == 0) {
        return;
    }
    // The bytes are copied, so the caller may free its data right after this call.
    gPlayback.buffer.assign(data, data + length);
    gPlayback.active = true;
}

bool VexSavedInputReplaying() {
    return gPlayback.active;
}

void VexSavedInputReplayStep() {
    if (!gPlayback.active) {
        return;
    }
    // Nothing to replay into until a movie is placed: only loading goes on.
    if (!VexLowestLevelHasMovie()) {
        if (VexLinker* linker = VexRuntimeLinker()) {
            linker->Update();
        }
        return;
    }
    // Tested on both sides of the walk: an old wait must block reading, and a record just applied
    // may begin a new one.
    if (AnyWaiting() || !ApplyDueRecords() || AnyWaiting()) {
        // Waiting for a movie: loading goes on, the clock does not.
        if (gPlayback.active) {
            if (VexLinker* linker = VexRuntimeLinker()) {
                linker->Update();
            }
        }
        return;
    }
    _tick(1);
    ++gPlayback.tick;
    // Tested after the tick, so the last records applied still get a tick to act in.
    if (gPlayback.position >= gPlayback.buffer.size()) {
        EndReplay();
    }
}

void VexSavedInputMovieLoaded(const char* name) {
    if (!gPlayback.active || name == nullptr) {
        return;
    }
    Checkpoint* checkpoint = FindCheckpoint(name);
    // A movie that loads before the recording reaches it is remembered, so that its placement does
    // not wait later.
    if (checkpoint == nullptr) {
        gCheckpoints.push_back({name, kVexCheckpointLoaded});
    } else if (checkpoint->state == kVexCheckpointSeen) {
        checkpoint->state = kVexCheckpointSatisfied;
    }
}

bool VexSavedInputLinkingAllowed() {
    return !gPlayback.active || !AnyWaiting();
}

int VexSavedInputCheckpoint(const char* name) {
    const Checkpoint* checkpoint = name != nullptr ? FindCheckpoint(name) : nullptr;
    return checkpoint != nullptr ? int(checkpoint->state) : 0;
}

void VexResetSavedInputs() {
    EndReplay();
}
