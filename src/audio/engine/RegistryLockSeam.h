#pragma once

// The lock hooks that make the interface registry's mutex the engine's lock
// after start-up. Until the interface registry exists, the hooks take a
// recursive OS mutex of their own that stands in for the registry's.

namespace qz::audio::core {

void OrvikMutexLock();
void OrvikMutexUnlock();

// Prepares the stand-in mutex; VectorToOrvikMutex calls it when it installs
// the hooks. Once the registry provides the mutex this does nothing.
void PrepareOrvikMutex();

}  // namespace qz::audio::core
