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
    // A new GXInit keeps the embedded frame buffer's contents and the memory
    // regions, as the hardware keeps its memory; everything else restarts.
    Context& c = Ctx();
    c.gpu = GpuState{};
    ResetGpuState(c.gpu);
    c.memory.ClearHandles();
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
    return &Ctx().fifo;
}
void* GXGetFifoBase(const GXFifoObj* fifo) {
    return fifo ? fifo->base : nullptr;
}
uint32_t GXGetFifoSize(const GXFifoObj* fifo) {
    return fifo ? fifo->size : 0;
}

void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr) {
    if (fifo == nullptr)
        return;
    if (readPtr)
        *readPtr = fifo->base + fifo->read;
    if (writePtr)
        *writePtr = fifo->base + fifo->write;
}

void GXFlush() {
    if (Ctx().recording)
        return;
    KickGpu();
}

void GXAbortFrame() {
    // Drops everything the graphics processor has not consumed.
    Context& c = Ctx();
    c.fifo.read = c.fifo.write;
    c.fifo.pending = 0;
    c.breakPointHit = false;
    ++c.generation;
    c.stepPending = false;
}

OSThread* GXSetCurrentGXThread() {
    return nullptr;
}

void GXSetMisc(GXMiscToken, uint32_t) {
    // Display lists never save the context here: the game turns it off, and
    // the flush and copy-out waits have no host equivalent.
}

void GXInvalidateVtxCache() {
    WriteU8(kOpInvalidateVertexCache);
}
void GXInvalidateTexAll() {
    WriteBp(kBpTexInvalidate, 0);
}
void GXPixModeSync() {
    WriteBp(kBpPixelSync, 0);
}

void GXSetDrawSync(uint16_t token) {
    WriteBp(kBpTokenInterrupt, token);
    WriteBp(kBpToken, token);
}

uint16_t GXReadDrawSync() {
    return Ctx().drawSyncToken;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
    GXDrawSyncCallback old = Ctx().drawSyncCallback;
    Ctx().drawSyncCallback = callback;
    return old;
}

void GXEnableBreakPt(void* breakPtr) {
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
    Context& c = Ctx();
    c.breakPointArmed = false;
    c.breakPointHit = false;
    KickGpu();
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback) {
    GXBreakPtCallback old = Ctx().breakPtCallback;
    Ctx().breakPtCallback = callback;
    return old;
}

void GXBeginDisplayList(void* list, uint32_t size) {
    Context& c = Ctx();
    c.recording = true;
    c.listBase = static_cast<uint8_t*>(list);
    c.listCapacity = list ? size : 0;
    c.listSize = 0;
    c.listOverflow = false;
}

uint32_t GXEndDisplayList() {
    Context& c = Ctx();
    if (!c.recording)
        return 0;
    while (!c.listOverflow && (c.listSize & 31) != 0) {
        WriteU8(kOpNop);
    }
    c.recording = false;
    return c.listOverflow ? 0 : c.listSize;
}

void GXCallDisplayList(const void* list, uint32_t size) {
    host::gx::LogCall(host::gx::LoggedCall::CallDisplayList, size);
    Context& c = Ctx();
    WriteU8(kOpCallList);
    WriteU32(c.memory.Encode32(list));
    WriteU32(size);
}
