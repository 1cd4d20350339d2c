#include "audio/engine/RegistryLockSeam.h"

#include "core/registry/Orvik.h"

namespace qz::audio::core {

// The registry's mutex is set up by the registry's own start-up; a static OS
// mutex that was never initialised is a free one, so the engine may lock it
// before that too.
void PrepareOrvikMutex() {}

void OrvikMutexLock() {
    Orvik::System::Lock();
}

void OrvikMutexUnlock() {
    Orvik::System::Unlock();
}

}  // namespace qz::audio::core
