#pragma once

// Addresses in the command stream. The graphics processor reads game memory
// through addresses written into commands (array bases, textures, palettes,
// display lists, copy destinations). A host pointer does not fit those
// fields, so each is encoded: a pointer inside a known memory region (the
// console arenas, or a region a test declares) becomes that region's
// physical address, which also bounds every read and write; any other
// pointer gets a handle from a table. Commands from data can only name
// memory the game already handed to GX: an unknown address resolves to
// nothing and the access is dropped.
//
// A handle carries the size the call that made it knew (a texture's levels, a
// palette's entries, a display list's length, a copy's destination). Arrays
// come with no size: an array outside every region is bounded only when it
// lies inside declared host memory, else it reads as empty. Every read the
// pipeline cuts short at a bound is counted (`ShortReads`).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gx {

// A resolved span of memory: `size` bytes are valid from `data`.
struct MemorySpan {
    uint8_t* data = nullptr;
    size_t size = 0;
    bool valid() const { return data != nullptr; }
};

class AddressMap {
public:
    // Declares memory the graphics processor may address by physical
    // address. Regions must not overlap; physical ranges are laid out by the
    // caller (the arenas use the console's).
    void AddRegion(void* base, size_t size, uint32_t physical);
    void ClearRegions();

    // Declares host memory outside the regions that handles may reach: a
    // handle of a pointer inside it is bounded by the block's end.
    void AddHostBlock(const void* base, size_t size);

    // 32-bit form: physical address (below 0x80000000) or 0x80000000 | handle.
    // `size` bounds a handle when the pointer lies in no region and no
    // declared block.
    uint32_t Encode32(const void* pointer, size_t size);
    // 24-bit form: physical address / 32 for 32-byte aligned region memory
    // below 0x20000000, else 0xC00000 | handle.
    uint32_t Encode24(const void* pointer, size_t size);
    // Whether a pointer lies in a region or declared block (its reads have a
    // bound without a size of their own).
    bool Bounded(const void* pointer) const;

    MemorySpan Resolve32(uint32_t address) const;
    MemorySpan Resolve24(uint32_t address) const;

    // Forgets every handle (a new GXInit).
    void ClearHandles();

    // A read the pipeline cut short at a span's end (zeros read instead, or
    // the access skipped); the first one says so on stderr. Raster threads
    // may count at the same time.
    void NoteShortRead(const char* what) const;
    uint64_t ShortReads() const { return shortReads_.load(std::memory_order_relaxed); }

private:
    struct Region {
        uint8_t* base;
        size_t size;
        uint32_t physical;
    };
    struct Block {
        uint8_t* data;
        size_t size;
        bool operator==(const Block&) const = default;
    };
    struct BlockHash {
        size_t operator()(const Block& b) const {
            return std::hash<const void*>()(b.data) ^ (std::hash<size_t>()(b.size) * 31);
        }
    };
    uint32_t HandleOf(const void* pointer, size_t size);
    MemorySpan FromPhysical(uint64_t physical) const;
    MemorySpan FromHandle(uint32_t handle) const;
    // The declared block holding `pointer`, as the span from it to the end.
    MemorySpan InHostBlock(const uint8_t* pointer) const;

    std::vector<Region> regions_;
    std::vector<Block> hostBlocks_;
    // The CPU side makes handles while the command stream may resolve them
    // on its own thread.
    mutable std::mutex handlesMutex_;
    std::vector<Block> handles_;
    std::unordered_map<Block, uint32_t, BlockHash> handleOf_;
    mutable std::atomic<uint64_t> shortReads_{0};
    mutable std::atomic<bool> shortReadReported_{false};
};

}  // namespace gx
