#include "reused_host_blocks.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/memory/MemorySystem.h"

namespace fuzzsupport {
namespace {

constexpr size_t kReuseFrom = 64 << 10;
constexpr size_t kReuseUpTo = size_t{16} << 20;
constexpr size_t kMaxKept = 16;
constexpr size_t kMaxKeptBytes = size_t{128} << 20;
// Live large blocks beyond this many are plain blocks, freed when released.
constexpr size_t kMaxLive = 256;

// What the sanitizer's allocator writes over the start of a new block
// (its malloc_fill_byte and max_malloc_fill_size defaults); the rest of a
// fresh large block is a new mapping, all zeros.
constexpr unsigned char kFillByte = 0xbe;
constexpr size_t kFillBytes = 4096;

// A live block's address is kept inverted, so the leak checker does not take
// the table for a reference to it.
uintptr_t Disguise(void* block) {
    return ~reinterpret_cast<uintptr_t>(block);
}

struct Block {
    uintptr_t disguised;
    size_t size;
    size_t alignment;
};

struct Kept {
    void* block;
    size_t size;
    size_t alignment;
};

std::mutex gLock;
Block gLive[kMaxLive];
size_t gLiveCount = 0;
Kept gKept[kMaxKept];
size_t gKeptCount = 0;
size_t gKeptBytes = 0;
unsigned long gReused = 0;

void* Fresh(size_t size, size_t alignment) {
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    // A size whose rounding would wrap past the top would come to a tiny
    // block: it is refused as memory the host does not have.
    if (size > SIZE_MAX - (alignment - 1)) {
        return nullptr;
    }
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void DropOldestKept() {
    ASAN_UNPOISON_MEMORY_REGION(gKept[0].block, gKept[0].size);
    std::free(gKept[0].block);
    gKeptBytes -= gKept[0].size;
    std::memmove(&gKept[0], &gKept[1], sizeof(Kept) * (gKeptCount - 1));
    --gKeptCount;
}

void* Allocate(size_t size, size_t alignment) {
    if (size < kReuseFrom || size > kReuseUpTo) {
        return Fresh(size, alignment);
    }
    std::lock_guard<std::mutex> lock(gLock);
    if (gLiveCount == kMaxLive) {
        return Fresh(size, alignment);
    }
    void* block = nullptr;
    for (size_t i = 0; i < gKeptCount; ++i) {
        if (gKept[i].size == size && gKept[i].alignment == alignment) {
            block = gKept[i].block;
            gKeptBytes -= size;
            std::memmove(&gKept[i], &gKept[i + 1], sizeof(Kept) * (gKeptCount - i - 1));
            --gKeptCount;
            ASAN_UNPOISON_MEMORY_REGION(block, size);
            const size_t filled = size < kFillBytes ? size : kFillBytes;
            std::memset(block, kFillByte, filled);
            std::memset(static_cast<unsigned char*>(block) + filled, 0, size - filled);
            ++gReused;
            break;
        }
    }
    if (block == nullptr) {
        block = Fresh(size, alignment);
        if (block == nullptr) {
            return nullptr;
        }
    }
    gLive[gLiveCount++] = {Disguise(block), size, alignment};
    return block;
}

void Release(void* block) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        const uintptr_t disguised = Disguise(block);
        for (size_t i = 0; i < gLiveCount; ++i) {
            if (gLive[i].disguised != disguised) {
                continue;
            }
            const Kept kept = {block, gLive[i].size, gLive[i].alignment};
            gLive[i] = gLive[--gLiveCount];
            while (gKeptCount != 0 &&
                   (gKeptCount == kMaxKept || gKeptBytes + kept.size > kMaxKeptBytes)) {
                DropOldestKept();
            }
            ASAN_POISON_MEMORY_REGION(kept.block, kept.size);
            gKept[gKeptCount++] = kept;
            gKeptBytes += kept.size;
            return;
        }
        for (size_t i = 0; i < gKeptCount; ++i) {
            if (gKept[i].block == block) {
                std::fprintf(stderr, "fuzz host blocks: a kept block of %zu bytes freed again\n",
                             gKept[i].size);
                __builtin_trap();
            }
        }
    }
    std::free(block);
}

const Memory::tHostBlockSource kSource = {Allocate, Release};

}  // namespace

void ReuseLargeHostBlocks() {
    static const bool installed = [] {
        Memory::setHostBlockSource(&kSource);
        return true;
    }();
    (void)installed;
}

const Memory::tHostBlockSource* ReusedHostBlockSource() {
    return &kSource;
}

unsigned long ReusedHostBlockCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gReused;
}

}  // namespace fuzzsupport
