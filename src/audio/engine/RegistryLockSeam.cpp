#include "audio/engine/RegistryLockSeam.h"

#include "rvl/os.h"

namespace qz::audio::core {

namespace {

OSMutex gRegistryMutex;

}  // namespace

void PrepareOrvikMutex() {
    OSInitMutex(&gRegistryMutex);
}

void OrvikMutexLock() {
    OSLockMutex(&gRegistryMutex);
}

void OrvikMutexUnlock() {
    OSUnlockMutex(&gRegistryMutex);
}

}  // namespace qz::audio::core
