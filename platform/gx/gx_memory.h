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

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace gx {

// A resolved span of memory: `size` bytes are valid from `data`. Handles of
// pointers outside every region carry no bound (the game's own pointers).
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

    // 32-bit form: physical address (below 0x80000000) or 0x80000000 | handle.
    uint32_t Encode32(const void* pointer);
    // 24-bit form: physical address / 32 for 32-byte aligned region memory
    // below 0x20000000, else 0xC00000 | handle.
    uint32_t Encode24(const void* pointer);

    MemorySpan Resolve32(uint32_t address) const;
    MemorySpan Resolve24(uint32_t address) const;

    // Forgets every handle (a new GXInit).
    void ClearHandles();

private:
    struct Region {
        uint8_t* base;
        size_t size;
        uint32_t physical;
    };
    uint32_t HandleOf(const void* pointer);
    MemorySpan FromPhysical(uint64_t physical) const;
    MemorySpan FromHandle(uint32_t handle) const;

    std::vector<Region> regions_;
    std::vector<uint8_t*> handles_;
    std::unordered_map<const void*, uint32_t> handleOf_;
};

}  // namespace gx
