#include "core/system/load_stat.h"

#include "core/system/engine_memory.h"
#include "rvl/os.h"

int64_t tLoadStat::totalTime = 0;
// The console reads the time base here during static construction; the host
// machine is not running yet then, and the first checkpoint of a boot resets
// it anyway.
int64_t tLoadStat::oldTime = 0;
uint32_t tLoadStat::oldMem1Free = 0;
uint32_t tLoadStat::oldMem2Free = 0;

namespace {

tLoadStat::tListener sListener = nullptr;
void* sListenerUser = nullptr;

}  // namespace

void tLoadStat::reset() {
    totalTime = 0;
    oldTime = OSGetTime();
}

int64_t tLoadStat::updateTotalLoadTime() {
    const int64_t reading = OSGetTime();
    const int64_t difference = reading - oldTime;
    totalTime += difference;
    oldTime = OSGetTime();
    return difference;
}

void tLoadStat::printLoadStat(const char* label) {
    updateTotalLoadTime();
    oldMem1Free = engine_memory::GeneralHeapFreeBytes(engine_memory::eGeneralHeap::kGenMem1);
    oldMem2Free = engine_memory::GeneralHeapFreeBytes(engine_memory::eGeneralHeap::kGenMem2);
    if (sListener != nullptr) {
        sListener(label != nullptr ? label : "", sListenerUser);
    }
}

void tLoadStat::printTotalTime() {
    updateTotalLoadTime();
}

void tLoadStat::setListener(tListener listener, void* user) {
    sListener = listener;
    sListenerUser = user;
}
