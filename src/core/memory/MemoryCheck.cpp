#include "core/memory/MemoryCheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Memory {
namespace {

void defaultCorruptionHandler(const char* allocator, const char* problem, const void* address) {
    // The heap is no longer trustworthy: printing through the console services
    // could allocate, so write straight to the host's error stream and stop.
    std::fprintf(stderr, "memory corruption in %s: %s at %p\n", allocator, problem, address);
    std::fflush(stderr);
    std::abort();
}

#ifdef ENCORE_SANITIZE
constexpr bool kChecksByDefault = true;
#else
constexpr bool kChecksByDefault = false;
#endif

std::atomic<tCorruptionHandler> g_handler{&defaultCorruptionHandler};

}  // namespace

tCorruptionHandler setCorruptionHandler(tCorruptionHandler handler) {
    if (handler == nullptr) {
        handler = &defaultCorruptionHandler;
    }
    return g_handler.exchange(handler);
}

void reportCorruption(const char* allocator, const char* problem, const void* address) {
    g_handler.load()(allocator != nullptr ? allocator : "?", problem, address);
}

std::atomic<bool> detail::gChecksEnabled{kChecksByDefault};

void setChecksEnabled(bool enabled) {
    detail::gChecksEnabled.store(enabled, std::memory_order_relaxed);
}

}  // namespace Memory
