/*
 * Serves a request by rounding its size, trying the free list for that size, then carving fresh
 * space from a segment; sizes above the pooled limit go to the host directly. Deallocate repeats
 * the rounding to find the way back, so callers must pass the size they allocated with. Block
 * headers, present in walkable pools and on outside blocks, hold the rounded size and an allocated
 * bit. The walk functions step through segments by that size, skip blocks whose bit is clear, and
 * then follow the outside list.
 */
#include "ui/vex/MORPA_PoolManager.h"

#include <cstring>
#include <new>

#include "ui/vex/VexUserFunctions.h"

namespace {

// Header of a block in a walkable pool. The size is the block's rounded
// payload size; it stays readable while the block is free.
struct BlockHeader {
    uint64_t sizeAndAllocated;
    void* next;
};
static_assert(sizeof(BlockHeader) == kVexBlockHeaderSize);

constexpr uint64_t kAllocatedBit = uint64_t{1} << 63;

// Valid only for a payload that has a header; in a pool without them, the bytes before a pooled
// block belong to its neighbour or to the segment.
BlockHeader* HeaderOf(const void* payload) {
    return reinterpret_cast<BlockHeader*>(
        const_cast<unsigned char*>(static_cast<const unsigned char*>(payload)) -
        kVexBlockHeaderSize);
}

void* PayloadOf(BlockHeader* header) {
    return reinterpret_cast<unsigned char*>(header) + kVexBlockHeaderSize;
}

// Works for any granularity above zero, not only powers of two: 20 with 16 gives 35 / 16 * 16 =
// 32, and 0 stays 0.
size_t RoundUp(size_t value, size_t granularity) {
    return (value + granularity - 1) / granularity * granularity;
}

void* HostAllocate(size_t size) {
    return VexHostCall(gVexFuncs.AllocateMemory, static_cast<void*>(nullptr), size);
}

void HostFree(void* p) {
    VexHostCall(gVexFuncs.FreeMemory, p);
}

void HostFreeSized(void* p, size_t size) {
    if (gVexFuncs.FreeMemorySized != nullptr) {
        gVexFuncs.FreeMemorySized(p, size);
    } else {
        HostFree(p);
    }
}

}  // namespace

// Sits at the front of its own host block, with the carved data right behind it. With 8-byte
// pointers and sizes it takes 32 bytes, so the data start keeps a 16-byte alignment of the host's
// memory.
struct MORPA_PoolManager::Segment {
    Segment* older;
    size_t usable;
    size_t free;
    size_t reserved;

    unsigned char* DataStart() { return reinterpret_cast<unsigned char*>(this) + sizeof(Segment); }
    const unsigned char* DataStart() const {
        return reinterpret_cast<const unsigned char*>(this) + sizeof(Segment);
    }
    const unsigned char* CarvedEnd() const { return DataStart() + (usable - free); }
};

// Linked both ways so that Deallocate can unlink a block without searching the list.
struct MORPA_PoolManager::OutsideLinks {
    OutsideLinks* older;
    OutsideLinks* newer;
};

// As this is noexcept, a null result makes the new expression skip the constructor and yield null,
// so the creator must check for it.
void* MORPA_PoolManager::operator new(size_t size) noexcept {
    return HostAllocate(size);
}

void MORPA_PoolManager::operator delete(void* p, size_t size) noexcept {
    HostFreeSized(p, size);
}

MORPA_PoolManager::MORPA_PoolManager(unsigned long segmentSize, unsigned long growSize,
                                     unsigned long minimumBlockSize, unsigned long maxPooledSize,
                                     unsigned char, bool storeSize, unsigned char, bool,
                                     unsigned char, bool)
    : mGrowSize(growSize), mHeaded(storeSize) {
    // Set first because the sizes below are rounded to it. At 16 it equals the header size, so
    // headers and payloads stay at multiples of 16 from the data start.
    mGranularity = mHeaded ? 16 : 8;
    // At least one granule, which leaves room for the link that a headerless pool stores in a free
    // block.
    mMinimumBlockSize =
        RoundUp(minimumBlockSize < mGranularity ? mGranularity : minimumBlockSize, mGranularity);
    mMaxPooledSize = RoundUp(maxPooledSize, mGranularity);
    // Slot 0 is included so that the index is a plain division: a 512-byte limit with granularity
    // 16 gives 33 lists, and 512 uses the last, index 32.
    mFreeListCount = mMaxPooledSize / mGranularity + 1;
    mFreeLists = static_cast<void**>(HostAllocate(mFreeListCount * sizeof(void*)));
    if (mFreeLists != nullptr) {
        for (size_t i = 0; i < mFreeListCount; ++i) {
            mFreeLists[i] = nullptr;
        }
    }
    // Stays null when the host has no memory or the size does not exceed the segment header; Carve
    // then asks for a segment when one is needed.
    mNewestSegment = NewSegment(segmentSize);
}

// Frees the memory of blocks still in use as well, without looking at what they hold, so no
// pointer from this pool may be used afterwards.
MORPA_PoolManager::~MORPA_PoolManager() {
    HostFreeSized(mFreeLists, mFreeListCount * sizeof(void*));
    while (mNewestSegment != nullptr) {
        Segment* older = mNewestSegment->older;
        HostFree(mNewestSegment);
        mNewestSegment = older;
    }
    while (mOutside != nullptr) {
        OutsideLinks* older = mOutside->older;
        HostFree(mOutside);
        mOutside = older;
    }
}

MORPA_PoolManager::Segment* MORPA_PoolManager::NewSegment(size_t size) {
    if (size <= sizeof(Segment)) {
        return nullptr;
    }
    void* memory = HostAllocate(size);
    if (memory == nullptr) {
        return nullptr;
    }
    Segment* segment = new (memory) Segment{};
    segment->older = nullptr;
    segment->usable = size - sizeof(Segment);
    segment->free = segment->usable;
    return segment;
}

// Allocate and Deallocate share this rounding, which puts a freed block on the list that a later
// request searches. With granularity and minimum both 16, 0 gives 16 and 20 gives 32.
size_t MORPA_PoolManager::ToNextValidSize(size_t size) const {
    const size_t rounded = RoundUp(size, mGranularity);
    return rounded < mMinimumBlockSize ? mMinimumBlockSize : rounded;
}

// Expects a size already rounded by ToNextValidSize: 48 with granularity 16 is list 3. The block
// freed last comes out first, and setting its allocated bit is left to Allocate.
void* MORPA_PoolManager::ConsumeFreeBlockBySize(size_t size) {
    const size_t index = size / mGranularity;
    if (mFreeLists == nullptr || index >= mFreeListCount || mFreeLists[index] == nullptr) {
        return nullptr;
    }
    void* block = mFreeLists[index];
    if (mHeaded) {
        mFreeLists[index] = HeaderOf(block)->next;
        HeaderOf(block)->next = nullptr;
    } else {
        std::memcpy(&mFreeLists[index], block, sizeof(void*));
    }
    --mFreeBlocks;
    return block;
}

void MORPA_PoolManager::AddFreeBlockBySize(void* p, size_t size) {
    const size_t index = size / mGranularity;
    if (mFreeLists == nullptr || index >= mFreeListCount) {
        return;
    }
    if (mHeaded) {
        HeaderOf(p)->next = mFreeLists[index];
        // Stored without the allocated bit, which marks the block free while its size still lets a
        // walk step over it.
        HeaderOf(p)->sizeAndAllocated = size;
    } else {
        std::memcpy(p, &mFreeLists[index], sizeof(void*));
    }
    mFreeLists[index] = p;
    ++mFreeBlocks;
}

void* MORPA_PoolManager::Carve(size_t blockBytes) {
    // First fit from the newest segment back, so space left at the end of older segments still
    // serves small blocks.
    for (Segment* segment = mNewestSegment; segment != nullptr; segment = segment->older) {
        if (segment->free >= blockBytes) {
            unsigned char* block = segment->DataStart() + (segment->usable - segment->free);
            segment->free -= blockBytes;
            return block;
        }
    }
    // A request larger than a grow segment still gets a segment of its own.
    size_t size = mGrowSize;
    // The segment header counts too: at 32 bytes, it keeps a 1000-byte block from fitting a
    // 1024-byte grow segment, so 1032 bytes are requested.
    if (size < blockBytes + sizeof(Segment)) {
        size = blockBytes + sizeof(Segment);
    }
    Segment* segment = NewSegment(size);
    if (segment == nullptr) {
        return nullptr;
    }
    segment->older = mNewestSegment;
    mNewestSegment = segment;
    unsigned char* block = segment->DataStart();
    segment->free -= blockBytes;
    return block;
}

void* MORPA_PoolManager::Allocate(size_t size) {
    const size_t rounded = ToNextValidSize(size);
    if (rounded <= mMaxPooledSize) {
        void* block = ConsumeFreeBlockBySize(rounded);
        if (block == nullptr) {
            void* memory = Carve(rounded + (mHeaded ? kVexBlockHeaderSize : 0));
            if (memory == nullptr) {
                return nullptr;
            }
            if (mHeaded) {
                block = PayloadOf(new (memory) BlockHeader{rounded, nullptr});
            } else {
                block = memory;
            }
        }
        if (mHeaded) {
            // Needed for reused and fresh blocks alike, since neither arrives with the bit set.
            HeaderOf(block)->sizeAndAllocated = rounded | kAllocatedBit;
        }
        ++mLiveAllocations;
        return block;
    }
    // Outside blocks always carry a header, walkable pool or not.
    const size_t headerBytes = sizeof(OutsideLinks) + kVexBlockHeaderSize;
    // The size is left unrounded because an outside block never enters a free list; Deallocate
    // adds the same header bytes when it frees.
    void* memory = HostAllocate(size + headerBytes);
    if (memory == nullptr) {
        return nullptr;
    }
    OutsideLinks* links = new (memory) OutsideLinks{mOutside, nullptr};
    if (mOutside != nullptr) {
        mOutside->newer = links;
    }
    mOutside = links;
    void* payload = OutsidePayload(links);
    // Lies between the links and the payload, so IsAllocated and GetBlockSize read outside blocks
    // as they do those of a walkable pool.
    new (links + 1) BlockHeader{rounded | kAllocatedBit, nullptr};
    ++mLiveAllocations;
    return payload;
}

void* MORPA_PoolManager::OutsidePayload(OutsideLinks* links) {
    return reinterpret_cast<unsigned char*>(links) + sizeof(OutsideLinks) + kVexBlockHeaderSize;
}

MORPA_PoolManager::OutsideLinks* MORPA_PoolManager::OutsideHeader(void* payload) const {
    (void)this;
    return reinterpret_cast<OutsideLinks*>(static_cast<unsigned char*>(payload) -
                                           kVexBlockHeaderSize - sizeof(OutsideLinks));
}

// The size alone chooses between free list and host. One that rounds differently from the
// allocated size would file the block under the wrong list or read pooled memory as outside links.
bool MORPA_PoolManager::Deallocate(void* p, size_t size) {
    if (p == nullptr) {
        return false;
    }
    const size_t rounded = ToNextValidSize(size);
    --mLiveAllocations;
    if (rounded > mMaxPooledSize) {
        OutsideLinks* links = OutsideHeader(p);
        if (links->newer != nullptr) {
            links->newer->older = links->older;
        } else {
            mOutside = links->older;
        }
        if (links->older != nullptr) {
            links->older->newer = links->newer;
        }
        // Recorded before the memory goes, as the links cannot be read afterwards. Only the latest
        // outside free is remembered.
        mFreedOutsidePayload = p;
        mFreedOutsideSuccessor = links->older;
        HostFreeSized(links, size + sizeof(OutsideLinks) + kVexBlockHeaderSize);
        return false;
    }
    AddFreeBlockBySize(p, rounded);
    return true;
}

void* MORPA_PoolManager::GetFirstOutsideAllocation() const {
    return mOutside != nullptr ? OutsidePayload(mOutside) : nullptr;
}

void* MORPA_PoolManager::GetNextOutsideAllocation(void* p) const {
    OutsideLinks* older = OutsideHeader(p)->older;
    return older != nullptr ? OutsidePayload(older) : nullptr;
}

bool MORPA_PoolManager::IsAllocated(const void* block) {
    return (HeaderOf(block)->sizeAndAllocated & kAllocatedBit) != 0;
}

size_t MORPA_PoolManager::GetBlockSize(const void* block) {
    return static_cast<size_t>(HeaderOf(block)->sizeAndAllocated & ~kAllocatedBit);
}

const MORPA_PoolManager::Segment* MORPA_PoolManager::SegmentHolding(const void* address) const {
    const unsigned char* byte = static_cast<const unsigned char*>(address);
    auto holds = [byte](const Segment* segment) {
        return byte >= segment->DataStart() && byte < segment->CarvedEnd();
    };
    // Segments live until the destructor, so the cached pointer stays valid between walks.
    if (mWalkSegment != nullptr && holds(mWalkSegment)) {
        return mWalkSegment;
    }
    for (const Segment* segment = mNewestSegment; segment != nullptr; segment = segment->older) {
        if (holds(segment)) {
            mWalkSegment = segment;
            return segment;
        }
    }
    return nullptr;
}

// The position must be a block header or the carved end. Each step adds header and payload, 16 +
// 48 = 64 for a 48-byte block, and so lands on the next header or exactly on the end.
void* MORPA_PoolManager::FirstAllocatedFrom(const Segment* segment,
                                            const unsigned char* position) const {
    while (segment != nullptr) {
        const unsigned char* end = segment->CarvedEnd();
        while (position < end) {
            const void* payload = position + kVexBlockHeaderSize;
            if (IsAllocated(payload)) {
                mWalkSegment = segment;
                return const_cast<void*>(payload);
            }
            position += kVexBlockHeaderSize + GetBlockSize(payload);
        }
        segment = segment->older;
        if (segment != nullptr) {
            position = segment->DataStart();
        }
    }
    return FirstOutsideBlock();
}

void* MORPA_PoolManager::FirstOutsideBlock() const {
    return GetFirstOutsideAllocation();
}

// Compares addresses only and never reads the block, which may already be freed. The search is
// linear, so each walk step among outside blocks repeats it.
bool MORPA_PoolManager::IsLinkedOutside(const void* block) const {
    for (OutsideLinks* links = mOutside; links != nullptr; links = links->older) {
        if (OutsidePayload(links) == block) {
            return true;
        }
    }
    return false;
}

void* MORPA_PoolManager::GetFirstAllocatedBlock() const {
    if (!mHeaded) {
        return nullptr;
    }
    if (mNewestSegment == nullptr) {
        return FirstOutsideBlock();
    }
    return FirstAllocatedFrom(mNewestSegment, mNewestSegment->DataStart());
}

void* MORPA_PoolManager::GetNextAllocatedBlock(const void* block) const {
    if (!mHeaded || block == nullptr) {
        return nullptr;
    }
    // The address must be found in a segment or in the outside list before anything in front of it
    // is read. Pooled memory stays readable after a free, so a freed block still leads to the next
    // one.
    const Segment* segment = SegmentHolding(block);
    if (segment != nullptr) {
        const unsigned char* next = static_cast<const unsigned char*>(block) + GetBlockSize(block);
        return FirstAllocatedFrom(segment, next);
    }
    if (IsLinkedOutside(block)) {
        return GetNextOutsideAllocation(const_cast<void*>(block));
    }
    // An outside block freed since the walk reached it: its memory is gone,
    // so continue from the neighbour it had when it was unlinked.
    if (block == mFreedOutsidePayload) {
        return mFreedOutsideSuccessor != nullptr ? OutsidePayload(mFreedOutsideSuccessor) : nullptr;
    }
    return nullptr;
}
