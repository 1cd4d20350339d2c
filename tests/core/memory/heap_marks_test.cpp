// The bytes a heap hands out and their high-water mark, as the host's heap
// report reads them: they follow every kind of request and release, agree
// with a walk of the heap (bytes and chunks), and the mark stays when blocks
// are given back.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/memory/GeneralAllocatorBase.h"
#include "memory_fixture.h"

namespace {

using Memory::tGeneralAllocatorBase;

struct tStep {
    enum eKind { kPlain, kAligned, kTop, kFree } kind;
    uint32_t size;  // request size (kFree: index of the block to give back)
    int alignment;  // kAligned and kTop
};

TEST(HeapMarks, UsedBytesAndTheirMarkFollowRequestsAndReleases) {
    const std::vector<tStep> steps = {
        {tStep::kPlain, 100, 0},      {tStep::kPlain, 5000, 0}, {tStep::kAligned, 300, 64},
        {tStep::kFree, 1, 0},         {tStep::kPlain, 24, 0},   {tStep::kTop, 2000, -32},
        {tStep::kAligned, 70000, 32}, {tStep::kFree, 0, 0},     {tStep::kFree, 5, 0},
        {tStep::kPlain, 40000, 0},    {tStep::kFree, 6, 0},     {tStep::kFree, 2, 0},
    };
    memtest::ReportRecorder recorder;
    constexpr uint32_t kLength = 1 << 20;
    memtest::Region region(kLength);
    tGeneralAllocatorBase heap;
    heap.setRegion(region.data(), kLength);
    heap.init();

    std::vector<char*> blocks;
    uint32_t mark = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const tStep& step = steps[i];
        switch (step.kind) {
            case tStep::kPlain:
                blocks.push_back(heap.internalAlloc(step.size, false));
                break;
            case tStep::kAligned:
            case tStep::kTop:
                blocks.push_back(heap.internalAlloc(step.size, step.alignment, 0));
                break;
            case tStep::kFree:
                heap.internalFree(blocks[step.size]);
                blocks[step.size] = nullptr;
                break;
        }
        if (step.kind != tStep::kFree) {
            ASSERT_NE(blocks.back(), nullptr);
        }
        uint32_t walked = 0;
        uint32_t live = 0;
        for (const char* block : blocks) {
            walked += block != nullptr ? heap.chunkSizeOf(block) : 0;
            live += block != nullptr ? 1 : 0;
        }
        mark = std::max(mark, walked);
        EXPECT_EQ(heap.usedChunkBytes(), walked);
        EXPECT_EQ(heap.usedChunkCount(), live);
        EXPECT_EQ(heap.peakChunkBytes(), mark);
    }
    EXPECT_GT(heap.peakChunkBytes(), heap.usedChunkBytes()) << "the mark outlives the blocks";
    // A heap laid out again hands out nothing, and keeps its mark.
    heap.init();
    EXPECT_EQ(heap.usedChunkBytes(), 0u);
    EXPECT_EQ(heap.usedChunkCount(), 0u);
    EXPECT_EQ(heap.peakChunkBytes(), mark);
}

}  // namespace
