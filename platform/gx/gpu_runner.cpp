// The graphics processor on the timeline. It consumes the FIFO from the end
// of its earlier work at the modelled cost of each command. Drawing runs
// ahead in one go (only copies and the host's EFB hook can see its pixels),
// but every command whose effect the CPU or the video output can observe (a
// token, draw done, a copy) executes exactly at its modelled time: the run
// stops before it and resumes at that time. Interrupts (tokens, the
// breakpoint) are delivered in interrupt context at their modelled times.

#include <algorithm>
#include <cstring>
#include <utility>

#include "gx/command_processor.h"
#include "gx/gx_context.h"
#include "host/machine.h"

namespace gx {

namespace {

// Graphics-processor cycles per time-base tick (bus clock / timer clock).
constexpr uint64_t kCyclesPerTick = 4;

class MachineTimeline final : public Timeline {
public:
    int64_t Now() override { return host::Now(); }
    void Schedule(int64_t at, std::function<void()> handler) override {
        host::ScheduleEvent(at, std::move(handler), "gpu");
    }
};

// Advances the processor's time by `cycles`, keeping the fraction of a tick.
void Spend(Context& c, uint64_t cycles) {
    uint64_t total = c.cycleRemainder + cycles;
    c.gpuTime += static_cast<int64_t>(total / kCyclesPerTick);
    c.cycleRemainder = static_cast<uint32_t>(total % kCyclesPerTick);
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
    uint64_t generation = c.generation;
    c.timeline->Schedule(at, [generation, handler = std::move(handler)] {
        Context& now = Ctx();
        if (now.generation == generation) {
            // As above: the game's handler may look at or change what the
            // raster threads are still shading from.
            now.processor.Finish();
            handler();
        }
    });
}

void DeliverToken(Context& c, int64_t at, bool inline_, uint16_t token, bool interrupt) {
    Deliver(c, at, inline_, [token, interrupt] {
        Context& now = Ctx();
        now.drawSyncToken = token;
        if (interrupt && now.drawSyncCallback != nullptr) {
            now.drawSyncCallback(token);
        }
    });
}

void DeliverBreakPoint(Context& c, bool inline_) {
    uint32_t offset = c.breakPointOffset;
    Deliver(c, c.gpuTime, inline_, [offset] {
        Context& now = Ctx();
        // A breakpoint moved or disabled before its interrupt is not reported.
        if (now.breakPointArmed && now.breakPointHit && now.breakPointOffset == offset &&
            now.breakPtCallback != nullptr) {
            now.breakPtCallback();
        }
    });
}

struct PendingToken {
    uint16_t token;
    bool interrupt;
    uint64_t cycles;  // processor cycles when it reached the pixel engine
};

enum class RunEnd { Idle, Held, Deferred, Stalled };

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
        uint32_t limit = f.pending;
        if (c.breakPointArmed) {
            uint32_t distance = (c.breakPointOffset + f.size - f.read) % f.size;
            if (distance == 0) {
                if (!c.breakPointHit) {
                    c.breakPointHit = true;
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
        if (!catchUp && c.gpuTime > c.timeline->Now() &&
            CommandProcessor::IsSyncCommand(data, limit)) {
            waiting = true;
        } else {
            uint64_t before = c.processor.cycles();
            int64_t start = c.gpuTime;
            uint32_t remainder = c.cycleRemainder;
            tokens.clear();
            used = c.processor.ExecuteCommand(data, limit);
            Spend(c, c.processor.cycles() - before);
            if (used != 0) {
                f.read = static_cast<uint32_t>((f.read + used) % f.size);
                f.pending -= static_cast<uint32_t>(used);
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
    // The CPU runs next and memory is its to change. The frame buffer is
    // complete here unless the raster threads shade beside the CPU: then
    // only the processor's own copies, the host's reads of the frame buffer
    // and the interrupts that hand control to the game wait for them, as
    // the game waits for the console's processor only at its draw syncs.
    c.processor.EndRun();
    return end;
}

void Step(uint64_t generation, int64_t at);

void ScheduleStep(Context& c, int64_t at) {
    c.stepPending = true;
    uint64_t generation = c.generation;
    c.timeline->Schedule(at, [generation, at] { Step(generation, at); });
}

void Step(uint64_t generation, int64_t at) {
    Context& c = Ctx();
    if (c.generation != generation) {
        return;
    }
    c.stepPending = false;
    c.gpuTime = std::max(c.gpuTime, at);
    c.stepping = true;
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

void KickGpu() {
    Context& c = Ctx();
    if (!c.fifoReady || c.recording) {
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
    Context& c = Ctx();
    if (!c.fifoReady || c.stepping || c.stalled) {
        return;
    }
    c.gpuTime = std::max(c.gpuTime, c.timeline->Now());
    c.stepping = true;
    Run(c, true);
    c.stepping = false;
}

}  // namespace gx
