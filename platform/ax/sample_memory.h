#pragma once

// A read-only view of the console's two memory arenas by physical address, as
// the DSP sees them when it fetches sample data.

#include <cstdint>

namespace host::ax {

class SampleMemory {
public:
    SampleMemory() = default;
    SampleMemory(const uint8_t* mem1, uint32_t mem1Size, const uint8_t* mem2, uint32_t mem2Size)
        : mem1_(mem1), mem1Size_(mem1Size), mem2_(mem2), mem2Size_(mem2Size) {}

    // The arenas of the running machine.
    static SampleMemory OfMachine();

    // The `count` bytes at `physical` when all of them lie inside one arena;
    // null otherwise.
    const uint8_t* Bytes(uint32_t physical, uint32_t count) const;

private:
    const uint8_t* mem1_ = nullptr;
    uint32_t mem1Size_ = 0;
    const uint8_t* mem2_ = nullptr;
    uint32_t mem2Size_ = 0;
};

}  // namespace host::ax
