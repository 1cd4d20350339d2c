#pragma once

// The state of the graphics library on the CPU side: the FIFO and display
// list being written, the shadow of state the getters answer from, and the
// host's graphics processor that consumes the FIFO on a modelled timeline.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "gx/command_processor.h"
#include "gx/efb.h"
#include "gx/gpu_state.h"
#include "gx/gpu_stream.h"
#include "gx/gx_memory.h"
#include "rvl/gx.h"

namespace gx {

// Where the graphics processor's interrupts are delivered: the machine's
// timeline in a run, or a timeline of its own when no machine runs (unit
// tests of the pipeline, benchmarks, tools).
class Timeline {
public:
    virtual ~Timeline() = default;
    virtual int64_t Now() = 0;
    // Runs `handler` in interrupt context at `at` (not before now).
    virtual void Schedule(int64_t at, std::function<void()> handler) = 0;

    // Whether the command stream may run beside the CPU on this timeline:
    // events are then scheduled later in places reserved at once.
    virtual bool Beside() { return false; }
    virtual uint64_t Reserve() { return 0; }
    virtual void ScheduleReserved(int64_t at, uint64_t order, uint64_t index,
                                  std::function<void()> handler) {
        (void)order;
        (void)index;
        Schedule(at, std::move(handler));
    }
    // A run beside the CPU may still schedule events at `bound` or later.
    virtual void BeginBeside(int64_t bound) { (void)bound; }
    virtual void EndBeside() {}
    // The raster threads may still shade draws the processor finished by
    // `at`: lets them go on until the CPU's time reaches it (then the game
    // may change what they read). False when this timeline cannot wait that
    // long: the pixels are then waited for at once.
    virtual bool FinishBy(int64_t at) {
        (void)at;
        return false;
    }
};

// A timeline with no CPU to interleave: every handler scheduled runs before
// Schedule returns to the outermost caller, in time order, and the clock
// jumps to each handler's time. A GXFlush thus completes all the work it
// starts.
class ImmediateTimeline final : public Timeline {
public:
    int64_t Now() override { return now_; }
    void Schedule(int64_t at, std::function<void()> handler) override;

private:
    struct Entry {
        int64_t at;
        uint64_t sequence;
        std::function<void()> handler;
    };
    int64_t now_ = 0;
    uint64_t sequence_ = 0;
    bool draining_ = false;
    std::vector<Entry> pending_;
};

// The running machine's timeline (host::Now, host::ScheduleEvent).
std::unique_ptr<Timeline> MakeMachineTimeline();

struct Context {
    explicit Context(std::unique_ptr<Timeline> ownTimeline);

    // --- graphics processor
    GpuState gpu;
    Efb efb;
    AddressMap memory;
    CommandProcessor processor{gpu, efb, memory};

    // --- CPU side
    GXFifoObj fifo{};
    bool fifoReady = false;
    uint8_t* listBase = nullptr;
    uint32_t listCapacity = 0;
    uint32_t listSize = 0;
    bool listOverflow = false;
    bool recording = false;
    uint64_t droppedBytes = 0;  // bytes that found the FIFO full
    bool warnedUnboundedArray = false;

    // Shadow state (CPU side; what the getters answer).
    VertexDescriptor vcd;
    uint32_t vcdLow = 0, vcdHigh = 0;
    uint32_t vat[8][3] = {};
    float projection[7] = {};
    float viewport[6] = {};
    uint32_t scissor[4] = {0, 0, 640, 480};
    GXCullMode cullMode = GX_CULL_BACK;
    uint32_t genMode = 0;
    uint32_t tevOrder[8] = {};
    uint32_t konstSelect[8] = {};
    uint32_t blendMode = 0;
    uint32_t pixelControl = 0;
    uint32_t zMode = 0;
    uint32_t matrixIndexA = 0, matrixIndexB = 0;
    uint16_t dispCopyHeight = 480;
    uint16_t dispSource[4] = {0, 0, 640, 480};
    uint16_t dispDestination[2] = {640, 480};
    uint16_t texSource[4] = {0, 0, 0, 0};
    uint32_t yScaleStep = 256;
    uint32_t copyGamma = 0;
    uint32_t copyClamp = 3;
    bool copyVerticalFilter = false;
    uint32_t texCopyFormat = 6;
    bool texCopyHalve = false;
    uint16_t texCopyWidth = 0, texCopyHeight = 0;
    uint32_t channelCtrl[4] = {};
    GXColor ambient[2] = {};
    GXColor material[2] = {};

    // --- synchronisation
    std::unique_ptr<Timeline> timeline;
    int64_t gpuTime = 0;          // virtual time the graphics processor has worked up to
    uint32_t cycleRemainder = 0;  // cycles not yet a whole tick
    uint64_t generation = 0;      // GXInit and GXAbortFrame drop pending GPU work
    bool stepPending = false;     // a run of the processor is scheduled
    bool stepping = false;        // the processor is running (no nested runs)
    bool kickAgain = false;       // work arrived while it ran
    uint16_t drawSyncToken = 0;   // as GXReadDrawSync reads it
    GXDrawSyncCallback drawSyncCallback = nullptr;
    GXBreakPtCallback breakPtCallback = nullptr;
    bool breakPointArmed = false;
    uint32_t breakPointOffset = 0;
    bool breakPointHit = false;
    bool stalled = false;
    std::vector<uint8_t> scratch;  // a command run that wraps around the FIFO's end

    // --- drawing holds (host::gx::HoldDrawing): each change of the holders
    // takes effect where the FIFO stood when it was made, so a hold covers
    // exactly the commands written while it is held, whenever the processor
    // consumes them.
    struct HoldChange {
        uint64_t at;       // bytes the processor has consumed, all told, when it applies
        uint32_t holders;  // the holders from then on
    };
    uint64_t fifoConsumed = 0;            // bytes the processor has consumed, all told
    uint32_t holdersAsked = 0;            // as the CPU last set them
    uint32_t holdersReached = 0;          // as the processor has come to them
    std::vector<HoldChange> holdChanges;  // oldest first; a run beside the CPU reads them
    // Changes made while a run is beside the CPU (the CPU's alone: the run
    // never gets to them), queued after holdChanges once it has landed.
    std::vector<HoldChange> holdChangesWaiting;

    // --- the command stream beside the CPU
    bool inFlight = false;      // a run is on the stream's thread
    uint64_t runsBeside = 0;    // runs handed to it
    uint64_t flightOrder = 0;   // its place among the timeline's events
    uint64_t flightEvents = 0;  // its events scheduled so far
    bool kickWaiting = false;   // KickGpu was called meanwhile
    int64_t kickNow = 0;        // at that time
    uint64_t kickOrder = 0;     // and that place
    std::vector<StreamEvent> streamEvents;
    // Last, so that its thread ends before the processor it runs goes.
    std::unique_ptr<CommandStream> stream;
};

// Every GX call is a scheduling point of the one CPU: it costs the machine's
// call time and delivers due interrupts (alarms, the retrace, the processor's
// own tokens), so a loop of GX calls polling a draw-sync token advances
// virtual time. Only the outermost call of a nesting counts (a call built on
// others costs one call). A GXBegin pays for its whole primitive: the vertex
// calls and GXEnd are free, as they only write the FIFO. Without a running
// machine it costs nothing.
class ApiCall {
public:
    ApiCall();
    ~ApiCall();
    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;
};

Context& Ctx();
// Discards the context (a new machine, or a test's fresh start).
void ResetContext();

// --- command writing
//
// Every write goes to the display list being recorded or to the FIFO. The
// calls write a few bytes at a time, so the usual case is inline: the bytes
// fit whole before the FIFO's end (or the list's) with room to spare, and
// nothing else is to be done. A command of several values (a register
// write, a vertex's three coordinates) is written whole when it fits so;
// otherwise value by value through the full path, so a full FIFO (its
// catch-up, its dropped bytes) or a full list cuts it where it always did.

// Where `count` bytes go in one piece with nothing else to do, or null.
inline uint8_t* WriteRoom(Context& c, size_t count) {
    if (c.recording) {
        return !c.listOverflow && count <= c.listCapacity - c.listSize ? c.listBase + c.listSize
                                                                       : nullptr;
    }
    const GXFifoObj& f = c.fifo;
    if (!c.fifoReady || f.size < 64 || f.pending + count > f.size - 32 ||
        count > f.size - f.write) {
        return nullptr;
    }
    return f.base + f.write;
}

// Counts `count` bytes written at WriteRoom's place.
inline void Wrote(Context& c, size_t count) {
    if (c.recording) {
        c.listSize += static_cast<uint32_t>(count);
        return;
    }
    GXFifoObj& f = c.fifo;
    f.write += static_cast<uint32_t>(count);
    if (f.write == f.size) {
        f.write = 0;
    }
    f.pending += static_cast<uint32_t>(count);
}

// The full path: a full list, a full FIFO, the FIFO's end.
void WriteBytesSlow(Context& c, const uint8_t* bytes, size_t count);

inline void WriteBytes(Context& c, const uint8_t* bytes, size_t count) {
    if (uint8_t* out = WriteRoom(c, count)) {
        std::memcpy(out, bytes, count);
        Wrote(c, count);
        return;
    }
    WriteBytesSlow(c, bytes, count);
}

// A command of `count` values of `sizes` bytes each, whole when it fits,
// else value by value.
void WriteValuesSlow(Context& c, const uint8_t* bytes, const uint8_t* sizes, size_t count);

template <size_t kTotal, size_t kCount>
inline void WriteValues(Context& c, const uint8_t (&bytes)[kTotal],
                        const uint8_t (&sizes)[kCount]) {
    if (uint8_t* out = WriteRoom(c, kTotal)) {
        std::memcpy(out, bytes, kTotal);
        Wrote(c, kTotal);
        return;
    }
    WriteValuesSlow(c, bytes, sizes, kCount);
}

inline void PutU16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline void PutU32(uint8_t* out, uint32_t value) {
    const uint32_t big = __builtin_bswap32(value);
    std::memcpy(out, &big, 4);
}

inline void WriteU8(Context& c, uint8_t value) {
    WriteBytes(c, &value, 1);
}

inline void WriteU16(Context& c, uint16_t value) {
    uint8_t bytes[2];
    PutU16(bytes, value);
    WriteBytes(c, bytes, 2);
}

inline void WriteU32(Context& c, uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    WriteBytes(c, bytes, 4);
}

void WriteBytes(const uint8_t* bytes, size_t count);
void WriteU8(uint8_t value);
void WriteU16(uint16_t value);
void WriteU32(uint32_t value);
void WriteF32(float value);
void WriteCp(Context& c, uint8_t address, uint32_t value);
void WriteCp(uint8_t address, uint32_t value);
void WriteXfRegisters(Context& c, uint16_t address, const uint32_t* values, uint32_t count);
void WriteXfRegisters(uint16_t address, const uint32_t* values, uint32_t count);
void WriteXfRegister(Context& c, uint16_t address, uint32_t value);
void WriteXfRegister(uint16_t address, uint32_t value);
void WriteBp(Context& c, uint8_t address, uint32_t value);
void WriteBp(uint8_t address, uint32_t value);

// Starts the graphics processor on what the FIFO holds: it runs on the
// timeline from max(now, the end of its earlier work), up to an armed
// breakpoint, unless stalled.
void KickGpu();
// The CPU found the FIFO full: the processor catches up at once (up to a
// breakpoint), its interrupts still delivered on the timeline.
void CatchUpGpu();

// Whether a command run goes on on a host thread of its own once the
// processor is ahead of the CPU's time (host::gx::SetStreamBesideCpu).
bool StreamBesideCpu();
void SetStreamBesideCpu(bool on);
// Waits for a run beside the CPU and takes its results (the FIFO's read
// position, the processor's time, its events on the timeline). Call before
// anything on the CPU side reads or changes what a run uses.
void SettleGpu();
// SettleGpu, then waits for the pixels drawn so far: before anything looks
// at the frame buffer or may change memory the queued draws read.
void FinishGpu();

// Drawing on or off (host::gx::SetDrawing), and the holders that keep it on
// whatever that says (host::gx::HoldDrawing): a holder's change applies to
// the commands written after it.
void SetDrawingAsked(bool drawing);
void SetDrawingHolder(uint32_t holder, bool held);
// The changes made while a run was beside the CPU join the queue: called
// on the CPU's thread as the run lands, once the run's thread has let go of
// the queue.
void QueueWaitingHoldChanges(Context& c);
// The processor has consumed `consumed` bytes of the FIFO, all told: the
// hold changes made up to there apply. Called before each command.
void ApplyDrawingHolds(Context& c, uint64_t consumed);
inline void ReachDrawingHolds(Context& c, uint64_t consumed) {
    if (!c.holdChanges.empty() && c.holdChanges.front().at <= consumed) {
        ApplyDrawingHolds(c, consumed);
    }
}

}  // namespace gx
