#include "ui/host/vex_call_log.h"

namespace vexhost {
namespace {

bool gEnabled = false;
std::vector<tLoggedScriptCall> gLog;

}  // namespace

void EnableScriptCallLog(bool enabled) {
    gEnabled = enabled;
    gLog.clear();
}

const std::vector<tLoggedScriptCall>& ScriptCallLog() {
    return gLog;
}

void LogScriptCall(const char* name, bool called) {
    if (gEnabled) [[unlikely]] {
        gLog.push_back({name != nullptr ? name : "", called});
    }
}

}  // namespace vexhost
