// The expanded heap: a first-fit allocator over a caller's range, with an
// address-ordered list of free spans that merge with their neighbours when a
// block comes back. Every span starts with a block header; a used block may
// also own a gap before its header, left by alignment.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "host/machine.h"
#include "rvl/mem.h"

namespace {

constexpr uint32_t kHeapMagic = 0x45585048;  // "EXPH"
constexpr uint32_t kFreeMagic = 0x46524545;  // "FREE"
constexpr uint32_t kUsedMagic = 0x55534544;  // "USED"
constexpr uintptr_t kAlign = MEM_EXP_HEAP_MIN_ALIGNMENT;

struct BlockHead {
    uint32_t magic;
    uint32_t gapBefore;  // used blocks: bytes of the span before this header
    uintptr_t size;      // bytes after the header
    BlockHead* prev;     // free blocks: neighbours in the free list
    BlockHead* next;
};

constexpr uintptr_t kHeaderSize = (sizeof(BlockHead) + kAlign - 1) / kAlign * kAlign;
// A span left over by a split is kept free only when it can hold a header and
// a minimum block; smaller leftovers stay with the block beside them.
constexpr uintptr_t kMinSpan = kHeaderSize + kAlign;

constexpr uintptr_t AlignUp(uintptr_t value, uintptr_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}
constexpr uintptr_t AlignDown(uintptr_t value, uintptr_t alignment) {
    return value & ~(alignment - 1);
}

uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

}  // namespace

struct MEMExpandedHeap {
    uint32_t magic;
    void* start;       // as given to MEMCreateExpHeapEx
    uintptr_t first;   // the blocks' range
    uintptr_t end;
    BlockHead* freeHead;
    BlockHead* freeTail;
};

namespace {

// A misuse of a heap corrupts memory on the console; here it stops the run.
[[noreturn]] void Fail(const char* message) {
    if (host::IsRunning()) {
        host::Misuse("%s", message);
    }
    std::fprintf(stderr, "host: misuse of the expanded heap: %s\n", message);
    std::abort();
}

void SchedulingPoint() {
    if (host::IsRunning()) {
        host::Tick();
    }
}

void CheckHeap(const MEMExpandedHeap* heap) {
    if (heap == nullptr || heap->magic != kHeapMagic) {
        Fail("not an expanded heap");
    }
}

uintptr_t CheckAlignment(int32_t alignment) {
    const int64_t magnitude = alignment < 0 ? -int64_t{alignment} : int64_t{alignment};
    if (magnitude < 4 || (magnitude & (magnitude - 1)) != 0 || magnitude > (1 << 30)) {
        Fail("alignment must be a power of two of at least 4");
    }
    return magnitude < static_cast<int64_t>(kAlign) ? kAlign : static_cast<uintptr_t>(magnitude);
}

uintptr_t SpanEnd(const BlockHead* block) { return Address(block) + kHeaderSize + block->size; }

BlockHead* MakeBlock(uintptr_t at, uint32_t magic, uintptr_t size) {
    return new (reinterpret_cast<void*>(at)) BlockHead{magic, 0, size, nullptr, nullptr};
}

void Unlink(MEMExpandedHeap* heap, BlockHead* block) {
    (block->prev ? block->prev->next : heap->freeHead) = block->next;
    (block->next ? block->next->prev : heap->freeTail) = block->prev;
    block->prev = block->next = nullptr;
}

// Puts a free span back in address order, merging it with the spans that
// touch it.
void InsertFree(MEMExpandedHeap* heap, BlockHead* block) {
    BlockHead* after = heap->freeHead;
    while (after != nullptr && Address(after) < Address(block)) {
        after = after->next;
    }
    BlockHead* before = after ? after->prev : heap->freeTail;
    block->prev = before;
    block->next = after;
    (before ? before->next : heap->freeHead) = block;
    (after ? after->prev : heap->freeTail) = block;
    if (after != nullptr && SpanEnd(block) == Address(after)) {
        block->size += kHeaderSize + after->size;
        Unlink(heap, after);
    }
    if (before != nullptr && SpanEnd(before) == Address(block)) {
        before->size += kHeaderSize + block->size;
        Unlink(heap, block);
    }
}

// Where a block of `size` bytes fits in a free span: its usable address, or 0.
uintptr_t Fit(const BlockHead* span, uintptr_t size, uintptr_t alignment, bool fromTop) {
    const uintptr_t spanStart = Address(span);
    const uintptr_t spanEnd = SpanEnd(span);
    if (fromTop) {
        if (spanEnd - spanStart < size + kHeaderSize) {
            return 0;
        }
        const uintptr_t usable = AlignDown(spanEnd - size, alignment);
        return usable >= spanStart + kHeaderSize ? usable : 0;
    }
    const uintptr_t usable = AlignUp(spanStart + kHeaderSize, alignment);
    return (usable <= spanEnd && spanEnd - usable >= size) ? usable : 0;
}

void* Carve(MEMExpandedHeap* heap, BlockHead* span, uintptr_t usable, uintptr_t size) {
    const uintptr_t spanStart = Address(span);
    const uintptr_t spanEnd = SpanEnd(span);
    const uintptr_t head = usable - kHeaderSize;
    Unlink(heap, span);
    uintptr_t gap = head - spanStart;
    if (gap >= kMinSpan) {
        InsertFree(heap, MakeBlock(spanStart, kFreeMagic, gap - kHeaderSize));
        gap = 0;
    }
    uintptr_t blockEnd = usable + size;
    if (spanEnd - blockEnd >= kMinSpan) {
        InsertFree(heap, MakeBlock(blockEnd, kFreeMagic, spanEnd - blockEnd - kHeaderSize));
    } else {
        blockEnd = spanEnd;
    }
    BlockHead* used = MakeBlock(head, kUsedMagic, blockEnd - usable);
    used->gapBefore = static_cast<uint32_t>(gap);
    return reinterpret_cast<void*>(usable);
}

}  // namespace

MEMHeapHandle MEMCreateExpHeapEx(void* start, uint32_t size, uint16_t /*options*/) {
    SchedulingPoint();
    if (start == nullptr) {
        return MEM_HEAP_INVALID_HANDLE;
    }
    const uintptr_t begin = Address(start);
    const uintptr_t end = AlignDown(begin + size, kAlign);
    const uintptr_t headAt = AlignUp(begin, alignof(MEMExpandedHeap));
    const uintptr_t first = AlignUp(headAt + sizeof(MEMExpandedHeap), kAlign);
    if (end < begin || first > end || end - first < kMinSpan) {
        return MEM_HEAP_INVALID_HANDLE;
    }
    auto* heap = new (reinterpret_cast<void*>(headAt))
        MEMExpandedHeap{kHeapMagic, start, first, end, nullptr, nullptr};
    BlockHead* block = MakeBlock(first, kFreeMagic, end - first - kHeaderSize);
    heap->freeHead = heap->freeTail = block;
    return heap;
}

void* MEMDestroyExpHeap(MEMHeapHandle heap) {
    SchedulingPoint();
    CheckHeap(heap);
    heap->magic = 0;
    return heap->start;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int32_t alignment) {
    SchedulingPoint();
    CheckHeap(heap);
    const uintptr_t blockAlignment = CheckAlignment(alignment);
    const uintptr_t rounded = AlignUp(size == 0 ? 1 : size, kAlign);
    const bool fromTop = alignment < 0;
    if (fromTop) {
        for (BlockHead* span = heap->freeTail; span != nullptr; span = span->prev) {
            if (const uintptr_t usable = Fit(span, rounded, blockAlignment, true)) {
                return Carve(heap, span, usable, rounded);
            }
        }
    } else {
        for (BlockHead* span = heap->freeHead; span != nullptr; span = span->next) {
            if (const uintptr_t usable = Fit(span, rounded, blockAlignment, false)) {
                return Carve(heap, span, usable, rounded);
            }
        }
    }
    return nullptr;
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* block) {
    SchedulingPoint();
    CheckHeap(heap);
    if (block == nullptr) {
        return;
    }
    const uintptr_t usable = Address(block);
    if (usable % kAlign != 0 || usable < heap->first + kHeaderSize || usable > heap->end) {
        Fail("freeing a block that is not in this heap");
    }
    auto* used = reinterpret_cast<BlockHead*>(usable - kHeaderSize);
    if (used->magic != kUsedMagic || SpanEnd(used) > heap->end) {
        Fail("freeing a block that is not in use (freed twice, or overwritten)");
    }
    const uintptr_t spanStart = Address(used) - used->gapBefore;
    const uintptr_t spanEnd = SpanEnd(used);
    used->magic = 0;
    InsertFree(heap, MakeBlock(spanStart, kFreeMagic, spanEnd - spanStart - kHeaderSize));
}

uint32_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int32_t alignment) {
    SchedulingPoint();
    CheckHeap(heap);
    const uintptr_t blockAlignment = CheckAlignment(alignment);
    uintptr_t largest = 0;
    for (const BlockHead* span = heap->freeHead; span != nullptr; span = span->next) {
        const uintptr_t usable = AlignUp(Address(span) + kHeaderSize, blockAlignment);
        const uintptr_t end = SpanEnd(span);
        if (usable < end) {
            largest = std::max(largest, AlignDown(end - usable, kAlign));
        }
    }
    return largest > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(largest);
}
