#include "core/memory/GeneralAllocatorBase.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory/MemoryCheck.h"
#include "core/memory/MemorySystem.h"

namespace Memory {

namespace {
constexpr uint32_t kFirstChunk = tGeneralAllocatorBase::kRegionHeaderBytes - 8;
constexpr uint32_t kUnsorted = 16;  // header of bin 1, the unsorted bin

uint32_t roundUp(uint64_t value, uint64_t step) {
    return static_cast<uint32_t>((value + step - 1) / step * step);
}
}  // namespace

uint32_t tGeneralAllocatorBase::chunkSizeFor(uint64_t n) {
    // Anything that does not fit a 32-bit region is refused here rather than
    // wrapping to a tiny chunk.
    if (n > 0xFFFF'FF00u) {
        return 0;
    }
    uint32_t size = static_cast<uint32_t>((n + 11) & ~uint64_t{7});
    return size < kMinChunk ? kMinChunk : size;
}

uint32_t tGeneralAllocatorBase::getLargeBinIndex(uint32_t size) {
    uint32_t x = size >> 8;
    if (x >= 65536) {
        return kBinCount - 1;
    }
    if (x == 0) {
        return size / 8;  // a small size: its own small bin
    }
    uint32_t k = 31 - static_cast<uint32_t>(std::countl_zero(x));
    return 32 + 4 * k + ((size >> (k + 6)) & 3);
}

void tGeneralAllocatorBase::setRegion(char* start, uint32_t length) {
    // Chunk sizes are multiples of 8 counted from the region's start, so the
    // start is kept 8-byte aligned and the length a multiple of 8.
    auto address = reinterpret_cast<uintptr_t>(start);
    uint32_t skip = static_cast<uint32_t>((8 - (address & 7)) & 7);
    if (start == nullptr || length < skip) {
        m_region = nullptr;
        m_regionLength = 0;
        return;
    }
    m_region = start + skip;
    m_regionLength = (length - skip) & ~7u;
}

void tGeneralAllocatorBase::init() {
    for (uint32_t& head : m_fastBins) {
        head = 0;
    }
    m_maxFast = kMaxFast;
    m_top = binAt(1);
    m_lastRemainder = 0;
    m_binMap[0] = m_binMap[1] = m_binMap[2] = 0;
    m_break = kRegionHeaderBytes;
    m_claimed = 0;
    m_usedBytes = 0;
    m_usedChunks = 0;
    if (m_region == nullptr || m_regionLength < kRegionHeaderBytes) {
        m_region = nullptr;
        m_regionLength = 0;
        m_claimable = 0;
        return;
    }
    m_claimable = m_regionLength - kRegionHeaderBytes;
    for (uint32_t i = 0; i < kBinCount; ++i) {
        wr(binAt(i), 0);
        wr(binAt(i) + 4, 0);
        setFd(binAt(i), binAt(i));
        setBk(binAt(i), binAt(i));
    }
    // The unused words before the first chunk, so that a walk of a heap that
    // has never grown sees a chunk of size 0.
    wr(kFirstChunk, 0);
    wr(kFirstChunk + 4, 0);
}

void tGeneralAllocatorBase::purge() {
    m_break = kRegionHeaderBytes;
    m_claimable = m_regionLength >= kRegionHeaderBytes ? m_regionLength - kRegionHeaderBytes : 0;
    m_claimed = 0;
}

uint32_t tGeneralAllocatorBase::topSize() const {
    if (m_region == nullptr) {
        return 0;
    }
    return chunkSize(m_top);
}

uint32_t tGeneralAllocatorBase::toChunk(const void* p) const {
    auto offset = static_cast<uint32_t>(static_cast<const char*>(p) - m_region);
    return (offset & ~7u) - 8;
}

char* tGeneralAllocatorBase::userStartOf(const void* p) const {
    return m_region + toChunk(p) + 8;
}

uint32_t tGeneralAllocatorBase::chunkSizeOf(const void* p) const {
    return chunkSize(toChunk(p));
}

void tGeneralAllocatorBase::placeInBin(uint32_t c, uint32_t size) {
    uint32_t index;
    uint32_t backward;
    uint32_t forward;
    if (size < kSmallLimit) {
        index = size / 8;
        backward = binAt(index);
        forward = fd(backward);
    } else {
        index = getLargeBinIndex(size);
        backward = binAt(index);
        forward = fd(backward);
        if (forward != backward) {
            if (size < chunkSize(bk(backward))) {
                // Smaller than the smallest: at the back.
                forward = backward;
                backward = bk(backward);
            } else {
                while (size < chunkSize(forward)) {
                    forward = fd(forward);
                }
                backward = bk(forward);
            }
        }
    }
    markBin(index);
    setBk(c, backward);
    setFd(c, forward);
    setBk(forward, c);
    setFd(backward, c);
}

char* tGeneralAllocatorBase::allocChunk(uint32_t n, bool fromTop) {
    if (m_region == nullptr || n > m_claimable) {
        return nullptr;
    }
    // The claimable size keeps n far below the 32-bit limit, so the chunk
    // size needs no overflow test here.
    uint32_t nb = std::max((n + 11) & ~7u, kMinChunk);
    uint32_t c;
    if (fromTop) {
        c = allocFromTop(nb);
    } else if (!checksEnabled()) {
        c = allocBottom<false>(nb);
        return c != 0 ? toUser(c) : nullptr;
    } else {
        c = allocBottom<true>(nb);
    }
    if (c == 0) {
        return nullptr;
    }
    checkMallocedChunk(c, nb);
    return toUser(c);
}

template <bool kChecks>
uint32_t tGeneralAllocatorBase::allocBottom(uint32_t nb) {
    const tView r = view();
    if ((m_maxFast & 1) == 0) {
        return useTop(nb);
    }
    if (nb < kSmallLimit) {
        // The fast bin's first chunk, or 0 for a request above the fast
        // sizes. The compiler tests the size on its own first, which is
        // known at once; forcing a single test measured slower.
        uint32_t fastIndex = std::min(nb / 8 - 2, kFastBinCount - 1);
        uint32_t fast = m_fastBins[fastIndex] & (nb <= kMaxFast ? ~0u : 0u);
        if (fast != 0) {
            m_fastBins[fastIndex] = r.fd(fast);
            return fast;
        }
        uint32_t index = nb / 8;
        uint32_t bin = binAt(index);
        uint32_t victim = r.bk(bin);
        if (victim != bin) {
            // The last chunk of its bin: its backward neighbour becomes the last.
            uint32_t backward = r.bk(victim);
            r.setBk(bin, backward);
            r.setFd(backward, bin);
            clearBinWhenEmpty(index, backward);
            r.setInUseAt(victim + nb);
            return victim;
        }
        return allocSmallFromBins<kChecks>(nb);
    }
    return allocLargeFromBins(nb);
}

// A small request that found neither a fast chunk nor its own small bin
// filled: the unsorted bin is sorted (handing out an exact fit or the last
// remainder on the way), then the bin map leads to a bigger chunk.
template <bool kChecks>
uint32_t tGeneralAllocatorBase::allocSmallFromBins(uint32_t nb) {
    // Every store into the region goes through a char pointer, after which
    // the compiler reloads any field of the heap it reads again; each such
    // reload waits for the store before it. The small bins' map word and the
    // last remainder are therefore kept in locals for the whole request, and
    // a chunk's links are read from memory once.
    const tView r = view();
    uint32_t smallMap = m_binMap[0];
    const uint32_t lastRemainder = m_lastRemainder;
    uint32_t victim = r.bk(kUnsorted);
    while (victim != kUnsorted) {
        uint32_t size = r.chunkSize(victim);
        // The taken chunk is the unsorted bin's last: unlinking it needs only
        // its backward link.
        uint32_t backward = r.bk(victim);
        // One test instead of a chain of them: which way it goes is not
        // predictable, and every part is safe to evaluate.
        if ((backward == kUnsorted) & (victim == lastRemainder) & (size > nb + kMinChunk)) {
            uint32_t remainder = r.split(victim, nb);
            m_lastRemainder = remainder;
            r.makeOnlyUnsorted(remainder);
            m_binMap[0] = smallMap;
            return victim;
        }
        r.setBk(kUnsorted, backward);
        r.setFd(backward, kUnsorted);
        if (size == nb) {
            r.setInUseAt(victim + size);
            m_binMap[0] = smallMap;
            return victim;
        }
        if constexpr (kChecks) {
            checkFreeChunk(victim);
        }
        if (size < kSmallLimit) {
            smallMap |= 1u << (size / 8);
            r.linkFront(binAt(size / 8), victim);
        } else {
            // A large bin: its map bit lies in the other words.
            placeInBin(victim, size);
        }
        victim = backward;
    }

    // The small bins above the request's own, through the local map word;
    // bins found empty lose their bit.
    uint32_t bin = nb / 8 + 1;
    uint32_t bits = bin < 32 ? smallMap & (~0u << bin) : 0;
    while (bits != 0) {
        bin = static_cast<uint32_t>(std::countr_zero(bits));
        uint32_t header = binAt(bin);
        uint32_t taken = r.bk(header);
        if (taken == header) {
            smallMap &= ~(1u << bin);
            bits &= bits - 1;
            continue;
        }
        // The bin's last chunk.
        uint32_t backward = r.bk(taken);
        r.setBk(header, backward);
        r.setFd(backward, header);
        smallMap &= ~(static_cast<uint32_t>(backward == header) << bin);
        m_binMap[0] = smallMap;
        // Whether the chunk is handed out whole or split is known only once
        // its size has arrived, late and unpredictably, so both are done
        // without a branch: when it goes out whole, the remainder is bin 0
        // (whose links stay 0 and whose other words are not used) and the
        // unsorted bin stays empty.
        uint32_t word = r.sizeWord(taken);
        uint32_t size = word & ~7u;
        uint32_t splits = static_cast<uint32_t>(size - nb < kMinChunk) - 1;  // 0 when whole
        uint32_t rest = (size - nb) & splits;
        uint32_t remainder = (taken + nb) & splits;
        uint32_t next = taken + size;
        r.setSizeWord(taken, (size - rest) | (word & kPrevInUse));
        r.setSizeWord(next, r.sizeWord(next) | (kPrevInUse & ~splits));
        r.setSizeWord(remainder, rest | kPrevInUse);
        r.wrField(remainder, rest, rest);
        uint32_t unsorted = remainder | (kUnsorted & ~splits);
        r.setFd(kUnsorted, unsorted);
        r.setBk(kUnsorted, unsorted);
        r.setFd(remainder, kUnsorted & splits);
        r.setBk(remainder, kUnsorted & splits);
        m_lastRemainder = remainder | (lastRemainder & ~splits);
        return taken;
    }
    m_binMap[0] = smallMap;
    // Nothing in the small bins: the large ones, or the top chunk.
    return searchBinMap(nb, 31);
}

uint32_t tGeneralAllocatorBase::allocLargeFromBins(uint32_t nb) {
    uint32_t index = getLargeBinIndex(nb);
    if ((m_maxFast & 2) != 0) {
        mallocConsolidate();
    }
    for (uint32_t victim = bk(kUnsorted); victim != kUnsorted; victim = bk(kUnsorted)) {
        uint32_t size = chunkSize(victim);
        unlink(victim);
        if (size == nb) {
            setInUseAt(victim + size);
            return victim;
        }
        checkFreeChunk(victim);
        placeInBin(victim, size);
    }

    uint32_t bin = binAt(index);
    uint32_t first = fd(bin);
    if (first != bin && chunkSize(first) >= nb) {
        uint32_t victim = bk(bin);
        while (chunkSize(victim) < nb) {
            victim = bk(victim);
        }
        unlink(victim);
        uint32_t size = chunkSize(victim);
        if (size - nb < kMinChunk) {
            setInUseAt(victim + size);
        } else {
            makeOnlyUnsorted(split(victim, nb));
        }
        return victim;
    }
    return searchBinMap(nb, index);
}

// The bin map leads to the next non-empty bin above the request's own bin.
uint32_t tGeneralAllocatorBase::searchBinMap(uint32_t nb, uint32_t index) {
    const tView r = view();
    for (uint32_t bin = index + 1; bin < kBinCount;) {
        uint32_t word = m_binMap[bin >> 5] >> (bin & 31);
        if (word == 0) {
            bin = (bin | 31) + 1;
            continue;
        }
        bin += static_cast<uint32_t>(std::countr_zero(word));
        uint32_t header = binAt(bin);
        uint32_t victim = r.bk(header);
        if (victim == header) {
            m_binMap[bin >> 5] &= ~(1u << (bin & 31));
            ++bin;
            continue;
        }
        // The bin's last chunk.
        uint32_t backward = r.bk(victim);
        r.setBk(header, backward);
        r.setFd(backward, header);
        clearBinWhenEmpty(bin, backward);
        uint32_t size = r.chunkSize(victim);
        if (size - nb < kMinChunk) {
            r.setInUseAt(victim + size);
        } else {
            uint32_t remainder = r.split(victim, nb);
            r.makeOnlyUnsorted(remainder);
            if (nb < kSmallLimit) {
                m_lastRemainder = remainder;
            }
        }
        return victim;
    }
    return useTop(nb);
}

uint32_t tGeneralAllocatorBase::useTop(uint32_t nb) {
    uint32_t size = chunkSize(m_top);
    if (size >= nb + kMinChunk) {
        uint32_t victim = m_top;
        uint32_t remainder = victim + nb;
        setSizeWord(victim, nb | (sizeWord(victim) & kPrevInUse));
        setSizeWord(remainder, (size - nb) | kPrevInUse);
        m_top = remainder;
        return victim;
    }
    return sysMalloc(nb, false);
}

uint32_t tGeneralAllocatorBase::sysMalloc(uint32_t nb, bool exact) {
    if (exact) {
        // Claim exactly nb more bytes into the top chunk and hand it back.
        if (nb != 0 && moreCore(nb) >= 0) {
            m_claimed += nb;
            setSizeWord(m_top, (chunkSize(m_top) + nb) | kPrevInUse);
        }
        return m_top;
    }
    if ((m_maxFast & 2) != 0) {
        mallocConsolidate();
        char* retried = allocChunk(nb - 7, false);
        return retried != nullptr ? toChunk(retried) : 0;
    }
    if (!hasTopChunk()) {
        m_top = kFirstChunk;
        setSizeWord(m_top, kPrevInUse);
    }
    uint32_t size = chunkSize(m_top);
    uint32_t claim = roundUp(uint64_t{nb} + kMinChunk - size, kGrowStep);
    if (moreCore(claim) < 0) {
        return 0;
    }
    m_claimed += claim;
    size += claim;
    setSizeWord(m_top, size | kPrevInUse);
    if (size < nb + kMinChunk) {
        return 0;
    }
    return useTop(nb);
}

int64_t tGeneralAllocatorBase::moreCore(int64_t increment) {
    int64_t old = m_break;
    if (increment >= 0) {
        if (old + increment > int64_t{kRegionHeaderBytes} + m_claimable) {
            vkPrintMemory(static_cast<eDisplayLevel>(4), static_cast<eBlockFilterType>(0), nullptr);
            return -1;
        }
    } else if (old + increment < int64_t{kRegionHeaderBytes}) {
        return -1;
    }
    m_break = static_cast<uint32_t>(old + increment);
    return old;
}

int tGeneralAllocatorBase::sysTrim() {
    uint32_t size = chunkSize(m_top);
    int64_t extra = (int64_t{(size + 4079) / kGrowStep} - 1) * kGrowStep;
    if (extra <= 0 || m_break != m_top + size + 8) {
        return 0;
    }
    moreCore(-extra);
    m_claimed -= static_cast<uint32_t>(extra);
    setSizeWord(m_top, (size - static_cast<uint32_t>(extra)) | kPrevInUse);
    return 1;
}

char* tGeneralAllocatorBase::internalAlloc(uint32_t n, bool fromTop) {
    return noteHandedOut(allocChunk(n, fromTop));
}

char* tGeneralAllocatorBase::internalAlloc(uint32_t n, int alignment, int offset) {
    return noteHandedOut(allocAlignedChunk(n, alignment, offset));
}

char* tGeneralAllocatorBase::noteHandedOut(char* block) {
    if (block != nullptr) {
        m_usedBytes += chunkSizeOf(block);
        ++m_usedChunks;
        m_peakUsedBytes = std::max(m_peakUsedBytes, m_usedBytes);
    }
    return block;
}

void tGeneralAllocatorBase::internalFree(char* p) {
    if (p == nullptr || m_region == nullptr) {
        return;
    }
    const uint32_t size = chunkSizeOf(p);
    m_usedBytes = size < m_usedBytes ? m_usedBytes - size : 0;
    m_usedChunks = m_usedChunks > 0 ? m_usedChunks - 1 : 0;
    if (checksEnabled()) {
        freeChunk<true>(toChunk(p));
    } else {
        freeChunk<false>(toChunk(p));
    }
}

template <bool kChecks>
void tGeneralAllocatorBase::freeChunk(uint32_t c) {
    const tView r = view();
    if constexpr (kChecks) {
        checkInUseChunk(c);
    }
    uint32_t word = r.sizeWord(c);
    uint32_t size = word & ~7u;
    if (size <= kMaxFast) {
        m_maxFast |= 3;
        uint32_t& head = m_fastBins[size / 8 - 2];
        r.setFd(c, head);
        head = c;
    } else {
        m_maxFast |= 1;
        // Whether a neighbour is free depends on memory just read, often from
        // far away, so a branch on it is mispredicted half the time and only
        // found out late. Both merges are therefore done without branches: a
        // neighbour in use is replaced by bin 0 at offset 0, which never holds
        // a chunk and links to itself, so that unlinking it changes nothing.
        // Everything about the next chunk is read before any link changes;
        // unlinking writes only links, never a size word read here.
        uint32_t next = c + size;
        if (next != m_top) {
            uint32_t nextSize = r.chunkSize(next);
            // All ones when the neighbour is free, else 0 (the offset of bin
            // 0): masks rather than conditions, which the compiler would turn
            // back into branches.
            uint32_t nextFree = (r.sizeWord(next + nextSize) & kPrevInUse) - 1;
            uint32_t previousFree = (word & kPrevInUse) - 1;
            uint32_t previous = r.prevSize(c) & previousFree;
            c -= previous;
            size += previous;
            r.unlink(c & previousFree);
            // The next chunk's links are read whether it is free or not (they
            // lie inside the claimed part either way) and masked afterwards,
            // so that reading them need not wait for the word that says
            // whether it is free: that word lies a whole chunk further on.
            uint32_t nextForward = r.fd(next) & nextFree;
            uint32_t nextBackward = r.bk(next) & nextFree;
            r.setSizeWord(next, nextSize);
            r.setBk(nextForward, nextBackward);
            r.setFd(nextBackward, nextForward);
            size += nextSize & nextFree;
            r.setSizeWord(c, size | kPrevInUse);
            r.wrField(c, size, size);
            r.putFrontOfUnsorted(c);
            if constexpr (kChecks) {
                checkFreeChunk(c);
            }
        } else {
            if ((word & kPrevInUse) == 0) {
                uint32_t previous = r.prevSize(c);
                c -= previous;
                size += previous;
                r.unlink(c);
            }
            size += r.chunkSize(m_top);
            r.setSizeWord(c, size | kPrevInUse);
            m_top = c;
        }
        if (size >= kConsolidateThreshold) {
            if ((m_maxFast & 2) != 0) {
                mallocConsolidate();
            }
            if (r.chunkSize(m_top) >= kTrimThreshold) {
                sysTrim();
            }
        }
    }
    if ((word & kTopTaken) != 0) {
        mallocConsolidate();
    }
}

void tGeneralAllocatorBase::mallocConsolidate() {
    if (m_region == nullptr) {
        return;
    }
    m_maxFast &= ~2u;
    for (uint32_t& head : m_fastBins) {
        uint32_t chunk = head;
        head = 0;
        while (chunk != 0) {
            uint32_t following = fd(chunk);
            uint32_t c = chunk;
            uint32_t word = sizeWord(c);
            uint32_t size = word & ~7u;
            uint32_t next = c + size;
            if ((word & kPrevInUse) == 0) {
                uint32_t previous = prevSize(c);
                c -= previous;
                size += previous;
                unlink(c);
            }
            if (next != m_top) {
                uint32_t nextSize = chunkSize(next);
                bool nextInUse = (sizeWord(next + nextSize) & kPrevInUse) != 0;
                if (!nextInUse) {
                    size += nextSize;
                    unlink(next);
                } else {
                    setSizeWord(next, sizeWord(next) & ~kPrevInUse);
                }
                putFrontOfUnsorted(c);
                setSizeWord(c, size | kPrevInUse);
                wr(c + size, size);
            } else {
                size += chunkSize(m_top);
                setSizeWord(c, size | kPrevInUse);
                m_top = c;
            }
            chunk = following;
        }
    }
}

uint32_t tGeneralAllocatorBase::allocFromTop(uint32_t nb) {
    mallocConsolidate();
    uint32_t size = hasTopChunk() ? chunkSize(m_top) : 0;
    if (size != 0 && uint64_t{m_claimable - m_claimed} + size >= uint64_t{nb} + 32) {
        uint32_t top = sysMalloc(m_claimable - m_claimed, true);
        size = chunkSize(top);
        uint32_t low = size - nb - kMinChunk;
        uint32_t block = top + low;
        uint32_t newTop = block + nb;
        setSizeWord(top, low | (sizeWord(top) & kPrevInUse));
        setSizeWord(block, nb | kPrevInUse);
        setSizeWord(newTop, kMinChunk | kPrevInUse);
        m_top = newTop;
        freeChunk<true>(top);
        setSizeWord(block, sizeWord(block) | kTopTaken);
        return block;
    }

    // No room at the top: the highest free chunk that can give up its end.
    uint32_t best = 0;
    for (uint32_t c = kFirstChunk; c < m_top;) {
        uint32_t chunk = chunkSize(c);
        if (chunk == 0) {
            break;
        }
        uint32_t next = c + chunk;
        if (next > m_top) {
            break;
        }
        if ((sizeWord(next) & kPrevInUse) == 0 && chunk >= nb + kMinChunk) {
            best = c;
        }
        c = next;
    }
    if (best != 0) {
        uint32_t chunk = chunkSize(best);
        unlink(best);
        uint32_t block = best + chunk - nb;
        setSizeWord(best, (chunk - nb) | (sizeWord(best) & kPrevInUse));
        setSizeWord(block, nb | kPrevInUse);
        setInUseAt(best + chunk);
        freeChunk<true>(best);
        setSizeWord(block, sizeWord(block) | kTopTaken);
        return block;
    }
    return allocBottom<true>(nb);
}

char* tGeneralAllocatorBase::allocAlignedChunk(uint32_t n, int alignment, int offset) {
    if (m_region == nullptr) {
        return nullptr;
    }
    bool fromTop = alignment < 0;
    uint64_t a = alignment < 0 ? uint64_t(-int64_t{alignment}) : uint64_t(alignment);
    if (offset == 0 && a <= 8) {
        return allocChunk(n, fromTop);
    }
    if (a < 16) {
        a = 16;
    }
    a = std::bit_ceil(a);
    // A negative offset or an alignment beyond the region can never be met.
    if (offset < 0 || a > m_claimable) {
        return nullptr;
    }
    auto off = static_cast<uint64_t>(offset);
    // An offset that is no multiple of 8 puts the returned address inside the
    // chunk's user memory; the chunk must then also cover that shift.
    uint64_t shift = (0 - off) & 7;
    uint64_t covered = uint64_t{n} + (off > shift ? off : shift);
    uint32_t nb = chunkSizeFor(covered);
    if (nb == 0 || uint64_t{nb} + a + 16 > m_claimable) {
        return nullptr;
    }
    char* m = allocChunk(static_cast<uint32_t>(nb + a + 16), fromTop);
    if (m == nullptr) {
        return nullptr;
    }
    uint32_t chunk = toChunk(m);
    auto mAddress = reinterpret_cast<uintptr_t>(m);
    uintptr_t u = mAddress;
    if ((mAddress + off) % a != 0) {
        u = (mAddress + off + a - 1) / a * a - off;
        if (((u & ~uintptr_t{7}) - mAddress) < 16) {
            u += a;
        }
        auto lead = static_cast<uint32_t>((u & ~uintptr_t{7}) - mAddress);
        uint32_t word = sizeWord(chunk);
        uint32_t mark = word & kTopTaken;
        uint32_t aligned = chunk + lead;
        setSizeWord(aligned, ((word & ~7u) - lead) | kPrevInUse | mark);
        setSizeWord(chunk, lead | (word & kPrevInUse) | mark);
        freeChunk<true>(chunk);
        // Releasing the lead wrote the block's size word without its flags.
        setSizeWord(aligned, sizeWord(aligned) | mark);
        chunk = aligned;
    }
    uint32_t word = sizeWord(chunk);
    uint32_t size = word & ~7u;
    if (size > nb + kMinChunk) {
        uint32_t rest = chunk + nb;
        setSizeWord(rest, (size - nb) | kPrevInUse | (word & kTopTaken));
        setSizeWord(chunk, nb | (word & (kPrevInUse | kTopTaken)));
        freeChunk<true>(rest);
    }
    checkMallocedChunk(chunk, nb);
    return reinterpret_cast<char*>(u);
}

tMallInfo tGeneralAllocatorBase::getMallInfo() const {
    tMallInfo info{};
    if (m_region == nullptr) {
        return info;
    }
    // Every walk is bounded by the number of chunks the claimed part could
    // hold, so a corrupted list cannot hang the statistics.
    uint32_t limit = m_claimed / kMinChunk + 1;
    for (uint32_t head : m_fastBins) {
        for (uint32_t c = head, steps = 0; c != 0 && steps < limit; c = fd(c), ++steps) {
            ++info.fastChunks;
            info.fastBytes += chunkSize(c);
        }
    }
    uint32_t binned = 0;
    uint32_t binnedBytes = 0;
    for (uint32_t i = 1; i < kBinCount; ++i) {
        uint32_t bin = binAt(i);
        uint32_t steps = 0;
        for (uint32_t c = bk(bin); c != bin && steps < limit; c = bk(c), ++steps) {
            ++binned;
            binnedBytes += chunkSize(c);
        }
    }
    info.claimed = m_claimed;
    info.topSize = chunkSize(m_top);
    info.freeChunks = binned + 1;
    info.freeBytes = info.topSize + info.fastBytes + binnedBytes;
    info.usedBytes = m_claimed - info.freeBytes;
    return info;
}

uint32_t tGeneralAllocatorBase::largestBinnedChunk() const {
    uint32_t largest = 0;
    if (m_region == nullptr) {
        return 0;
    }
    uint32_t limit = m_claimed / kMinChunk + 1;
    for (uint32_t head : m_fastBins) {
        for (uint32_t c = head, steps = 0; c != 0 && steps < limit; c = fd(c), ++steps) {
            largest = std::max(largest, chunkSize(c));
        }
    }
    for (uint32_t i = 1; i < kBinCount; ++i) {
        uint32_t bin = binAt(i);
        uint32_t steps = 0;
        for (uint32_t c = fd(bin); c != bin && steps < limit; c = fd(c), ++steps) {
            largest = std::max(largest, chunkSize(c));
        }
    }
    return largest;
}

int tGeneralAllocatorBase::getEnds(const void* p, const char*& begin, const char*& end) const {
    begin = nullptr;
    end = nullptr;
    if (m_region == nullptr) {
        return 0;
    }
    auto offset = static_cast<uint64_t>(static_cast<const char*>(p) - m_region);
    for (uint32_t c = kFirstChunk; c < m_top;) {
        uint32_t size = chunkSize(c);
        if (size == 0) {
            return 0;
        }
        if (uint64_t{c} + size > offset) {
            begin = m_region + c + 16;
            end = m_region + c + size;
            return static_cast<int>(sizeWord(c + size) & kPrevInUse);
        }
        c += size;
    }
    return 0;
}

}  // namespace Memory
