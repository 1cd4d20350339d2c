/*
 * Builds small graphs of VexObject values, runs VexGC::CleanUnreachable and judges the result by
 * how far the pools' live counts moved. Each test links its objects, then calls EndFrame so that
 * pending temporaries no longer hold them and only links, explicit counts and roots remain.
 * Skipping that call would leave values alive for reasons unrelated to the collector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/MORPA_PoolManager.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

namespace {

class VexCollectorTest : public ::testing::Test {
protected:
    // Settles the frame's temporaries so that pool counts compare.
    void EndFrame() {
        gpValuesToRelease->ReleaseValues();
        VexBoolean::ClearPool();
        VexInteger::ClearPool();
        VexFloat::ClearPool();
        StringPool::ClearTemporaryPool();
    }
    static void Link(VexObject* from, const char* name, VexValue* to) {
        JXStringC key(name);
        from->GetHash().Set(&key, to);
    }
    // The pointers are borrowed and no count is touched, so a snapshot can be compared without
    // disturbing what it measures. Entries for values freed later must not be dereferenced.
    static std::vector<VexValue*> LiveGCValues() {
        std::vector<VexValue*> values;
        for (VexValue* v = VexValueGC_PoolManager::GetFirstVexValue(); v != nullptr;
             v = VexValueGC_PoolManager::GetNextVexValue(v)) {
            values.push_back(v);
        }
        return values;
    }
    // GoogleTest constructs a new fixture object per test, so roots and levels set in one test do
    // not carry over through this member.
    support::VexTestRuntime runtime;
};

TEST_F(VexCollectorTest, ACycleWithoutRootsDiesInOneCollection) {
    EndFrame();
    const int32_t gcBefore = gpGCPoolManager->GetLiveAllocations();
    const int32_t nonGCBefore = gpNonGCPoolManager->GetLiveAllocations();
    VexObject* a = VexCreateObject();
    VexObject* b = VexCreateObject();
    Link(a, "other", b);
    Link(b, "other", a);
    Link(a, "label", VexString::Create("held only by the cycle"));
    EndFrame();
    // Each object is still held once by the other's "other" link. The rise is 2, not 3, because
    // the string is counted in the non-GC pool.
    EXPECT_EQ(gpGCPoolManager->GetLiveAllocations(), gcBefore + 2)
        << "counting cannot free a cycle";

    VexGC::CleanUnreachable();
    EXPECT_EQ(gpGCPoolManager->GetLiveAllocations(), gcBefore);
    EXPECT_EQ(gpNonGCPoolManager->GetLiveAllocations(), nonGCBefore)
        << "the string and both tables are freed in the same collection";
}

TEST_F(VexCollectorTest, RootsAndWhatTheyReachSurviveWithMarksCleared) {
    VexObject* root = VexCreateObject();
    root->incGCRoot();
    // The root mark makes the collector start here, while the count keeps the object alive when
    // EndFrame drops its temporaries.
    root->AddRef();
    VexObject* child = VexCreateObject();
    VexObject* grandChild = VexCreateObject();
    VexValue* text = VexString::Create("kept");
    Link(root, "child", child);
    Link(child, "next", grandChild);
    Link(grandChild, "text", text);
    // Gives grandChild a second path from child, besides "next", so marking meets the same object
    // twice.
    child->GetHash().Set__Proto__(grandChild);
    EndFrame();

    std::vector<uint32_t> countsBefore;
    const std::vector<VexValue*> before = LiveGCValues();
    for (VexValue* value : before) {
        countsBefore.push_back(value->GetHeaderWord());
    }
    VexGC::CleanUnreachable();
    const std::vector<VexValue*> after = LiveGCValues();
    // Must be an ASSERT: the loop below uses positions in after to index countsBefore.
    ASSERT_EQ(after, before) << "nothing unreachable: nothing changes";
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_FALSE(after[i]->getGCMark());
        EXPECT_EQ(after[i]->GetHeaderWord(), countsBefore[i]) << "counts and flags unchanged";
    }
    JXStringC name("text");
    EXPECT_EQ(grandChild->GetHash().Lookup(&name), text);
    EXPECT_EQ(text->getRefCount(), 1);
}

TEST_F(VexCollectorTest, ValuesReachedFromTheRuntimeRootsSurvive) {
    // The animation pool holds a reference to its levels.
    VexObject* level = VexCreateObject();
    level->AddRef();
    runtime.hooks.levels.push_back(level);
    VexObject* registered = VexCreateObject();
    runtime.hooks.SetCallArguments({VexString::Create("Widget"), registered});
    ASSERT_TRUE(_gObjRegistrationFunc(nullptr, 2)->toBool());
    EndFrame();
    const int32_t live = gpGCPoolManager->GetLiveAllocations();
    VexGC::CleanUnreachable();
    EXPECT_EQ(gpGCPoolManager->GetLiveAllocations(), live);
    EXPECT_EQ(level->toInteger(), 1);
    runtime.hooks.levels.clear();
    // Emptying levels removes the root but not the count added above, so level goes while
    // registered stays.
    VexGC::CleanUnreachable();
    EXPECT_EQ(gpGCPoolManager->GetLiveAllocations(), live - 1)
        << "held by a count but reachable from no root";
}

TEST_F(VexCollectorTest, AMillionLongChainIsCollectedWithoutDeepRecursion) {
    EndFrame();
    const int32_t gcBefore = gpGCPoolManager->GetLiveAllocations();
    VexObject* head = VexCreateObject();
    head->incGCRoot();
    head->AddRef();
    VexObject* previous = head;
    JXStringC next("next");
    for (int i = 0; i < 1000000; ++i) {
        VexObject* object = VexCreateObject(1);
        previous->GetHash().Set(&next, object);
        previous = object;
        // True at i = 0, 4096, 8192 and so on, 245 times in all. Draining mid-build is fine
        // because each object is already linked from its predecessor.
        if ((i & 4095) == 0) {
            gpValuesToRelease->ReleaseValues();
        }
    }
    EndFrame();
    VexGC::CleanUnreachable();  // marks the whole chain from its root
    // One head plus 1,000,000 linked objects.
    EXPECT_EQ(gpGCPoolManager->GetLiveAllocations(), gcBefore + 1000001);

    // The count from AddRef is deliberately left in place, so only reachability can decide the
    // head's fate.
    head->decGCRoot();
    VexGC::CleanUnreachable();
    EXPECT_EQ(gpGCPoolManager->GetLiveAllocations(), gcBefore)
        << "the head had one count but no root: collected with the chain";
}

}  // namespace
