// Channels: allocation and stealing, handles, the speaker tables, pitch from
// cents, volume ramps and envelopes in the 10 ms housekeeping.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_system.h"
#include "graph_fixture.h"
#include "support/legacy_sound/legacy_sound_rig.h"

namespace {

using namespace qz::audio::core;
using support::LegacySoundRig;

// Allocates `count` mono voices at `priority`; their handles.
std::vector<int> Fill(int count, int priority) {
    // A failed allocation is reported but does not end the loop. Handles are kept in the order of
    // allocation, so element 0 is the oldest voice, which the stealing test relies on.
    std::vector<int> handles;
    for (int i = 0; i < count; ++i) {
        int handle = -1;
        EXPECT_GE(SNDVOICEI_alloc(1, priority, &handle, 0, sndgs.activeChannels), 0);
        handles.push_back(handle);
    }
    return handles;
}

TEST(LegacyChannels, AllocationTakesFreeChannelsFirstThenStealsTheLowestPriority) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        Fill(30, 101);
        int low = -1;
        const int lowChannel = SNDVOICEI_alloc(1, 10, &low, 0, 32);
        ASSERT_EQ(lowChannel, 30);
        // One free channel (31) and one low-priority one (30).
        int handle = -1;
        // The pair needs the free channel and one taken from priority 10, which is below the
        // requested 50. Voices at 101 block channels 0 to 29. However the two were found, they are
        // ordered by index, so 30 leads and 31 follows.
        const int master = SNDVOICEI_alloc(2, 50, &handle, 0, 32);
        EXPECT_EQ(master, 30) << "the lower index is the master";
        EXPECT_EQ(handle & 255, 30);
        EXPECT_EQ(SNDVOICEI_get(low), -8) << "the stolen voice was stopped";
        EXPECT_EQ(sndgs.channels[30].channelList[0], 30);
        EXPECT_EQ(sndgs.channels[30].channelList[1], 31);
        EXPECT_EQ(sndgs.channels[31].master, 30);
        EXPECT_EQ(sndgs.channels[31].handle, -1);
        EXPECT_EQ(sndgs.channels[31].priority, 50);
        EXPECT_EQ(SNDVOICEI_get(handle), 30);
    });
}

TEST(LegacyChannels, Priority101IsNeverStolenAndStealsAnythingBelow) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        Fill(31, 101);
        int victim = -1;
        ASSERT_EQ(SNDVOICEI_alloc(1, 100, &victim, 0, 32), 31);
        int handle = -1;
        EXPECT_EQ(SNDVOICEI_alloc(1, 101, &handle, 0, 32), 31) << "100 is below the guard";
        EXPECT_EQ(SNDVOICEI_get(victim), -8);
        // The call before has put the last channel at 101 too. A request at 255 fares no better,
        // since the guard looks at the priority of the playing voice, not at the gap between the
        // two.
        EXPECT_EQ(SNDVOICEI_alloc(1, 101, &handle, 0, 32), -9) << "every channel at 101";
        EXPECT_EQ(SNDVOICEI_alloc(1, 255, &handle, 0, 32), -9);
    });
}

TEST(LegacyChannels, WithoutTheStealingOptionOnlyLowerPrioritiesAreTaken) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        const std::vector<int> older = Fill(32, 40);
        int handle = -1;
        EXPECT_EQ(SNDVOICEI_alloc(1, 40, &handle, 0, 32), 0) << "the oldest of equal priority";
        EXPECT_EQ(SNDVOICEI_get(older[0]), -8);
        // With the option at 0 a voice must be strictly lower to be taken: 40 against 40 fails
        // with -9, while 41 against 40 still finds a channel.
        sndgs.current.stealing = 0;
        EXPECT_EQ(SNDVOICEI_alloc(1, 40, &handle, 0, 32), -9);
        EXPECT_GE(SNDVOICEI_alloc(1, 41, &handle, 0, 32), 0);
        sndgs.current.stealing = 1;
    });
}

TEST(LegacyChannels, ConsecutiveHandlesDifferBy256AndStaleOnesAreRefused) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        int first = -1;
        int second = -1;
        ASSERT_GE(SNDVOICEI_alloc(1, 10, &first, 0, 32), 0);
        ASSERT_GE(SNDVOICEI_alloc(1, 10, &second, 0, 32), 0);
        // The low byte of a handle is the channel index, and the bits above it are a count that
        // moves on with each allocation. A channel that is used again therefore gets a different
        // handle, and the old one can be told apart.
        EXPECT_EQ((second & ~255) - (first & ~255), 256);
        EXPECT_EQ(SNDstop(first), first & 255);
        EXPECT_EQ(SNDstop(first), -8);
        EXPECT_EQ(SNDvol(first, 64), -8);
        EXPECT_EQ(SNDpitchmult(-1, 4096), -8);
        // Bit 6 adds 64 to the index, for example 1 becomes 65, while the count above it stays
        // that of a live voice. The refusal has to come from the index.
        EXPECT_EQ(SNDVOICEI_get(second | 0x40), -8) << "index beyond the table";
    });
}

TEST(LegacyChannels, EqualPowerTablesForFiveSpeakers) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        struct Case {
            uint16_t azimuth;
            int gains[5];
        };
        // An azimuth of 0x10000 would be a full turn, so 0x2000 is 45 degrees. At 0x1000, halfway
        // between speakers 0 and 1, both get 255 * cos(45 degrees) = 180, and twice 180 squared is
        // about 255 squared, which keeps the power even. 0xF000 checks the wrap from speaker 4 at
        // 0xE000 back to speaker 0.
        const Case cases[] = {
            {0x0000, {255, 0, 0, 0, 0}},   {0x2000, {0, 255, 0, 0, 0}},
            {0x1000, {180, 180, 0, 0, 0}}, {0x6000, {0, 0, 255, 0, 0}},
            {0xE000, {0, 0, 0, 0, 255}},   {0xF000, {180, 0, 0, 0, 180}},
            {0x4000, {0, 180, 180, 0, 0}},
        };
        for (const Case& c : cases) {
            for (int s = 0; s < 5; ++s) {
                EXPECT_EQ(SNDI_speakergain(s, c.azimuth), c.gains[s])
                    << std::hex << c.azimuth << " speaker " << s;
            }
        }
        float gains[6];
        SNDI_aztospkrvol(0x1000, gains);
        EXPECT_FLOAT_EQ(gains[0], 180.0f / 255.0f);
        EXPECT_EQ(gains[5], 0.0f) << "the low-frequency output takes no panning";
    });
}

TEST(LegacyChannels, DetuneInCentsToLinearPitch) {
    // 4096 stands for unchanged pitch and 1200 cents for a factor of two. For 600 cents the exact
    // value is 4096 * 1.41421 = 5792.6; the 16 accepted below is a little under 5 cents there.
    const std::pair<int, int> cases[] = {
        {0, 4096}, {1200, 8192}, {-1200, 2048}, {2400, 16384}, {-2400, 1024}, {600, 5792},
    };
    for (const auto& [cents, pitch] : cases) {
        const int got = iSNDdetunetolinear(cents);
        if (cents % 1200 == 0) {
            EXPECT_EQ(got, pitch) << cents;
        } else {
            // Half an octave is the square root of two, up to the table's steps.
            EXPECT_NEAR(got, pitch, 16) << cents;
        }
    }
}

// A playing channel with full volume, level and envelope.
int PlayingChannel() {
    int handle = -1;
    const int channel = SNDVOICEI_alloc(1, 10, &handle, 0, 32);
    CHANPUB& record = sndgs.channels[channel];
    record.volume = 127;
    record.level = 1.0f;
    record.dryLevel = 127;
    // Envelope levels are 16.16 fixed point, so 0x7F0000 is level 127. The tick count is so large
    // that the segment cannot run out during a test; a channel stops only through what the test
    // sets up afterwards.
    record.envelopeLevel = 0x7F0000;
    record.envelopeTicks = 0x7FFFFFFF;
    record.envelopeSegmentCount = 1;
    record.channelCount = 1;
    return channel;
}

TEST(LegacyChannels, RampsStopBelowZeroAndHoldAtZero) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        const int falling = PlayingChannel();
        CHANPUB& down = sndgs.channels[falling];
        // Three ticks take the level from 0.1 to 0.06, 0.02 and -0.02. The target of -1 lies
        // further down, so the stop comes before the target is reached.
        down.level = 0.1f;
        down.rampStep = -0.04f;
        down.rampTarget = -1.0f;
        const int silent = PlayingChannel();
        CHANPUB& toZero = sndgs.channels[silent];
        toZero.level = 0.1f;
        toZero.rampStep = -0.04f;
        // The steps are the same, but the target is 0: the third tick would pass it, so the level
        // is held at 0 and the step cleared.
        toZero.rampTarget = 0.0f;

        SNDSYSI_100hzserver();
        SNDSYSI_100hzserver();
        EXPECT_EQ(down.state, 1) << "0.02 is still above 0";
        SNDSYSI_100hzserver();
        EXPECT_EQ(down.state, 0) << "stopped in the tick it fell below 0";
        EXPECT_EQ(toZero.state, 1);
        EXPECT_EQ(toZero.level, 0.0f);
        EXPECT_EQ(toZero.rampStep, 0.0f);
        EXPECT_EQ(toZero.computedVolume, 0.0f);
        for (int i = 0; i < 20; ++i) {
            SNDSYSI_100hzserver();
        }
        EXPECT_EQ(toZero.state, 1) << "silent but playing";
    });
}

TEST(LegacyChannels, EnvelopeSegmentsHoldOnNegativeTicksAndJumpOnZero) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        const SNDENVSEGMENT segments[] = {{1, 127}, {0, 64}, {-1, 64}};
        const int channel = PlayingChannel();
        CHANPUB& record = sndgs.channels[channel];
        record.envelope = segments;
        record.envelopeSegmentCount = 3;
        record.envelopeSegmentIndex = 0;
        record.envelopeTicks = 1;

        // One tick does three things: it uses up the first segment, passes through the 0-tick one
        // by setting 64 at once, and enters the last, whose negative length does not run out.
        SNDSYSI_100hzserver();
        EXPECT_EQ(record.envelopeLevel, 64 << 16) << "the 0-tick segment jumped to its level";
        EXPECT_EQ(record.envelopeSegmentIndex, 2);
        EXPECT_EQ(record.envelopeStep, 0);
        // 16129 is 127 squared, which brings full volume and full envelope to 1.0; here the result
        // is 64 / 127, about 0.504.
        EXPECT_FLOAT_EQ(record.computedVolume, 127.0f * 64.0f / 16129.0f);
        for (int i = 0; i < 500; ++i) {
            SNDSYSI_100hzserver();
        }
        EXPECT_EQ(record.state, 1) << "the negative segment holds";
        EXPECT_EQ(record.envelopeLevel, 64 << 16);

        // A ramp over 4 ticks reaches its level, and the last segment's end
        // stops the voice.
        const SNDENVSEGMENT ramp[] = {{1, 127}, {4, 63}};
        const int second = PlayingChannel();
        CHANPUB& other = sndgs.channels[second];
        other.envelope = ramp;
        other.envelopeSegmentCount = 2;
        other.envelopeTicks = 1;
        SNDSYSI_100hzserver();
        // From 127 to 63 over 4 ticks is 16 levels a tick, or -1048576 in 16.16 form. The tick
        // just served ended the first segment; four more finish the ramp and, with it, the voice.
        EXPECT_EQ(other.envelopeStep, -(64 << 16) / 4);
        for (int i = 0; i < 3; ++i) {
            SNDSYSI_100hzserver();
        }
        EXPECT_EQ(other.state, 1);
        SNDSYSI_100hzserver();
        EXPECT_EQ(other.envelopeLevel, 63 << 16);
        EXPECT_EQ(other.state, 0) << "past the last segment";
    });
}

TEST(LegacyChannels, VolumeAndPanReachTheMixerGains) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        const int channel = PlayingChannel();
        CHANPUB& record = sndgs.channels[channel];
        record.azimuth = 0x1000;
        const int handle = record.handle;
        // The azimuth was written straight to the record, so the pan has to be passed on by hand.
        // Likewise the volume goes through iSNDcalcvol before SetVol hands the result to the
        // mixer.
        Aur9::Hal::SetPan(channel);
        EXPECT_EQ(SNDvol(handle, 127), channel);
        iSNDcalcvol(channel);
        Aur9::Hal::SetVol(channel);
        const SNDMIXVOICE& voice = sndmix.voices[channel];
        EXPECT_FLOAT_EQ(voice.targetDryGain[0], record.computedVolume * 180.0f / 255.0f);
        EXPECT_FLOAT_EQ(voice.targetDryGain[1], record.computedVolume * 180.0f / 255.0f);
        EXPECT_EQ(voice.targetDryGain[2], 0.0f);
        EXPECT_EQ(SNDCTRL_drylevel(handle, 0), channel);
        EXPECT_EQ(voice.targetDryGain[0], 0.0f);
        record.lowFrequency = 1;
        EXPECT_EQ(SNDCTRL_drylevel(handle, 127), channel);
        // With lowFrequency set, the pan no longer spreads the voice: speaker 0 gets nothing and
        // output 5 the whole computed volume, without the 180 / 255 factor.
        Aur9::Hal::SetPan(channel);
        EXPECT_EQ(voice.targetDryGain[0], 0.0f);
        EXPECT_FLOAT_EQ(voice.targetDryGain[5], record.computedVolume);
    });
}

}  // namespace
