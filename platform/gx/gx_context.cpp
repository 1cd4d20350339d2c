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

void WriteBytesSlow(Context& c, const uint8_t* bytes, size_t count) {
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
    // At most two pieces: up to the FIFO's end, then from its start.
    const size_t first = std::min<size_t>(count, f.size - f.write);
    std::memcpy(f.base + f.write, bytes, first);
    std::memcpy(f.base, bytes + first, count - first);
    f.write = static_cast<uint32_t>((f.write + count) % f.size);
    f.pending += static_cast<uint32_t>(count);
}

void WriteValuesSlow(Context& c, const uint8_t* bytes, const uint8_t* sizes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        WriteBytes(c, bytes, sizes[i]);
        bytes += sizes[i];
    }
}

void WriteBytes(const uint8_t* bytes, size_t count) {
    WriteBytes(Ctx(), bytes, count);
}

void WriteU8(uint8_t value) {
    WriteU8(Ctx(), value);
}

void WriteU16(uint16_t value) {
    WriteU16(Ctx(), value);
}

void WriteU32(uint32_t value) {
    WriteU32(Ctx(), value);
}

void WriteF32(float value) {
    WriteU32(Ctx(), std::bit_cast<uint32_t>(value));
}

void WriteCp(Context& c, uint8_t address, uint32_t value) {
    uint8_t bytes[6] = {kOpLoadCp, address};
    PutU32(bytes + 2, value);
    WriteValues(c, bytes, {1, 1, 4});
}

void WriteCp(uint8_t address, uint32_t value) {
    WriteCp(Ctx(), address, value);
}

void WriteXfRegisters(Context& c, uint16_t address, const uint32_t* values, uint32_t count) {
    if (count == 0)
        return;
    // The matrices and the projection: 16 values at most.
    constexpr uint32_t kMostWhole = 16;
    const size_t total = 5 + size_t{count} * 4;
    uint8_t* out = count <= kMostWhole ? WriteRoom(c, total) : nullptr;
    if (out != nullptr) {
        out[0] = kOpLoadXf;
        PutU16(out + 1, static_cast<uint16_t>(count - 1));
        PutU16(out + 3, address);
        for (uint32_t i = 0; i < count; ++i)
            PutU32(out + 5 + 4 * i, values[i]);
        Wrote(c, total);
        return;
    }
    WriteU8(c, kOpLoadXf);
    WriteU16(c, static_cast<uint16_t>(count - 1));
    WriteU16(c, address);
    for (uint32_t i = 0; i < count; ++i)
        WriteU32(c, values[i]);
}

void WriteXfRegisters(uint16_t address, const uint32_t* values, uint32_t count) {
    WriteXfRegisters(Ctx(), address, values, count);
}

void WriteXfRegister(Context& c, uint16_t address, uint32_t value) {
    WriteXfRegisters(c, address, &value, 1);
}

void WriteXfRegister(uint16_t address, uint32_t value) {
    WriteXfRegisters(Ctx(), address, &value, 1);
}

void WriteBp(Context& c, uint8_t address, uint32_t value) {
    uint8_t bytes[5] = {kOpLoadBp};
    PutU32(bytes + 1, uint32_t{address} << 24 | (value & 0xFFFFFF));
    WriteValues(c, bytes, {1, 4});
}

void WriteBp(uint8_t address, uint32_t value) {
    WriteBp(Ctx(), address, value);
}

}  // namespace gx
