#pragma once

// The allocation algorithm of every heap: a binned allocator over one fixed,
// contiguous region. Chunks carry boundary tags; chunks of up to 64 bytes are
// recycled through fast bins, smaller chunks through exact-fit small bins and
// larger ones through size-sorted large bins. The claimed part of the region
// grows from the low end with a movable break and can also be taken from the
// high end for blocks that should stay out of the way.
//
// All links inside the region are 32-bit offsets from the region's start, so
// the layout and every size are the same on a 64-bit host as on the console.
// The heap does no locking: every caller holds the memory lock.

#include <cstdint>
#include <cstring>

#include "core/memory/MemoryCheck.h"

namespace Memory {

// Figures of one heap, filled by getMallInfo.
struct tMallInfo {
    uint32_t claimed;     // bytes claimed from the region so far
    uint32_t freeChunks;  // free chunks in the bins, plus one for the top chunk
    uint32_t fastChunks;  // chunks waiting in the fast bins
    uint32_t fastBytes;   // bytes in the fast bins
    uint32_t usedBytes;   // claimed minus free
    uint32_t freeBytes;   // top chunk, fast bins and bins together
    uint32_t topSize;     // size of the top chunk
};

class tGeneralAllocatorBase {
public:
    static constexpr uint32_t kBinCount = 96;
    static constexpr uint32_t kFastBinCount = 7;
    static constexpr uint32_t kRegionHeaderBytes = 1552;  // bin headers, then the first chunk
    static constexpr uint32_t kMinChunk = 16;
    static constexpr uint32_t kMaxFast = 64;
    static constexpr uint32_t kSmallLimit = 256;
    static constexpr uint32_t kGrowStep = 4096;
    static constexpr uint32_t kConsolidateThreshold = 0x20000;
    static constexpr uint32_t kTrimThreshold = 0x40000;

    // Size-word flags of a chunk.
    static constexpr uint32_t kPrevInUse = 1;
    static constexpr uint32_t kTopTaken = 2;

    // The chunk size a request of n bytes needs, 0 when n is too large for
    // any region (the caller treats that as a failed request).
    static uint32_t chunkSizeFor(uint64_t n);
    static uint32_t getLargeBinIndex(uint32_t size);

    // Stores the region (start and length) for init. The start should be
    // 8-byte aligned; the length is used down to a multiple of 8.
    void setRegion(char* start, uint32_t length);
    // Lays out the stored region: empty bins, nothing claimed.
    void init();
    // Restores the region fields (teardown only).
    void purge();

    char* internalAlloc(uint32_t n, bool fromTop);
    // Negative alignment asks for the top; the result plus offset is a
    // multiple of |alignment|.
    char* internalAlloc(uint32_t n, int alignment, int offset);
    void internalFree(char* p);
    // Bytes of the chunks handed out and not yet given back, and the most
    // they have ever been (the heap's high-water mark, kept across purges).
    uint32_t usedChunkBytes() const { return m_usedBytes; }
    uint32_t peakChunkBytes() const { return m_peakUsedBytes; }
    // How many chunks are handed out now.
    uint32_t usedChunkCount() const { return m_usedChunks; }
    void mallocConsolidate();

    tMallInfo getMallInfo() const;
    // Bounds of the chunk holding p; nonzero when it is in use.
    int getEnds(const void* p, const char*& begin, const char*& end) const;

    // Consistency checks. They report through Memory::reportCorruption and
    // return false when something is wrong; the path hooks only run while
    // checking is enabled (Memory::setChecksEnabled).
    bool checkMallocState() const;

    // Region and state queries for the allocator nodes.
    bool isLaidOut() const { return m_region != nullptr; }
    char* regionStart() const { return m_region; }
    uint32_t regionLength() const { return m_regionLength; }
    uint32_t claimableSize() const { return m_claimable; }
    uint32_t claimedSize() const { return m_claimed; }
    bool hasTopChunk() const { return m_top != binAt(1); }
    uint32_t topSize() const;
    // Size of the chunk whose user memory holds p.
    uint32_t chunkSizeOf(const void* p) const;
    // The biggest free chunk in the fast bins and bins 1 to 95.
    uint32_t largestBinnedChunk() const;
    // Owning chunk user address of a block pointer (pointers handed out with
    // an alignment offset may lie inside the chunk's user memory).
    char* userStartOf(const void* p) const;
    const char* checkName() const { return m_name; }
    void setCheckName(const char* name) { m_name = name; }

private:
    static constexpr uint32_t binAt(uint32_t i) { return 16 * i; }

    char* allocChunk(uint32_t n, bool fromTop);
    char* allocAlignedChunk(uint32_t n, int alignment, int offset);
    // Counts a block handed out into the used bytes and their mark.
    char* noteHandedOut(char* block);
    static constexpr uint32_t kUnsortedBin = 16;  // header of bin 1

    // The region's words through a copy of its start pointer. Every store
    // into the region goes through a char pointer, which the compiler must
    // assume may change any field of the heap, m_region included, and so
    // reloads it before the next access; a copy held in a local is safe from
    // that, so the hot paths work through a view made once per call.
    struct tView {
        char* base;
        uint32_t rd(uint32_t off) const {
            uint32_t value;
            std::memcpy(&value, base + off, sizeof value);
            return value;
        }
        void wr(uint32_t off, uint32_t value) const {
            std::memcpy(base + off, &value, sizeof value);
        }
        // A word of chunk c. The word's place within the chunk is added to
        // the pointer rather than to the 32-bit offset, so that it folds into
        // the load or store instead of costing an add and a widening each.
        uint32_t rdField(uint32_t c, uint32_t field) const {
            uint32_t value;
            std::memcpy(&value, base + c + field, sizeof value);
            return value;
        }
        void wrField(uint32_t c, uint32_t field, uint32_t value) const {
            std::memcpy(base + c + field, &value, sizeof value);
        }
        uint32_t sizeWord(uint32_t c) const { return rdField(c, 4); }
        uint32_t chunkSize(uint32_t c) const { return rdField(c, 4) & ~7u; }
        void setSizeWord(uint32_t c, uint32_t v) const { wrField(c, 4, v); }
        uint32_t prevSize(uint32_t c) const { return rdField(c, 0); }
        uint32_t fd(uint32_t c) const { return rdField(c, 8); }
        uint32_t bk(uint32_t c) const { return rdField(c, 12); }
        void setFd(uint32_t c, uint32_t v) const { wrField(c, 8, v); }
        void setBk(uint32_t c, uint32_t v) const { wrField(c, 12, v); }
        void setInUseAt(uint32_t c) const { setSizeWord(c, sizeWord(c) | kPrevInUse); }
        void unlink(uint32_t c) const {
            uint32_t forward = fd(c);
            uint32_t backward = bk(c);
            setBk(forward, backward);
            setFd(backward, forward);
        }
        // Puts chunk c at the front of the list headed by `header`.
        void linkFront(uint32_t header, uint32_t c) const {
            uint32_t forward = fd(header);
            setFd(c, forward);
            setBk(c, header);
            setBk(forward, c);
            setFd(header, c);
        }
        void putFrontOfUnsorted(uint32_t c) const { linkFront(kUnsortedBin, c); }
        void makeOnlyUnsorted(uint32_t c) const {
            setFd(kUnsortedBin, c);
            setBk(kUnsortedBin, c);
            setFd(c, kUnsortedBin);
            setBk(c, kUnsortedBin);
        }
        // Splits chunk c into a block of nb bytes and a free remainder, which
        // it returns.
        uint32_t split(uint32_t c, uint32_t nb) const {
            uint32_t word = sizeWord(c);
            uint32_t rest = (word & ~7u) - nb;
            uint32_t remainder = c + nb;
            setSizeWord(c, nb | (word & kPrevInUse));
            setSizeWord(remainder, rest | kPrevInUse);
            wrField(remainder, rest, rest);
            return remainder;
        }
    };
    tView view() const { return tView{m_region}; }

    uint32_t rd(uint32_t off) const { return view().rd(off); }
    void wr(uint32_t off, uint32_t value) { view().wr(off, value); }
    uint32_t sizeWord(uint32_t c) const { return view().sizeWord(c); }
    uint32_t chunkSize(uint32_t c) const { return view().chunkSize(c); }
    void setSizeWord(uint32_t c, uint32_t v) { view().setSizeWord(c, v); }
    uint32_t prevSize(uint32_t c) const { return view().prevSize(c); }
    uint32_t fd(uint32_t c) const { return view().fd(c); }
    uint32_t bk(uint32_t c) const { return view().bk(c); }
    void setFd(uint32_t c, uint32_t v) { view().setFd(c, v); }
    void setBk(uint32_t c, uint32_t v) { view().setBk(c, v); }
    bool inUse(uint32_t c) const { return (sizeWord(c + chunkSize(c)) & kPrevInUse) != 0; }
    void setInUseAt(uint32_t c) { setSizeWord(c, sizeWord(c) | kPrevInUse); }
    char* toUser(uint32_t c) { return m_region + c + 8; }
    uint32_t toChunk(const void* p) const;

    void unlink(uint32_t c) { view().unlink(c); }
    void putFrontOfUnsorted(uint32_t c) { view().putFrontOfUnsorted(c); }
    void makeOnlyUnsorted(uint32_t c) { view().makeOnlyUnsorted(c); }
    uint32_t split(uint32_t c, uint32_t nb) { return view().split(c, nb); }
    void markBin(uint32_t index) { m_binMap[index >> 5] |= 1u << (index & 31); }
    // After the last chunk of a bin was taken (its new last chunk is `last`):
    // a bin left empty loses its bit at once, so that the bin-map search does
    // not find it empty later. Without a branch: whether it emptied is not
    // predictable. The search copes with bits left behind by other unlinks.
    void clearBinWhenEmpty(uint32_t index, uint32_t last) {
        m_binMap[index >> 5] &= ~(static_cast<uint32_t>(last == binAt(index)) << (index & 31));
    }
    void placeInBin(uint32_t c, uint32_t size);
    // The hot paths come in two copies: with the consistency hooks (run
    // while checking is enabled) and without them, chosen once per call.
    template <bool kChecks>
    uint32_t allocBottom(uint32_t nb);
    template <bool kChecks>
    uint32_t allocSmallFromBins(uint32_t nb);
    uint32_t allocLargeFromBins(uint32_t nb);
    uint32_t searchBinMap(uint32_t nb, uint32_t index);
    uint32_t allocFromTop(uint32_t nb);
    uint32_t useTop(uint32_t nb);
    uint32_t sysMalloc(uint32_t nb, bool exact);
    int64_t moreCore(int64_t increment);
    int sysTrim();
    template <bool kChecks>
    void freeChunk(uint32_t c);

    // Path hooks (active while checking is enabled). The test of the switch
    // is inline and the walk out of line, so the hot paths stay small.
    void checkFreeChunk(uint32_t c) const {
        if (checksEnabled()) {
            verifyFreeChunk(c);
        }
    }
    void checkInUseChunk(uint32_t c) const {
        if (checksEnabled()) {
            verifyInUseChunk(c);
        }
    }
    void checkMallocedChunk(uint32_t c, uint32_t nb) const {
        if (checksEnabled()) {
            verifyMallocedChunk(c, nb);
        }
    }
    void verifyFreeChunk(uint32_t c) const;
    void verifyInUseChunk(uint32_t c) const;
    void verifyMallocedChunk(uint32_t c, uint32_t nb) const;
    bool chunkLooksSane(uint32_t c, const char** problem) const;
    bool fail(const char* problem, uint32_t c) const;

    char* m_region = nullptr;  // bin array at the region's start
    uint32_t m_regionLength = 0;
    uint32_t m_break = 0;  // offset of the break
    uint32_t m_claimable = 0;
    uint32_t m_claimed = 0;
    uint32_t m_usedBytes = 0;
    uint32_t m_usedChunks = 0;
    uint32_t m_peakUsedBytes = 0;
    uint32_t m_maxFast = kMaxFast;  // bit 0: something freed; bit 1: fast bins hold chunks
    uint32_t m_fastBins[kFastBinCount] = {};
    uint32_t m_top = binAt(1);
    uint32_t m_lastRemainder = 0;
    uint32_t m_binMap[3] = {};
    const char* m_name = "heap";
};

}  // namespace Memory
