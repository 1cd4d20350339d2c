// Start-up, the memory arenas and cache maintenance.

#include "host/machine_internal.h"
#include "rvl/os.h"

void OSInit() {
    host::Tick();
}

void* OSGetMEM1ArenaLo() {
    host::Tick();
    return host::CurrentMachine().mem1Lo;
}
void* OSGetMEM1ArenaHi() {
    host::Tick();
    return host::CurrentMachine().mem1Hi;
}
void* OSGetMEM2ArenaLo() {
    host::Tick();
    return host::CurrentMachine().mem2Lo;
}
void* OSGetMEM2ArenaHi() {
    host::Tick();
    return host::CurrentMachine().mem2Hi;
}
void OSSetMEM1ArenaLo(void* address) {
    host::Tick();
    host::CurrentMachine().mem1Lo = address;
}
void OSSetMEM1ArenaHi(void* address) {
    host::Tick();
    host::CurrentMachine().mem1Hi = address;
}
void OSSetMEM2ArenaLo(void* address) {
    host::Tick();
    host::CurrentMachine().mem2Lo = address;
}
void OSSetMEM2ArenaHi(void* address) {
    host::Tick();
    host::CurrentMachine().mem2Hi = address;
}

// The host's memory is coherent: the cache calls only cost their time. Code
// that relied on quantised paired-single loads converts explicitly instead.
void DCFlushRange(void*, uint32_t) {
    host::Tick();
}
void DCFlushRangeNoSync(void*, uint32_t) {
    host::Tick();
}
void DCInvalidateRange(void*, uint32_t) {
    host::Tick();
}
void DCStoreRange(void*, uint32_t) {
    host::Tick();
}
void DCStoreRangeNoSync(void*, uint32_t) {
    host::Tick();
}
void ICInvalidateRange(void*, uint32_t) {
    host::Tick();
}
void PPCSync() {
    host::Tick();
}
void OSInitFastCast() {
    host::Tick();
}
void OSSetGQR(int, uint32_t) {
    host::Tick();
}
