// Dynamic emitters: the ring of frame slots, what each update records, the
// replay record, and the particle sequence their queued copies draw.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/hash/Random.h"
#include "render/DeferMan.h"
#include "render/ParticleElements.h"
#include "render/cDynamicColourEmitter.h"
#include "render_fixture.h"
#include "support/particle_fixture.h"
#include "support/particle_quads.h"
#include "support/queue_probe.h"
#include "world/cObjNode.h"

namespace dynamic_emitter {
namespace {

using support::ParticleRecord;

constexpr float kTick = 1.0f / 60.0f;

tParticleData EndlessRecord(float life) {
    tParticleData d = ParticleRecord();
    d.duration = -1.0f;
    d.life = life;
    return d;
}

// Keeps what an emitter writes and hands it back in order.
class RecordingFrame : public cVkReplayFrame {
public:
    void writeBytes(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void readBytes(void* data, uint32_t size) override {
        std::memcpy(data, bytes.data() + readAt, size);
        readAt += size;
    }
    void instance(cInstanceNode*) override {}
    std::vector<uint8_t> bytes;
    size_t readAt = 0;
};

TEST(DynamicEmitter, TheRingHoldsASlotPerSixtiethOfTheWindow) {
    struct Case {
        float duration, life;
        int32_t slots;
        float recordedDuration;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 60, 2.0f},
        {1.01f, 1.0f, 61, 2.01f},
        {-1.0f, 0.5f, 30, -1.0f},  // endless: the window is the longest life
    };
    for (const Case& c : cases) {
        tParticleData d = ParticleRecord();
        d.duration = c.duration;
        d.life = c.life;
        d.particlesPerFrame = 3;
        cDynamicColourEmitter e;
        e.setupEmitter(&d, -1.0f);
        EXPECT_EQ(e.numSlots, c.slots) << "window " << c.duration;
        EXPECT_FLOAT_EQ(e.duration, c.recordedDuration);
        EXPECT_EQ(e.emitter.numParticles, 3 * c.slots);
        EXPECT_EQ(e.isSetUp, 1);
        ASSERT_NE(e.slotPositions, nullptr);
        ASSERT_NE(e.slotColours, nullptr);
        EXPECT_EQ(e.liveSlots, 0);
    }
}

TEST(DynamicEmitter, SetupGivesTheEmitterItsOwnAlphaTestedDrawState) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(1.0f);
    e.setupEmitter(&d, -1.0f);
    EXPECT_EQ(DS_GET(e.drawState, 1, ZWRITE), 1u);
    EXPECT_EQ(DS_GET(e.drawState, 1, ATEST), 3u);
    EXPECT_EQ(DS_GET(e.drawState, 1, ATESTREF), 5u);
    EXPECT_EQ(DS_GET(e.drawState, 1, ASORT), 3u);
}

TEST(DynamicEmitter, OnlyAnimatedTexturesDrawAStartFrame) {
    struct Case {
        int32_t frames;
        bool draws;
    };
    for (const Case& c : {Case{1, false}, Case{0, false}, Case{4, true}}) {
        tParticleData d = EndlessRecord(1.0f);
        d.textureFrames = c.frames;
        cDynamicColourEmitter e;
        VKsrand(7);
        const cRandom before = VKrandom;
        e.setupEmitter(&d, 1.5f);  // a seed of its own: no draw for the seeds
        const bool drew = std::memcmp(before.mState, VKrandom.mState, sizeof before.mState) != 0;
        EXPECT_EQ(drew, c.draws) << c.frames << " frames";
        EXPECT_GE(e.textureFrame, 0.0f);
        EXPECT_LT(e.textureFrame, c.frames > 1 ? static_cast<float>(c.frames) : 0.5f);
        if (!c.draws) {
            EXPECT_EQ(e.textureFrame, 0.0f);
        }
    }
}

TEST(DynamicEmitter, EmittingFillsSlotsAndStoppingEmptiesThemOnePerTick) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(0.25f);  // 15 slots
    e.setupEmitter(&d, -1.0f);
    ASSERT_EQ(e.numSlots, 15);
    for (int i = 0; i < 20; ++i) {
        e.update(nullptr, nullptr, nullptr, true, kTick);
    }
    EXPECT_EQ(e.liveSlots, 15) << "the ring is full";
    for (int i = 0; i < 15; ++i) {
        e.update(nullptr, nullptr, nullptr, false, kTick);
        EXPECT_EQ(e.liveSlots, 14 - i);
    }
    e.update(nullptr, nullptr, nullptr, false, kTick);
    EXPECT_EQ(e.liveSlots, 0);
    for (int i = 1; i <= 3; ++i) {
        e.update(nullptr, nullptr, nullptr, true, kTick);
        EXPECT_EQ(e.liveSlots, i);
    }
}

TEST(DynamicEmitter, EveryUpdateAtFullSpeedTakesASlotAndSlowedTimeGathersTicks) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(1.0f);
    e.setupEmitter(&d, -1.0f);
    e.update(nullptr, nullptr, nullptr, true, 0.004f);
    e.update(nullptr, nullptr, nullptr, true, 0.004f);
    EXPECT_EQ(e.slot, e.numSlots - 2) << "written downwards from slot 0";
    EXPECT_GE(e.slotFrames[0].w, 1.0f);
    EXPECT_GE(e.slotFrames[e.numSlots - 1].w, 1.0f);
    EXPECT_EQ(e.liveSlots, 2);

    const float saved = cBaseClassEmitter::mTimeMult;
    cBaseClassEmitter::mTimeMult = 0.5f;
    const int32_t at = e.slot;
    e.update(nullptr, nullptr, nullptr, true, kTick);  // 1/120 s of scaled time
    EXPECT_EQ(e.slot, at) << "no tick yet";
    e.update(nullptr, nullptr, nullptr, true, kTick);
    EXPECT_EQ(e.slot, at - 1) << "1/60 s gathered";
    cBaseClassEmitter::mTimeMult = saved;
}

TEST(DynamicEmitter, MissingPositionsAndVelocitiesRepeatTheLastOnes) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(1.0f);
    e.setupEmitter(&d, -1.0f);
    const t4Vector at(1.0f, 2.0f, 3.0f, 1.0f);
    const t4Vector push(0.5f, 0.0f, -0.5f, 9.0f);
    e.update(&at, &push, nullptr, true, kTick);
    e.update(nullptr, nullptr, nullptr, false, kTick);
    const int32_t newest = e.slot + 1;
    EXPECT_EQ(e.slotPositions[newest].x, 1.0f);
    EXPECT_EQ(e.slotPositions[newest].z, 3.0f);
    EXPECT_EQ(e.slotFrames[newest].x, 0.5f);
    EXPECT_EQ(e.slotFrames[newest].z, -0.5f);
    EXPECT_EQ(e.slotFrames[newest].w, 0.0f) << "no emission: no seed";
    EXPECT_GE(e.slotFrames[0].w, 1.0f) << "the seed replaces the velocity's w";
    EXPECT_LT(e.slotFrames[0].w, 2.0f);
}

TEST(DynamicEmitter, SlotColoursAreClampedBytes) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(1.0f);
    e.setupEmitter(&d, -1.0f);
    const t4Vector colour(1.5f, -0.2f, 0.5f, 1.0f);
    e.update(nullptr, nullptr, &colour, true, kTick);
    EXPECT_EQ(e.slotColours[0][0], 255);
    EXPECT_EQ(e.slotColours[0][1], 0);
    EXPECT_EQ(e.slotColours[0][2], 127);
    EXPECT_EQ(e.slotColours[0][3], 255);
    e.update(nullptr, nullptr, nullptr, true, kTick);
    EXPECT_EQ(e.slotColours[e.numSlots - 1][0], 255) << "the last colour again";
}

TEST(DynamicEmitter, ASecondSetupWithTheSameWindowKeepsTheRing) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(1.0f);
    e.setupEmitter(&d, -1.0f);
    e.update(nullptr, nullptr, nullptr, true, kTick);
    const t3Vector* ring = e.slotPositions;
    e.setupEmitter(&d, e.emitter.seed(0));
    EXPECT_EQ(e.slotPositions, ring);
    EXPECT_EQ(e.liveSlots, 1);
    tParticleData longer = d;
    longer.life = 2.0f;
    e.setupEmitter(&longer, -1.0f);
    EXPECT_EQ(e.numSlots, 120);
    EXPECT_EQ(e.liveSlots, 0) << "a new ring starts empty";
    e.purge(true);
    EXPECT_EQ(e.numSlots, -1);
    EXPECT_EQ(e.isSetUp, 0);
    EXPECT_EQ(e.slotPositions, nullptr);
    EXPECT_EQ(e.slotColours, nullptr);
}

TEST(DynamicEmitter, WithoutARingNothingIsRecordedOrDrawn) {
    struct Case {
        const char* what;
        float duration, life;
    };
    const Case cases[] = {
        {"never set up", 0.0f, 0.0f},
        {"a window of 0", 0.0f, 1.0f},
        {"an endless emitter with no life", -1.0f, 0.0f},
        {"an endless emitter whose life is NaN", -1.0f, std::nanf("")},
        {"a window of two hours", 7200.0f, 1.0f},
    };
    for (const Case& c : cases) {
        cDynamicColourEmitter e;
        if (std::string(c.what) != "never set up") {
            tParticleData d = ParticleRecord();
            d.duration = c.duration;
            d.life = c.life;
            e.setupEmitter(&d, -1.0f);
        }
        const t4Vector at(1, 1, 1, 1);
        e.update(&at, &at, &at, true, kTick);
        EXPECT_EQ(e.liveSlots, 0) << c.what;
        EXPECT_EQ(e.slotPositions, nullptr) << c.what;
        EXPECT_FALSE(e.emitter.isRunnable()) << c.what;
    }
}

TEST(DynamicEmitter, TheReplayRecordRoundTripsBigEndian) {
    cDynamicColourEmitter e;
    const tParticleData d = EndlessRecord(1.0f);
    e.setupEmitter(&d, -1.0f);
    for (int i = 0; i < 5; ++i) {
        e.update(nullptr, nullptr, nullptr, true, kTick);
    }
    e.duration = 2.5f;
    e.emitter.time = 0.75f;
    e.isActive = 0;
    RecordingFrame frame;
    e.writeToReplayFrame(&frame);
    ASSERT_EQ(frame.bytes.size(), 16u);
    EXPECT_EQ(frame.bytes[0], 0x40) << "2.5f is 0x40200000";
    EXPECT_EQ(frame.bytes[1], 0x20);
    EXPECT_EQ(frame.bytes[8], 0) << "isActive";
    EXPECT_EQ(frame.bytes[9], 1) << "isSetUp";
    EXPECT_EQ(frame.bytes[15], static_cast<uint8_t>(e.slot));

    cDynamicColourEmitter restored;
    restored.setupEmitter(&d, -1.0f);
    restored.readFromReplayFrame(&frame);
    EXPECT_EQ(restored.duration, 2.5f);
    EXPECT_EQ(restored.emitter.time, 0.75f);
    EXPECT_EQ(restored.isActive, 0);
    EXPECT_EQ(restored.isSetUp, 1);
    EXPECT_EQ(restored.slot, e.slot);

    // A slot outside the ring would be written past its end.
    frame.bytes[12] = 0x7F;
    frame.readAt = 0;
    restored.readFromReplayFrame(&frame);
    EXPECT_EQ(restored.slot, 0);
}

TEST(DynamicEmitter, RenderQueuesItsOwnStateOnlyWhileSlotsAreLive) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const int id = man.RenderTextureCreate(16, 16, GM_TEXFMT_RGBA8, 0);
        cDynamicColourEmitter e;
        tParticleData d = EndlessRecord(1.0f);
        d.texture = id;
        d.blendMode = 2;
        e.setupEmitter(&d, -1.0f);
        gDeferMan.Reset();
        e.render(static_cast<eGMDrawLayer>(9), false);
        EXPECT_EQ(support::ProbeQueue(gDeferMan)[9].size(), 0u) << "no live slot";

        e.update(nullptr, nullptr, nullptr, true, kTick);
        const sDrawState before = *man.CurrentDrawState();
        e.render(static_cast<eGMDrawLayer>(9), false);
        const auto layers = support::ProbeQueue(gDeferMan);
        ASSERT_EQ(layers[9].size(), 1u) << support::DescribeQueue(gDeferMan);
        EXPECT_EQ(layers[9][0].className, "tDynamicColourParticleElement");
        EXPECT_EQ(layers[9][0].asort, 3u);
        EXPECT_EQ(layers[9][0].zwrite, 1u);
        EXPECT_EQ(layers[9][0].ablend, 9u) << "blend mode 2";
        EXPECT_EQ(gTextureStateMan.SlotTexture(layers[9][0].textureState, 0), id);
        EXPECT_EQ(std::memcmp(&before, man.CurrentDrawState(), sizeof before), 0);

        gDeferMan.Reset();
        e.render(static_cast<eGMDrawLayer>(9), true);  // effect slot `id` holds no texture
        EXPECT_EQ(support::ProbeQueue(gDeferMan)[9].size(), 0u);
    });
}

// A seed whose first draw lies near an end of [1, 2).
float SeedWithFirstDraw(bool low) {
    for (uint32_t m = 1;; m += 4099) {
        float seed = std::bit_cast<float>(0x3F800000u | (m & 0x7FFFFFu));
        float probe = seed;
        const float r = tParticleEmitter::nextRand(probe);
        if (low ? r < 1.02f : r > 1.98f) {
            return seed;
        }
    }
}

TEST(DynamicEmitter, SlotsWithoutLiveParticlesStillTakeTheirShareOfAge) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.SetViewportPerspective(0.9f, 1.0f, 1000.0f, 640.0f / 448.0f);
        man.SetView(support::IdentityPlacement());
        cDynamicColourEmitter e;
        tParticleData d = EndlessRecord(0.5f);
        d.lifeVariation = 0.99f;  // lives from 0.005 s to 0.995 s
        e.setupEmitter(&d, -1.0f);
        const int32_t n = e.numSlots;
        ASSERT_GT(n, 4);
        // Particles move with age only: y = age.
        e.emitter.originStep = t4Vector(0.0f, 1.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < n; ++k) {
            e.slotPositions[k] = t3Vector(0.0f, 0.0f, 50.0f);
        }
        e.slot = n - 1;  // the newest slot is 0
        e.slotFrames[0].w = SeedWithFirstDraw(false);
        e.slotFrames[1].w = SeedWithFirstDraw(true);  // dead at one interval of age
        e.slotFrames[2].w = 0.0f;                     // did not emit
        e.slotFrames[3].w = SeedWithFirstDraw(false);
        gDeferMan.Reset();
        man.RenderDynamicParticleEmitter(&e);
        const int layer = static_cast<int>(DS_GET(*man.CurrentDrawState(), 2, LAYER));
        ASSERT_EQ(gDeferMan.LayerCount(layer), 1) << support::DescribeQueue(gDeferMan);
        tDeferredElement& element = *gDeferMan.Layer(layer)[0].element;

        // The quads' centres: halfway between the first and third corners.
        const auto v = support::RenderedParticleVertices(element);
        std::vector<float> centres;
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            centres.push_back((v[q].y + v[q + 2].y) / 2.0f);
        }
        ASSERT_EQ(centres.size(), 2u) << "the newest slot and the fourth";
        EXPECT_NEAR(centres[0], 0.0f, 1e-5f);
        EXPECT_NEAR(centres[1], 3.0f * e.emitter.interval, 1e-5f);
    });
}

}  // namespace
}  // namespace dynamic_emitter
