// Chunk resolution through the hull manager's test and submit: shared
// resources counted per owner entry, filing and unfiling in the spatial hash,
// textures, light pages and patches, instance flags and custom instances.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stream_fixture.h"
#include "world/cOverlapList.h"
#include "world/stream/cChunkResolve.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldCache.h"
#include "world/stream/stream_block.h"

namespace streamtest {
namespace {

// Hands finished records to the hull manager, with no reader in between, and checks what resolving
// them does to the record, the spatial hash, the textures and the collector. SetUp lays out four
// hulls and gives the streamed ones their tables; stream then plays the reader's part, and
// unloadHull undoes the work. The fake texture service logs what is added and removed, so texture
// ids and their order can be compared. Users are counted on the owner's entry, which is why
// loading and unloading hulls 2 and 3 shows up in hull 0.
class FakeTextures final : public iWorldTextures {
public:
    int addTexture(const uint8_t*, uint32_t, const char* name, int id) override {
        added.push_back(std::string(name) + ":" + std::to_string(id));
        // An id of zero or more is kept as asked. A negative one asks for a free id, and these are
        // given out from 1600 upwards.
        return id >= 0 ? id : m_nextFree++;
    }
    void removeTexture(int id) override { removed.push_back(id); }
    std::vector<std::string> added;
    std::vector<int> removed;
    int m_nextFree = 1600;
};

class ResolveTest : public StreamTest {
protected:
    // Hull 0 owns shared records; hull 1 is the hull whose instances are
    // never filed; hulls 2 and 3 are streamed hulls that load them.
    void SetUp() override {
        Hull resource;
        resource.flags = kHullResource;
        resource.counts[kStreamHalo] = 1;
        resource.counts[kStreamMaterial] = 1;
        Hull one = StreamedHull(0, 0, 0, 1000);
        one.spatial = 0;
        one.counts[kStreamInstance] = 1;
        Hull two = StreamedHull(0, 0, 0, 1000);
        two.spatial = 0;
        two.recordCount = 10;
        two.counts[kStreamLight] = 3;
        two.counts[kStreamPatch] = 2;
        two.counts[kStreamLightPage] = 1;
        two.counts[kStreamImage] = 4;
        two.counts[kStreamInstance] = 1;
        // Hull 3 is an exact copy of hull 2, so either can be the first or the last user of a
        // shared record.
        Hull three = two;
        m_files.m_files["big:w.gdb"] = HullDatabase({resource, one, two, three});
        m_files.m_files["big:w.gsb"] = EndChunk();
        cWorldInterface::services().m_textures = &m_textures;
        m_cache = std::make_unique<cWorldCache>();
        ASSERT_TRUE(m_cache->init("w", &m_nash));
        // No request is run in these tests, so the tables that a streamed hull gets on loading are
        // made by hand. Hull 0 is a resource hull and is left out of the loop.
        for (uint32_t hull = 1; hull < 4; ++hull) {
            cHullMan::hull(hull)->allocResources();
        }
    }
    void TearDown() override { m_cache.reset(); }

    // What the reader does with one record for the loading hull.
    void stream(uint32_t hull, uint32_t type, tResourceID id, const Bytes& data) {
        tStreamDataBlock* block =
            cHullMan::addVkStreamDataTest(hull, type, id, uint32_t(data.size()));
        // With a block, the record is copied in and submitted. Without one, an empty record is
        // still submitted so that its loader is counted, while a record that has data is left
        // alone, since there is nothing to fill.
        if (block != nullptr) {
            std::memcpy(block->bytes(), data.data(), data.size());
            cHullMan::addVkStreamDataSubmit(hull, type, id, block);
        } else if (data.empty()) {
            cHullMan::addVkStreamDataSubmit(hull, type, id, nullptr);
        }
    }
    // What the spatial hash holds around the origin.
    cOverlapList around() {
        cOverlapList list(&m_nash);
        tBoundBox box;
        box.min = t4Vector(-2000, -2000, -2000, 1);
        box.max = t4Vector(2000, 2000, 2000, 1);
        list.geteverything(box);
        return list;
    }
    int typedAround() { return around().m_numTyped; }
    int instancesAround() { return around().m_numInstances; }

    FakeTextures m_textures;
    std::unique_ptr<cWorldCache> m_cache;
};

TEST_F(ResolveTest, ASharedResourceResolvesOnceAndGoesWithItsLastUser) {
    const tResourceID halo = MakeResourceID(0, 0);
    // Both unload orders are tried because the record must stay for whichever hull is left, not
    // for the one that loaded it first.
    for (bool firstLoaderFirst : {true, false}) {
        SCOPED_TRACE(firstLoaderFirst ? "unload 2 then 3" : "unload 3 then 2");
        stream(2, kStreamHalo, halo, Halo(halo, 5));
        stream(3, kStreamHalo, halo, Halo(halo, 5));
        // The entry lies in hull 0's table, and hull 0 is not unloaded here, so the pointer stays
        // good while hulls 2 and 3 lose their tables.
        tResourceEntry* entry = cHullMan::resourceEntry(kStreamHalo, halo);
        ASSERT_NE(entry->m_data, nullptr);
        EXPECT_EQ(entry->m_users, 2u);
        // Resolving turns the 5 in the streamed record into 45. The second loader shares that
        // record, and the value shows that it was not resolved again for it.
        EXPECT_EQ(entry->m_data->as<tHaloRecord>()->m_word84, 45u) << "resolved once";
        EXPECT_EQ(typedAround(), 1);

        const uint32_t removals = m_nash.removeCount();
        const uint32_t queued = cHullMan::GarbageCollector.size();
        cHullMan::hull(firstLoaderFirst ? 2 : 3)->unloadHull();
        EXPECT_EQ(entry->m_users, 1u);
        EXPECT_NE(entry->m_data, nullptr);
        // With one user left nothing may be taken down: the hash has seen no removal and the
        // collector has no new entry.
        EXPECT_EQ(m_nash.removeCount(), removals);
        EXPECT_EQ(cHullMan::GarbageCollector.size(), queued);

        cHullMan::hull(firstLoaderFirst ? 3 : 2)->unloadHull();
        EXPECT_EQ(entry->m_users, 0u);
        EXPECT_EQ(entry->m_data, nullptr);
        EXPECT_EQ(m_nash.removeCount(), removals + 1);
        EXPECT_EQ(typedAround(), 0);
        // The comparison is not for exactly one more, because a marker can take a slot beside the
        // block.
        EXPECT_GT(cHullMan::GarbageCollector.size(), queued) << "the block waits in the collector";
        for (uint32_t hull : {2u, 3u}) {
            EXPECT_EQ(cHullMan::hull(hull)->m_state, kHullUnloaded);
            // Unloading took the hull's tables away, so they are made again for the second pass.
            cHullMan::hull(hull)->allocResources();
        }
    }
    // Blocks go on the third render after they were queued, so four renders empty the collector,
    // markers included.
    for (int render = 0; render < 4; ++render) {
        cHullMan::render();
    }
    EXPECT_EQ(cHullMan::GarbageCollector.size(), 0u);
}

TEST_F(ResolveTest, OnlyLightsOfTypesOneAndTwoWithoutFlag0x100AreFiled) {
    const float colour[3] = {1, 0.5f, 0.25f};
    const float direction[3] = {0, 0, -1};
    struct Case {
        int32_t type;
        uint32_t flags;
        float range;
        bool filed;
        float rangeAfter;
    };
    // The first light is filed and its range is cut from 8,000 to 5,000. The second has the same
    // range but type 0, so it is neither filed nor cut. The third has a type that would be filed,
    // and its flag alone keeps it out.
    const std::vector<Case> cases = {
        {1, 0, 8000.0f, true, 5000.0f},
        {0, 0, 8000.0f, false, 8000.0f},
        {2, kLightNotFiled, 100.0f, false, 100.0f},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& test = cases[i];
        SCOPED_TRACE(i);
        const tResourceID id = MakeResourceID(2, uint32_t(i));
        stream(2, kStreamLight, id,
               Light(id, test.type, test.range, test.flags, colour, direction));
        const tLightRecord* light = cHullMan::findRecord<tLightRecord>(kStreamLight, id);
        ASSERT_NE(light, nullptr) << "loaded and reachable whether filed or not";
        EXPECT_EQ(light->m_range, test.rangeAfter);
        EXPECT_EQ(light->m_colour[1], 0.5f);
    }
    EXPECT_EQ(typedAround(), 1);
    // Taken after the three lights are in, so the difference below counts just the removals made
    // by the unload.
    const uint32_t removals = m_nash.removeCount();
    cHullMan::hull(2)->unloadHull();
    EXPECT_EQ(m_nash.removeCount(), removals + 1) << "only the filed light is taken out";
    EXPECT_EQ(typedAround(), 0);
}

TEST_F(ResolveTest, PatchesTakeTheirLightPagesTextureIdOrZeroBeforeIt) {
    const tResourceID early = MakeResourceID(2, 0);
    const tResourceID late = MakeResourceID(2, 1);
    const tResourceID page = MakeResourceID(2, 0);
    stream(2, kStreamPatch, early, Patch(early, 0));
    stream(2, kStreamLightPage, page, Opaque(64, 1));
    stream(2, kStreamPatch, late, Patch(late, 0));
    stream(2, kStreamImage, MakeResourceID(2, 3), Opaque(64, 2));
    // The first patch was resolved before its light page had a texture and keeps 0; the page's
    // arrival does not go back to correct it. The order of records in a run therefore matters.
    EXPECT_EQ(cHullMan::findRecord<tPatchRecord>(kStreamPatch, early)->m_lightPage, 0);
    EXPECT_EQ(cHullMan::findRecord<tPatchRecord>(kStreamPatch, late)->m_lightPage, 1600);
    // The light page asks for -1 and gets 1600, the first free id. The image is entry 3 of its
    // table and asks for id 3.
    EXPECT_EQ(m_textures.added, (std::vector<std::string>{"strm_lpg:-1", "strm_tex:3"}));
    cHullMan::hull(2)->unloadHull();
    EXPECT_EQ(m_textures.removed, (std::vector<int>{3, 1600}));
}

TEST_F(ResolveTest, InstancesAreMarkedLoadingAndNeverRunTime) {
    // 0x11: the record's own box answers overlap queries.
    const uint32_t streamFlags = 0x11 | 0x2000 | (0x2011u << 16);
    const tResourceID filed = MakeResourceID(2, 0);
    const tResourceID hullOne = MakeResourceID(1, 0);
    stream(2, kStreamInstance, filed, Instance(filed, kNoResourceID, 0, 0, 0, streamFlags));
    stream(1, kStreamInstance, hullOne, Instance(hullOne, kNoResourceID, 0, 0, 0, streamFlags));
    const tInstanceRecord* instance = cHullMan::findRecord<tInstanceRecord>(kStreamInstance, filed);
    ASSERT_NE(instance, nullptr);
    // The low half holds the current flags and the high half the initial ones. 0x2000 is dropped
    // from both, leaving 0x11 in each, and 0x400 is set in the low half while the hull is loading.
    EXPECT_EQ(instance->m_flags, 0x11u | 0x400u | (0x11u << 16));
    EXPECT_EQ(instance->m_enabled, 1);
    EXPECT_EQ(instancesAround(), 1) << "hull 1's instances are not filed";
    cHullMan::hull(2)->setLoaded();
    // setLoaded ends the loading mark on the hull's instances, without the record being streamed
    // again.
    EXPECT_EQ(instance->m_flags & 0x400u, 0u);

    // A streamed instance handed back as a custom one finds nothing handed out.
    tInstanceRecord copy = *instance;
    cHullMan::freeCustomInstance(&copy);
    // The pool had handed out nothing, so the count must stay at 0 and not fall below it, and the
    // streamed record must still be found.
    EXPECT_EQ(cHullMan::CustomInstanceUIDsActive, 0);
    EXPECT_NE(cHullMan::findRecord<tInstanceRecord>(kStreamInstance, filed), nullptr);
}

TEST_F(ResolveTest, RestartPutsTheInitialFlagsBack) {
    const tResourceID id = MakeResourceID(2, 0);
    stream(2, kStreamInstance, id, Instance(id, kNoResourceID, 0, 0, 0, 0x0011u << 16 | 0x0033u));
    tInstanceRecord* instance = cHullMan::findRecord<tInstanceRecord>(kStreamInstance, id);
    ASSERT_NE(instance, nullptr);
    // Changes the current half and leaves the initial half at 0x0011, as play might do.
    instance->m_flags = (instance->m_flags & 0xFFFF0000u) | 0x0001u;
    cHullMan::restart();
    // The low half becomes 0x0011, copied from the high half. It does not return to the 0x0033
    // that was streamed into it.
    EXPECT_EQ(instance->m_flags, 0x00110011u);
}

TEST_F(ResolveTest, TheLastUserOfACustomInstanceFreesItAtOnce) {
    const uint32_t base = cHullMan::CustomInstanceBaseUID;
    // The pool begins as a plain row of 128 ids, base to base + 127, with slot n holding base + n.
    EXPECT_EQ(cHullMan::CustomInstanceUIDs[0], base);
    EXPECT_EQ(cHullMan::CustomInstanceUIDs[127], base + 127);
    const tResourceID id = MakeResourceID(0, base + 5);
    stream(0, kStreamInstance, id, Instance(id, kNoResourceID, 0, 0, 0, 0x11));
    // Six handed out means that slots 0 to 5 are in use, which includes base + 5, the id streamed
    // above.
    cHullMan::CustomInstanceUIDsActive = 6;  // as if the pool had handed out six
    const uint32_t queued = cHullMan::GarbageCollector.size();
    cHullMan::freeCustomInstance(cHullMan::findRecord<tInstanceRecord>(kStreamInstance, id));
    EXPECT_EQ(cHullMan::CustomInstanceUIDsActive, 5);
    // The count drops to 5 and the freed id goes into slot 5, the first one past those still in
    // use.
    EXPECT_EQ(cHullMan::CustomInstanceUIDs[5], base + 5);
    EXPECT_EQ(cHullMan::resourceEntry(kStreamInstance, id)->m_data, nullptr);
    // The record skips the three renders of grace, so a pointer to it is dead as soon as the call
    // returns.
    EXPECT_EQ(cHullMan::GarbageCollector.size(), queued) << "freed at once, not queued";
    // The hash entry has to go before the memory does, or a later overlap query would reach a
    // freed record.
    EXPECT_EQ(instancesAround(), 0) << "and out of the spatial hash first";
}

}  // namespace
}  // namespace streamtest
