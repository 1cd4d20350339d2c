#include "core/system/mem_util.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr std::array<uint32_t, 256> BuildCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = BuildCrcTable();
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[128] == 0xA001);

uintptr_t AddressOf(const void* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

// Native-order unit moves through locals: the copy keeps the bytes as they
// are, whatever the host's byte order.
inline void Move16(uint8_t* d, const uint8_t* s) {
    uint16_t unit;
    std::memcpy(&unit, s, 2);
    std::memcpy(d, &unit, 2);
}
inline void Move32(uint8_t* d, const uint8_t* s) {
    uint32_t unit;
    std::memcpy(&unit, s, 4);
    std::memcpy(d, &unit, 4);
}

inline void Store16(uint8_t* d, uint32_t pattern) {
    d[0] = static_cast<uint8_t>(pattern >> 8);
    d[1] = static_cast<uint8_t>(pattern);
}
inline void Store32(uint8_t* d, uint32_t pattern) {
    d[0] = static_cast<uint8_t>(pattern >> 24);
    d[1] = static_cast<uint8_t>(pattern >> 16);
    d[2] = static_cast<uint8_t>(pattern >> 8);
    d[3] = static_cast<uint8_t>(pattern);
}
inline void StoreWords(uint8_t* d, uint32_t pattern, int words) {
    for (int i = 0; i < words; ++i) {
        Store32(d + 4 * i, pattern);
    }
}

// Fills `bytes` (a multiple of 4) from the word-aligned d with words in
// big-endian order. On a word boundary the byte written at any address
// depends only on that address modulo 4, so a block of words can be stored
// anywhere on a word boundary and stores that overlap write the same bytes
// again. That allows what the C library's memset does: an unaligned first
// and last block around a loop of aligned wide stores, with no reads of what
// is written.
[[gnu::always_inline]] inline void FillWordsBody(uint8_t* d, uint32_t pattern, uint32_t bytes) {
    uint8_t block[64];
    StoreWords(block, pattern, 16);
    uint8_t* const end = d + bytes;
    if (bytes >= 64) {
        std::memcpy(d, block, 64);
        for (uint8_t* q = d + (64 - (AddressOf(d) & 31)); q + 64 <= end; q += 64) {
            std::memcpy(q, block, 64);
        }
        std::memcpy(end - 64, block, 64);
    } else if (bytes >= 32) {
        std::memcpy(d, block, 32);
        std::memcpy(end - 32, block, 32);
    } else if (bytes >= 16) {
        std::memcpy(d, block, 16);
        std::memcpy(end - 16, block, 16);
    } else if (bytes >= 8) {
        std::memcpy(d, block, 8);
        std::memcpy(end - 8, block, 8);
    } else {
        std::memcpy(d, block, 4);
    }
}

void FillWords(uint8_t* d, uint32_t pattern, uint32_t bytes) {
    FillWordsBody(d, pattern, bytes);
}

std::atomic<bool> gBaselineStores{false};

// The same with 32-byte stores where the host has them; memset uses them
// too. The loop's stores are aligned ones: left to itself the compiler splits
// every unaligned 32-byte store in two.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void FillWordsWide(uint8_t* d, uint32_t pattern, uint32_t bytes) {
    if (bytes < 64) {
        FillWordsBody(d, pattern, bytes);
        return;
    }
    uint8_t word[4];
    Store32(word, pattern);
    int32_t native;
    std::memcpy(&native, word, 4);
    const __m256i lanes = _mm256_set1_epi32(native);
    uint8_t* const end = d + bytes;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), lanes);
    uint8_t* q = d + (32 - (AddressOf(d) & 31));
    for (; q + 128 <= end; q += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(q), lanes);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + 32), lanes);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + 64), lanes);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + 96), lanes);
    }
    for (; q + 32 <= end; q += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(q), lanes);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), lanes);
}
bool WideStoresAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available && !gBaselineStores.load(std::memory_order_relaxed);
}
#else
void FillWordsWide(uint8_t* d, uint32_t pattern, uint32_t bytes) {
    FillWordsBody(d, pattern, bytes);
}
constexpr bool WideStoresAvailable() {
    return false;
}
#endif

// The console's unit-by-unit forward copy, kept for a destination that
// overlaps above its source, where the bytes written depend on the units.
void CopyInUnits(void* destination, const void* source, uint32_t n) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    const uintptr_t distance = AddressOf(d) - AddressOf(s);

    if (distance & 1) {
        // No common alignment: bytes, four per step.
        for (; n >= 4; n -= 4, d += 4, s += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = s[3];
        }
        for (; n > 0; --n) {
            *d++ = *s++;
        }
        return;
    }
    if (AddressOf(s) & 1) {
        *d++ = *s++;
        --n;
    }
    if (distance & 2) {
        // Both even but two apart modulo 4: 16-bit units.
        for (; n >= 8; n -= 8, d += 8, s += 8) {
            Move16(d, s);
            Move16(d + 2, s + 2);
            Move16(d + 4, s + 4);
            Move16(d + 6, s + 6);
        }
        for (; n >= 2; n -= 2, d += 2, s += 2) {
            Move16(d, s);
        }
        if (n > 0) {
            *d = *s;
        }
        return;
    }
    if ((AddressOf(s) & 2) && n >= 2) {
        Move16(d, s);
        d += 2;
        s += 2;
        n -= 2;
    }
    for (; n >= 16; n -= 16, d += 16, s += 16) {
        Move32(d, s);
        Move32(d + 4, s + 4);
        Move32(d + 8, s + 8);
        Move32(d + 12, s + 12);
    }
    for (; n >= 4; n -= 4, d += 4, s += 4) {
        Move32(d, s);
    }
    if (n >= 2) {
        Move16(d, s);
        d += 2;
        s += 2;
        n -= 2;
    }
    if (n > 0) {
        *d = *s;
    }
}

}  // namespace

const uint32_t crctab[256] = {
#define ENCORE_CRC_ROW(i)                                                                 \
    kCrcTable[i], kCrcTable[i + 1], kCrcTable[i + 2], kCrcTable[i + 3], kCrcTable[i + 4], \
        kCrcTable[i + 5], kCrcTable[i + 6], kCrcTable[i + 7]
    ENCORE_CRC_ROW(0),   ENCORE_CRC_ROW(8),   ENCORE_CRC_ROW(16),  ENCORE_CRC_ROW(24),
    ENCORE_CRC_ROW(32),  ENCORE_CRC_ROW(40),  ENCORE_CRC_ROW(48),  ENCORE_CRC_ROW(56),
    ENCORE_CRC_ROW(64),  ENCORE_CRC_ROW(72),  ENCORE_CRC_ROW(80),  ENCORE_CRC_ROW(88),
    ENCORE_CRC_ROW(96),  ENCORE_CRC_ROW(104), ENCORE_CRC_ROW(112), ENCORE_CRC_ROW(120),
    ENCORE_CRC_ROW(128), ENCORE_CRC_ROW(136), ENCORE_CRC_ROW(144), ENCORE_CRC_ROW(152),
    ENCORE_CRC_ROW(160), ENCORE_CRC_ROW(168), ENCORE_CRC_ROW(176), ENCORE_CRC_ROW(184),
    ENCORE_CRC_ROW(192), ENCORE_CRC_ROW(200), ENCORE_CRC_ROW(208), ENCORE_CRC_ROW(216),
    ENCORE_CRC_ROW(224), ENCORE_CRC_ROW(232), ENCORE_CRC_ROW(240), ENCORE_CRC_ROW(248),
#undef ENCORE_CRC_ROW
};

void MEM_copy(void* destination, const void* source, int32_t count) {
    if (count <= 0 || destination == source) {
        return;
    }
    const auto n = static_cast<uint32_t>(count);
    const uintptr_t to = AddressOf(destination);
    const uintptr_t from = AddressOf(source);
    // Apart, or with the destination below: a forward copy gives what
    // memmove gives, and the C library's copy is the widest there is.
    if (to < from || to - from >= n) {
        std::memmove(destination, source, n);
        return;
    }
    CopyInUnits(destination, source, n);
}

void MEM_fillUnits(void* destination, uint32_t pattern, int32_t count) {
    if (count < 1) {
        return;
    }
    auto* d = static_cast<uint8_t*>(destination);
    uint32_t n = static_cast<uint32_t>(count);

    // A lone leading byte and 16-bit unit bring the address to a word.
    if ((AddressOf(d) & 1) && n >= 1) {
        *d++ = static_cast<uint8_t>(pattern);
        n -= 1;
    }
    if ((AddressOf(d) & 2) && n >= 2) {
        Store16(d, pattern);
        d += 2;
        n -= 2;
    }
    // Whole words, each in big-endian order.
    const uint32_t wordBytes = n & ~3u;
    n -= wordBytes;
    if (wordBytes != 0) {
        if (WideStoresAvailable()) {
            FillWordsWide(d, pattern, wordBytes);
        } else {
            FillWords(d, pattern, wordBytes);
        }
        d += wordBytes;
    }
    // The tail: a 16-bit unit, then a lone byte.
    if (n >= 2) {
        Store16(d, pattern);
        d += 2;
        n -= 2;
    }
    if (n >= 1) {
        *d = static_cast<uint8_t>(pattern);
    }
}

void MEM_useBaselineStoresForTests(bool baseline) {
    gBaselineStores.store(baseline, std::memory_order_relaxed);
}

void MEM_clear(void* destination, int32_t count) {
    MEM_fill(destination, 0, count);
}

uint16_t MEM_crc16(const void* data, int32_t count, uint16_t start) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = start;
    for (int32_t i = 0; i < count; ++i) {
        crc = (crc >> 8) ^ crctab[(crc ^ bytes[i]) & 0xFF];
    }
    return static_cast<uint16_t>(crc & 0xFFFF);
}
