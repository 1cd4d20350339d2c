#include "gx/gx_context.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "gx/gx_regs.h"
#include "host/machine.h"

namespace gx {

namespace {

// Each machine boots a fresh graphics processor: its context is part of the
// machine's state. Without a machine (pipeline tests, benchmarks, tools) one
// context of the process stands in, on a timeline of its own.
struct MachineGx;

// The running machine's graphics, once made: every GX call and every FIFO
// write looks for its context, and the machine's lookup by type is too slow
// for that. A machine's states are destroyed before the next machine starts,
// so the pointer never outlives its machine.
std::atomic<MachineGx*> gMachineGx{nullptr};

struct MachineGx {
    MachineGx() { gMachineGx.store(this, std::memory_order_relaxed); }
    ~MachineGx() {
        MachineGx* self = this;
        gMachineGx.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
    }
    MachineGx(const MachineGx&) = delete;
    MachineGx& operator=(const MachineGx&) = delete;

    std::unique_ptr<Context> context;
};

std::unique_ptr<Context>& StandaloneSlot() {
    static std::unique_ptr<Context> context;
    return context;
}

std::unique_ptr<Context> MakeContext(bool machine) {
    if (!machine) {
        return std::make_unique<Context>(std::make_unique<ImmediateTimeline>());
    }
    auto context = std::make_unique<Context>(MakeMachineTimeline());
    // The arenas are addressed by their physical addresses, so that lists and
    // arrays loaded from disc are bounded by the arena they lie in.
    const host::MachineConfig& config = host::Config();
    context->memory.AddRegion(host::Mem1Base(), config.mem1Size, 0);
    context->memory.AddRegion(host::Mem2Base(), config.mem2Size, host::kMem2PhysicalBase);
    return context;
}

std::unique_ptr<Context>& Slot() {
    if (host::IsRunning()) {
        MachineGx* machine = gMachineGx.load(std::memory_order_relaxed);
        if (machine == nullptr) {
            machine = &host::State<MachineGx>();
        }
        return machine->context;
    }
    return StandaloneSlot();
}

}  // namespace

namespace {
// Depth of GX calls on this host thread (each console thread is one).
thread_local int tApiDepth = 0;
}  // namespace

ApiCall::ApiCall() {
    if (tApiDepth++ == 0 && host::IsRunning()) {
        host::Tick();
    }
}

ApiCall::~ApiCall() {
    --tApiDepth;
}

Context::Context(std::unique_ptr<Timeline> ownTimeline) : timeline(std::move(ownTimeline)) {
    ResetGpuState(gpu);
}

Context& Ctx() {
    std::unique_ptr<Context>& slot = Slot();
    if (!slot) {
        slot = MakeContext(host::IsRunning());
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
        // A run beside the CPU may have consumed room already: the FIFO is
        // full only if it is full once that run has landed.
        SettleGpu();
        if (f.pending + count > f.size - 32) {
            CatchUpGpu();
        }
    }
    if (f.pending + count > f.size - 32) {
        // The graphics processor is held or stalled and the FIFO is full: on
        // the console the CPU would wait for good; here the bytes are lost.
        c.droppedBytes += count;
        return;
    }
    // At most two pieces: up to the FIFO's end, then from its start. The
    // calls write one, two or four bytes nearly always: copies of a known
    // size cost a store, not a call.
    const size_t first = std::min<size_t>(count, f.size - f.write);
    uint8_t* out = f.base + f.write;
    if (first == count && count == 4) {
        std::memcpy(out, bytes, 4);
    } else if (first == count && count == 2) {
        std::memcpy(out, bytes, 2);
    } else if (first == count && count == 1) {
        *out = *bytes;
    } else {
        std::memcpy(out, bytes, first);
        std::memcpy(f.base, bytes + first, count - first);
    }
    f.write = static_cast<uint32_t>((f.write + count) % f.size);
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

}  // namespace gx
