#pragma once

// The set of parts equipped while a recipe is assembled: up to 32 part
// hashes, 0 marking a free entry.

#include <cstdint>

struct tCACEquipState {
    static constexpr int kMaxParts = 32;

    void ClearParts();
    // Keeps each hash once; a full set ignores further hashes.
    void AddPart(uint32_t hash);

    uint32_t parts[kMaxParts] = {};
};
