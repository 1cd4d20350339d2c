/*
 * Checks how the Vex pools hand out, recycle and give back memory, from a bare pool manager up to
 * a whole runtime. A value made by the factory is queued in the global gpValuesToRelease, and
 * ReleaseValues deletes the queued ones that nobody holds a reference to. Deleted scalars and
 * temporary strings may wait in free lists of their own, so a test that counts live allocations
 * clears those lists as well. Tests that count queued values empty the queue first, because it is
 * shared by the whole runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/MORPA_PoolManager.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueFactory.h"
#include "ui/vex/VexValueVector.h"

namespace {

TEST(VexPool, SizeClassesReuseExactSizesAndOutsideBlocksUnlink) {
    support::InstallVexTestHost();
    // Taken before the pool exists, and compared after the inner scope has run its destructor.
    const int hostBlocks = support::VexLiveHostBlocks();
    {
        MORPA_PoolManager pool(0x1000, 0x1000, 4, 256, 0, false, 0, false, 0, true);
        EXPECT_EQ(pool.ToNextValidSize(13), 16u);
        void* block = pool.Allocate(16);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(pool.Deallocate(block, 16));
        EXPECT_EQ(pool.GetFreeBlocks(), 1);
        EXPECT_EQ(pool.Allocate(13), block) << "a freed 16-byte block serves a 13-byte request";
        EXPECT_EQ(pool.GetFreeBlocks(), 0);
        void* larger = pool.Allocate(24);
        EXPECT_NE(larger, block) << "blocks are never split or merged";

        // Outside blocks, freed from the middle, the head and the tail.
        void* outside[3];
        for (void*& p : outside) {
            // One byte over the 256 passed to the constructor, so each request bypasses the size
            // classes and joins the outside list.
            p = pool.Allocate(257);
            ASSERT_NE(p, nullptr);
        }
        // The newest outside block heads the list, which reads 2, 1, 0. Freeing block 1 must
        // therefore link 2 straight to 0. Deallocate answers false for these blocks, and true for
        // the block that went back to a size class above.
        EXPECT_EQ(pool.GetFirstOutsideAllocation(), outside[2]);
        EXPECT_FALSE(pool.Deallocate(outside[1], 257));
        EXPECT_EQ(pool.GetNextOutsideAllocation(outside[2]), outside[0]);
        EXPECT_FALSE(pool.Deallocate(outside[2], 257));
        EXPECT_EQ(pool.GetFirstOutsideAllocation(), outside[0]);
        EXPECT_FALSE(pool.Deallocate(outside[0], 257));
        EXPECT_EQ(pool.GetFirstOutsideAllocation(), nullptr);

        // Past the first segment the pool grows by whole segments.
        for (int i = 0; i < 300; ++i) {
            // 300 blocks of 64 bytes need 19200 bytes, well over the 0x1000 (4096) passed to the
            // constructor.
            ASSERT_NE(pool.Allocate(64), nullptr);
        }
        // The 300 blocks from the loop plus the reused 16-byte block and the 24-byte one; the
        // freed outside blocks no longer count.
        EXPECT_EQ(pool.GetLiveAllocations(), 302);
    }
    EXPECT_EQ(support::VexLiveHostBlocks(), hostBlocks) << "destruction gives every block back";
}

TEST(VexPool, WalkContinuesFromADeletedValue) {
    support::VexTestRuntime runtime;
    std::vector<VexObject*> objects;
    for (int i = 0; i < 5; ++i) {
        VexObject* object = VexCreateObject();
        // This reference keeps the object alive through the ReleaseValues call below, which would
        // otherwise delete it.
        object->AddRef();
        objects.push_back(object);
    }
    gpValuesToRelease->ReleaseValues();

    auto walk = [] {
        std::vector<VexValue*> seen;
        for (VexValue* v = VexValueGC_PoolManager::GetFirstVexValue(); v != nullptr;
             v = VexValueGC_PoolManager::GetNextVexValue(v)) {
            seen.push_back(v);
        }
        return seen;
    };
    const std::vector<VexValue*> before = walk();
    auto position = std::find(before.begin(), before.end(), objects[2]);
    ASSERT_NE(position, before.end());
    // The successor is read through this position, so the object must not be the last value in the
    // walk.
    ASSERT_NE(position + 1, before.end());
    VexValue* expectedNext = *(position + 1);

    // With deferral off, dropping the last reference deletes the object here instead of leaving it
    // for the next ReleaseValues.
    objects[2]->setDeferredRelease(false);
    objects[2]->Release();  // deleted at once
    EXPECT_EQ(VexValueGC_PoolManager::GetNextVexValue(objects[2]), expectedNext);
    EXPECT_EQ(walk().size(), before.size() - 1);
}

TEST(VexPool, ReleaseVectorDeletesUnkeptValuesLastInFirstOut) {
    support::VexTestRuntime runtime;
    gpValuesToRelease->ReleaseValues();
    VexValue* dropped = VexValueFactory::CreateInteger(1);
    VexValue* kept = VexValueFactory::CreateFloat(2.0f);
    kept->AddRef();
    EXPECT_EQ(gpValuesToRelease->GetNumValues(), 2);
    gpValuesToRelease->ReleaseValues();
    EXPECT_EQ(gpValuesToRelease->GetNumValues(), 0);
    EXPECT_FALSE(kept->getReleaseAtEnd());
    EXPECT_EQ(kept->toFloat(), 2.0f);
    // The deleted integer now heads its class's free list, ready for the next CreateInteger.
    EXPECT_EQ(VexInteger::spFirstFree, dropped);

    // A fixed vector refuses a value once full and clears its queued bit.
    VexValueVector fixed(1);
    VexValue* first = VexValueFactory::CreateBoolean(true);
    VexValue* second = VexValueFactory::CreateBoolean(false);
    fixed.PushValue(first);
    EXPECT_TRUE(fixed.IsVectorFull());
    fixed.PushValue(second);
    EXPECT_EQ(fixed.GetNumValues(), 1);
    EXPECT_FALSE(second->getReleaseAtEnd());
    EXPECT_EQ(fixed.PopValue(), first);
}

TEST(VexPool, EveryTemporaryOfAFrameIsFreedByTheEndOfFrameRelease) {
    support::VexTestRuntime runtime;
    gpValuesToRelease->ReleaseValues();
    // Recycled values in these free lists still count as live allocations, so they are cleared
    // before the baseline is taken.
    VexBoolean::ClearPool();
    VexInteger::ClearPool();
    VexFloat::ClearPool();
    StringPool::ClearTemporaryPool();
    const int32_t liveBefore = gpNonGCPoolManager->GetLiveAllocations();
    for (int i = 0; i < 10000; ++i) {
        VexValueFactory::CreateInteger(i);
        VexValueFactory::CreateString("temporary text");
    }
    EXPECT_GT(gpValuesToRelease->GetNumValues(), 256) << "grew past its start capacity";
    gpValuesToRelease->ReleaseValues();
    // The loop made only integers and strings, so clearing these two lists is enough to return to
    // the baseline.
    VexInteger::ClearPool();
    StringPool::ClearTemporaryPool();
    EXPECT_EQ(gpNonGCPoolManager->GetLiveAllocations(), liveBefore);
}

TEST(VexPool, RuntimeStopGivesBackEveryHostBlock) {
    int before = 0;
    {
        support::VexTestRuntime runtime;
        before = runtime.hostBlocksAtStart;
        VexObject* object = VexCreateObject();
        // The root is never dropped, so the object and its 5000-character string are still held
        // when the runtime stops.
        object->incGCRoot();
        JXStringC name("big");
        object->GetHash().Set(&name, VexString::Create(std::string(5000, 'x').c_str()));
    }
    EXPECT_EQ(support::VexLiveHostBlocks(), before);
}

}  // namespace
