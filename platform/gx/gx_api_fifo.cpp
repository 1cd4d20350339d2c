// FIFO, initialisation, synchronisation and display lists.

#include <algorithm>
#include <cstring>

#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

void GXSetDefaultState();

GXFifoObj* GXInit(void* base, uint32_t size) {
    const ApiCall tick;
    // A new GXInit keeps the embedded frame buffer's contents and the memory
    // regions, as the hardware keeps its memory; everything else restarts.
    FinishGpu();
    Context& c = Ctx();
    c.gpu = GpuState{};
    ResetGpuState(c.gpu);
    c.memory.ClearHandles();
    // What the old FIFO still held is dropped: its holds apply now.
    c.fifoConsumed += c.fifo.pending;
    ReachDrawingHolds(c, c.fifoConsumed);
    c.fifo = GXFifoObj{static_cast<uint8_t*>(base), size & ~31u, 0, 0, 0};
    c.fifoReady = base != nullptr && c.fifo.size >= 64;
    c.recording = false;
    c.breakPointArmed = false;
    c.breakPointHit = false;
    c.drawSyncToken = 0;
    // Work and interrupts of the previous FIFO are dropped.
    ++c.generation;
    c.stepPending = false;
    c.gpuTime = std::max(c.gpuTime, c.timeline->Now());
    GXSetDefaultState();
    GXFlush();
    return &c.fifo;
}

GXFifoObj* GXGetCPUFifo() {
    const ApiCall tick;
    return &Ctx().fifo;
}
void* GXGetFifoBase(const GXFifoObj* fifo) {
    const ApiCall tick;
    return fifo ? fifo->base : nullptr;
}
uint32_t GXGetFifoSize(const GXFifoObj* fifo) {
    const ApiCall tick;
    return fifo ? fifo->size : 0;
}

void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr) {
    const ApiCall tick;
    if (fifo == nullptr)
        return;
    SettleGpu();
    if (readPtr)
        *readPtr = fifo->base + fifo->read;
    if (writePtr)
        *writePtr = fifo->base + fifo->write;
}

void GXFlush() {
    const ApiCall tick;
    if (Ctx().recording)
        return;
    KickGpu();
}

void GXAbortFrame() {
    const ApiCall tick;
    // Drops everything the graphics processor has not consumed.
    SettleGpu();
    Context& c = Ctx();
    c.fifo.read = c.fifo.write;
    // The dropped commands count as consumed: the holds changed among them
    // apply now.
    c.fifoConsumed += c.fifo.pending;
    c.fifo.pending = 0;
    ReachDrawingHolds(c, c.fifoConsumed);
    c.breakPointHit = false;
    ++c.generation;
    c.stepPending = false;
}

OSThread* GXSetCurrentGXThread() {
    const ApiCall tick;
    return nullptr;
}

void GXSetMisc(GXMiscToken, uint32_t) {
    const ApiCall tick;
    // Display lists never save the context here: the game turns it off, and
    // the flush and copy-out waits have no host equivalent.
}

void GXInvalidateVtxCache() {
    const ApiCall tick;
    WriteU8(kOpInvalidateVertexCache);
}
void GXInvalidateTexAll() {
    const ApiCall tick;
    WriteBp(kBpTexInvalidate, 0);
}
void GXPixModeSync() {
    const ApiCall tick;
    WriteBp(kBpPixelSync, 0);
}

void GXSetDrawSync(uint16_t token) {
    const ApiCall tick;
    WriteBp(kBpTokenInterrupt, token);
    WriteBp(kBpToken, token);
}

uint16_t GXReadDrawSync() {
    const ApiCall tick;
    return Ctx().drawSyncToken;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
    const ApiCall tick;
    GXDrawSyncCallback old = Ctx().drawSyncCallback;
    Ctx().drawSyncCallback = callback;
    return old;
}

void GXEnableBreakPt(void* breakPtr) {
    const ApiCall tick;
    SettleGpu();
    Context& c = Ctx();
    auto* at = static_cast<uint8_t*>(breakPtr);
    if (!c.fifoReady || at < c.fifo.base || at >= c.fifo.base + c.fifo.size) {
        return;
    }
    c.breakPointArmed = true;
    c.breakPointHit = false;
    c.breakPointOffset = static_cast<uint32_t>(at - c.fifo.base);
    KickGpu();
}

void GXDisableBreakPt() {
    const ApiCall tick;
    SettleGpu();
    Context& c = Ctx();
    c.breakPointArmed = false;
    c.breakPointHit = false;
    KickGpu();
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback) {
    const ApiCall tick;
    GXBreakPtCallback old = Ctx().breakPtCallback;
    Ctx().breakPtCallback = callback;
    return old;
}

void GXBeginDisplayList(void* list, uint32_t size) {
    const ApiCall tick;
    Context& c = Ctx();
    c.recording = true;
    c.listBase = static_cast<uint8_t*>(list);
    c.listCapacity = list ? size : 0;
    c.listSize = 0;
    c.listOverflow = false;
}

uint32_t GXEndDisplayList() {
    const ApiCall tick;
    Context& c = Ctx();
    if (!c.recording)
        return 0;
    while (!c.listOverflow && (c.listSize & 31) != 0) {
        WriteU8(c, kOpNop);
    }
    c.recording = false;
    return c.listOverflow ? 0 : c.listSize;
}

void GXCallDisplayList(const void* list, uint32_t size) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::CallDisplayList, size);
    Context& c = Ctx();
    uint8_t bytes[9] = {kOpCallList};
    PutU32(bytes + 1, c.memory.Encode32(list, size));
    PutU32(bytes + 5, size);
    WriteValues(c, bytes, {1, 4, 4});
}
