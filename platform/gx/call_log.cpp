#include "host/gx_call_log.h"

namespace host::gx {

bool gCallLogEnabled = false;

namespace {

std::vector<LoggedCallEntry>& Log() {
    static std::vector<LoggedCallEntry> log;
    return log;
}

}  // namespace

void RecordCall(LoggedCall call, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    Log().push_back(LoggedCallEntry{call, {a0, a1, a2, a3}});
}

void EnableCallLog(bool enabled) {
    Log().clear();
    gCallLogEnabled = enabled;
}

const std::vector<LoggedCallEntry>& CallLog() {
    return Log();
}

void ClearCallLog() {
    Log().clear();
}

}  // namespace host::gx
