// Consistency checks of the general heap: the quick ones run on every
// allocation and release while checking is enabled, the full walk runs on
// validation.

#include <algorithm>
#include <vector>

#include "core/memory/GeneralAllocatorBase.h"
#include "core/memory/MemoryCheck.h"

namespace Memory {

namespace {
// 1552 - 8 = 1544: a chunk starts 8 bytes before its user memory, so the first block's memory
// begins exactly behind the bin headers.
constexpr uint32_t kFirstChunk = tGeneralAllocatorBase::kRegionHeaderBytes - 8;
}

// Returns false in every case, so that checkMallocState can report and leave in one statement. The
// offset need not be a chunk: bin headers and the break are passed too.
bool tGeneralAllocatorBase::fail(const char* problem, uint32_t c) const {
    reportCorruption(m_name, problem, m_region + c);
    return false;
}

// Reports nothing itself; it sets the problem text only when it returns false. The range test
// comes first, so the size word is read only at an offset up to the top chunk.
bool tGeneralAllocatorBase::chunkLooksSane(uint32_t c, const char** problem) const {
    if (c < kFirstChunk || (c & 7) != 0 || c > m_top) {
        *problem = "chunk outside the claimed part";
        return false;
    }
    uint32_t word = sizeWord(c);
    uint32_t size = word & ~7u;
    if ((word & 4) != 0 || size < kMinChunk) {
        *problem = "chunk size is not a multiple of 8 of at least 16";
        return false;
    }
    // The sum needs 64 bits: at 1544 a damaged size of 0xFFFFFFF8 would wrap to 1536 and pass.
    // Ending exactly at the top chunk is allowed.
    if (c != m_top && uint64_t{c} + size > m_top) {
        *problem = "chunk runs into the top chunk";
        return false;
    }
    return true;
}

void tGeneralAllocatorBase::verifyInUseChunk(uint32_t c) const {
    const char* problem = nullptr;
    // The top chunk would pass chunkLooksSane, so it is turned away separately.
    if (c == m_top) {
        fail("block is the top chunk", c);
        return;
    }
    if (!chunkLooksSane(c, &problem)) {
        fail(problem, c);
        return;
    }
    if (!inUse(c)) {
        fail("block is not in use (released twice?)", c);
        return;
    }
    uint32_t size = chunkSize(c);
    // Chunks in fast bins still look in use, so the test above does not notice them. Sizes 16 to
    // 64 map to indexes 0 to 6; only the list's head is compared, so the cost stays constant.
    if (size <= kMaxFast && m_fastBins[size / 8 - 2] == c) {
        fail("block is already in a fast bin (released twice?)", c);
        return;
    }
    if ((sizeWord(c) & kPrevInUse) == 0) {
        uint32_t previous = prevSize(c);
        // The bound keeps the step back from landing before the first chunk: for a chunk at 1600
        // the tag may be at most 56.
        if (previous > c - kFirstChunk || chunkSize(c - previous) != previous) {
            fail("boundary tag of the free chunk before does not match", c);
        }
    }
}

void tGeneralAllocatorBase::verifyFreeChunk(uint32_t c) const {
    const char* problem = nullptr;
    if (!chunkLooksSane(c, &problem)) {
        fail(problem, c);
        return;
    }
    uint32_t size = chunkSize(c);
    uint32_t next = c + size;
    // A chunk's own flag describes its predecessor; its own state and the copy of its size are
    // kept in the chunk behind it.
    if ((sizeWord(c) & kPrevInUse) == 0) {
        fail("free chunk follows another free chunk", c);
    } else if ((sizeWord(next) & kPrevInUse) != 0) {
        fail("free chunk is marked in use", c);
    } else if (prevSize(next) != size) {
        fail("free chunk's size is not repeated at its end", c);
    } else if (next != m_top && !inUse(next)) {
        fail("free chunk precedes another free chunk", c);
    }
}

void tGeneralAllocatorBase::verifyMallocedChunk(uint32_t c, uint32_t nb) const {
    verifyInUseChunk(c);
    // nb is a chunk size, header included. A larger chunk is accepted.
    if (chunkSize(c) < nb) {
        fail("block is smaller than requested", c);
    }
}

bool tGeneralAllocatorBase::checkMallocState() const {
    if (m_region == nullptr) {
        return true;
    }
    // With 4096 bytes claimed the break must be at 5648, and the top chunk must end at 5640.
    if (m_claimed > m_claimable || m_break != kRegionHeaderBytes + m_claimed) {
        return fail("break and claimed size disagree", m_break);
    }
    if (!hasTopChunk()) {
        if (m_claimed != 0) {
            return fail("memory claimed without a top chunk", m_break);
        }
        return true;
    }

    // Walk every chunk up to the top chunk.
    std::vector<uint32_t> chunks;
    // The walk only moves upward, so both lists come out sorted, as the binary searches below
    // require.
    std::vector<uint32_t> freeChunks;
    uint32_t c = kFirstChunk;
    const char* problem = nullptr;
    // Ends even on damaged data, because chunkLooksSane rejects sizes below 16 before each step.
    while (c < m_top) {
        if (!chunkLooksSane(c, &problem)) {
            return fail(problem, c);
        }
        uint32_t size = chunkSize(c);
        uint32_t next = c + size;
        chunks.push_back(c);
        if ((sizeWord(next) & kPrevInUse) == 0) {
            if ((sizeWord(c) & kPrevInUse) == 0) {
                return fail("two free chunks side by side", c);
            }
            if (prevSize(next) != size) {
                return fail("free chunk's size is not repeated at its end", c);
            }
            freeChunks.push_back(c);
        }
        c = next;
    }
    if (c != m_top) {
        return fail("chunk walk does not end at the top chunk", c);
    }
    if ((sizeWord(m_top) & kPrevInUse) == 0) {
        return fail("top chunk does not say its predecessor is in use", m_top);
    }
    if (uint64_t{m_top} + chunkSize(m_top) + 8 != m_break) {
        return fail("top chunk does not end 8 bytes below the break", m_top);
    }

    // Every free chunk is in exactly one bin and every bin holds free chunks
    // of its own sizes.
    uint32_t binned = 0;
    // No chunk may be listed twice, so a list with more steps than there are free chunks must run
    // in a circle.
    uint32_t limit = static_cast<uint32_t>(freeChunks.size()) + 1;
    for (uint32_t i = 1; i < kBinCount; ++i) {
        uint32_t bin = binAt(i);
        uint32_t previousSize = 0xFFFFFFFFu;
        uint32_t steps = 0;
        for (uint32_t f = fd(bin); f != bin; f = fd(f)) {
            if (++steps > limit) {
                return fail("bin list does not close", bin);
            }
            if (!std::binary_search(freeChunks.begin(), freeChunks.end(), f)) {
                return fail("bin holds a chunk that is not free", f);
            }
            if (bk(fd(f)) != f || fd(bk(f)) != f) {
                return fail("bin links do not match", f);
            }
            uint32_t size = chunkSize(f);
            // Bin 1 takes free chunks of any size and needs no map bit. Bins 2 to 31 hold one size
            // each, 16 to 248.
            if (i >= 2 && i < 32 && size != 8 * i) {
                return fail("small bin holds a chunk of another size", f);
            }
            if (i >= 32) {
                if (getLargeBinIndex(size) != i) {
                    return fail("large bin holds a chunk of another size", f);
                }
                // Sizes must not grow along the forward links; equal sizes may follow each other.
                if (size > previousSize) {
                    return fail("large bin is not sorted", f);
                }
                previousSize = size;
            }
            // Checked in one direction only, since the bin-map search copes with bits left set for
            // empty bins.
            if (i >= 2 && (m_binMap[i >> 5] & (1u << (i & 31))) == 0) {
                return fail("non-empty bin is missing from the bin map", bin);
            }
            ++binned;
        }
    }
    // Every listed chunk was found free above, so the count shows whether one was left out.
    if (binned != freeChunks.size()) {
        return fail("a free chunk is in no bin", freeChunks.empty() ? m_top : freeChunks[0]);
    }

    // Fast bins hold in-use-looking chunks of their own size.
    bool anyFast = false;
    for (uint32_t i = 0; i < kFastBinCount; ++i) {
        uint32_t steps = 0;
        // Offset 0 lies in the bin headers and can never be a chunk, so it serves as the end mark
        // of these singly linked lists.
        for (uint32_t f = m_fastBins[i]; f != 0; f = fd(f)) {
            anyFast = true;
            if (++steps > chunks.size()) {
                return fail("fast bin list does not end", f);
            }
            if (!std::binary_search(chunks.begin(), chunks.end(), f)) {
                return fail("fast bin holds no chunk", f);
            }
            if (chunkSize(f) != 8 * (i + 2)) {
                return fail("fast bin holds a chunk of another size", f);
            }
            if (!inUse(f)) {
                return fail("fast bin chunk is marked free", f);
            }
        }
    }
    // A set flag with empty fast bins is accepted; only the reverse is an error.
    if (anyFast && (m_maxFast & 2) == 0) {
        return fail("fast bins hold chunks but the flag says none", m_top);
    }
    return true;
}

}  // namespace Memory
