// The graphics processor on the timeline. It consumes the FIFO from the end
// of its earlier work at the modelled cost of each command. Drawing runs
// ahead in one go (only copies and the host's EFB hook can see its pixels),
// but every command whose effect the CPU or the video output can observe (a
// token, draw done, a copy) executes exactly at its modelled time: the run
// stops before it and resumes at that time. Interrupts (tokens, the
// breakpoint) are delivered in interrupt context at their modelled times.
//
// Beside the CPU (StreamBesideCpu): once the processor's time is ahead of
// the CPU's, nothing the rest of the run does depends on the CPU (no
// interrupt of it can be due yet, every sync command waits for its time),
// so the run goes on on the stream's own thread while the game goes on. Its
// events keep the place in the timeline's order reserved when it started;
// the timeline lets the CPU's time reach the run's progress only after the
// run posted its events up to there, and everything else that reads what a
// run changes (the FIFO's read position, the processor's state, the frame
// buffer) settles it first.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "gx/command_processor.h"
#include "gx/gx_context.h"
#include "host/frame_times.h"
#include "host/machine.h"

namespace gx {

namespace {

// Graphics-processor cycles per time-base tick (bus clock / timer clock).
constexpr uint64_t kCyclesPerTick = 4;

std::atomic<bool> gStreamBeside{false};

void SettleUpTo(int64_t upTo);
bool FinishShadingReads();

class MachineTimeline final : public Timeline {
public:
    int64_t Now() override { return host::Now(); }
    void Schedule(int64_t at, std::function<void()> handler) override {
        host::ScheduleEvent(at, std::move(handler), "gpu");
    }
    bool Beside() override { return true; }
    uint64_t Reserve() override { return host::ReserveEventOrder(); }
    void ScheduleReserved(int64_t at, uint64_t order, uint64_t index,
                          std::function<void()> handler) override {
        host::ScheduleReservedEvent(at, order, index, std::move(handler), "gpu");
    }
    void BeginBeside(int64_t bound) override {
        host::BeginBesideWork(bound, [](OSTime upTo) { SettleUpTo(upTo); });
    }
    void EndBeside() override { host::EndBesideWork(); }
    bool FinishBy(int64_t at) override {
        host::SetFinishBound(at, FinishShadingReads);
        return true;
    }
};

// Advances the processor's time by `cycles`, keeping the fraction of a tick.
void Spend(int64_t& time, uint32_t& remainder, uint64_t cycles) {
    uint64_t total = remainder + cycles;
    time += static_cast<int64_t>(total / kCyclesPerTick);
    remainder = static_cast<uint32_t>(total % kCyclesPerTick);
}

// The FIFO's read position `used` bytes on (at most the FIFO's size: a
// command never reaches past what is pending).
uint32_t Advance(uint32_t read, size_t used, uint32_t size) {
    const size_t next = read + used;
    return static_cast<uint32_t>(next >= size ? next - size : next);
}

void Spend(Context& c, uint64_t cycles) {
    Spend(c.gpuTime, c.cycleRemainder, cycles);
}

// Waits for the raster threads' counts of the pixels drawn so far and adds
// them to the processor's time: until then the time leaves them out (a
// lower bound), so only what must be exact waits for them (an interrupt's
// time, a sync command's wait, the end of a run).
void CountPixels(CommandProcessor& processor, int64_t& time, uint32_t& remainder) {
    const uint64_t before = processor.cycles();
    processor.CountPixels();
    Spend(time, remainder, processor.cycles() - before);
}

void CountPixels(Context& c) {
    CountPixels(c.processor, c.gpuTime, c.cycleRemainder);
}

// An interrupt's handler, dropped when its FIFO was dropped meanwhile.
std::function<void()> Guarded(uint64_t generation, std::function<void()> handler) {
    return [generation, handler = std::move(handler)] {
        Context& now = Ctx();
        if (now.generation == generation) {
            // The game's handler may look at or change what the raster
            // threads are still shading from.
            FinishGpu();
            handler();
        }
    };
}

std::function<void()> TokenHandler(uint16_t token, bool interrupt) {
    return [token, interrupt] {
        Context& now = Ctx();
        now.drawSyncToken = token;
        if (interrupt && now.drawSyncCallback != nullptr) {
            now.drawSyncCallback(token);
        }
    };
}

std::function<void()> BreakPointHandler(uint32_t offset) {
    return [offset] {
        Context& now = Ctx();
        // A breakpoint moved or disabled before its interrupt is not reported.
        if (now.breakPointArmed && now.breakPointHit && now.breakPointOffset == offset &&
            now.breakPtCallback != nullptr) {
            now.breakPtCallback();
        }
    };
}

// Where the processor's interrupts go: at once when their time has come and
// the run is itself in interrupt context, else as a timeline event (which
// also keeps them out of a CPU thread that found the FIFO full).
void Deliver(Context& c, int64_t at, bool inline_, std::function<void()> handler) {
    if (inline_ && at <= c.timeline->Now()) {
        // The handler is the game's code: it may look at what was drawn or
        // write memory queued draws still read.
        c.processor.Finish();
        handler();
        return;
    }
    c.timeline->Schedule(at, Guarded(c.generation, std::move(handler)));
}

void DeliverToken(Context& c, int64_t at, bool inline_, uint16_t token, bool interrupt) {
    Deliver(c, at, inline_, TokenHandler(token, interrupt));
}

void DeliverBreakPoint(Context& c, bool inline_) {
    Deliver(c, c.gpuTime, inline_, BreakPointHandler(c.breakPointOffset));
}

struct PendingToken {
    uint16_t token;
    bool interrupt;
    uint64_t cycles;  // processor cycles when it reached the pixel engine
};

enum class RunEnd { Idle, Held, Deferred, Stalled, Beside };

// A run on the stream's thread: its own copies of everything the CPU side
// may touch meanwhile (the FIFO's counters) or must not see half done.
struct FlightState {
    const uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t read = 0;
    uint32_t pending = 0;  // bytes the run may read
    uint32_t consumed = 0;
    bool breakPointArmed = false;
    uint32_t breakPointOffset = 0;
    bool breakPointHit = false;
    int64_t gpuTime = 0;
    uint32_t cycleRemainder = 0;
    RunEnd end = RunEnd::Idle;
    std::vector<uint8_t> scratch;
};

FlightState gFlight;

// The rest of a run, on the stream's thread. The processor's time is ahead of
// the CPU's from its start, so every interrupt goes on the timeline and every
// sync command waits for its time: the same steps Run takes then.
void RunAhead(Context& c, CommandStream& stream, FlightState& f) {
    std::vector<PendingToken> tokens;
    CommandProcessor::Sink sink;
    sink.token = [&tokens](uint16_t token, bool interrupt, uint64_t cycles) {
        tokens.push_back({token, interrupt, cycles});
    };
    c.processor.set_sink(sink);
    bool scratchValid = false;
    uint32_t scratchFrom = 0;
    for (;;) {
        uint32_t limit = f.pending;
        if (f.breakPointArmed) {
            uint32_t distance = (f.breakPointOffset + f.size - f.read) % f.size;
            if (distance == 0) {
                if (!f.breakPointHit) {
                    f.breakPointHit = true;
                    CountPixels(c.processor, f.gpuTime, f.cycleRemainder);
                    StreamEvent event;
                    event.at = f.gpuTime;
                    event.kind = StreamEvent::Kind::BreakPoint;
                    event.offset = f.breakPointOffset;
                    stream.Post(event);
                    continue;
                }
                f.end = RunEnd::Held;
                break;
            }
            limit = std::min(limit, distance);
        }
        if (limit == 0) {
            f.end = RunEnd::Idle;
            break;
        }
        const uint8_t* data = f.base + f.read;
        if (f.read + limit > f.size) {
            const uint32_t into = (f.read + f.size - scratchFrom) % f.size;
            if (!scratchValid || into >= f.scratch.size() || f.scratch.size() - into < limit) {
                f.scratch.resize(limit);
                uint32_t first = f.size - f.read;
                std::memcpy(f.scratch.data(), f.base + f.read, first);
                std::memcpy(f.scratch.data() + first, f.base, limit - first);
                scratchValid = true;
                scratchFrom = f.read;
                data = f.scratch.data();
            } else {
                data = f.scratch.data() + into;
            }
        }
        if (CommandProcessor::IsSyncCommand(data, limit)) {
            f.end = RunEnd::Deferred;
            break;
        }
        ReachDrawingHolds(c, c.fifoConsumed + f.consumed);
        const uint64_t before = c.processor.cycles();
        const int64_t start = f.gpuTime;
        const uint32_t remainder = f.cycleRemainder;
        tokens.clear();
        const size_t used = c.processor.ExecuteCommand(data, limit);
        if (!tokens.empty()) {
            // Draws after a token in a display list: counted before the
            // time moves on, as everything else reads it.
            c.processor.CountPixels();
        }
        Spend(f.gpuTime, f.cycleRemainder, c.processor.cycles() - before);
        if (used != 0) {
            f.read = Advance(f.read, used, f.size);
            f.pending -= static_cast<uint32_t>(used);
            f.consumed += static_cast<uint32_t>(used);
        }
        for (const PendingToken& t : tokens) {
            StreamEvent event;
            event.at =
                start + static_cast<int64_t>((remainder + t.cycles - before) / kCyclesPerTick);
            event.token = t.token;
            event.interrupt = t.interrupt;
            stream.Post(event);
        }
        stream.Publish(f.gpuTime);
        if (used == 0) {
            f.end = RunEnd::Idle;
            break;
        }
    }
    c.processor.set_sink({});
    // As at the end of a run on the CPU's thread; the CPU waits for this
    // thread (and with shading beside it, for the pixels) when it settles.
    CountPixels(c.processor, f.gpuTime, f.cycleRemainder);
    c.processor.EndRun();
}

// A run ended with pixels still shading: the draws it made read memory (the
// textures above all) the console's processor is done with at the run's end
// time, and from then on the game may change it. The pixels are waited for
// when the CPU's time reaches that point, or at once when it is there.
void FinishReadsBy(Context& c) {
    if (!c.processor.PixelsPending()) {
        return;
    }
    if (c.gpuTime <= c.timeline->Now() || !c.timeline->FinishBy(c.gpuTime)) {
        c.processor.Finish();
    }
}

// Hands the rest of a run to the stream's thread.
void HandOff(Context& c) {
    FlightState& f = gFlight;
    f.base = c.fifo.base;
    f.size = c.fifo.size;
    f.read = c.fifo.read;
    f.pending = c.fifo.pending;
    f.consumed = 0;
    f.breakPointArmed = c.breakPointArmed;
    f.breakPointOffset = c.breakPointOffset;
    f.breakPointHit = c.breakPointHit;
    f.gpuTime = c.gpuTime;
    f.cycleRemainder = c.cycleRemainder;
    f.end = RunEnd::Idle;
    c.inFlight = true;
    ++c.runsBeside;
    c.flightOrder = c.timeline->Reserve();
    c.flightEvents = 0;
    c.kickWaiting = false;
    if (!c.stream) {
        c.stream = std::make_unique<CommandStream>();
    }
    c.timeline->BeginBeside(c.gpuTime);
    Context* context = &c;
    CommandStream* stream = c.stream.get();
    stream->Start(c.gpuTime, [context, stream] { RunAhead(*context, *stream, gFlight); });
}

// Runs the processor until the FIFO is empty, a breakpoint holds it, it is
// stalled, or (unless `catchUp`) a command that must wait for its time.
RunEnd Run(Context& c, bool catchUp) {
    GXFifoObj& f = c.fifo;
    const bool inline_ = !catchUp;
    std::vector<PendingToken> tokens;
    CommandProcessor::Sink sink;
    sink.token = [&tokens](uint16_t token, bool interrupt, uint64_t cycles) {
        tokens.push_back({token, interrupt, cycles});
    };
    c.processor.set_sink(sink);
    const uint64_t generation = c.generation;

    // A run that wraps around the FIFO's end is copied once into `scratch`,
    // from ring offset `scratchFrom`; the commands after it are read from
    // the copy while it holds every byte the run may take. The bytes the
    // processor has not consumed never change under it (the CPU writes
    // only past them), so the copy stays true.
    bool scratchValid = false;
    uint32_t scratchFrom = 0;

    RunEnd end = RunEnd::Idle;
    while (c.generation == generation) {
        if (c.stalled) {
            end = RunEnd::Stalled;
            break;
        }
        // The time without the pixels not yet counted is a lower bound: the
        // run goes beside the CPU once even that is ahead of the CPU's.
        if (!catchUp && StreamBesideCpu() && c.fifo.pending != 0 && c.timeline->Beside() &&
            c.gpuTime > c.timeline->Now()) {
            CountPixels(c);
            end = RunEnd::Beside;
            break;
        }
        uint32_t limit = f.pending;
        if (c.breakPointArmed) {
            uint32_t distance = (c.breakPointOffset + f.size - f.read) % f.size;
            if (distance == 0) {
                if (!c.breakPointHit) {
                    c.breakPointHit = true;
                    CountPixels(c);
                    DeliverBreakPoint(c, inline_);
                    continue;  // the interrupt may have released it
                }
                end = RunEnd::Held;
                break;
            }
            limit = std::min(limit, distance);
        }
        if (limit == 0) {
            end = RunEnd::Idle;
            break;
        }
        const uint8_t* data = f.base + f.read;
        if (f.read + limit > f.size) {
            // The run wraps around the FIFO's end: see it in one piece.
            const uint32_t into = (f.read + f.size - scratchFrom) % f.size;
            if (!scratchValid || into >= c.scratch.size() || c.scratch.size() - into < limit) {
                c.scratch.resize(limit);
                uint32_t first = f.size - f.read;
                std::memcpy(c.scratch.data(), f.base + f.read, first);
                std::memcpy(c.scratch.data() + first, f.base, limit - first);
                scratchValid = true;
                scratchFrom = f.read;
                data = c.scratch.data();
            } else {
                data = c.scratch.data() + into;
            }
        }
        size_t used = 0;
        bool waiting = false;
        const bool sync = !catchUp && CommandProcessor::IsSyncCommand(data, limit);
        if (sync) {
            CountPixels(c);
        }
        if (sync && c.gpuTime > c.timeline->Now()) {
            waiting = true;
        } else {
            ReachDrawingHolds(c, c.fifoConsumed);
            uint64_t before = c.processor.cycles();
            int64_t start = c.gpuTime;
            uint32_t remainder = c.cycleRemainder;
            tokens.clear();
            used = c.processor.ExecuteCommand(data, limit);
            if (!tokens.empty()) {
                c.processor.CountPixels();
            }
            Spend(c, c.processor.cycles() - before);
            if (used != 0) {
                f.read = Advance(f.read, used, f.size);
                f.pending -= static_cast<uint32_t>(used);
                c.fifoConsumed += used;
            }
            for (const PendingToken& t : tokens) {
                int64_t at =
                    start + static_cast<int64_t>((remainder + t.cycles - before) / kCyclesPerTick);
                DeliverToken(c, at, inline_, t.token, t.interrupt);
            }
        }
        if (waiting) {
            end = RunEnd::Deferred;
            break;
        }
        if (used == 0) {
            end = RunEnd::Idle;  // an incomplete command waits for its remaining bytes
            break;
        }
    }
    c.processor.set_sink({});
    if (end == RunEnd::Beside) {
        HandOff(c);
        return end;
    }
    CountPixels(c);
    // The CPU runs next and memory is its to change. The frame buffer is
    // complete here unless the raster threads shade beside the CPU: then
    // only the processor's own copies, the host's reads of the frame buffer
    // and the interrupts that hand control to the game wait for them, as
    // the game waits for the console's processor only at its draw syncs.
    c.processor.EndRun();
    FinishReadsBy(c);
    return end;
}

void Step(uint64_t generation, int64_t at);

void ScheduleStep(Context& c, int64_t at) {
    c.stepPending = true;
    uint64_t generation = c.generation;
    c.timeline->Schedule(at, [generation, at] { Step(generation, at); });
}

void ScheduleReservedStep(Context& c, int64_t at, uint64_t order, uint64_t index) {
    c.stepPending = true;
    uint64_t generation = c.generation;
    c.timeline->ScheduleReserved(at, order, index, [generation, at] { Step(generation, at); });
}

// Schedules the events a run beside the CPU posted, in their reserved places.
void ScheduleFlightEvents(Context& c) {
    for (const StreamEvent& event : c.streamEvents) {
        std::function<void()> handler = event.kind == StreamEvent::Kind::Token
                                            ? TokenHandler(event.token, event.interrupt)
                                            : BreakPointHandler(event.offset);
        c.timeline->ScheduleReserved(event.at, c.flightOrder, c.flightEvents++,
                                     Guarded(c.generation, std::move(handler)));
    }
    c.streamEvents.clear();
}

// Takes the results of a finished run beside the CPU, as Step would have at
// its end, then what a KickGpu made meanwhile would have done.
void Land(Context& c) {
    const FlightState& f = gFlight;
    c.inFlight = false;
    c.timeline->EndBeside();
    c.fifo.read = f.read;
    c.fifo.pending -= f.consumed;
    c.fifoConsumed += f.consumed;
    QueueWaitingHoldChanges(c);
    ReachDrawingHolds(c, c.fifoConsumed);
    c.breakPointHit = f.breakPointHit;
    c.gpuTime = f.gpuTime;
    c.cycleRemainder = f.cycleRemainder;
    FinishReadsBy(c);
    if (f.end == RunEnd::Deferred) {
        ScheduleReservedStep(c, c.gpuTime, c.flightOrder, c.flightEvents++);
    }
    if (c.kickWaiting) {
        c.kickWaiting = false;
        // The FIFO and display-list checks passed at the call itself.
        if (!c.stepPending && !c.stalled) {
            ScheduleReservedStep(c, std::max(c.kickNow, c.gpuTime), c.kickOrder, 0);
        }
    }
}

void SettleUpTo(int64_t upTo) {
    Context& c = Ctx();
    if (!c.inFlight) {
        c.timeline->EndBeside();
        return;
    }
    bool done = false;
    {
        host::frame_times::Scope wait(host::frame_times::kGxStream);
        done = c.stream->WaitUpTo(upTo, c.streamEvents);
    }
    ScheduleFlightEvents(c);
    if (done) {
        Land(c);
    } else {
        c.timeline->BeginBeside(c.stream->progress());
    }
}

// The CPU's time reached the end of a run whose pixels may still be
// shading: they are waited for, unless the processor is running (its own
// steps wait where they must) and the point comes again.
bool FinishShadingReads() {
    Context& c = Ctx();
    if (c.stepping) {
        return false;
    }
    FinishGpu();
    return true;
}

void Step(uint64_t generation, int64_t at) {
    Context& c = Ctx();
    if (c.generation != generation) {
        return;
    }
    c.stepPending = false;
    c.gpuTime = std::max(c.gpuTime, at);
    c.stepping = true;
    host::frame_times::Scope run(host::frame_times::kGxStream);
    RunEnd end;
    do {
        c.kickAgain = false;
        end = Run(c, false);
    } while (c.kickAgain && (end == RunEnd::Idle || end == RunEnd::Held));
    c.stepping = false;
    if (end == RunEnd::Deferred && c.generation == generation) {
        ScheduleStep(c, c.gpuTime);
    }
}

}  // namespace

void ImmediateTimeline::Schedule(int64_t at, std::function<void()> handler) {
    pending_.push_back(Entry{std::max(at, now_), sequence_++, std::move(handler)});
    if (draining_) {
        return;
    }
    draining_ = true;
    while (!pending_.empty()) {
        auto next =
            std::min_element(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
                return a.at != b.at ? a.at < b.at : a.sequence < b.sequence;
            });
        Entry entry = std::move(*next);
        pending_.erase(next);
        now_ = std::max(now_, entry.at);
        entry.handler();
    }
    draining_ = false;
}

std::unique_ptr<Timeline> MakeMachineTimeline() {
    return std::make_unique<MachineTimeline>();
}

bool StreamBesideCpu() {
    return gStreamBeside.load(std::memory_order_relaxed);
}

void SetStreamBesideCpu(bool on) {
    SettleGpu();
    gStreamBeside.store(on, std::memory_order_relaxed);
}

void SettleGpu() {
    Context& c = Ctx();
    if (c.inFlight) {
        SettleUpTo(INT64_MAX);
    }
}

void FinishGpu() {
    SettleGpu();
    Ctx().processor.Finish();
}

void KickGpu() {
    Context& c = Ctx();
    if (!c.fifoReady || c.recording) {
        return;
    }
    if (c.inFlight) {
        // What it does depends on how the run ends: decided when it lands,
        // in the place of the events scheduled now.
        if (!c.kickWaiting) {
            c.kickWaiting = true;
            c.kickNow = c.timeline->Now();
            c.kickOrder = c.timeline->Reserve();
        }
        return;
    }
    if (c.stepping) {
        c.kickAgain = true;
        return;
    }
    if (c.stepPending || c.stalled) {
        return;
    }
    ScheduleStep(c, std::max(c.timeline->Now(), c.gpuTime));
}

void CatchUpGpu() {
    SettleGpu();
    Context& c = Ctx();
    if (!c.fifoReady || c.stepping || c.stalled) {
        return;
    }
    c.gpuTime = std::max(c.gpuTime, c.timeline->Now());
    c.stepping = true;
    {
        host::frame_times::Scope run(host::frame_times::kGxStream);
        Run(c, true);
    }
    c.stepping = false;
}

}  // namespace gx
