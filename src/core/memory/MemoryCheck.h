#pragma once

// Consistency checking of the heaps and pools. The checks walk the chunks and
// free lists and compare every boundary tag and link with what the algorithms
// guarantee, so that a block overrun or a double release is found where it
// happens instead of frames later. They are on by default in sanitizer builds
// and switched on by the tests; release builds leave them off.

#include <atomic>

namespace Memory {

namespace detail {
extern std::atomic<bool> gChecksEnabled;
}  // namespace detail

// Called with the allocator's name, what is wrong and the address involved.
using tCorruptionHandler = void (*)(const char* allocator, const char* problem,
                                    const void* address);

// The default handler prints the problem and stops the run.
tCorruptionHandler setCorruptionHandler(tCorruptionHandler handler);
void reportCorruption(const char* allocator, const char* problem, const void* address);

// Inline, so that with checking off the heaps' hot paths pay one load.
inline bool checksEnabled() {
    return detail::gChecksEnabled.load(std::memory_order_relaxed);
}
void setChecksEnabled(bool enabled);

}  // namespace Memory
