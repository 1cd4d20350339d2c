#pragma once

// The lock hooks that make the interface registry's mutex the engine's lock
// after start-up (System::VectorToOrvikMutex installs them).

namespace qz::audio::core {

void OrvikMutexLock();
void OrvikMutexUnlock();

// Kept for VectorToOrvikMutex: the registry prepares its mutex itself.
void PrepareOrvikMutex();

}  // namespace qz::audio::core
