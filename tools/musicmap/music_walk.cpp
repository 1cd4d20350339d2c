/*
 * Runs the music engine on a compiled map without sound or real time and logs what it does.
 * WalkMap resolves the event names, gives the engine its own clock, file and sound interfaces,
 * starts the tracks and then moves a simulated clock on in steps of 10 ms. The engine's requests
 * land in WalkTrack, which queues them with start and length and logs them through Print. All of
 * this shares the WalkState behind gWalk, set only while WalkMap runs, so walks must not overlap.
 */
#include "music_walk.h"

#include <algorithm>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "audio/music/IMndrToKiln.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/Mndr.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"
#include "music_writer.h"

namespace musicmap {

namespace {

namespace Map = Mndr::Map;

struct WalkState {
    uint32_t now = 0;
    std::string* output = nullptr;
    std::vector<uint8_t>* map = nullptr;
};
// Points at a local of WalkMap. The engine's callbacks are handed no context, so they and the
// tracks reach clock and output through this; Print dereferences it unchecked and must not run
// outside a walk.
WalkState* gWalk = nullptr;

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    char time[32];
    std::snprintf(time, sizeof(time), "%7u ms  ", gWalk->now);
    *gWalk->output += time;
    *gWalk->output += line;
    *gWalk->output += '\n';
}

// The clock is the walk's own, so a run doesn't depend on real time. The file calls find nothing:
// the map reaches the engine from memory.
class WalkKiln final : public Mndr::IMndrToKiln {
public:
    uint32_t GetMilliseconds() override { return gWalk->now; }
    int GetMinStreamBufferSize(int) override { return 0; }
    char* LoadFile(const char*, int&, int) override { return nullptr; }
    int LoadFileDone(int, char*&) override { return 1; }
    char* LoadFileSync(const char*, int) override { return nullptr; }
    int FileExists(const char*) override { return 0; }
    int FileSize(const char*) override { return 0; }
};

// Plays each request for its length, one after the other.
class WalkTrack final : public Mndr::IMndrTrack {
public:
    explicit WalkTrack(int slot) : mSlot(slot) {}

    void UpdateStatus() override {}
    void Stop() override {
        mQueue.clear();
        Print("track %d  stop", mSlot);
    }
    void Pause(int on) override { Print("track %d  %s", mSlot, on ? "pause" : "resume"); }
    // Drops requests that have ended; one from 0 to 1000 ms goes at 1000. The status queries don't
    // do this, so until this is called an ended request still takes a place in the queue, with 0
    // ms left.
    void CheckStatus() override {
        while (!mQueue.empty() && End(mQueue.front()) <= gWalk->now) {
            mQueue.pop_front();
        }
    }
    int GetMndrStatus(Mndr::MNDRSTATUS* status) override {
        *status = Mndr::MNDRSTATUS{};
        status->word[Mndr::kStatusPlayingNode] = mQueue.empty() ? -1 : mQueue.front().node;
        status->word[Mndr::kStatusNewestNode] = mQueue.empty() ? -1 : mQueue.back().node;
        status->word[Mndr::kStatusAcceptsRequest] = ReadyForNewRequest();
        status->word[Mndr::kStatusNewestLength] =
            mQueue.empty() ? 0 : static_cast<int>(mQueue.back().length);
        status->word[Mndr::kStatusTimeLeft] = mQueue.empty() ? 0 : Left(mQueue.front());
        status->word[Mndr::kStatusTotalLeft] = TimeRemaining(-1);
        return 1;
    }
    int ReadyForNewRequest() override { return mQueue.size() < 2 ? 1 : 0; }
    // A negative index asks for the whole queue; otherwise 0 is the newest request, 1 the one
    // before it, and an index past the queue gives -1. At 200 ms with requests of 0-1000 and
    // 1000-3000 ms queued, -1 gives 800 + 2000 = 2800, 0 gives 2000 and 1 gives 800.
    int TimeRemaining(int index) override {
        if (index < 0) {
            // Lengths come from the map: their sum may pass the largest int.
            int64_t total = 0;
            for (const Request& request : mQueue) {
                total += Left(request);
            }
            return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
        }
        if (static_cast<size_t>(index) >= mQueue.size()) {
            return -1;
        }
        return Left(mQueue[mQueue.size() - 1 - static_cast<size_t>(index)]);
    }
    int TimeBuffered() override { return TimeRemaining(-1); }
    int Play(int node, unsigned locator, int beat, int, unsigned lengthMs) override {
        // Requests follow each other without a gap: with one ending at 1000 ms, a call at 800 ms
        // for 2000 ms is logged as 1000-3000. Nothing here holds the queue to two;
        // ReadyForNewRequest is what reports that limit.
        const uint32_t start = mQueue.empty() ? gWalk->now : End(mQueue.back());
        mQueue.push_back(Request{node, start, lengthMs});
        const uint8_t* record = nullptr;
        if (Mndr::mdstate != nullptr) {
            record = MNDRI_getnode(node);
        }
        Print("track %d  queue n%d region %d locator %u beat %d  plays %u-%u ms", mSlot, node,
              record != nullptr ? Map::NodeKind(record) : 0, locator, beat, start,
              start + lengthMs);
        return 0;
    }
    int SetVolume(int volume) override {
        if (volume != mVolume) {
            Print("track %d  volume %d", mSlot, volume);
        }
        mVolume = volume;
        return 0;
    }
    int SetDryLevel(int level) override {
        Print("track %d  dry level %d", mSlot, level);
        mDryLevel = level;
        return 0;
    }
    int SetFXSendLevel(int bus, int level) override {
        Print("track %d  send %d level %d", mSlot, bus, level);
        mFXSendLevel = level;
        return 0;
    }
    int GetPitchMult() override { return mPitch; }
    int SetPitchMult(int factor) override {
        Print("track %d  pitch %d", mSlot, factor);
        mPitch = factor;
        return 0;
    }
    int GetStretchMult() override { return mStretch; }
    int SetStretchMult(int factor) override {
        Print("track %d  stretch %d", mSlot, factor);
        mStretch = factor;
        return 0;
    }
    void SetName(const char*) override {}
    void StreamCache(char*, int) override {}

private:
    struct Request {
        int node;
        uint32_t start;
        uint32_t length;
    };
    static uint32_t End(const Request& request) { return request.start + request.length; }
    static int Left(const Request& request) {
        // A request that hasn't started yet counts with its full length, without the wait before
        // it.
        const uint32_t from = request.start > gWalk->now ? request.start : gWalk->now;
        if (End(request) <= from) {
            return 0;
        }
        return static_cast<int>(std::min<uint32_t>(End(request) - from, INT32_MAX));
    }

    int mSlot;
    std::deque<Request> mQueue;
    int mPitch = 4096;
    int mStretch = 4096;
};

class WalkSnd final : public Mndr::IMndrToSnd {
public:
    // Numbers the track by mNextSlot, which WalkMap sets ahead of each creation so the log shows
    // the map's slot numbers.
    int CreateStreamTrack(Mndr::IMndrTrack** out, int, float, int) override {
        *out = new WalkTrack(mNextSlot++);
        return *out != nullptr ? 0 : -1;
    }
    int CreateBankTrack(Mndr::IMndrTrack** out, int) override {
        *out = nullptr;
        return -1;
    }
    void GetDefaultPlayOpts(void*) override {}
    void SetDrySubmixPlugin(qz::audio::core::PlugIn*) override {}
    qz::audio::core::PlugIn* GetDrySubmixPlugin() override { return nullptr; }
    void SetFXSubmixPlugin(int, qz::audio::core::PlugIn*) override {}
    qz::audio::core::PlugIn* GetFXSubmixPlugin(int) override { return nullptr; }
    void UnsetFXSubmixPlugin(int) override {}
    qz::audio::core::PlugIn** GetFXSubmixPlugins() override { return nullptr; }
    int mNextSlot = 0;
};

// Blocks come zeroed, and a size of 0 or less gives null. WalkFree is the matching half, so the
// two hooks are installed and removed together.
void* WalkAlloc(int size) {
    return size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
}
void WalkFree(void* block) {
    std::free(block);
}

void OnProgress(int project, int node) {
    Print("songprogress 0x%08X %d", static_cast<uint32_t>(project), node);
}
void OnAction(int handle, int b, int a) {
    Print("callback 0x%08X %d %d", static_cast<uint32_t>(handle), b, a);
}

// Starts a track at the first node it owns, as a go-to action would.
void StartTrack(int slot) {
    if (!MNDRI_lock(Mndr::kLockWaitForever)) {
        return;
    }
    for (int p = 0; p < Mndr::kProjectSlots; ++p) {
        if (MNDRI_switchproject(p, 0xFFFFFFFFu) == 0) {
            continue;
        }
        Mndr::MNDRTRACK* track = Mndr::mdstate->tracks[slot];
        for (uint32_t node = 0; track != nullptr && node < Mndr::mdstate->tables.nodeCount;
             ++node) {
            if (Map::NodeOwner(MNDRI_getnode(static_cast<int>(node))) ==
                static_cast<uint32_t>(slot)) {
                // The track must hold its current node before MNDRI_queuenode, which is given
                // nothing but the track. The break leaves the node loop only, so the remaining
                // projects are still tried.
                track->beat = -1;
                track->currentNode = static_cast<int16_t>(
                    MNDRI_enternode(-1, static_cast<int>(node), track->branchValue, 1));
                MNDRI_queuenode(track);
                break;
            }
        }
    }
    MNDRI_unlock();
}

}  // namespace

bool WalkMap(const std::vector<uint8_t>& mapBytes, const std::vector<uint8_t>& nameBytes,
             const WalkOptions& options, std::string* output, std::string* error) {
    std::vector<uint8_t> map = mapBytes;
    Map::EventNames names;
    if (!nameBytes.empty() &&
        !Map::ReadEventNames(nameBytes.data(), static_cast<uint32_t>(nameBytes.size()), &names)) {
        *error = "the event-name file is malformed";
        return false;
    }
    struct Timed {
        uint32_t atMs;
        uint32_t number;
        int handle;
    };
    std::vector<Timed> events;
    for (const WalkEvent& event : options.events) {
        bool found = false;
        for (size_t i = 0; i < names.names.size() && i < names.eventNumbers.size(); ++i) {
            if (names.names[i] == event.name) {
                events.push_back(Timed{event.atMs, names.eventNumbers[i], event.handle});
                found = true;
                break;
            }
        }
        if (!found) {
            char* end = nullptr;
            // Base 0 accepts decimal, 0x hex and leading-0 octal, and nothing may follow the
            // number. "18" is 0x12 and, with the bits set below, becomes 0x0F000012; named events
            // keep the number from the names file as it is.
            const unsigned long number = std::strtoul(event.name.c_str(), &end, 0);
            if (event.name.empty() || *end != '\0') {
                *error = "no event is named '" + event.name + "'";
                return false;
            }
            events.push_back(
                Timed{event.atMs, static_cast<uint32_t>(number) | 0x0F000000u, event.handle});
        }
    }
    // The returns above come before a global is touched; from here on each path runs through the
    // teardown at the end.
    WalkState state;
    state.output = output;
    state.map = &map;
    gWalk = &state;
    output->clear();
    auto* const savedAlloc = Mndr::memalloc;
    auto* const savedFree = Mndr::memfree;
    Mndr::memalloc = &WalkAlloc;
    Mndr::memfree = &WalkFree;
    Mndr::IMndrToKiln::realimp = new WalkKiln();
    Mndr::IMndrToSnd::sndimp = new WalkSnd();
    MNDR_callbacks(&OnProgress, nullptr, &OnAction);
    bool ok = true;
    const int project =
        MNDR_addmapfile(reinterpret_cast<char*>(map.data()), static_cast<uint32_t>(map.size()));
    if (project < 0) {
        *error = "the engine refuses the map";
        ok = false;
    } else {
        Mndr::MapTables tables;
        Map::Validate(map.data(), static_cast<uint32_t>(map.size()), &tables);
        std::vector<std::string> files(tables.trackRecordCount);
        for (uint32_t slot = 0; slot < tables.trackRecordCount && slot < 24; ++slot) {
            // The table holds offsets in 4-byte units: an entry of 50 puts the record at byte 200.
            const uint8_t* record =
                map.data() + 4 * Map::Word(map.data() + tables.trackInfoOffsets + 4 * slot);
            // One bit for the slot, and above those one for the project: project 1, slot 2 gives
            // 0x10000000 | 0x02000000 | 0x4 = 0x12000004. Slot 24 would run into the bit of
            // project 0, hence the limit in the loops.
            const int handle =
                static_cast<int>(0x10000000u | (0x01000000u << project) | (1u << slot));
            MNDR_createstreamtrack(handle, "track.mus",
                                   static_cast<int>(Map::Word(record + kTrackLeadOffset)));
            static_cast<WalkSnd*>(Mndr::IMndrToSnd::sndimp)->mNextSlot = static_cast<int>(slot);
            MNDR_createstreamimp(handle, 2, 1.0f);
        }
        for (uint32_t slot = 0; slot < tables.trackRecordCount && slot < 24; ++slot) {
            StartTrack(static_cast<int>(slot));
        }
        for (state.now = 0; state.now <= options.milliseconds; state.now += 10) {
            for (const auto& event : events) {
                // Compared for equality with a clock that moves in tens, so event times are
                // multiples of 10. Events of the same step go out in list order, ahead of the
                // timer.
                if (event.atMs == state.now) {
                    // The event runs while Print's arguments are evaluated, so lines logged during
                    // the call stand above the event's own line.
                    Print("event 0x%08X -> %d", event.number,
                          MNDR_event(event.handle, event.number));
                }
            }
            MNDRI_servicetimer();
            if (state.now % 50 == 0) {
                MNDRI_servicetask();
            }
        }
        // The loop leaves the clock past the end, at 1010 for a walk of 1000 ms; this gives lines
        // logged during teardown the end time.
        state.now = options.milliseconds;
    }
    // The order matters: a track stopped during teardown logs through gWalk, so that is cleared
    // last, and the memory hooks go back only after the shutdown so that blocks are freed by the
    // half that matches.
    MNDR_destroy(-1);
    MNDR_shutdown();
    MNDR_callbacks(nullptr, nullptr, nullptr);
    Mndr::memalloc = savedAlloc;
    Mndr::memfree = savedFree;
    gWalk = nullptr;
    return ok;
}

}  // namespace musicmap
