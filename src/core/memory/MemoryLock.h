#pragma once

// The memory lock: one recursive OS mutex held around every heap and pool
// operation, so that any thread may allocate and free.

#include "rvl/os.h"

namespace Memory {

// Scoped hold of the memory lock. The same thread may take it again while
// holding it (a pool's overflow request to its heap nests it).
class tRealMutex {
public:
    tRealMutex();
    ~tRealMutex();
    tRealMutex(const tRealMutex&) = delete;
    tRealMutex& operator=(const tRealMutex&) = delete;

    // Creates the mutex; called once per machine by vkInitMemorySystem.
    static void init();
    // Drops the mutex of a machine that has ended; until the next init the
    // lock does nothing (only the host's own thread runs then).
    static void shutdown();

    static OSMutex m_mutexData;

private:
    bool m_held;
};

// The lock policy that does nothing, for pools whose users never share them
// between threads.
class tNullMutex {
public:
    tNullMutex() = default;
    tNullMutex(const tNullMutex&) = delete;
    tNullMutex& operator=(const tNullMutex&) = delete;
};

}  // namespace Memory
