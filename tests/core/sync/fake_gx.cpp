#include "fake_gx.h"

#include "core/sync/reset_gx.h"
#include "rvl/gx.h"

namespace fake_gx {

namespace {

State gState;
GXDrawSyncCallback gDrawSync = nullptr;
GXBreakPtCallback gBreakPt = nullptr;
GXFifoObj gFifo{};

void Advance() {
    gState.writeOffset = (gState.writeOffset + 32) % sizeof gState.fifo;
}

}  // namespace

State& Gx() {
    return gState;
}

void Reset() {
    gState = State{};
}

void CompleteToken(uint16_t token) {
    gState.completedToken = token;
    if (gDrawSync != nullptr) {
        gDrawSync(token);
    }
}

void ReachBreakPoint() {
    if (gState.breakPoint != nullptr && gBreakPt != nullptr) {
        gBreakPt();
    }
}

}  // namespace fake_gx

using fake_gx::Gx;

GXFifoObj* GXGetCPUFifo() {
    return &fake_gx::gFifo;
}

void GXGetFifoPtrs(const GXFifoObj*, void** readPtr, void** writePtr) {
    if (readPtr != nullptr) {
        *readPtr = Gx().fifo;
    }
    if (writePtr != nullptr) {
        *writePtr = Gx().fifo + Gx().writeOffset;
    }
}

void GXFlush() {}
void GXPixModeSync() {
    fake_gx::Advance();
}
void GXSetZMode(BOOL, GXCompare, BOOL) {
    fake_gx::Advance();
}
void GXCopyDisp(void* destination, BOOL) {
    Gx().copies.push_back(destination);
    fake_gx::Advance();
}
void GXSetDrawSync(uint16_t token) {
    Gx().tokensSet.push_back(token);
    fake_gx::Advance();
}
uint16_t GXReadDrawSync() {
    return Gx().completedToken;
}
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
    GXDrawSyncCallback old = fake_gx::gDrawSync;
    fake_gx::gDrawSync = callback;
    return old;
}
void GXEnableBreakPt(void* breakPtr) {
    Gx().breakPoint = breakPtr;
}
void GXDisableBreakPt() {
    Gx().breakPoint = nullptr;
}
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback) {
    GXBreakPtCallback old = fake_gx::gBreakPt;
    fake_gx::gBreakPt = callback;
    return old;
}

void ResetGX() {
    Gx().resets += 1;
}
