#pragma once

// A host allocator for the movie core's objects that counts live blocks and
// remembers the names it was asked for.

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/memory/AllocatorInterfaces.h"

namespace movietest {

class TestAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 16, 0);
    }
    void* Alloc(unsigned long size, const char* name, unsigned int, unsigned int alignment,
                unsigned int) override {
        // The movie player allocates from its decode thread and the game
        // thread.
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (failAfter == 0) {
            return nullptr;
        }
        --failAfter;
        const unsigned long align = alignment < 16 ? 16 : alignment;
        void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
        if (block != nullptr) {
            ++live;
            names[block] = name;
        }
        return block;
    }
    void Free(void* block, unsigned long) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (block != nullptr) {
            if (onFree) {
                onFree(names[block]);
            }
            --live;
            names.erase(block);
            std::free(block);
        }
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    int live = 0;
    long failAfter = -1;  // allocations left before failing; -1 never fails
    std::map<void*, std::string> names;
    std::function<void(const std::string& name)> onFree;
    std::recursive_mutex mutex;
};

}  // namespace movietest
