#pragma once

// Load statistics: named checkpoints of start-up and loads, each recording the
// time since the previous one and the free space of both general heaps. They
// are recorded, never printed; a listener (tools, tests) may observe them.

#include <cstdint>

struct tLoadStat {
    static int64_t totalTime;
    static int64_t oldTime;
    static uint32_t oldMem1Free;
    static uint32_t oldMem2Free;

    static void reset();
    static int64_t updateTotalLoadTime();
    static void printLoadStat(const char* label);
    static void printTotalTime();

    using tListener = void (*)(const char* label, void* user);
    // Installs the checkpoint listener (null removes it).
    static void setListener(tListener listener, void* user);
};
