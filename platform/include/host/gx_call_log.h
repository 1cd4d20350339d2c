#pragma once

// A test log of the state calls the graphics pipe receives, so tests can
// check which calls a cache issued and which it skipped. Off by default:
// each logged call then costs one predictable branch and nothing else.

#include <cstdint>
#include <vector>

namespace host::gx {

enum class LoggedCall : uint16_t {
    SetZMode,
    SetZCompLoc,
    SetAlphaCompare,
    SetBlendMode,
    SetCullMode,
    SetFog,
    LoadTexObj,
    LoadTlut,
    InitTexObjWrapMode,
    LoadTexMtxIndx,
    LoadPosMtxIndx,
    SetCurrentMtx,
    SetViewport,
    SetScissor,
    SetScissorBoxOffset,
    SetProjection,
    SetNumTevStages,
    SetTevColorIn,
    SetNumChans,
    SetVtxDescv,
    CallDisplayList,
    CopyDisp,
    CopyTex,
    SetTevKAlphaSel,
};

struct LoggedCallEntry {
    LoggedCall call;
    uint32_t args[4];
};

extern bool gCallLogEnabled;
void RecordCall(LoggedCall call, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);

inline void LogCall(LoggedCall call, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
                    uint32_t a3 = 0) {
    if (gCallLogEnabled) [[unlikely]] {
        RecordCall(call, a0, a1, a2, a3);
    }
}

// Starts (clearing what was logged) or stops logging.
void EnableCallLog(bool enabled);
const std::vector<LoggedCallEntry>& CallLog();
void ClearCallLog();

}  // namespace host::gx
