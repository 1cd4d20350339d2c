#include "gx/gx_context.h"

#include <algorithm>
#include <bit>

#include "gx/gx_regs.h"

namespace gx {

namespace {

std::unique_ptr<Context>& Slot() {
    static std::unique_ptr<Context> context;
    return context;
}

// Graphics-processor cycles per time-base tick (bus clock / timer clock).
constexpr uint64_t kCyclesPerTick = 4;

}  // namespace

Timeline* DefaultTimeline();

Context::Context() {
    ResetGpuState(gpu);
    ownTimeline = std::make_unique<ImmediateTimeline>();
    timeline = DefaultTimeline();
    if (timeline == nullptr) {
        timeline = ownTimeline.get();
    }
}

Context& Ctx() {
    std::unique_ptr<Context>& slot = Slot();
    if (!slot) {
        slot = std::make_unique<Context>();
    }
    return *slot;
}

void ResetContext() {
    Slot().reset();
}

void WriteBytes(const uint8_t* bytes, size_t count) {
    Context& c = Ctx();
    if (c.recording) {
        if (c.listOverflow || count > c.listCapacity - c.listSize) {
            c.listOverflow = true;
            return;
        }
        std::copy(bytes, bytes + count, c.listBase + c.listSize);
        c.listSize += static_cast<uint32_t>(count);
        return;
    }
    if (!c.fifoReady || c.fifo.size < 64) {
        return;
    }
    GXFifoObj& f = c.fifo;
    if (f.pending + count > f.size - 32) {
        ConsumeFifo();
    }
    if (f.pending + count > f.size - 32) {
        // The graphics processor is held or stalled and the FIFO is full: on
        // the console the CPU would wait for good; here the bytes are lost.
        c.droppedBytes += count;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        f.base[f.write] = bytes[i];
        f.write = f.write + 1 == f.size ? 0 : f.write + 1;
    }
    f.pending += static_cast<uint32_t>(count);
}

void WriteU8(uint8_t value) {
    WriteBytes(&value, 1);
}

void WriteU16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBytes(bytes, 2);
}

void WriteU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    WriteBytes(bytes, 4);
}

void WriteF32(float value) {
    WriteU32(std::bit_cast<uint32_t>(value));
}

void WriteCp(uint8_t address, uint32_t value) {
    WriteU8(kOpLoadCp);
    WriteU8(address);
    WriteU32(value);
}

void WriteXfRegisters(uint16_t address, const uint32_t* values, uint32_t count) {
    if (count == 0)
        return;
    WriteU8(kOpLoadXf);
    WriteU16(static_cast<uint16_t>(count - 1));
    WriteU16(address);
    for (uint32_t i = 0; i < count; ++i)
        WriteU32(values[i]);
}

void WriteXfRegister(uint16_t address, uint32_t value) {
    WriteXfRegisters(address, &value, 1);
}

void WriteBp(uint8_t address, uint32_t value) {
    WriteU8(kOpLoadBp);
    WriteU32(uint32_t{address} << 24 | (value & 0xFFFFFF));
}

namespace {

bool gConsuming = false;
bool gConsumeAgain = false;

int64_t EventTime(Context& c) {
    return c.runStart +
           static_cast<int64_t>((c.processor.cycles() - c.runStartCycles) / kCyclesPerTick);
}

void InstallSink(Context& c) {
    CommandProcessor::Sink sink;
    sink.token = [&c](uint16_t token, bool interrupt, uint64_t) {
        c.timeline->Schedule(EventTime(c), [&c, token, interrupt] {
            c.drawSyncToken = token;
            if (interrupt && c.drawSyncCallback) {
                c.drawSyncCallback(token);
            }
        });
    };
    c.processor.set_sink(sink);
}

void ConsumeOnce(Context& c) {
    GXFifoObj& f = c.fifo;
    std::vector<uint8_t> scratch;
    while (f.pending > 0 && !c.stalled) {
        uint32_t limit = f.pending;
        if (c.breakPointArmed) {
            uint32_t distance = (c.breakPointOffset + f.size - f.read) % f.size;
            if (distance == 0) {
                break;
            }
            limit = std::min(limit, distance);
        }
        scratch.resize(limit);
        for (uint32_t i = 0; i < limit; ++i) {
            scratch[i] = f.base[(f.read + i) % f.size];
        }
        size_t used = c.processor.Execute(scratch.data(), scratch.size());
        if (used == 0) {
            break;  // an incomplete command waits for its remaining bytes
        }
        f.read = static_cast<uint32_t>((f.read + used) % f.size);
        f.pending -= static_cast<uint32_t>(used);
    }
    if (c.breakPointArmed && !c.breakPointHit && f.read == c.breakPointOffset) {
        c.breakPointHit = true;
        c.timeline->Schedule(EventTime(c), [&c] {
            if (c.breakPtCallback) {
                c.breakPtCallback();
            }
        });
    }
}

}  // namespace

void ConsumeFifo() {
    Context& c = Ctx();
    if (!c.fifoReady || c.stalled) {
        return;
    }
    if (gConsuming) {
        gConsumeAgain = true;
        return;
    }
    gConsuming = true;
    InstallSink(c);
    c.runStart = std::max(c.timeline->Now(), c.gpuBusyUntil);
    c.runStartCycles = c.processor.cycles();
    do {
        gConsumeAgain = false;
        ConsumeOnce(c);
    } while (gConsumeAgain && !c.stalled);
    c.gpuBusyUntil = EventTime(c);
    gConsuming = false;
}

}  // namespace gx
