/*
 * Turns a world's two map images into lookup tables and answers queries on them by record type.
 * Name map entries are copied into one array, where a kept type owns a range given by a start
 * index and a count. Strings are copied into one buffer and hashed to find the entries they belong
 * to, so the name map must be resolved before the string map. Lookups binary-search a type's
 * range, which requires the entries of a section to arrive in ascending hash order.
 */
#include "world/cHashMap.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/ByteOrder.h"
#include "core/files/VKFileSystem.h"
#include "core/hash/HashName.h"
#include "core/memory/MemoryTypes.h"
#include "world/world_log.h"

namespace {

// kParseDataMap, in its table order.
constexpr uint32_t kParseDataMap[] = {kMapInstanceNames, kMapType13, kMapType16, kMapLightNames};

}  // namespace

// A failed name map does not stop the string map from loading; the counts are then zero, so no
// string finds an entry. Both images can be freed right after resolving because their contents
// have been copied.
cHashMap::cHashMap(const char* name) {
    reset();
    std::snprintf(m_hashMapPath, sizeof m_hashMapPath, "big:%s%s", name, ".ghm");
    uint32_t size = 0;
    auto* image = static_cast<uint8_t*>(cVKFileSystem::Load(m_hashMapPath, &size, 0, false));
    if (image == nullptr) {
        WorldReport("cHashMap: cannot read %s; the world has no names to look up\n", m_hashMapPath);
    } else {
        resolveHashMap(image, size);
        delete[] image;
    }
    std::snprintf(m_stringMapPath, sizeof m_stringMapPath, "big:%s%s", name, ".gsm");
    image = static_cast<uint8_t*>(cVKFileSystem::Load(m_stringMapPath, &size, 0, false));
    if (image != nullptr) {
        resolveStringMap(image, size);
        delete[] image;
    }
}

void cHashMap::reset() {
    m_hashMapPath[0] = '\0';
    m_stringMapPath[0] = '\0';
    m_entryBuffer.clear();
    m_stringBuffer.clear();
    m_nameTable.clear();
    for (TypeTable& table : m_types) {
        table = TypeTable{};
    }
}

bool cHashMap::testDataType(uint32_t type) {
    for (uint32_t kept : kParseDataMap) {
        if (kept == type) {
            return true;
        }
    }
    return false;
}

void cHashMap::resolveHashMap(const uint8_t* data, size_t size) {
    std::string error;
    const auto sections = ReadMapSections(data, size, &error);
    if (!error.empty()) {
        WorldReport("cHashMap: %s: %s\n", m_hashMapPath[0] ? m_hashMapPath : "name map",
                    error.c_str());
    }
    m_entryBuffer.clear();
    for (const tHashMapSectionView& section : sections) {
        if (!testDataType(section.type)) {
            continue;
        }
        // The product is formed in 64 bits so that a huge count cannot wrap to a small size and
        // pass. Sections stored before this one stay usable.
        if (uint64_t{section.count} * kMapEntrySize > section.size) {
            WorldReport(
                "cHashMap: a type-%u section holds fewer entries than it counts; the map "
                "ends there\n",
                section.type);
            break;
        }
        TypeTable& table = m_types[section.type];
        table.count = section.count;
        table.first = m_entryBuffer.size();
        for (uint32_t i = 0; i < section.count; ++i) {
            const uint8_t* p = section.data + i * kMapEntrySize;
            tHashMapEntry entry;
            // An entry is read as 12 bytes, both numbers big-endian: the hash in bytes 0-7, the id
            // in bytes 8-11.
            entry.hash = JX::Endian::big_get64(p, 8);
            entry.id = JX::Endian::big_get(p + 8, 4);
            m_entryBuffer.push_back(entry);
        }
    }
}

void cHashMap::resolveStringMap(const uint8_t* data, size_t size) {
    const auto sections = ReadMapSections(data, size, nullptr);
    // The sizes are summed first so that the buffer has its full length before m_nameTable takes
    // pointers into it; growing it later could move the characters and leave those pointers
    // dangling.
    size_t total = 0;
    for (const tHashMapSectionView& section : sections) {
        if (testDataType(section.type)) {
            total += section.size;
        }
    }
    m_stringBuffer.assign(total, '\0');
    m_nameTable.clear();
    size_t place = 0;
    for (const tHashMapSectionView& section : sections) {
        if (!testDataType(section.type)) {
            continue;
        }
        char* names = m_stringBuffer.data() + place;
        if (section.size != 0) {  // an empty section has no buffer to copy into
            std::memcpy(names, section.data, section.size);
        }
        place += section.size;
        resolveStringTable(section.type, names, section.size);
    }
}

void cHashMap::resolveStringTable(uint32_t type, const char* names, size_t size) {
    TypeTable& table = m_types[type];
    table.firstName = m_nameTable.size();
    table.named = true;
    m_nameTable.resize(m_nameTable.size() + table.count, nullptr);
    size_t start = 0;
    while (start < size) {
        const void* end = std::memchr(names + start, '\0', size - start);
        if (end == nullptr) {
            break;  // an unterminated last name is not a name
        }
        const char* name = names + start;
        const int index = searchHash(type, GetHashValue64(name));
        if (index >= 0) {
            m_nameTable[table.firstName + static_cast<size_t>(index)] = name;
        }
        // Steps past the terminator: for two names of two letters each, start goes 0, 3, 6 and the
        // loop ends at size 6.
        start = static_cast<size_t>(static_cast<const char*>(end) - names) + 1;
    }
}

// The result counts from the type's first entry, not from the start of m_entryBuffer. With hashes
// 10, 20, 30 and a search for 5, mid is 1, then 0, and hi ends at -1, which is why the bounds are
// signed.
int cHashMap::searchHash(uint32_t type, uint64_t hash) const {
    if (type >= kMapTypeCount || m_types[type].count == 0) {
        return -1;
    }
    const tHashMapEntry* table = m_entryBuffer.data() + m_types[type].first;
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(m_types[type].count) - 1;
    while (hi >= lo) {
        const int64_t mid = (lo + hi) / 2;
        if (table[mid].hash == hash) {
            return static_cast<int>(mid);
        }
        if (table[mid].hash < hash) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

tResourceID cHashMap::getResourceIDByHash(uint32_t type, uint64_t hash) const {
    const int index = searchHash(type, hash);
    return index < 0 ? kNoResourceID : m_entryBuffer[m_types[type].first + index].id;
}

const tHashMapEntry* cHashMap::entries(uint32_t type) const {
    if (type >= kMapTypeCount || m_types[type].count == 0) {
        return nullptr;
    }
    return m_entryBuffer.data() + m_types[type].first;
}

const char* cHashMap::nameAt(uint32_t type, uint32_t index) const {
    // Without the named test, a type that got no string section would use firstName 0 and could
    // read another type's names.
    if (type >= kMapTypeCount || index >= m_types[type].count || !m_types[type].named) {
        return nullptr;
    }
    return m_nameTable[m_types[type].firstName + index];
}
