#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cacdb_writer.h"
#include "core/hash/HashName.h"
#include "engine_heap.h"
#include "gamedata/characters/CACDatabase.h"
#include "gamedata/characters/CACFileSource.h"

namespace {

using cacdbwriter::PutBigU32;
using cacdbwriter::tCacdb;
using cacdbwriter::tCacdbLayout;
using cacdbwriter::tCacdbPart;
using gamedatatest::CopyToEngineHeap;
using gamedatatest::RunWithEngineHeap;

tCacdb SmallDatabase() {
    tCacdb db;
    db.zones = {{"body", 0x80000000u, {1}, {{5, {1, -1}}}, false}, {"head", 7, {}, {}, false}};
    tCacdbPart hat{"hat", 0xFFFFFFF0u, {GetHashValue32("set_scale"), 99}, true, {1, -1, -1, -1}};
    hat.entries = {{"hat", -1, 0}};
    tCacdbPart coat{"coat", 3, {}, true, {0, 1, -1, -1}};
    coat.entries = {{"coat"}};
    tCacdbPart skin{"skin", 0x7FFFFFFFu, {}, false};
    skin.texDef = 0;
    db.parts = {hat, coat, skin};
    db.texDefs = {{42, {1, 2, 3}}};
    db.clothDefs = 1;
    return db;
}

eCACLoadResult LoadBytes(cBECACDB& db, const std::vector<uint8_t>& bytes) {
    return db.LoadImage(CopyToEngineHeap(bytes), static_cast<uint32_t>(bytes.size()));
}

TEST(PartsDatabase, LooksUpPartsByHashInSignedOrder) {
    RunWithEngineHeap([] {
        cBECACDB db;
        ASSERT_EQ(LoadBytes(db, cacdbwriter::WriteCacdb(SmallDatabase())), eCACLoadResult::kOk);
        for (uint32_t hash : {0xFFFFFFF0u, 3u, 0x7FFFFFFFu}) {
            const tCACPart* part = db.GetPartByHash(hash);
            ASSERT_NE(part, nullptr) << hash;
            EXPECT_EQ(part->hash, hash);
        }
        EXPECT_EQ(db.GetPartByHash(4), nullptr);
        EXPECT_STREQ(db.GetPartByHash(3)->name, "coat");
        EXPECT_EQ(db.GetZoneByHash(0x80000000u), &db.Zone(0));
        EXPECT_EQ(db.GetTexDefByHash(42)->percentages[2], 3);
        const tCACPart* hat = db.GetPartByHash(0xFFFFFFF0u);
        EXPECT_TRUE(db.HasTag(hat, "set_scale"));
        EXPECT_TRUE(db.HasTag(hat, 99u));
        EXPECT_FALSE(db.HasTag(db.GetPartByHash(3), 99u));
        EXPECT_EQ(db.ClothDef(db.GeometryEntry(0).clothDef)->bytes[31], 0);
        EXPECT_EQ(db.ClothDef(-1), nullptr);
    });
}

// The loader the tests install: one file, served from a vector.
std::vector<uint8_t> gServedFile;

uint8_t* ServeFile(const char* path, uint32_t* size) {
    if (std::string(path) != "data/char/cacdb.dat") {
        return nullptr;
    }
    *size = static_cast<uint32_t>(gServedFile.size());
    return CopyToEngineHeap(gServedFile);
}

TEST(PartsDatabase, LoadsThroughTheFileSource) {
    RunWithEngineHeap([] {
        gServedFile = cacdbwriter::WriteCacdb(SmallDatabase());
        CACSetFileLoader(&ServeFile);
        cBECACDB db;
        EXPECT_EQ(db.Load("data/char/cacdb.dat"), eCACLoadResult::kOk);
        EXPECT_EQ(db.PartCount(), 3);
        EXPECT_EQ(db.Load("data/char/other.dat"), eCACLoadResult::kNoFile);
        EXPECT_EQ(db.PartCount(), 0) << "a failed load leaves the database empty";
        EXPECT_EQ(db.GetPartByHash(3), nullptr);
        CACSetFileLoader(nullptr);
    });
}

TEST(PartsDatabase, EmptyDatabaseAnswersNothing) {
    RunWithEngineHeap([] {
        cBECACDB db;
        ASSERT_EQ(LoadBytes(db, cacdbwriter::WriteCacdb(tCacdb{})), eCACLoadResult::kOk);
        EXPECT_EQ(db.GetPartByHash(0), nullptr);
        EXPECT_EQ(db.ZoneCount(), 0);
    });
}

TEST(PartsDatabase, RefusesImagesThatPointOutside) {
    RunWithEngineHeap([] {
        tCacdbLayout layout{};
        const std::vector<uint8_t> good = cacdbwriter::WriteCacdb(SmallDatabase(), &layout);
        const uint32_t size = static_cast<uint32_t>(good.size());
        auto with = [&good](size_t at, uint32_t value) {
            std::vector<uint8_t> bytes = good;
            PutBigU32(bytes, at, value);
            return bytes;
        };
        const size_t zone0 = layout.zoneTable;
        const size_t hat = layout.partTable;
        const size_t coat = layout.partTable + 36;
        const size_t firstSet = layout.setTable;
        const size_t firstEntry = layout.entryTable;
        struct Case {
            std::vector<uint8_t> bytes;
            const char* why;
        };
        const Case cases[] = {
            {std::vector<uint8_t>(good.begin(), good.begin() + 83), "shorter than the header"},
            {with(8, 0x10000000u), "zone count past the end"},
            {with(60, 0xFFFFFFFFu), "part count past the end"},
            {with(44, 0x01000000u), "texture-definition table runs out"},
            {with(80, size + 1), "string pool outside"},
            {with(zone0 + 4, 0x7FFFFFF0u), "zone name outside"},
            {with(zone0 + 12, 0x40000000u), "child count past the list"},
            {with(layout.childList, 2), "child is no zone"},
            {with(zone0 + 20, 1000), "fit count past the table"},
            {with(layout.fitTable + 8, 9), "fit requires a zone that does not exist"},
            {with(hat + 8, 0x20000000u), "tag count past the table"},
            {with(hat + 16, 77), "geometry set outside"},
            {with(hat + 16, 0xFFFFFFFEu), "geometry set -2"},
            {with(hat + 20, 1), "texture definition that does not exist"},
            {with(firstSet + 8, 0x10000000u), "geometry entries past the table"},
            {with(firstSet + 20, 2), "geometry set zone that does not exist"},
            {with(firstEntry + 4, size), "file name at the end of the image"},
            {with(firstEntry + 8, 0x01000000u), "cloth definition outside"},
            {with(coat + 16, 0x7FFFFFFFu), "huge geometry set index"},
        };
        for (const Case& c : cases) {
            cBECACDB db;
            EXPECT_EQ(LoadBytes(db, c.bytes), eCACLoadResult::kBadImage) << c.why;
            EXPECT_EQ(db.PartCount(), 0) << c.why;
        }
        // An unterminated last name: the pool ends inside "coat".
        std::vector<uint8_t> unterminated = good;
        unterminated.back() = 'x';
        cBECACDB db;
        EXPECT_EQ(LoadBytes(db, unterminated), eCACLoadResult::kBadImage);
    });
}

TEST(PartsDatabase, RefusesZoneGraphsThatAreNotShallowTrees) {
    RunWithEngineHeap([] {
        struct Case {
            std::vector<std::vector<uint32_t>> children;
            eCACLoadResult expected;
            const char* why;
        };
        std::vector<std::vector<uint32_t>> chain(40);
        for (uint32_t z = 0; z + 1 < chain.size(); ++z) {
            chain[z] = {z + 1};
        }
        std::vector<std::vector<uint32_t>> shallow(10);
        for (uint32_t z = 0; z + 1 < shallow.size(); ++z) {
            shallow[z] = {z + 1};
        }
        const Case cases[] = {
            {{{1}, {2}, {0}}, eCACLoadResult::kBadImage, "cycle of three"},
            {{{0}}, eCACLoadResult::kBadImage, "a zone is its own child"},
            {{{2}, {2}, {}}, eCACLoadResult::kBadImage, "two parents"},
            {chain, eCACLoadResult::kBadImage, "deeper than any body"},
            {shallow, eCACLoadResult::kOk, "a chain of ten"},
            {{{1, 2}, {3}, {}, {}}, eCACLoadResult::kOk, "a tree"},
        };
        for (const Case& c : cases) {
            tCacdb fixture;
            for (size_t z = 0; z < c.children.size(); ++z) {
                fixture.zones.push_back(
                    {"z" + std::to_string(z), static_cast<uint32_t>(z), c.children[z], {}, false});
            }
            cBECACDB db;
            EXPECT_EQ(LoadBytes(db, cacdbwriter::WriteCacdb(fixture)), c.expected) << c.why;
        }
    });
}

}  // namespace
