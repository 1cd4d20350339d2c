#pragma once

// A job descriptor of the thread library's job system. On this platform no
// job runs on another processor; descriptors are defined for code that names
// its entry points (the compressor does) and are not read.

#include <cstdint>

namespace JX::Jobs {

class EntryPoint {
public:
    using Code = void (*)(void* context);

    EntryPoint() { SetDefaultSettings(); }

    void SetDefaultSettings();
    // Stores the code pointer for plain code (environment 0); the size is
    // not kept.
    void SetCode(int32_t environment, Code code, uint32_t size);

    bool mbFlag;
    int32_t mnSetting128;
    int32_t mnSetting63;
    int32_t mnSetting1;
    int32_t mnSetting0;
    bool mbFlagA;
    bool mbFlagB;
    int32_t mnEnvironment;
    Code mpCode;
};

}  // namespace JX::Jobs
