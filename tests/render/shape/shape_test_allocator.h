/*
 * Serves the library's allocations from the host heap and keeps a ledger of them for tests to
 * inspect. An AllocatorScope installs its allocator on construction; on destruction it uninstalls
 * it first and then frees what the ledger still lists. Blocks enter the ledger in Alloc and leave
 * it in Free, and an unknown pointer is counted instead of freed.
 */
#pragma once

// An allocator for the texture library's tests: host memory, 32-byte aligned,
// remembering every request's tags and every block still live.

#include <cstdlib>
#include <map>
#include <vector>

#include "render/shape/MemObject.h"

namespace shapetest {

class RecordingAllocator final : public JX::Allocator::IAllocator {
public:
    void* Alloc(unsigned long size, const JX::TagValuePair& options) override {
        lastTags.clear();
        for (const JX::TagValuePair* pair = &options; pair != nullptr; pair = pair->next) {
            lastTags.push_back({pair->tag, pair->value});
            // The tag list ends at tag 0, which is recorded too, or at a null link.
            if (pair->tag == 0) {
                break;
            }
        }
        // One request fails, then the flag clears itself.
        if (failNext) {
            failNext = false;
            return nullptr;
        }
        // aligned_alloc wants a multiple of the alignment, so 33 becomes 64; the ledger keeps the
        // requested size.
        void* block = std::aligned_alloc(32, (size + 31) / 32 * 32);
        live[block] = size;
        return block;
    }
    void Free(void* block, unsigned long) override {
        if (live.erase(block) == 1) {
            std::free(block);
        } else {
            ++foreignFrees;
        }
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    struct Tag {
        int tag;
        int value;
    };
    std::vector<Tag> lastTags;
    std::map<void*, unsigned long> live;
    int foreignFrees = 0;
    bool failNext = false;
};

// Installs a fresh recording allocator for one test.
class AllocatorScope {
public:
    AllocatorScope() { KilnShape::GraphObject::SetAllocator(&allocator); }
    ~AllocatorScope() {
        KilnShape::GraphObject::SetAllocator(nullptr);
        for (auto& [block, size] : allocator.live) {
            std::free(block);
        }
    }
    RecordingAllocator allocator;
};

}  // namespace shapetest
