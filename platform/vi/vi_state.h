#pragma once

// The video interface's per-machine state.

#include <cstdio>
#include <functional>
#include <vector>

#include "host/video.h"
#include "rvl/os.h"
#include "rvl/vi.h"

namespace host::vi {

struct DisplayMode {
    int width = 640;
    int height = 480;
};

struct ViState {
    bool initialized = false;
    uint32_t retraceCount = 0;
    OSThreadQueue retraceQueue{};
    VIRetraceCallback preCallback = nullptr;
    VIRetraceCallback postCallback = nullptr;

    // What the game has set and flushed, latched at the next retrace.
    bool flushed = false;
    void* nextFrameBuffer = nullptr;
    bool pendingBlack = true;
    int32_t pendingGamma = VI_GM_1_0;
    DisplayMode pendingMode;

    // What the screen shows now.
    void* shownFrameBuffer = nullptr;
    bool black = true;
    int32_t gamma = VI_GM_1_0;
    DisplayMode shownMode;

    bool dimmingEnabled = false;
    uint32_t timeToDimming = 0;
    host::video::Settings settings;
    std::vector<std::function<void(uint32_t)>> listeners;
    bool reportedBadFrameBuffer = false;
};

}  // namespace host::vi
