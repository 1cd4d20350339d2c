#include "core/memory/MemoryLock.h"

#include <atomic>

#include "host/machine.h"

namespace Memory {

OSMutex tRealMutex::m_mutexData{};

namespace {
std::atomic<bool> g_lockReady{false};
}

void tRealMutex::init() {
    OSInitMutex(&m_mutexData);
    g_lockReady.store(true);
}

void tRealMutex::shutdown() {
    g_lockReady.store(false);
}

tRealMutex::tRealMutex() : m_held(g_lockReady.load() && host::IsRunning()) {
    if (m_held) {
        OSLockMutex(&m_mutexData);
    }
}

tRealMutex::~tRealMutex() {
    if (m_held) {
        OSUnlockMutex(&m_mutexData);
    }
}

}  // namespace Memory
