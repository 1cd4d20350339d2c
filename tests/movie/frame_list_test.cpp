// The frame record, the player's four frame lists and the generic list they
// are built on.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "movie/SList.h"
#include "movie/VideoRenderable.h"
#include "movie/VideoRenderableManager.h"
#include "support/engine/engine_machine.h"
#include "test_allocator.h"

namespace {

using qz::IList;
using qz::IListNode;
using qz::SList;
using qz::movie::VideoRenderable;
using qz::movie::VideoRenderableManager;

int32_t ReadInt(IListNode* node) {
    int32_t value = 0;
    std::memcpy(&value, node->GetDataPtr(), sizeof(value));
    return value;
}

std::vector<int32_t> Contents(const IList& list) {
    std::vector<int32_t> values;
    for (IListNode* node = list.GetHead(); node != nullptr; node = node->GetNext()) {
        values.push_back(ReadInt(node));
    }
    return values;
}

// Contents read both by links and by index, and the tail checked, so a
// broken tail or length shows.
void ExpectList(const SList& list, const std::vector<int32_t>& expected) {
    EXPECT_EQ(Contents(list), expected);
    ASSERT_EQ(list.GetLength(), expected.size());
    for (uint32_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(ReadInt(list.GetNode(index)), expected[index]) << "index " << index;
    }
    if (expected.empty()) {
        EXPECT_EQ(list.GetHead(), nullptr);
        EXPECT_EQ(list.GetTail(), nullptr);
    } else {
        EXPECT_EQ(ReadInt(list.GetTail()), expected.back());
        EXPECT_EQ(list.GetTail()->GetNext(), nullptr);
    }
}

// A list of 32-bit values built in place (a list cannot be copied).
class IntList : public SList {
public:
    IntList(movietest::TestAllocator* allocator, const std::vector<int32_t>& values)
        : SList(allocator, sizeof(int32_t), alignof(int32_t)) {
        for (int32_t value : values) {
            EXPECT_EQ(Append(&value, nullptr), 0);
        }
    }
};

class IntComparator final : public qz::IComparator {
public:
    int32_t Compare(const void* a, const void* b) override {
        int32_t first = 0;
        int32_t second = 0;
        std::memcpy(&first, a, sizeof(first));
        std::memcpy(&second, b, sizeof(second));
        return first == second ? 0 : (first < second ? -1 : 1);
    }
};

// Compares only the tens, so equal keys can be told apart by their units.
class TensComparator final : public qz::IComparator {
public:
    int32_t Compare(const void* a, const void* b) override {
        int32_t first = 0;
        int32_t second = 0;
        std::memcpy(&first, a, sizeof(first));
        std::memcpy(&second, b, sizeof(second));
        first /= 10;
        second /= 10;
        return first == second ? 0 : (first < second ? -1 : 1);
    }
};

class InsertionSorter final : public qz::ISorter {
public:
    int32_t Sort(void** entries, uint32_t count, qz::ISortExtractor* extractor,
                 qz::IComparator* comparator) override {
        for (uint32_t index = 1; index < count; ++index) {
            for (uint32_t walk = index;
                 walk > 0 && comparator->Compare(extractor->Extract(&entries[walk]),
                                                 extractor->Extract(&entries[walk - 1])) == -1;
                 --walk) {
                std::swap(entries[walk], entries[walk - 1]);
            }
        }
        return result;
    }
    int32_t result = 0;
};

// Adds 100 on the way in; refuses negative values.
class OffsetCloner final : public qz::ICloner {
public:
    int32_t Copy(void* destination, const void* source, uint32_t size) override {
        int32_t value = 0;
        std::memcpy(&value, source, sizeof(value));
        if (value < 0) {
            return -1;
        }
        value += 100;
        std::memcpy(destination, &value, size);
        return 0;
    }
};

class RecordingDestructor final : public qz::IDestructor {
public:
    void Destroy(void* element) override {
        int32_t value = 0;
        std::memcpy(&value, element, sizeof(value));
        destroyed.push_back(value);
    }
    std::vector<int32_t> destroyed;
};

TEST(FrameRecordTest, ConstructionClearsTheRecordAndSetsTheMarker) {
    alignas(VideoRenderable) unsigned char storage[sizeof(VideoRenderable)];
    auto* frame = new (storage) VideoRenderable();
    EXPECT_EQ(frame->mMarker, 0x37047734u);
    EXPECT_EQ(frame->mFormat, VideoRenderable::kColorSpaceNotPrepared);
    EXPECT_EQ(frame->mFrameNumber, 0);
    EXPECT_EQ(frame->mRenderCount, 0);
    EXPECT_EQ(frame->mFilled, 0);
    EXPECT_EQ(frame->mRepeat, 0);
    EXPECT_EQ(frame->mFlipped, 0);
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(frame->mPlanes[plane], nullptr);
        EXPECT_EQ(frame->mPlaneSizes[plane], 0u);
        EXPECT_EQ(frame->mPlaneWords[plane], 0u);
    }
    frame->~VideoRenderable();
}

TEST(FrameRecordTest, BufferSizesPerFormatAndBufferCount) {
    struct Case {
        uint32_t width, height;
        VideoRenderable::ColorSpaceFormat format;
        uint32_t buffers;
        uint32_t expected[3];
    };
    constexpr uint32_t kUntouched = 0xDEADu;
    const Case cases[] = {
        {320, 240, VideoRenderable::kColorSpaceYuv420PlanarTiled, 1, {115200, 0, 0}},
        {320, 240, VideoRenderable::kColorSpaceYuv420PlanarTiled, 3, {76800, 19200, 19200}},
        {320, 240, VideoRenderable::kColorSpaceYuv420Planar, 1, {115200, 0, 0}},
        {320, 240, VideoRenderable::kColorSpaceYuv420Planar, 3, {76800, 19200, 19200}},
        // An odd pixel count halves before it triples.
        {3, 1, VideoRenderable::kColorSpaceYuv420Planar, 1, {3, 0, 0}},
        {16, 8, VideoRenderable::kColorSpaceRgb24, 1, {384, 0, 0}},
        {16, 8, VideoRenderable::kColorSpaceRgb32, 1, {512, 0, 0}},
        {16, 8, VideoRenderable::kColorSpaceRgb24, 3, {kUntouched, kUntouched, kUntouched}},
        {16, 8, VideoRenderable::kColorSpaceRgb32, 2, {kUntouched, kUntouched, kUntouched}},
        {16, 8, VideoRenderable::kColorSpaceNotPrepared, 1, {kUntouched, kUntouched, kUntouched}},
    };
    for (const Case& test : cases) {
        uint32_t sizes[3] = {kUntouched, kUntouched, kUntouched};
        VideoRenderable::GetDataBufSizes(test.width, test.height, test.format, test.buffers, sizes);
        for (int plane = 0; plane < 3; ++plane) {
            EXPECT_EQ(sizes[plane], test.expected[plane])
                << test.width << "x" << test.height << " format " << test.format << " buffers "
                << test.buffers << " plane " << plane;
        }
    }
}

class FrameListTest : public ::testing::Test {
protected:
    VideoRenderable* Frame(int32_t number) {
        frames.push_back(std::make_unique<VideoRenderable>());
        frames.back()->mFrameNumber = number;
        return frames.back().get();
    }

    movietest::TestAllocator allocator;
    std::vector<std::unique_ptr<VideoRenderable>> frames;
};

TEST_F(FrameListTest, FilledListSortsByFrameNumberKeepingArrivalOrderForEqualNumbers) {
    // The lists lock a mutex of the thread library, so they run on a machine.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  VideoRenderableManager manager(&allocator);
                  ASSERT_TRUE(manager.IsReady());
                  VideoRenderable* three = Frame(3);
                  VideoRenderable* one = Frame(1);
                  VideoRenderable* firstTwo = Frame(2);
                  VideoRenderable* secondTwo = Frame(2);
                  for (VideoRenderable* frame : {three, one, firstTwo, secondTwo}) {
                      manager.AddFilledSortedRenderable(frame);
                  }
                  ASSERT_EQ(manager.GetNumberFilledRenderables(), 4u);
                  EXPECT_EQ(manager.RetrieveQueuedFilledRenderable(0), one);
                  EXPECT_EQ(manager.RetrieveQueuedFilledRenderable(1), firstTwo);
                  EXPECT_EQ(manager.RetrieveQueuedFilledRenderable(2), secondTwo);
                  EXPECT_EQ(manager.RetrieveQueuedFilledRenderable(3), three);
                  EXPECT_EQ(manager.RetrieveQueuedFilledRenderable(4), nullptr);
                  EXPECT_EQ(manager.RetrieveFilledRenderable(), one);
                  EXPECT_EQ(manager.RemoveFilledRenderable(), one);
                  EXPECT_EQ(manager.RemoveFilledRenderable(), firstTwo);
                  EXPECT_EQ(manager.GetNumberFilledRenderables(), 2u);
              }),
              0);
}

TEST_F(FrameListTest, ListsAreFirstInFirstOutAndEmptyListsGiveNull) {
    // The lists lock a mutex of the thread library, so they run on a machine.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  VideoRenderableManager manager(&allocator);
                  EXPECT_EQ(manager.RemoveEmptyRenderable(), nullptr);
                  EXPECT_EQ(manager.RemoveFilledRenderable(), nullptr);
                  EXPECT_EQ(manager.RemoveSentToRendererRenderable(), nullptr);
                  EXPECT_EQ(manager.RetrieveFilledRenderable(), nullptr);
                  EXPECT_EQ(manager.RetrieveSentToRendererRenderable(), nullptr);
                  EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(0), nullptr);
                  EXPECT_EQ(manager.RemoveSentToDecoderRenderable(0), nullptr);

                  VideoRenderable* a = Frame(7);
                  VideoRenderable* b = Frame(2);
                  manager.AddEmptyRenderable(a);
                  manager.AddEmptyRenderable(b);
                  manager.AddSentToRendererRenderable(b);
                  manager.AddSentToRendererRenderable(a);
                  EXPECT_EQ(manager.GetNumberEmptyRenderables(), 2u);
                  EXPECT_EQ(manager.GetNumberSentToRendererRenderables(), 2u);
                  EXPECT_EQ(manager.RetrieveSentToRendererRenderable(), b);
                  EXPECT_EQ(manager.RemoveEmptyRenderable(), a);
                  EXPECT_EQ(manager.RemoveEmptyRenderable(), b);
                  EXPECT_EQ(manager.RemoveEmptyRenderable(), nullptr);
                  EXPECT_EQ(manager.RemoveSentToRendererRenderable(), b);
                  EXPECT_EQ(manager.RemoveSentToRendererRenderable(), a);
                  EXPECT_EQ(manager.GetNumberSentToRendererRenderables(), 0u);
              }),
              0);
}

TEST_F(FrameListTest, SentToDecoderListIsReadAndRemovedByIndex) {
    // The lists lock a mutex of the thread library, so they run on a machine.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  VideoRenderableManager manager(&allocator);
                  VideoRenderable* first = Frame(0);
                  VideoRenderable* second = Frame(1);
                  manager.AddSentToDecoderRenderable(first);
                  manager.AddSentToDecoderRenderable(second);
                  EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(1), second);
                  EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(2), nullptr);
                  EXPECT_EQ(manager.RemoveSentToDecoderRenderable(2), nullptr);
                  EXPECT_EQ(manager.RemoveSentToDecoderRenderable(1), second);
                  EXPECT_EQ(manager.GetNumberSentToDecoderRenderables(), 1u);
                  EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(0), first);
              }),
              0);
}

TEST_F(FrameListTest, ListsComeFromTheAllocatorUnderTheirNamesAndAreAllFreed) {
    // The lists lock a mutex of the thread library, so they run on a machine.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  {
                      VideoRenderableManager manager(&allocator);
                      std::vector<std::string> names;
                      for (const auto& [block, name] : allocator.names) {
                          names.push_back(name);
                      }
                      std::sort(names.begin(), names.end());
                      EXPECT_EQ(names, (std::vector<std::string>{"Empty List", "Filled List",
                                                                 "Sent To Decoder List",
                                                                 "Sent To Renderer List"}));
                      manager.AddFilledSortedRenderable(Frame(4));
                      manager.AddEmptyRenderable(Frame(5));
                      EXPECT_EQ(allocator.names.size(), 6u);
                  }
                  EXPECT_EQ(allocator.live, 0);
              }),
              0);
}

TEST_F(FrameListTest, ManagerWhoseListsCouldNotBeAllocatedIsNotReadyAndStaysSafe) {
    // The lists lock a mutex of the thread library, so they run on a machine.
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  allocator.failAfter = 2;
                  {
                      VideoRenderableManager manager(&allocator);
                      EXPECT_FALSE(manager.IsReady());
                      manager.AddSentToDecoderRenderable(Frame(1));
                      manager.AddSentToRendererRenderable(Frame(1));
                      EXPECT_EQ(manager.RemoveSentToRendererRenderable(), nullptr);
                      EXPECT_EQ(manager.GetNumberSentToDecoderRenderables(), 0u);
                  }
                  EXPECT_EQ(allocator.live, 0);
              }),
              0);
}

class SListTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(allocator.live, 0) << "nodes left allocated"; }
    movietest::TestAllocator allocator;
};

TEST_F(SListTest, InsertionsByPositionNodeAndList) {
    IntList list(&allocator, {2, 4});
    int32_t value = 1;
    EXPECT_EQ(list.Prepend(&value, nullptr), 0);
    value = 3;
    EXPECT_EQ(list.InsertAt(&value, 2, nullptr), 0);
    value = 5;
    EXPECT_EQ(list.InsertAt(&value, 4, nullptr), 0);
    ExpectList(list, {1, 2, 3, 4, 5});
    EXPECT_EQ(list.InsertAt(&value, 6, nullptr), -1);
    value = 0;
    EXPECT_EQ(list.InsertBefore(&value, list.GetHead(), nullptr), 0);
    value = 6;
    EXPECT_EQ(list.InsertAfter(&value, list.GetTail(), nullptr), 0);
    ExpectList(list, {0, 1, 2, 3, 4, 5, 6});

    IntList other(&allocator, {8, 9});
    EXPECT_EQ(list.InsertAfter(&other, list.GetNode(0), nullptr), 0);
    EXPECT_EQ(list.InsertBefore(&other, list.GetTail(), nullptr), 0);
    EXPECT_EQ(list.Append(&other, nullptr), 0);
    EXPECT_EQ(list.Prepend(&other, nullptr), 0);
    EXPECT_EQ(list.InsertAt(&other, 1, nullptr), 0);
    ExpectList(list, {8, 8, 9, 9, 0, 8, 9, 1, 2, 3, 4, 5, 8, 9, 6, 8, 9});
    ExpectList(other, {8, 9});
}

TEST_F(SListTest, NodesOutsideTheListAndFailedAllocationsAreRefused) {
    IntList list(&allocator, {1, 2});
    IntList stranger(&allocator, {7});
    int32_t value = 5;
    EXPECT_EQ(list.InsertBefore(&value, stranger.GetHead(), nullptr), -1);
    EXPECT_EQ(list.InsertAfter(&value, nullptr, nullptr), -1);
    EXPECT_EQ(list.InsertAfter(&stranger, stranger.GetHead(), nullptr), -1);
    EXPECT_EQ(list.Remove(stranger.GetHead(), nullptr), -1);
    EXPECT_EQ(list.Remove(static_cast<IListNode*>(nullptr), nullptr), -1);
    EXPECT_FALSE(list.IsMember(stranger.GetHead()));
    EXPECT_TRUE(list.IsMember(list.GetTail()));

    IntList longer(&allocator, {3, 4, 5});
    allocator.failAfter = 2;  // the third clone fails: nothing of the list goes in
    EXPECT_EQ(list.Append(&longer, nullptr), -1);
    EXPECT_EQ(list.Append(&value, nullptr), -1);
    allocator.failAfter = -1;
    ExpectList(list, {1, 2});

    SList without(nullptr, sizeof(int32_t), alignof(int32_t));
    EXPECT_EQ(without.Append(&value, nullptr), -1);
    ExpectList(without, {});
}

TEST_F(SListTest, ClonerCopiesInAndOutAndCanRefuse) {
    IntList list(&allocator, {});
    OffsetCloner cloner;
    int32_t value = 5;
    EXPECT_EQ(list.Append(&value, &cloner), 0);
    value = -1;
    EXPECT_EQ(list.Append(&value, &cloner), -1);
    ExpectList(list, {105});
    int32_t out = 0;
    EXPECT_EQ(list.GetHead()->GetData(&out, sizeof(out), &cloner), 0);
    EXPECT_EQ(out, 205);
    EXPECT_EQ(list.GetHead()->GetData(&out, sizeof(out), nullptr), 0);
    EXPECT_EQ(out, 105);
}

TEST_F(SListTest, FindRemoveAndClearWithDestructor) {
    IntList list(&allocator, {10, 21, 32, 23});
    TensComparator tens;
    int32_t key = 25;
    EXPECT_EQ(ReadInt(list.FindNode(&key, &tens)), 21);
    EXPECT_EQ(list.FindNode(&key, nullptr), nullptr);
    key = 23;
    EXPECT_EQ(ReadInt(list.FindNode(&key, nullptr)), 23);

    RecordingDestructor destructor;
    key = 29;
    EXPECT_EQ(list.Remove(&key, &tens, &destructor), 0);
    ExpectList(list, {10, 32, 23});
    EXPECT_EQ(list.Remove(list.GetTail(), &destructor), 0);
    ExpectList(list, {10, 32});
    EXPECT_EQ(list.Remove(list.GetHead(), nullptr), 0);
    ExpectList(list, {32});
    key = 99;
    EXPECT_EQ(list.Remove(&key, &tens, &destructor), -1);
    list.Append(&key, nullptr);
    list.Clear(&destructor);
    ExpectList(list, {});
    EXPECT_EQ(destructor.destroyed, (std::vector<int32_t>{21, 23, 32, 99}));
}

TEST_F(SListTest, SortedInsertionMergeReverseAndSort) {
    TensComparator tens;
    IntList list(&allocator, {});
    for (int32_t value : {30, 10, 20, 21, 11, 40}) {
        EXPECT_EQ(list.InsertSorted(&value, &tens, nullptr), 0);
    }
    ExpectList(list, {10, 11, 20, 21, 30, 40});

    IntList other(&allocator, {5, 12, 22, 50});
    EXPECT_EQ(list.Merge(&other, &tens, nullptr), 0);
    ExpectList(list, {5, 10, 11, 12, 20, 21, 22, 30, 40, 50});
    IntList empty(&allocator, {});
    EXPECT_EQ(list.Merge(&empty, &tens, nullptr), 0);
    EXPECT_EQ(list.GetLength(), 10u);

    list.Reverse();
    ExpectList(list, {50, 40, 30, 22, 21, 20, 12, 11, 10, 5});

    InsertionSorter sorter;
    IntComparator numeric;
    EXPECT_EQ(list.Sort(&sorter, &numeric), 0);
    ExpectList(list, {5, 10, 11, 12, 20, 21, 22, 30, 40, 50});

    IntList unsorted(&allocator, {3, 1, 2});
    sorter.result = -1;  // a sorter that fails leaves the links as they were
    EXPECT_EQ(unsorted.Sort(&sorter, &numeric), -1);
    ExpectList(unsorted, {3, 1, 2});
}

TEST_F(SListTest, PermuteMovesEachElementToItsIndexOrChangesNothing) {
    struct Case {
        std::vector<uint32_t> indices;
        int32_t result;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{1, 0, 2}, 0, {20, 10, 30}},  {{2, 0, 1}, 0, {20, 30, 10}},  {{0, 1, 2}, 0, {10, 20, 30}},
        {{0, 0, 2}, -1, {10, 20, 30}}, {{0, 1, 3}, -1, {10, 20, 30}},
    };
    for (const Case& test : cases) {
        IntList list(&allocator, {10, 20, 30});
        EXPECT_EQ(list.Permute(test.indices.data()), test.result);
        ExpectList(list, test.expected);
    }
}

}  // namespace
