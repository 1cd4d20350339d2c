// The general heap algorithm on a region of its own.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/memory/GeneralAllocatorBase.h"
#include "memory_fixture.h"

namespace {

using Memory::tGeneralAllocatorBase;
constexpr uint32_t kStart = tGeneralAllocatorBase::kRegionHeaderBytes;

class GeneralHeapTest : public ::testing::Test {
protected:
    void layOut(uint32_t length) {
        m_region = std::make_unique<memtest::Region>(length);
        m_heap.setRegion(m_region->data(), length);
        m_heap.init();
    }

    void TearDown() override {
        if (!m_expectCorruption) {
            EXPECT_TRUE(m_heap.checkMallocState());
            EXPECT_TRUE(m_recorder.corruptions().empty()) << m_recorder.corruptions().front();
        }
    }

    char* at(uint32_t offset) const { return m_region->data() + offset; }
    uint32_t sizeWordOf(const char* p) const {
        uint32_t word;
        std::memcpy(&word, p - 4, sizeof word);
        return word;
    }

    memtest::ReportRecorder m_recorder;
    std::unique_ptr<memtest::Region> m_region;
    tGeneralAllocatorBase m_heap;
    bool m_expectCorruption = false;
};

TEST_F(GeneralHeapTest, FirstRequestCreatesTopChunkAndClaimsOnePage) {
    layOut(1 << 20);
    EXPECT_FALSE(m_heap.hasTopChunk());
    char* p = m_heap.internalAlloc(100, false);
    EXPECT_EQ(p, at(kStart));
    EXPECT_EQ(m_heap.claimedSize(), 4096u);
    EXPECT_EQ(m_heap.chunkSizeOf(p), 104u);
    EXPECT_EQ(m_heap.topSize(), 4096u - 104u);
    Memory::tMallInfo info = m_heap.getMallInfo();
    EXPECT_EQ(info.usedBytes, 104u);
    EXPECT_EQ(info.freeBytes, 4096u - 104u);
}

TEST_F(GeneralHeapTest, ChunkSizesOfRequests) {
    layOut(1 << 20);
    struct Case {
        uint32_t request;
        uint32_t chunk;
    };
    const Case cases[] = {{0, 16},  {4, 16},  {5, 16},    {12, 16},   {13, 24},
                          {60, 64}, {61, 72}, {100, 104}, {248, 256}, {4000, 4008}};
    for (const Case& c : cases) {
        char* p = m_heap.internalAlloc(c.request, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m_heap.chunkSizeOf(p), c.chunk) << "request " << c.request;
        std::memset(p, 0x5A, c.request);  // the whole request is usable
    }
}

TEST_F(GeneralHeapTest, RequestsLargerThanTheRegionFailInsteadOfWrapping) {
    layOut(1 << 20);
    EXPECT_EQ(tGeneralAllocatorBase::chunkSizeFor(0xFFFFFFF8ull), 0u);
    EXPECT_EQ(tGeneralAllocatorBase::chunkSizeFor(uint64_t{1} << 40), 0u);
    EXPECT_EQ(m_heap.internalAlloc(0xFFFFFFF8u, false), nullptr);
    EXPECT_EQ(m_heap.internalAlloc(0xFFFFFFF8u, 64, 0), nullptr);
    EXPECT_EQ(m_heap.internalAlloc(100, 16, 0x7FFFFFF0), nullptr);
    EXPECT_EQ(m_heap.claimedSize(), 0u);
}

TEST_F(GeneralHeapTest, FastChunksAreReusedUnmergedAndLargerOnesMerge) {
    layOut(1 << 20);
    char* a = m_heap.internalAlloc(60, false);
    char* b = m_heap.internalAlloc(60, false);
    char* guard = m_heap.internalAlloc(8, false);
    m_heap.internalFree(a);
    m_heap.internalFree(b);
    Memory::tMallInfo info = m_heap.getMallInfo();
    EXPECT_EQ(info.fastChunks, 2u);
    EXPECT_EQ(info.fastBytes, 128u);
    EXPECT_EQ(info.freeChunks, 1u);  // only the top chunk: nothing merged
    // The most recent release comes back first.
    EXPECT_EQ(m_heap.internalAlloc(57, false), b);
    EXPECT_EQ(m_heap.internalAlloc(60, false), a);

    // 72-byte chunks merge with free neighbours at once.
    char* c = m_heap.internalAlloc(68, false);
    char* d = m_heap.internalAlloc(68, false);
    char* guard2 = m_heap.internalAlloc(8, false);
    m_heap.internalFree(c);
    m_heap.internalFree(d);
    info = m_heap.getMallInfo();
    EXPECT_EQ(info.fastChunks, 0u);
    EXPECT_EQ(info.freeChunks, 2u);  // c and d as one chunk, plus the top
    EXPECT_EQ(info.freeBytes - info.topSize, 144u);
    // An exact 144-byte chunk is served from the merged pair.
    EXPECT_EQ(m_heap.internalAlloc(140, false), c);
    (void)guard;
    (void)guard2;
}

TEST_F(GeneralHeapTest, ConsolidationMergesFastChunksIntoTheTop) {
    layOut(1 << 20);
    char* blocks[8];
    for (char*& block : blocks) {
        block = m_heap.internalAlloc(40, false);
    }
    for (char* block : blocks) {
        m_heap.internalFree(block);
    }
    EXPECT_EQ(m_heap.getMallInfo().fastChunks, 8u);
    m_heap.mallocConsolidate();
    Memory::tMallInfo info = m_heap.getMallInfo();
    EXPECT_EQ(info.fastChunks, 0u);
    EXPECT_EQ(info.freeChunks, 1u);
    EXPECT_EQ(info.topSize, 4096u);
}

TEST_F(GeneralHeapTest, LargeReleaseTrimsTheTopDownToWholePages) {
    layOut(1 << 20);
    // 3104 + 299984 bytes claim 74 pages and leave a 16-byte top chunk;
    // releasing the large block leaves a 300000-byte top.
    char* low = m_heap.internalAlloc(3096, false);
    char* large = m_heap.internalAlloc(299976, false);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(m_heap.chunkSizeOf(low), 3104u);
    EXPECT_EQ(m_heap.chunkSizeOf(large), 299984u);
    EXPECT_EQ(m_heap.claimedSize(), 74u * 4096u);
    EXPECT_EQ(m_heap.topSize(), 16u);
    m_heap.internalFree(large);
    EXPECT_EQ(m_heap.topSize(), 992u);
    EXPECT_EQ(m_heap.claimedSize(), 74u * 4096u - 299008u);
}

TEST_F(GeneralHeapTest, TopRequestTakesTheEndOfTheRegionAndTheGapIsReused) {
    const uint32_t length = 1 << 20;
    layOut(length);
    char* first = m_heap.internalAlloc(100, false);
    char* top = m_heap.internalAlloc(1000, true);
    ASSERT_NE(top, nullptr);
    // The block, then only a 16-byte top chunk and the 8 bytes past it.
    EXPECT_EQ(top, at(length - 8 - 16 - 1008 + 8));
    EXPECT_EQ(m_heap.claimedSize(), m_heap.claimableSize());
    EXPECT_EQ(m_heap.topSize(), 16u);
    EXPECT_EQ(sizeWordOf(top) & tGeneralAllocatorBase::kTopTaken, tGeneralAllocatorBase::kTopTaken);
    // Everything between the first block and the top block is one free chunk.
    Memory::tMallInfo info = m_heap.getMallInfo();
    EXPECT_EQ(info.freeChunks, 2u);
    EXPECT_EQ(info.freeBytes, m_heap.claimableSize() - 104 - 1008);
    // A bottom request is served from the start of that chunk.
    char* next = m_heap.internalAlloc(1000, false);
    EXPECT_EQ(next, first + 104);
    m_heap.internalFree(top);
    m_heap.internalFree(next);
    m_heap.internalFree(first);
    EXPECT_EQ(m_heap.getMallInfo().usedBytes, 0u);
}

TEST_F(GeneralHeapTest, TopRequestOnAFreshHeapComesFromTheBottomUnmarked) {
    layOut(1 << 20);
    char* p = m_heap.internalAlloc(1000, true);
    EXPECT_EQ(p, at(kStart));
    EXPECT_EQ(sizeWordOf(p) & tGeneralAllocatorBase::kTopTaken, 0u);
}

TEST_F(GeneralHeapTest, TopRequestWithoutRoomTakesTheEndOfTheHighestFreeChunk) {
    const uint32_t length = kStart + 16384;
    layOut(length);
    char* first = m_heap.internalAlloc(100, false);
    char* top = m_heap.internalAlloc(1000, true);
    ASSERT_NE(top, nullptr);
    // Use up the free chunk left below the top block in two pieces.
    const uint32_t rest = 16384 - 104 - 1008 - 16;
    char* a = m_heap.internalAlloc(5000 - 4, false);
    char* b = m_heap.internalAlloc(rest - 5000 - 4, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m_heap.getMallInfo().freeBytes, 16u);  // only the top chunk
    m_heap.internalFree(a);
    char* again = m_heap.internalAlloc(1000, true);
    EXPECT_EQ(again, a + 5000 - 1008);
    EXPECT_EQ(sizeWordOf(again) & tGeneralAllocatorBase::kTopTaken,
              tGeneralAllocatorBase::kTopTaken);
    // The rest of a stays free and is served to a bottom request.
    EXPECT_EQ(m_heap.internalAlloc(3900, false), a);
    (void)first;
}

TEST_F(GeneralHeapTest, ReleasingATopBlockConsolidatesTheFastBins) {
    layOut(1 << 20);
    char* small = m_heap.internalAlloc(20, false);
    char* top = m_heap.internalAlloc(3000, true);
    char* keep = m_heap.internalAlloc(20, false);
    m_heap.internalFree(keep);
    EXPECT_EQ(m_heap.getMallInfo().fastChunks, 1u);
    m_heap.internalFree(top);
    EXPECT_EQ(m_heap.getMallInfo().fastChunks, 0u);
    (void)small;
}

TEST_F(GeneralHeapTest, LargeBinsGiveTheBestFit) {
    layOut(1 << 20);
    // Free chunks of 2048, 1600 and 1700 bytes, kept apart by small blocks.
    const uint32_t sizes[] = {2048, 1600, 1700};
    char* chunks[3];
    for (int i = 0; i < 3; ++i) {
        chunks[i] = m_heap.internalAlloc(sizes[i] - 8, false);
        m_heap.internalAlloc(100, false);
    }
    for (char* chunk : chunks) {
        m_heap.internalFree(chunk);
    }
    // 1608 bytes: the 1700-byte chunk fits best.
    EXPECT_EQ(m_heap.internalAlloc(1600, false), chunks[2]);
    EXPECT_EQ(m_heap.internalAlloc(1592, false), chunks[1]);
    EXPECT_EQ(m_heap.internalAlloc(2040, false), chunks[0]);
}

TEST_F(GeneralHeapTest, AlignedRequests) {
    layOut(1 << 20);
    struct Case {
        uint32_t size;
        int alignment;
        int offset;
        uintptr_t expectedAlignment;
    };
    const Case cases[] = {
        {100, 64, 0, 64}, {100, 48, 0, 64}, {100, 32, 8, 32},    {100, 16, 4, 16},
        {100, 12, 0, 16}, {7, 512, 0, 512}, {3000, 256, 3, 256}, {100, 1024, 20, 1024},
    };
    std::vector<char*> blocks;
    for (const Case& c : cases) {
        char* p = m_heap.internalAlloc(c.size, c.alignment, c.offset);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(memtest::isAligned(p, c.expectedAlignment, c.offset))
            << c.size << " " << c.alignment << " " << c.offset;
        std::memset(p, 0x33, c.size);
        blocks.push_back(p);
        EXPECT_TRUE(m_heap.checkMallocState());
    }
    for (char* p : blocks) {
        m_heap.internalFree(p);
    }
    m_heap.mallocConsolidate();
    EXPECT_EQ(m_heap.getMallInfo().usedBytes, 0u);
}

TEST_F(GeneralHeapTest, SmallAlignmentWithoutOffsetIsAPlainRequest) {
    layOut(1 << 20);
    char* p = m_heap.internalAlloc(100, 4, 0);
    EXPECT_EQ(p, at(kStart));
    EXPECT_EQ(m_heap.chunkSizeOf(p), 104u);
}

TEST_F(GeneralHeapTest, AlignedTopRequestLandsHigh) {
    const uint32_t length = 1 << 20;
    layOut(length);
    m_heap.internalAlloc(100, false);
    char* p = m_heap.internalAlloc(2000, -256, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(memtest::isAligned(p, 256));
    EXPECT_GT(p, at(length - 4096));
    m_heap.internalFree(p);
}

TEST_F(GeneralHeapTest, LargeBinIndex) {
    struct Case {
        uint32_t size;
        uint32_t bin;
    };
    const Case cases[] = {{256, 32},       {320, 33},       {512, 36},
                          {4096, 48},      {65536, 64},     {1 << 20, 80},
                          {14u << 20, 95}, {16u << 20, 95}, {0xFFFFFFF8u, 95}};
    for (const Case& c : cases) {
        EXPECT_EQ(tGeneralAllocatorBase::getLargeBinIndex(c.size), c.bin) << c.size;
    }
}

TEST_F(GeneralHeapTest, HugeRequestNeverTakesASmallerChunkFromTheLastBin) {
    // The last bin holds a 14.5 MiB chunk; a 15 MiB request grows the top.
    layOut(40u << 20);
    char* big = m_heap.internalAlloc((29u << 19) - 8, false);
    char* guard = m_heap.internalAlloc(100, false);
    m_heap.internalFree(big);
    char* huge = m_heap.internalAlloc(15u << 20, false);
    ASSERT_NE(huge, nullptr);
    EXPECT_GT(huge, guard);
    m_heap.internalFree(huge);
}

TEST_F(GeneralHeapTest, HugeRequestFailsWhenTheTopCannotGrow) {
    layOut(24u << 20);
    char* big = m_heap.internalAlloc((29u << 19) - 8, false);
    m_heap.internalAlloc(100, false);
    m_heap.internalFree(big);
    EXPECT_EQ(m_heap.internalAlloc(15u << 20, false), nullptr);
    EXPECT_EQ(m_recorder.reportsAtLevel(4), 1);
}

TEST_F(GeneralHeapTest, GrowthPastTheRegionEndFailsWithAReport) {
    layOut(kStart + 8192 + 100);
    char* p = m_heap.internalAlloc(8000, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_heap.claimedSize(), 8192u);
    EXPECT_EQ(m_heap.internalAlloc(200, false), nullptr);
    EXPECT_EQ(m_recorder.reportsAtLevel(4), 1);
    EXPECT_EQ(m_heap.claimedSize(), 8192u);
    // Smaller requests still fit in the top chunk.
    EXPECT_NE(m_heap.internalAlloc(150, false), nullptr);
}

TEST_F(GeneralHeapTest, GetEndsReportsTheChunkAndWhetherItIsInUse) {
    layOut(1 << 20);
    char* a = m_heap.internalAlloc(200, false);
    char* b = m_heap.internalAlloc(200, false);
    m_heap.internalAlloc(200, false);
    const char* begin = nullptr;
    const char* end = nullptr;
    EXPECT_EQ(m_heap.getEnds(b + 50, begin, end), 1);
    EXPECT_EQ(begin, b + 8);
    EXPECT_EQ(end, b - 8 + 208);
    m_heap.internalFree(b);
    EXPECT_EQ(m_heap.getEnds(b + 50, begin, end), 0);
    EXPECT_EQ(m_heap.getEnds(a, begin, end), 1);
    // The top chunk has no ends.
    EXPECT_EQ(m_heap.getEnds(at((1 << 20) - 100), begin, end), 0);
    EXPECT_EQ(begin, nullptr);
}

TEST_F(GeneralHeapTest, ChecksFindACorruptedChunkHeader) {
    layOut(1 << 20);
    char* a = m_heap.internalAlloc(300, false);
    char* b = m_heap.internalAlloc(300, false);
    (void)b;
    EXPECT_TRUE(m_heap.checkMallocState());
    // An overrun of a writes over b's size word.
    std::memset(a, 0x41, 300 + 4 + 4);
    m_expectCorruption = true;
    EXPECT_FALSE(m_heap.checkMallocState());
    EXPECT_FALSE(m_recorder.corruptions().empty());
}

TEST_F(GeneralHeapTest, ChecksFindDoubleReleases) {
    layOut(1 << 20);
    char* fast = m_heap.internalAlloc(32, false);
    char* normal = m_heap.internalAlloc(300, false);
    m_heap.internalAlloc(16, false);
    m_heap.internalFree(fast);
    m_expectCorruption = true;
    m_heap.internalFree(fast);
    ASSERT_EQ(m_recorder.corruptions().size(), 1u);
    EXPECT_NE(m_recorder.corruptions()[0].find("released twice"), std::string::npos);
    m_recorder.clear();
    m_heap.internalFree(normal);
    m_heap.internalFree(normal);
    EXPECT_FALSE(m_recorder.corruptions().empty());
}

}  // namespace

namespace {

// The same pseudo-random sequence on every run (xorshift32).
class XorShift {
public:
    explicit XorShift(uint32_t seed) : m_state(seed) {}
    uint32_t operator()() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

private:
    uint32_t m_state;
};

// One value standing for a whole run: every address and statistic folded in
// order (FNV-1a over 64-bit values).
class RunDigest {
public:
    void fold(uint64_t value) { m_value = (m_value ^ value) * 1099511628211ull; }
    void foldInfo(const Memory::tMallInfo& info) {
        fold(info.claimed);
        fold(info.freeChunks);
        fold(info.fastChunks);
        fold(info.usedBytes);
        fold(info.topSize);
    }
    uint64_t value() const { return m_value; }

private:
    uint64_t m_value = 1469598103934665603ull;
};

}  // namespace

// A long mixed run (small, large, top and aligned requests, releases and
// consolidations in a fixed pseudo-random order) folded into one digest of
// every address handed out and of the statistics along the way. The digest
// was taken from the heap written plainly, operation by operation as the
// algorithm states it; the faster paths must place every block in the same
// place, so any change in a decision changes the digest.
TEST_F(GeneralHeapTest, LongMixedRunPlacesEveryBlockAsBefore) {
    layOut(4u << 20);
    std::vector<char*> live(700, nullptr);
    XorShift next(2024);
    RunDigest digest;
    for (int step = 0; step < 60000; ++step) {
        const uint32_t slot = next() % live.size();
        m_heap.internalFree(live[slot]);
        live[slot] = nullptr;
        const uint32_t kind = next() % 100;
        uint32_t size = 0;
        char* block = nullptr;
        if (kind < 70) {
            size = next() % 240;
            block = m_heap.internalAlloc(size, false);
        } else if (kind < 88) {
            size = 256 + next() % 6000;
            block = m_heap.internalAlloc(size, false);
        } else if (kind < 93) {
            size = next() % 3000;
            block = m_heap.internalAlloc(size, true);
        } else if (kind < 98) {
            size = next() % 500;
            const int alignment = (next() & 1) ? 32 : -16;  // the region is 32-aligned
            block = m_heap.internalAlloc(size, alignment, static_cast<int>(next() % 12));
        } else {
            m_heap.mallocConsolidate();
        }
        live[slot] = block;
        digest.fold(block == nullptr ? 0 : static_cast<uint64_t>(block - m_region->data()));
        if (step % 1000 == 0) {
            digest.foldInfo(m_heap.getMallInfo());
            ASSERT_TRUE(m_heap.checkMallocState()) << "step " << step;
        }
    }
    EXPECT_EQ(digest.value(), 15232019737523078849ull);
}

// The small-block churn the heap sees most (requests of 0 to 239 bytes, each
// release followed by a request, a consolidation now and then), run with the
// checks off so that the paths taken are the ones the game takes. Its digest
// was taken from the heap before its hot paths were reworked, so every block
// of the churn must still land where it did.
TEST_F(GeneralHeapTest, SmallBlockChurnWithChecksOffPlacesEveryBlockAsBefore) {
    layOut(8u << 20);
    struct ChecksOff {
        ChecksOff() { Memory::setChecksEnabled(false); }
        ~ChecksOff() { Memory::setChecksEnabled(true); }
    };
    std::optional<ChecksOff> checksOff(std::in_place);
    std::vector<char*> live(1024, nullptr);
    XorShift next(12345);
    RunDigest digest;
    for (int step = 0; step < 200000; ++step) {
        const uint32_t slot = next() % live.size();
        m_heap.internalFree(live[slot]);
        live[slot] = m_heap.internalAlloc(next() % 240, false);
        ASSERT_NE(live[slot], nullptr) << "step " << step;
        digest.fold(static_cast<uint64_t>(live[slot] - m_region->data()));
        if (step % 7919 == 0) {
            m_heap.mallocConsolidate();
        }
        if (step % 1000 == 0) {
            digest.foldInfo(m_heap.getMallInfo());
        }
    }
    checksOff.reset();
    ASSERT_TRUE(m_heap.checkMallocState());
    EXPECT_EQ(digest.value(), 17956512020759427486ull);
}
