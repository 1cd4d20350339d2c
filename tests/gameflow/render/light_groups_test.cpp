// The stage's light groups: records resolved through a hull's tables, and
// the five blinking patterns.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/files/ByteOrder.h"
#include "core/hash/Random.h"
#include "effects/cLightGroup.h"
#include "gameflow/render/cGroupControlMan.h"
#include "world/stream/cHullMan.h"
#include "world/stream/stream_block.h"

namespace {

// Builds light group records by hand, gives them to a group manager and checks the light levels
// after chosen updates. The fixture installs one hull as the world's hull table, so the ids in a
// record resolve to instances or halos that a test reads back directly. A test adds a record, sets
// starting levels if it needs them, then calls update with a frame number. That number gives only
// the phase, so repeating it moves the levels on by further steps. The speed factor and the series
// override are static and shared by all groups, so the fixture resets them for each test.
constexpr int kLights = 8;

// One hull whose tables hold kLights instances and kLights halos.
class LightGroupTest : public ::testing::Test {
protected:
    // The hull table pointer and count are static, so the old values are kept here for the
    // destructor to put back.
    LightGroupTest() : mSavedNodes(cHullMan::HullNodes), mSavedCount(cHullMan::NumHullNodes) {
        // The counts are set before allocResources, and only then are the table entries filled in.
        mHull.m_counts[kStreamInstance] = kLights;
        mHull.m_counts[kStreamHalo] = kLights;
        mHull.allocResources();
        for (uint32_t i = 0; i < kLights; ++i) {
            tStreamDataBlock* instance = tStreamDataBlock::create(kStreamInstance, i, 0);
            // Assigning a fresh record settles which type the block holds, and Instance() later
            // asks as<> for that same type.
            instance->m_record = tInstanceRecord{};
            mHull.entry(kStreamInstance, i)->m_data = instance;
            tStreamDataBlock* halo = tStreamDataBlock::create(kStreamHalo, i, 0);
            halo->m_record = tHaloRecord{};
            mHull.entry(kStreamHalo, i)->m_data = halo;
        }
        cHullMan::HullNodes = &mHull;
        cHullMan::NumHullNodes = 1;
        cLightGroup::m_Speed = 1.0f;
        cLightGroup::m_ForceOverride = 0;
        cLightGroup::m_SeriesCount = 0;
    }
    // The hull hands its records to the world's deferred free as it goes.
    ~LightGroupTest() override {
        // This body runs before the members are destroyed, so the static pointer stops naming
        // mHull while mHull still exists.
        cHullMan::HullNodes = mSavedNodes;
        cHullMan::NumHullNodes = mSavedCount;
    }

    // The result of as<> is dereferenced unchecked, so i must be below kLights and the block must
    // hold an instance.
    tInstanceRecord& Instance(uint32_t i) {
        return *mHull.entry(kStreamInstance, i)->m_data->as<tInstanceRecord>();
    }
    tHaloRecord& Halo(uint32_t i) {
        return *mHull.entry(kStreamHalo, i)->m_data->as<tHaloRecord>();
    }
    float Level(uint32_t i) { return Instance(i).m_visibility; }

    // A group record: pattern, speed, series count and `count` lights of
    // hull 0 (instances, or halos).
    static std::vector<uint8_t> Record(int type, int count, bool halos, float speed = 1.0f,
                                       int series = 0) {
        // A 16-byte header is followed by four bytes for each id, so four lights make 32 bytes.
        std::vector<uint8_t> bytes(16 + 4 * static_cast<size_t>(count), 0);
        bytes[1] = static_cast<uint8_t>(type);
        // Instances are counted at offset 2 and halos at offset 4. The count not written stays
        // zero, so a record names one kind of light.
        JX::Endian::big_put(&bytes[halos ? 4 : 2], static_cast<uint64_t>(count), 2);
        JX::Endian::big_put(&bytes[8], std::bit_cast<uint32_t>(speed), 4);
        // The low four bytes of the widened value keep a negative count intact: -1 is stored as FF
        // FF FF FF.
        JX::Endian::big_put(&bytes[12], static_cast<uint64_t>(series), 4);
        for (int i = 0; i < count; ++i) {
            JX::Endian::big_put(&bytes[16 + 4 * static_cast<size_t>(i)], static_cast<uint64_t>(i),
                                4);
        }
        return bytes;
    }

    // The group keeps the address of the bytes and is removed by it, so the vector passed in must
    // outlive the group.
    void Add(const std::vector<uint8_t>& record) {
        groups.addGroupControl(record.data(), static_cast<uint32_t>(record.size()));
    }

    cHullNode mHull;
    cHullNode* mSavedNodes;
    uint32_t mSavedCount;
    // As the last member it is destroyed first, while the hull whose lights it resolved still
    // exists.
    cGroupControlMan groups;
};

// Levels and pattern states start away from zero, so the zeros found afterwards must come from
// adding the group, as no update runs here.
TEST_F(LightGroupTest, AddingResolvesTheLightsAndDarkensThem) {
    for (uint32_t i = 0; i < kLights; ++i) {
        Instance(i).m_visibility = 0.7f;
        Instance(i).m_patternState = 5;
    }
    const auto record = Record(1, 4, false);
    Add(record);
    ASSERT_EQ(groups.heldGroups(), 1);
    EXPECT_EQ(groups.slot(0).numLights, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Level(i), 0.0f);
        EXPECT_EQ(Instance(i).m_patternState, 0u);
    }
    EXPECT_EQ(Level(4), 0.7f) << "lights outside the group are untouched";
    // The chunk keeps its ids: the record's bytes are as they were.
    EXPECT_EQ(record[16 + 4 * 3 + 3], 3);
}

TEST_F(LightGroupTest, OnePhaseCyclePer1024UpdatesAndThe0110Pattern) {
    const auto record = Record(1, 4, false);
    Add(record);
    // Before the middle of the cycle the odd lights rise and the even fall.
    for (uint32_t frame = 0; frame < 512; ++frame) {
        groups.update(frame);
    }
    EXPECT_EQ(Level(0), 0.0f);
    EXPECT_EQ(Level(1), 1.0f);
    // Phase 512 / 1023 is past the middle: ten steps bring light 0 to full
    // while the odd lights fade.
    for (uint32_t frame = 512; frame < 512 + 9; ++frame) {
        groups.update(frame);
    }
    // Nine steps of 0.1 reach about 0.9; the tenth, just below, ends at exactly 1.
    EXPECT_LT(Level(0), 1.0f);
    groups.update(512 + 9);
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_EQ(Level(2), 1.0f);
    // Steps of 0.1 are not exact in binary, so the falling side is compared with a tolerance.
    EXPECT_NEAR(Level(1), 0.0f, 1e-6f);
    EXPECT_NEAR(Level(3), 0.0f, 1e-6f);
    // The counter wraps every 1024 updates: update 1024 is phase 0 again.
    for (int i = 0; i < 10; ++i) {
        groups.update(1024);
    }
    EXPECT_NEAR(Level(0), 0.0f, 1e-6f);
    EXPECT_EQ(Level(1), 1.0f);
    // Twice the speed runs the cycle twice: update 256 is already past the
    // middle.
    cLightGroup::m_Speed = 2.0f;
    for (int i = 0; i < 10; ++i) {
        groups.update(256);
    }
    EXPECT_EQ(Level(0), 1.0f);
}

TEST_F(LightGroupTest, TheSeriesWrapsPastTheLastLight) {
    // Phase 0.9 of 8 lights: k = 7, three lit: 7, 0 and 1.
    const auto record = Record(2, 8, true, 1.0f, 3);
    Add(record);
    for (uint32_t i = 0; i < kLights; ++i) {
        Halo(i).m_brightness = 0.5f;
    }
    // 0.9 * 1023 rounds to 921, and 921 / 1023 * 8 is about 7.2, which gives k = 7.
    const auto frame = static_cast<uint32_t>(std::lround(0.9 * 1023.0));
    groups.update(frame);
    const bool lit[kLights] = {true, true, false, false, false, false, false, true};
    for (uint32_t i = 0; i < kLights; ++i) {
        // A start of 0.5 leaves room both ways, so one step of 0.1 shows the direction without
        // reaching either limit.
        EXPECT_FLOAT_EQ(Halo(i).m_brightness, lit[i] ? 0.6f : 0.4f) << "halo " << i;
    }
    // The override lights the tuning count instead.
    cLightGroup::m_ForceOverride = 1;
    cLightGroup::m_SeriesCount = 1;
    // Only halo 7 is lit now and goes from 0.6 to 0.7, while halo 0 turns round and falls from 0.6
    // to 0.5.
    groups.update(frame);
    EXPECT_FLOAT_EQ(Halo(7).m_brightness, 0.7f);
    EXPECT_FLOAT_EQ(Halo(0).m_brightness, 0.5f);
}

// A count above the number of lights lights all of them, yet moves each by a single step, and a
// count below zero lights none. INT32_MIN is tried because it has no positive counterpart in 32
// bits.
TEST_F(LightGroupTest, TheSeriesStaysWithinItsLightsWhateverTheRecordSays) {
    // Update 205 is phase 205 / 1023 (about 0.2) of 8 lights: k = 1. A
    // negative speed gives the phase below 0, and the series counts back from
    // the end: k = 6.
    struct Case {
        const char* what;
        float speed;
        int32_t series;
        bool lit[kLights];
    };
    const Case cases[] = {
        {"a normal record", 1.0f, 3, {false, true, true, true, false, false, false, false}},
        {"a negative speed", -1.0f, 3, {true, false, false, false, false, false, true, true}},
        {"a count above the lights", 1.0f, 100, {true, true, true, true, true, true, true, true}},
        {"a count above the lights, negative speed",
         -1.0f,
         100,
         {true, true, true, true, true, true, true, true}},
        {"a negative count", 1.0f, -1, {}},
        {"the most negative count", 1.0f, INT32_MIN, {}},
        {"the most negative count, negative speed", -1.0f, INT32_MIN, {}},
    };
    for (const Case& c : cases) {
        const auto record = Record(2, kLights, true, c.speed, c.series);
        Add(record);
        for (uint32_t i = 0; i < kLights; ++i) {
            Halo(i).m_brightness = 0.5f;
        }
        groups.update(205);
        for (uint32_t i = 0; i < kLights; ++i) {
            EXPECT_FLOAT_EQ(Halo(i).m_brightness, c.lit[i] ? 0.6f : 0.4f)
                << c.what << ", halo " << i;
        }
        // The record dies with this pass of the loop, and a group left behind would also step the
        // same halos again in the next case.
        groups.removeGroupControl(record.data());
    }
}

TEST_F(LightGroupTest, ASpeedWithoutAPhaseStandsTheGroupAtPhaseZero) {
    // Phase 0 of 8 lights: k = 0, three lit: 0, 1 and 2.
    const float speeds[] = {std::nanf(""), INFINITY, -INFINITY, 3.0e38f};
    for (const float speed : speeds) {
        const auto record = Record(2, 8, true, speed, 3);
        Add(record);
        for (uint32_t i = 0; i < kLights; ++i) {
            Halo(i).m_brightness = 0.5f;
        }
        groups.update(500);
        for (uint32_t i = 0; i < kLights; ++i) {
            EXPECT_FLOAT_EQ(Halo(i).m_brightness, i < 3 ? 0.6f : 0.4f)
                << "speed " << speed << ", halo " << i;
        }
        groups.removeGroupControl(record.data());
    }
}

// Adding leaves the lights at 0, so a level of 0.1 after one update means that every light took a
// rising step.
TEST_F(LightGroupTest, AFreshRandomCrazyGroupBrightensEveryLight) {
    const auto record = Record(4, kLights, false);
    Add(record);
    groups.update(1);
    for (uint32_t i = 0; i < kLights; ++i) {
        EXPECT_FLOAT_EQ(Level(i), 0.1f) << "light " << i;
    }
    // Over many cycles every light goes dark at some time and comes back.
    bool dark[kLights] = {};
    // The range covers almost twelve cycles of 1024 updates. It starts after the first rise, so a
    // level of 0 found here is a light that has faded again.
    for (uint32_t frame = 2; frame < 1024 * 12; ++frame) {
        groups.update(frame);
        for (uint32_t i = 0; i < kLights; ++i) {
            dark[i] = dark[i] || Level(i) == 0.0f;
        }
    }
    for (uint32_t i = 0; i < kLights; ++i) {
        EXPECT_TRUE(dark[i]) << "light " << i;
    }
}

TEST_F(LightGroupTest, RandomOnOffDrawsNewStatesWhenItsCountdownRunsOut) {
    const auto record = Record(3, kLights, false);
    Add(record);
    // A fixed seed makes the drawn states repeatable. The checks still accept either state, so
    // they do not depend on the sequence.
    VKsrand(1);
    groups.update(0);  // countdown 0: states drawn at once
    const float countdown = groups.slot(0).countdown;
    EXPECT_GE(countdown, 1.0f);
    EXPECT_LT(countdown, 4.0f);
    for (uint32_t i = 0; i < kLights; ++i) {
        const uint32_t state = Instance(i).m_patternState;
        ASSERT_LE(state, 1u);
        // From level 0 a light that is on rises to 0.1, while one that is off is held at 0 rather
        // than going negative.
        EXPECT_FLOAT_EQ(Level(i), state == 1 ? 0.1f : 0.0f);
    }
}

// The slot's current is the index of the flashing light, or -1 between flashes. With a single
// light the next choice can only be 0 again.
TEST_F(LightGroupTest, ACrowdFlashOfOneLightComesBackTheUpdateAfterItsTimerRanOut) {
    const auto record = Record(5, 1, false);
    Add(record);
    groups.update(0);
    EXPECT_EQ(Level(0), 1.0f);
    ASSERT_EQ(groups.slot(0).current, 0);
    uint32_t frame = 1;
    while (groups.slot(0).current != -1) {
        groups.update(frame++);
        // The flash length is not fixed by the test, so this bound turns an endless flash into a
        // failure instead of a hang.
        ASSERT_LT(frame, 3000u) << "the flash never ended";
    }
    EXPECT_EQ(Level(0), 0.0f);
    // The loop has already advanced frame, so this is the update directly after the one that ended
    // the flash.
    groups.update(frame);
    EXPECT_EQ(Level(0), 1.0f);
    EXPECT_EQ(groups.slot(0).current, 0);
}

TEST_F(LightGroupTest, SlotsAreBoundedAndRemovalOfAStrangerIsIgnored) {
    std::vector<std::vector<uint8_t>> records;
    // One record more than there are slots, so the last one added finds no room.
    for (int i = 0; i < cGroupControlMan::kSlots + 1; ++i) {
        records.push_back(Record(1, 1, false));
    }
    for (const auto& record : records) {
        Add(record);
    }
    EXPECT_EQ(groups.heldGroups(), cGroupControlMan::kSlots);
    // The same bytes as the held records but at another address, which shows that removal goes by
    // address and not by content.
    const std::vector<uint8_t> stranger = Record(1, 1, false);
    groups.removeGroupControl(stranger.data());
    EXPECT_EQ(groups.heldGroups(), cGroupControlMan::kSlots);
    groups.removeGroupControl(records[3].data());
    EXPECT_EQ(groups.heldGroups(), cGroupControlMan::kSlots - 1);
    Add(records[16]);
    EXPECT_EQ(groups.slot(3).record, records[16].data()) << "a freed slot is reused";
    // A record too short for the lights it names is refused.
    std::vector<uint8_t> shortRecord = Record(1, 4, false);
    // Four ids need 32 bytes, and 20 leave room for just one.
    shortRecord.resize(20);
    // A slot is freed first, so a full table cannot be the reason for the refusal.
    groups.removeGroupControl(records[0].data());
    Add(shortRecord);
    EXPECT_EQ(groups.heldGroups(), cGroupControlMan::kSlots - 1);
}

TEST_F(LightGroupTest, UnknownPatternsAndEmptyGroupsChangeNothing) {
    const auto unknown = Record(9, 2, false);
    const auto empty = Record(1, 0, false);
    Add(unknown);
    Add(empty);
    // Set after both adds, because adding a group darkens its lights.
    Instance(0).m_visibility = 0.5f;
    groups.update(700);
    EXPECT_EQ(Level(0), 0.5f);
}

}  // namespace
