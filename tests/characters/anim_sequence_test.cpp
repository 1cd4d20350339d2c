// Sequences and layers: clip clocks that hold or loop, time and end
// triggers with their first-firing mask, weight fades, net weights and the
// blend records a layer hands to skeleton blending.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "adf_writer.h"
#include "anim_fixture.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/AnimSequencer.h"
#include "core/memory/Allocators.h"
#include "support/engine/engine_machine.h"

namespace {

// Entry 0 lasts 1 s (31 frames), entry 1 lasts 2 s.
void RunWithClips(const std::function<void()>& body) {
    // The engine-heap run must report 0, so a failure of that run surfaces here as well as through
    // the assertions made inside body.
    EXPECT_EQ(
        support::RunWithEngineHeap([&body] {
            cAnimDataBase database;
            adfgen::Bank bank;
            const int channels[4] = {1, 1, 1, 1};
            // Duration counts the gaps between frames: 31 frames span 30 gaps in 1 s, and at the
            // same rate 61 frames span 60 gaps in 2 s.
            bank.clips.push_back(animfixture::SkeletonClip(1, 1, channels, 31, 31, 1));
            bank.clips.push_back(animfixture::SkeletonClip(2, 1, channels, 61, 61, 1));
            std::vector<uint8_t> image = animfixture::BankBytes(bank);
            cAdfDataSource source;
            // A fatal assertion returns from this lambda alone, so when the bank fails to load,
            // body is skipped and the failure stays recorded.
            ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
            database.m_sources[0] = &source;
            body();
            // Locals are destroyed in reverse order, so source goes before database; without this
            // reset the database would be destroyed while still holding a dangling pointer. A
            // fatal assertion inside body returns just from body, so this line is still reached.
            database.m_sources[0] = nullptr;
        }),
        0);
}

uint64_t Bits(std::initializer_list<int> ids) {
    uint64_t mask = 0;
    for (int id : ids) {
        // The 64-bit one matters because the tests use ids 40 and 63, which would shift a plain
        // int out of range. Ids must stay within 0 to 63.
        mask |= uint64_t{1} << id;
    }
    return mask;
}

TEST(AnimSequence, SetSubAnimTakesTheDurationAndKeepsAnActiveClock) {
    RunWithClips([] {
        cAnimSequence seq(4);
        EXPECT_EQ(seq.m_boneMask, ~uint64_t{0});
        seq.setSubAnim(0, MakeAnimID(0, 1));
        EXPECT_FLOAT_EQ(seq.m_sub[0].duration, 2.0f);
        EXPECT_TRUE(seq.m_sub[0].active);
        EXPECT_TRUE(seq.m_timeSet);
        // The clock is placed past the end of the 1 s clip that follows, so the swap shows that
        // time and rate survive while duration is replaced. The 1.5 s is not clamped to 1 s by
        // setSubAnim itself.
        seq.setSubAnimTime(0, 1.5f);
        seq.m_sub[0].rate = 0.5f;
        seq.setSubAnim(0, MakeAnimID(0, 0));
        EXPECT_FLOAT_EQ(seq.m_sub[0].duration, 1.0f);
        EXPECT_FLOAT_EQ(seq.m_sub[0].time, 1.5f);
        EXPECT_FLOAT_EQ(seq.m_sub[0].rate, 0.5f);
        // A clip whose bank is not loaded has no length.
        seq.setSubAnim(1, MakeAnimID(7, 0));
        EXPECT_EQ(seq.m_sub[1].duration, 0.0f);
        seq.setSubAnim(2, kAnimIDInvalid);
        EXPECT_EQ(seq.m_sub[2].duration, 0.0f);
        // A looping clip without length stays put and ends, rather than
        // dividing by zero.
        seq.setSubAnimType(1, cAnimSequence::kLoop);
        seq.updateSubAnim(1, 0.5f);
        EXPECT_EQ(seq.m_sub[1].time, 0.0f);
    });
}

TEST(AnimSequence, HeldClipAtRestReportsItsEndEveryUpdateButIsNewOnce) {
    RunWithClips([] {
        cAnimSequencer layer;
        cAnimSequence* seq = layer.playAndHold(1, MakeAnimID(0, 0), 0.0f);
        seq->addEndTrigger(63);
        // With rate 0 the clock stays at 0, and a held clip resting at its start counts as ended,
        // so the end trigger is raised by each update.
        seq->m_sub[0].rate = 0.0f;
        for (int update = 0; update < 3; ++update) {
            EXPECT_EQ(seq->updateSubAnim(0, 1.0f / 60.0f), 0);
            EXPECT_TRUE(seq->m_ended) << update;
            // The new mask holds ids raised for the first time, while the fired mask accumulates;
            // id 63 is therefore new at update 0 and afterwards stays just in the fired mask.
            EXPECT_EQ(seq->m_newMask, update == 0 ? Bits({63}) : 0u) << update;
            EXPECT_EQ(seq->m_firedMask, Bits({63}));
        }
        // At the far end the clock clamps to the duration.
        seq->m_sub[0].rate = 1.0f;
        seq->updateSubAnim(0, 5.0f);
        EXPECT_FLOAT_EQ(seq->m_sub[0].time, 1.0f);
        EXPECT_TRUE(seq->m_ended);
        // Stepping back from 1.0 to 0.75 leaves both ends, which shows that the ended flag is
        // worked out afresh by an update rather than latched.
        seq->updateSubAnim(0, -0.25f);
        EXPECT_FALSE(seq->m_ended);
    });
}

struct LoopCase {
    const char* name;
    float start;
    float step;
    uint64_t fired;  // time triggers; the end trigger 40 fires on every wrap
    float end;
};

// A step covers the times after its start up to and including its landing point, in the direction
// of travel. Going 0.9 to 1.1 crosses 0.95 and 1.0, then 0.05 after the wrap, but not the trigger
// at 0.0. Going back from 0.1 by 0.2 crosses 0.05 and 0.0, then 0.95, but not the one at 1.0.
TEST(AnimSequence, LoopingClockFiresTheTriggersItCrosses) {
    // Triggers of a 1 s loop: 0 at 0.0, 1 at 0.05, 2 at 0.25, 3 at 0.5,
    // 4 at 0.95, 5 at 1.0.
    const LoopCase cases[] = {
        {"inside", 0.2f, 0.1f, Bits({2}), 0.3f},
        {"0.9 to 1.1 wraps", 0.9f, 0.2f, Bits({4, 5, 1}), 0.1f},
        {"back over the start", 0.1f, -0.2f, Bits({0, 1, 4}), 0.9f},
        {"more than two loops", 0.5f, 2.6f, Bits({1, 2, 3, 4, 5}), 0.1f},
        {"more than two loops back", 0.5f, -2.6f, Bits({0, 1, 2, 3, 4}), 0.9f},
        {"one loop landing later", 0.2f, 1.1f, Bits({1, 2, 3, 4, 5}), 0.3f},
    };
    for (const LoopCase& c : cases) {
        RunWithClips([&c] {
            cAnimSequencer layer;
            cAnimSequence* seq = layer.playAndLoop(1, MakeAnimID(0, 0), c.start);
            const float times[] = {0.0f, 0.05f, 0.25f, 0.5f, 0.95f, 1.0f};
            for (int id = 0; id < 6; ++id) {
                seq->addTrigger(times[id], id);
            }
            seq->addEndTrigger(40);
            // A freshly set clock would also test the start time itself; clearing the flag limits
            // the case to triggers the step crosses.
            seq->m_timeSet = false;
            seq->updateSubAnim(0, c.step);
            const bool wrapped = seq->m_ended;
            // Id 40 is masked out here because it depends on wrapping, which the next check
            // compares with the ended flag.
            EXPECT_EQ(seq->m_newMask & ~Bits({40}), c.fired) << c.name;
            EXPECT_EQ((seq->m_newMask & Bits({40})) != 0, wrapped) << c.name;
            EXPECT_NEAR(seq->m_sub[0].time, c.end, 1e-5) << c.name;
            // Fired once in the sequence's life: a second pass over the same
            // triggers is no longer new.
            seq->updateSubAnim(0, c.step);
            // Masking with the expected ids is needed because the second step may reach others for
            // the first time: after 0.9 to 0.1, the next 0.2 lands on 0.3 and makes id 2 new.
            EXPECT_EQ(seq->m_newMask & c.fired, 0u) << c.name;
            layer.expireAll();
        });
    }
}

TEST(AnimSequence, SettingTheClockFiresATriggerAtExactlyThatTime) {
    RunWithClips([] {
        cAnimSequencer layer;
        cAnimSequence* seq = layer.playAndHold(1, MakeAnimID(0, 1), 0.0f);
        seq->addTrigger(0.5f, 3);
        seq->addTrigger(0.7f, 4);
        seq->addTrigger(1.5f, 5);
        seq->updateSubAnim(0, 0.1f);
        EXPECT_EQ(seq->m_newMask, 0u);
        // Setting the clock makes the next update include its start, so the step from 0.5 to 0.75
        // fires id 3 at exactly 0.5 as well as id 4 at 0.7. That update then clears the flag.
        seq->setSubAnimTime(0, 0.5f);
        seq->updateSubAnim(0, 0.25f);
        EXPECT_EQ(seq->m_newMask, Bits({3, 4}));
        EXPECT_FALSE(seq->m_timeSet);
        // Without a set clock the start of the step is not tested again.
        seq->m_firedMask = 0;
        // The fired mask was emptied first; otherwise id 3 would be missing from the new mask
        // merely because it had fired before, and the check would prove nothing.
        seq->setSubAnimTime(0, 0.5f);
        seq->m_timeSet = false;
        seq->updateSubAnim(0, 0.1f);
        EXPECT_EQ(seq->m_newMask, 0u);
        // Removing the end trigger keeps the time trigger of the same id.
        seq->addEndTrigger(5);
        seq->removeEndTrigger(5);
        seq->m_firedMask = 0;
        // Starting at 1.6, past the time trigger at 1.5, the step runs into the 2 s end, so a
        // leftover end trigger would be the one way for id 5 to appear.
        seq->setSubAnimTime(0, 1.6f);
        seq->m_timeSet = false;
        seq->updateSubAnim(0, 1.0f);
        EXPECT_TRUE(seq->m_ended);
        EXPECT_EQ(seq->m_newMask, 0u);
        // Crossing 1.5 on the way from 1.0 to 1.6 shows that the time trigger with id 5 is still
        // there.
        seq->setSubAnimTime(0, 1.0f);
        seq->m_timeSet = false;
        seq->updateSubAnim(0, 0.6f);
        EXPECT_EQ(seq->m_newMask, Bits({5}));
    });
}

TEST(AnimSequence, WeightFadesAndTheExpiryFade) {
    RunWithClips([] {
        // Here left is the fade time remaining before the expiry fade of 0.5 s is requested, and
        // expectedLeft is what remains after it.
        struct FadeCase {
            const char* name;
            float target;
            float left;
            float expectedLeft;
        };
        const FadeCase cases[] = {
            {"shorter fade to 0 kept", 0.0f, 0.2f, 0.2f},
            {"longer fade to 0 cut", 0.0f, 0.8f, 0.5f},
            {"fade to 1 replaced", 1.0f, 0.2f, 0.5f},
            {"no fade", 0.0f, 0.0f, 0.5f},
        };
        for (const FadeCase& c : cases) {
            cAnimSequence seq(1);
            seq.fadeWeight(c.target, c.left);
            // A running fade to 0 keeps the shorter of the two times, so an expiry request cannot
            // prolong it. A remaining time of 0 means no fade is running, so that case takes the
            // full 0.5 s instead of the smaller 0.
            seq.fadeOutAndExpire(0.5f);
            EXPECT_FLOAT_EQ(seq.m_fadeTime, c.expectedLeft) << c.name;
            EXPECT_EQ(seq.m_targetWeight, 0.0f) << c.name;
            EXPECT_TRUE(seq.m_expireOnFade) << c.name;
        }
        cAnimSequence seq(1);
        EXPECT_EQ(seq.updateWeight(0.1f), 0);
        seq.fadeWeight(0.0f, 1.0f);
        EXPECT_EQ(seq.updateWeight(0.25f), 0);
        EXPECT_FLOAT_EQ(seq.m_weight, 0.75f);
        EXPECT_FLOAT_EQ(seq.m_fadeTime, 0.75f);
        // The fade still has 0.75 s left, so asking for 2 s does not stretch it. The next 0.5 s
        // leaves 0.25 s and returns 0; the following 0.5 s overshoots, returns 1 and stops the
        // weight at exactly 0.
        seq.fadeOutAndExpire(2.0f);
        EXPECT_EQ(seq.updateWeight(0.5f), 0);
        EXPECT_EQ(seq.updateWeight(0.5f), 1);
        EXPECT_EQ(seq.m_weight, 0.0f);
    });
}

// The net weight is the smallest of three values: time over fade-in time, sequence weight times
// slot weight (0.8 * 0.5 = 0.4), and time left over fade-out time. At 0.1 s the first gives 0.1 /
// 0.5 = 0.2, and at 0.9 s the last gives 0.1 / 0.4 = 0.25. The ramps cap the weight and do not
// multiply it.
TEST(AnimSequence, NetWeightFollowsTheFadeRamps) {
    RunWithClips([] {
        cAnimSequence seq(1);
        seq.setSubAnim(0, MakeAnimID(0, 0));
        seq.m_weight = 0.8f;
        seq.setSubAnimWeight(0, 0.5f);
        seq.m_fadeInTime = 0.5f;
        seq.m_fadeOutTime = 0.4f;
        const float cases[][2] = {
            {0.1f, 0.2f},   // fade-in ramp below the weight
            {0.45f, 0.4f},  // the weight below the ramp
            {0.6f, 0.4f},   // between the ramps
            {0.9f, 0.25f},  // fade-out ramp
            {1.0f, 0.0f},
        };
        for (const auto& c : cases) {
            seq.setSubAnimTime(0, c[0]);
            EXPECT_NEAR(seq.getNetWeight(0), c[1], 1e-6) << c[0];
        }
    });
}

TEST(AnimSequencer, LayerListsSequencesNewestFirstAndExpiresOnlyItsOwn) {
    RunWithClips([] {
        cAnimSequencer layer;
        cAnimSequencer other;
        layer.init();
        other.init();
        cAnimSequence* older = layer.playAndLoop(10, MakeAnimID(0, 0), 0.25f);
        // Slot 1 is left unused on purpose, so the blend records must skip the gap between slots 0
        // and 2.
        older->setSubAnim(2, MakeAnimID(0, 1));
        older->m_priority = 2;
        older->m_mirror = true;
        older->addTrigger(0.5f, 1);
        cAnimSequence* newer = layer.playAndHold(11, MakeAnimID(0, 1), 0.5f);
        newer->setSubAnim(2, MakeAnimID(0, 0));
        newer->m_boneMask = 0xF0;
        cAnimSequence* foreign = other.newSequence(12);
        EXPECT_TRUE(fixedSizeAllocator_VK_256.impl().inArray(newer));
        EXPECT_TRUE(fixedSizeAllocator_VK_32.impl().inArray(older->m_triggers));
        EXPECT_EQ(layer.m_count, 2);
        EXPECT_EQ(layer.getSequence(0), newer);
        EXPECT_EQ(layer.getSequence(1), older);
        EXPECT_EQ(layer.getSequence(2), nullptr);
        EXPECT_EQ(layer.getSequence(-1), nullptr);

        tAnimBlendFrame frames[6];
        // Two sequences with two active slots fill four of the six records: newer's slots 0 and 2,
        // then older's slots 0 and 2. The assertion is fatal because the loop below reads four
        // records.
        ASSERT_EQ(layer.getAnimBlendFrames(frames, 6), 4);
        const tAnimID ids[] = {MakeAnimID(0, 1), MakeAnimID(0, 0), MakeAnimID(0, 0),
                               MakeAnimID(0, 1)};
        // The start time given to a play call reaches slot 0 alone; slot 2 runs on its own clock
        // from 0.
        const float times[] = {0.5f, 0.0f, 0.25f, 0.0f};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(frames[i].source.id, ids[i]) << i;
            EXPECT_EQ(frames[i].source.time, times[i]) << i;
            // Bone mask, mirror flag and priority belong to the sequence, so both of its slots
            // hand out the same values.
            EXPECT_EQ(frames[i].boneMask, i < 2 ? uint64_t{0xF0} : ~uint64_t{0}) << i;
            EXPECT_EQ(frames[i].mirror, i >= 2) << i;
            EXPECT_EQ(frames[i].priority, i >= 2 ? 2 : 0) << i;
            EXPECT_EQ(frames[i].weight, 1.0f) << i;
            EXPECT_EQ(frames[i].pose.rotation.w, 1.0f) << i;
        }

        // Expiring a sequence through a layer that does not own it must leave both lists and their
        // counts unchanged.
        layer.expire(foreign);
        EXPECT_EQ(layer.m_count, 2);
        EXPECT_EQ(other.m_count, 1);
        EXPECT_EQ(other.getSequence(0), foreign);
        layer.expire(newer);
        EXPECT_EQ(layer.m_count, 1);
        EXPECT_EQ(layer.getSequence(0), older);
        layer.expireAll();
        other.expireAll();
        EXPECT_EQ(layer.m_count, 0);
        EXPECT_EQ(layer.m_head, nullptr);
        // Full free space in both pools shows that expiring a sequence also gives back its trigger
        // block, which the test never releases itself. The check holds only once both layers are
        // empty, since they draw from the same pools.
        EXPECT_EQ(fixedSizeAllocator_VK_256.getFreeSpace(), 256u * 1000u);
        EXPECT_EQ(fixedSizeAllocator_VK_32.getFreeSpace(), 32u * 4000u);
    });
}

}  // namespace
