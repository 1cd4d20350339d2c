// The world name map: bisection on unsigned 64-bit hashes, the retained
// types, later sections winning, names from the string map, and maps whose
// sections do not fit their bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/hash/HashName.h"
#include "world/cHashMap.h"
#include "world_bytes.h"

namespace {

using worldtest::Bytes;

struct Entry {
    uint64_t hash;
    tResourceID id;
};

// A map frame: 8 unread bytes, the section count, then the sections.
class MapBuilder {
public:
    MapBuilder& entries(uint32_t type, const std::vector<Entry>& list) {
        Bytes data;
        for (const Entry& e : list) {
            data.u64(e.hash).u32(e.id).u32(0);
        }
        return section(type, static_cast<uint32_t>(list.size()), data.data());
    }
    MapBuilder& names(uint32_t type, const std::vector<std::string>& list) {
        Bytes data;
        for (const std::string& name : list) {
            data.text(name);
        }
        return section(type, static_cast<uint32_t>(list.size()), data.data());
    }
    MapBuilder& section(uint32_t type, uint32_t count, const std::vector<uint8_t>& data) {
        m_sections.u32(type << 24 | static_cast<uint32_t>(data.size())).u32(count).bytes(data);
        ++m_count;
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        Bytes file;
        file.u32(0x12345678).u32(0).u32(m_count).bytes(m_sections.data());
        return file.data();
    }

private:
    Bytes m_sections;
    uint32_t m_count = 0;
};

const std::vector<Entry> kSorted = {
    {0x0000000100000000ull, 0x00020001}, {0x00000001FFFFFFFFull, 0x00020002},
    {0x7FFFFFFF00000000ull, 0x00020003}, {0x8000000000000000ull, 0x00020004},
    {0xFFFFFFFFFFFFFFF0ull, 0x00020005},
};

TEST(HashMap, BisectionFindsEveryEntryAndMissesTheRest) {
    const std::vector<uint8_t> ghm = MapBuilder().entries(kMapInstanceNames, kSorted).bytes();
    cHashMap map;
    map.resolveHashMap(ghm.data(), ghm.size());
    ASSERT_EQ(map.count(kMapInstanceNames), kSorted.size());
    for (size_t i = 0; i < kSorted.size(); ++i) {
        EXPECT_EQ(map.searchHash(kMapInstanceNames, kSorted[i].hash), static_cast<int>(i));
        EXPECT_EQ(map.getResourceIDByHash(kMapInstanceNames, kSorted[i].hash), kSorted[i].id);
    }
    // Below the first, above the last, between two, and the neighbours of the
    // sign bit (the order is unsigned).
    const uint64_t absent[] = {0,
                               0x00000000FFFFFFFFull,
                               0x0000000200000000ull,
                               0x7FFFFFFFFFFFFFFFull,
                               0x8000000000000001ull,
                               0xFFFFFFFFFFFFFFFFull};
    for (uint64_t hash : absent) {
        EXPECT_EQ(map.searchHash(kMapInstanceNames, hash), -1) << std::hex << hash;
        EXPECT_EQ(map.getResourceIDByHash(kMapInstanceNames, hash), kNoResourceID);
    }
    // A type with no section answers all ones.
    EXPECT_EQ(map.getResourceIDByHash(kMapLightNames, kSorted[0].hash), kNoResourceID);
}

TEST(HashMap, OnlyTheRetainedTypesAreKeptAndTheLaterSectionWins) {
    const std::vector<uint8_t> ghm = MapBuilder()
                                         .entries(kMapInstanceNames, {{10, 1}, {20, 2}})
                                         .entries(2, {{30, 3}})
                                         .entries(kMapLightNames, {{40, 4}})
                                         .entries(kMapInstanceNames, {{50, 5}})
                                         .entries(13, {{60, 6}})
                                         .entries(16, {{70, 7}})
                                         .bytes();
    cHashMap map;
    map.resolveHashMap(ghm.data(), ghm.size());
    EXPECT_EQ(map.getResourceIDByHash(2, 30), kNoResourceID);
    EXPECT_EQ(map.count(2), 0u);
    EXPECT_EQ(map.getResourceIDByHash(kMapInstanceNames, 10), kNoResourceID);
    EXPECT_EQ(map.getResourceIDByHash(kMapInstanceNames, 50), 5u);
    EXPECT_EQ(map.getResourceIDByHash(kMapLightNames, 40), 4u);
    EXPECT_EQ(map.getResourceIDByHash(13, 60), 6u);
    EXPECT_EQ(map.getResourceIDByHash(16, 70), 7u);
    for (uint32_t type = 0; type < kMapTypeCount; ++type) {
        EXPECT_EQ(cHashMap::testDataType(type), type == 1 || type == 7 || type == 13 || type == 16)
            << type;
    }
}

TEST(HashMap, NamesComeFromTheStringMapByTheirHash) {
    const char* const names[] = {"glue_1", "glue_2", "di_discoBall"};
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < 3; ++i) {
        entries.push_back({GetHashValue64(names[i]), 0x00020000u + i});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
    const std::vector<uint8_t> ghm =
        MapBuilder()
            .entries(kMapInstanceNames, entries)
            .entries(kMapLightNames, {{GetHashValue64("_light_cell"), 9}})
            .bytes();
    // The string map lists the names in any order, with one the name map
    // does not know and a dropped type between.
    const std::vector<uint8_t> gsm =
        MapBuilder()
            .names(kMapInstanceNames, {"di_discoBall", "unknown", "glue_2", "glue_1"})
            .names(2, {"dropped"})
            .names(kMapLightNames, {"_light_cell"})
            .bytes();
    cHashMap map;
    map.resolveHashMap(ghm.data(), ghm.size());
    // Without the string map, lookups work and there are no names.
    EXPECT_EQ(map.getResourceIDByHash(kMapLightNames, GetHashValue64("_light_cell")), 9u);
    EXPECT_EQ(map.nameAt(kMapInstanceNames, 0), nullptr);
    map.resolveStringMap(gsm.data(), gsm.size());
    for (const char* name : names) {
        const int index = map.searchHash(kMapInstanceNames, GetHashValue64(name));
        ASSERT_GE(index, 0) << name;
        ASSERT_NE(map.nameAt(kMapInstanceNames, static_cast<uint32_t>(index)), nullptr);
        EXPECT_STREQ(map.nameAt(kMapInstanceNames, static_cast<uint32_t>(index)), name);
    }
    EXPECT_STREQ(map.nameAt(kMapLightNames, 0), "_light_cell");
    EXPECT_EQ(map.nameAt(kMapInstanceNames, 3), nullptr);  // past the entries
}

TEST(HashMap, ABadSectionEndsTheMapThere) {
    MapBuilder builder;
    builder.entries(kMapLightNames, {{40, 4}});
    // A section claiming more entries than its data holds.
    builder.section(kMapInstanceNames, 3, std::vector<uint8_t>(16, 0));
    builder.entries(16, {{70, 7}});
    std::vector<uint8_t> ghm = builder.bytes();
    cHashMap map;
    map.resolveHashMap(ghm.data(), ghm.size());
    EXPECT_EQ(map.getResourceIDByHash(kMapLightNames, 40), 4u);
    EXPECT_EQ(map.count(kMapInstanceNames), 0u);
    EXPECT_EQ(map.getResourceIDByHash(16, 70), kNoResourceID);

    // A section whose size runs past the end of the file, and a section
    // count beyond the sections there are.
    std::vector<uint8_t> cut = MapBuilder()
                                   .entries(kMapLightNames, {{40, 4}})
                                   .entries(kMapInstanceNames, {{10, 1}, {20, 2}})
                                   .bytes();
    cut.resize(cut.size() - 1);
    map.reset();
    map.resolveHashMap(cut.data(), cut.size());
    EXPECT_EQ(map.getResourceIDByHash(kMapLightNames, 40), 4u);
    EXPECT_EQ(map.getResourceIDByHash(kMapInstanceNames, 10), kNoResourceID);

    std::vector<uint8_t> overCounted = MapBuilder().entries(kMapLightNames, {{40, 4}}).bytes();
    overCounted[11] = 200;
    map.reset();
    map.resolveHashMap(overCounted.data(), overCounted.size());
    EXPECT_EQ(map.getResourceIDByHash(kMapLightNames, 40), 4u);

    // Files shorter than the frame are empty maps; an unterminated last name
    // is not a name.
    map.reset();
    map.resolveHashMap(ghm.data(), 11);
    EXPECT_EQ(map.count(kMapLightNames), 0u);
    const std::vector<uint8_t> lights =
        MapBuilder().entries(kMapLightNames, {{GetHashValue64("_light_cell"), 9}}).bytes();
    map.resolveHashMap(lights.data(), lights.size());
    MapBuilder shortened;
    std::vector<uint8_t> text = {'_', 'l', 'i', 'g', 'h', 't'};
    shortened.section(kMapLightNames, 1, text);
    const std::vector<uint8_t> unterminated = shortened.bytes();
    map.resolveStringMap(unterminated.data(), unterminated.size());
    EXPECT_EQ(map.nameAt(kMapLightNames, 0), nullptr);
    // A string map whose only retained section is empty names nothing (a
    // fresh map: no string buffer exists yet).
    const std::vector<uint8_t> empty = MapBuilder().names(kMapLightNames, {}).bytes();
    cHashMap fresh;
    fresh.resolveHashMap(lights.data(), lights.size());
    fresh.resolveStringMap(empty.data(), empty.size());
    EXPECT_EQ(fresh.nameAt(kMapLightNames, 0), nullptr);
    EXPECT_EQ(fresh.getResourceIDByHash(kMapLightNames, GetHashValue64("_light_cell")), 9u);
}

}  // namespace
