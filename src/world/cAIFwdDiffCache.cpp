/*
 * Allocates a fixed set of records linked in a ring and a zero-filled pointer table, and defines
 * the eight diagonal axes. Init allocates and then calls SetupCache, which resets keys and links
 * but leaves the table alone.
 */
#include "world/cAIFwdDiffCache.h"

#include <new>

const t4Vector gSphTreeAlignAxis[8] = {
    t4Vector(-1.0f, -1.0f, -1.0f, 0.0f), t4Vector(-1.0f, -1.0f, 1.0f, 0.0f),
    t4Vector(-1.0f, 1.0f, -1.0f, 0.0f),  t4Vector(-1.0f, 1.0f, 1.0f, 0.0f),
    t4Vector(1.0f, -1.0f, -1.0f, 0.0f),  t4Vector(1.0f, -1.0f, 1.0f, 0.0f),
    t4Vector(1.0f, 1.0f, -1.0f, 0.0f),   t4Vector(1.0f, 1.0f, 1.0f, 0.0f),
};

cAIFwdDiffCache::~cAIFwdDiffCache() {
    delete[] m_recordArray;
    delete[] m_table;
}

bool cAIFwdDiffCache::Init(int n) {
    if (n <= 0) {
        return false;
    }
    m_count = n;
    m_recordArray = new (std::nothrow) tAIFwdDiff[static_cast<size_t>(n)];
    // For example, 4 records get 21 slots.
    m_tableSize = 2 * n + 13;
    m_table = new (std::nothrow) void*[static_cast<size_t>(m_tableSize)]();
    // If either allocation fails both are freed, so the cache never stays half built.
    if (m_recordArray == nullptr || m_table == nullptr) {
        delete[] m_recordArray;
        delete[] m_table;
        m_recordArray = nullptr;
        m_table = nullptr;
        m_tableSize = 0;
        m_count = 0;
        return false;
    }
    SetupCache();
    return true;
}

void cAIFwdDiffCache::SetupCache() {
    for (int32_t i = 0; i < m_count; ++i) {
        tAIFwdDiff& record = m_recordArray[i];
        record.m_key = -1;
        // The ends wrap: with 3 records, record 2 leads to record 0 and back. A single record
        // links to itself.
        record.m_next = i + 1 < m_count ? &m_recordArray[i + 1] : &m_recordArray[0];
        record.m_prev = i > 0 ? &m_recordArray[i - 1] : &m_recordArray[m_count - 1];
    }
    m_head = m_recordArray;
}
