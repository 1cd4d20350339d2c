#pragma once

// Name hashes used as identifiers all over the game: animation maps,
// pictograms, localisation keys, character parts, UI variables.

#include <cstdint>

// The engine's 32-bit name hash. It is a variant of the classic ELF hash whose
// fold lands the top nibble on bits 5-8 and whose bytes count as signed chars;
// identifiers stored in the game data depend on exactly this arithmetic.
uint32_t GetHashValue32(const char* name);

// The 64-bit name hash: the first eight bytes of the name's MD5 digest, read
// as a little-endian number.
uint64_t GetHashValue64(const char* name);

struct tHashName32 {
    uint32_t mHashValue = 0;

    // Hashes the name, keeps the value and returns it.
    uint32_t getHashValue(const char* name);
};

struct tHashName64 {
    uint64_t mHashValue = 0;

    // Hashes the name, keeps the value and returns it.
    uint64_t getHashValue(const char* name);
};
