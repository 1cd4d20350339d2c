#pragma once

// Small records of the intersection code: the AI forward-difference cache the
// game's spatial hash owns, the rider sphere tree each dancer's AI detail
// embeds, and the table of the eight diagonal directions.

#include <cstdint>

#include "core/math/Vector4.h"

struct tAIFwdDiff {
    int32_t m_key;
    tAIFwdDiff* m_next;
    tAIFwdDiff* m_prev;
    // Nothing initialises the payload; it gives a record its size.
    uint8_t m_payload[7376 - 12];

    tAIFwdDiff() {}
};

class cAIFwdDiffCache {
public:
    cAIFwdDiffCache() = default;
    cAIFwdDiffCache(const cAIFwdDiffCache&) = delete;
    cAIFwdDiffCache& operator=(const cAIFwdDiffCache&) = delete;
    ~cAIFwdDiffCache();

    // n records in a ring and a zero-filled table of 2n + 13 slots; false
    // when memory ran out (the cache then stays empty).
    bool Init(int n);
    void SetupCache();

    tAIFwdDiff* m_recordArray = nullptr;
    tAIFwdDiff* m_head = nullptr;
    void** m_table = nullptr;
    int32_t m_tableSize = 0;
    int32_t m_count = 0;
};

class cRiderSphereTree {
public:
    cRiderSphereTree() : m_first(-1), m_second(-1) {}

    int32_t m_first;
    int32_t m_second;
};

// Entry 4a + 2b + c is (a ? 1 : -1, b ? 1 : -1, c ? 1 : -1, 0).
extern const t4Vector gSphTreeAlignAxis[8];
