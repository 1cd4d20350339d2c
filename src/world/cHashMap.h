#pragma once

// The world's name map: 64-bit name hashes to resource ids per kind of
// record, with the names themselves when the string map is there. Only the
// instance names (1), light names (7) and types 13 and 16 are kept.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/world_format.h"

struct tHashMapEntry {
    uint64_t hash = 0;
    tResourceID id = kNoResourceID;
};

class cHashMap {
public:
    cHashMap() { reset(); }
    // Loads NAME".ghm" and NAME".gsm" from the disc; a missing name map
    // leaves the map empty (logged) and a missing string map leaves it
    // without names.
    explicit cHashMap(const char* name);
    cHashMap(const cHashMap&) = delete;
    cHashMap& operator=(const cHashMap&) = delete;
    ~cHashMap() = default;

    void reset();
    static bool testDataType(uint32_t type);

    // The name map's sections of retained types; a section that does not fit
    // ends the map there (logged). A type met twice keeps the later section.
    void resolveHashMap(const uint8_t* data, size_t size);
    // The names of the retained types, matched to entries by their hash.
    void resolveStringMap(const uint8_t* data, size_t size);

    int searchHash(uint32_t type, uint64_t hash) const;
    tResourceID getResourceIDByHash(uint32_t type, uint64_t hash) const;

    uint32_t count(uint32_t type) const { return type < kMapTypeCount ? m_types[type].count : 0; }
    const tHashMapEntry* entries(uint32_t type) const;
    // The entry's name, or null when the string map gave none.
    const char* nameAt(uint32_t type, uint32_t index) const;
    const char* hashMapPath() const { return m_hashMapPath; }

private:
    struct TypeTable {
        uint32_t count = 0;
        size_t first = 0;      // index of its first entry in m_entryBuffer
        size_t firstName = 0;  // index of its first name in m_nameTable
        bool named = false;
    };
    void resolveStringTable(uint32_t type, const char* names, size_t size);

    TypeTable m_types[kMapTypeCount];
    char m_hashMapPath[256];
    std::vector<tHashMapEntry> m_entryBuffer;
    char m_stringMapPath[256];
    std::vector<char> m_stringBuffer;
    std::vector<const char*> m_nameTable;
};
