#include "core/thread/JobsEntryPoint.h"

namespace JX::Jobs {

void EntryPoint::SetDefaultSettings() {
    mbFlag = false;
    mnSetting128 = 128;
    mnSetting63 = 63;
    mnSetting1 = 1;
    mnSetting0 = 0;
    mbFlagA = false;
    mbFlagB = false;
    mnEnvironment = 0;
    mpCode = nullptr;
}

void EntryPoint::SetCode(int32_t environment, Code code, uint32_t /*size*/) {
    mnEnvironment = environment;
    if (environment == 0) {
        mpCode = code;
    }
}

}  // namespace JX::Jobs
