// The packet player: ring capacity, release once every channel has taken a
// packet, empty slots, stop, channel counts, and callbacks beyond 96 in one
// slice.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/SndPacketPlayer.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_system.h"
#include "graph_fixture.h"
#include "support/legacy_sound/legacy_sound_rig.h"
#include "support/legacy_sound/packet_client.h"

namespace {

using namespace qz::audio::core;
using support::LegacySoundRig;
using support::PacketClient;

// Builds one vector per channel, each filled with the same value, which is the planar form
// SubmitPcm takes.
std::vector<std::vector<int16_t>> Pcm(int channels, int frames, int16_t value = 100) {
    return std::vector<std::vector<int16_t>>(
        static_cast<size_t>(channels), std::vector<int16_t>(static_cast<size_t>(frames), value));
}

TEST(LegacyPacketPlayer, A536ByteStateQueuesElevenPacketsPerChannel) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        PacketClient client(536);
        // A slot is taken when the client is built, before any start. It is negative if no slot
        // could be had.
        ASSERT_GE(client.Slot(), 0);
        ASSERT_GE(client.Start({32000, 2, 7}, SNDSAMPLEATTR{}, SNDPLAYOPTS{}), 0);
        for (int i = 0; i < 11; ++i) {
            // A submit returns the packet's number, counted from 0, and a negative code on
            // failure. The eleven packets get 0 to 10.
            EXPECT_EQ(client.SubmitPcm(Pcm(2, 10)), i);
        }
        EXPECT_EQ(client.SubmitPcm(Pcm(2, 10)), -13) << "the twelfth";
        // 11 packets of 10 frames make 110. Frames are counted once, not once per channel, and the
        // refused packet adds nothing.
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(client.Slot()), 110);
    });
}

TEST(LegacyPacketPlayer, AStereoPacketIsReleasedAtTheFirstFetchAfterBothChannelsTookIt) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        PacketClient client;
        ASSERT_GE(client.Start({32000, 2, 7}, SNDSAMPLEATTR{}, SNDPLAYOPTS{}), 0);
        ASSERT_EQ(client.SubmitPcm(Pcm(2, 10)), 0);
        ASSERT_EQ(client.SubmitPcm(Pcm(2, 20)), 1);
        const int slot = client.Slot();
        SNDPKTFETCH fetch;
        // Channel 0 takes packet 0. Channel 1 has yet to read it, so no release may be recorded.
        EXPECT_EQ(SNDPKTPLAYI_get(slot, 0, &fetch), 1);
        EXPECT_EQ(fetch.frames, 10);
        EXPECT_EQ(SNDPKTPLAYI_pendingcallbacks(), 0);
        EXPECT_EQ(SNDPKTPLAYI_get(slot, 1, &fetch), 1);
        EXPECT_EQ(SNDPKTPLAYI_pendingcallbacks(), 0) << "released only at the next fetch";
        // Fetching a packet does not lower the count; only freed frames do, as the end of this
        // test shows.
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(slot), 30) << "10 in play, 20 queued";
        // This fetch hands packet 1 to channel 1 and at the same time records the release of
        // packet 0, which both channels have now left behind.
        EXPECT_EQ(SNDPKTPLAYI_get(slot, 1, &fetch), 1);
        EXPECT_EQ(fetch.frames, 20);
        EXPECT_EQ(SNDPKTPLAYI_pendingcallbacks(), 1);
        // Records wait in a queue until this call passes them to the client, so the client hears
        // of a release only after the flush.
        SNDPKTPLAYI_flushcallbackdata();
        EXPECT_EQ(client.Released(), std::vector<int>{0});
        // Channel 1 is one packet ahead of channel 0. It gets 0 and must not release packet 1,
        // which channel 0 still has to read.
        EXPECT_EQ(SNDPKTPLAYI_get(slot, 1, &fetch), 0) << "channel 1 has nothing queued";
        EXPECT_EQ(SNDPKTPLAYI_pendingcallbacks(), 0) << "channel 0 has not taken packet 1";
        // Frames are freed on the high channel only.
        SNDPKTPLAYI_freeframes(slot, 0, 10);
        // Still 30: the 10 frames freed on channel 0 are ignored, as counting them on each channel
        // would take them off twice.
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(slot), 30);
        // 6 and 4 frames are freed in two calls and merge into one record of 10, so the client
        // gets one callback and 30 falls to 20.
        SNDPKTPLAYI_freeframes(slot, 1, 6);
        SNDPKTPLAYI_freeframes(slot, 1, 4);
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(slot), 20);
        EXPECT_EQ(SNDPKTPLAYI_pendingcallbacks(), 1) << "one merged frames-freed record";
        SNDPKTPLAYI_flushcallbackdata();
        EXPECT_EQ(client.FramesFreed(), 10);
        EXPECT_EQ(client.FramesFreedCalls(), 1);
    });
}

TEST(LegacyPacketPlayer, EmptySlotsStopsAndChannelCounts) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        // No client has been built yet, so the slot has no player and every call must refuse it.
        const int empty = 20;
        SNDPACKET packet;
        EXPECT_EQ(SNDPKTPLAY_submit(empty, &packet), -1);
        SNDSAMPLEFORMAT format{32000, 1, 7};
        EXPECT_EQ(SNDPKTPLAY_start(empty, &format, nullptr, nullptr), -1);
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(empty), -1);
        EXPECT_EQ(SNDPKTPLAY_stop(empty), -1);
        EXPECT_EQ(SNDPKTPLAY_submit(-3, &packet), -1);
        // Here an unknown slot gives 0, the same answer as for a channel with nothing queued,
        // while the calls above give -1.
        EXPECT_EQ(SNDPKTPLAYI_get(99, 0, nullptr), 0);

        PacketClient client;
        // A start checks the channel count before it takes a voice. 0, 7 and 255 are refused with
        // -9, and the same client can still start afterwards.
        for (const int channels : {0, 7, 255}) {
            EXPECT_EQ(client.Start({32000, static_cast<uint8_t>(channels), 7}, SNDSAMPLEATTR{},
                                   SNDPLAYOPTS{}),
                      -9)
                << channels;
        }
        const int handle = client.Start({32000, 1, 7}, SNDSAMPLEATTR{}, SNDPLAYOPTS{});
        ASSERT_GE(handle, 0);
        // Goes once round: the handle gives the channel, and the channel gives back the player's
        // slot.
        EXPECT_EQ(SNDPKTPLAYI_voicetopackethandle(SNDVOICEI_get(handle)), client.Slot());
        EXPECT_EQ(client.Stop(), 0);
        // A handle to a stopped voice no longer resolves and gives -8, so an old handle can't
        // reach the channel's next user.
        EXPECT_EQ(SNDVOICEI_get(handle), -8);
        // Stopping a player without a voice counts as success, unlike the -1 for a slot without a
        // player.
        EXPECT_EQ(client.Stop(), 0) << "stopping twice";
        const int again = client.Start({32000, 1, 7}, SNDSAMPLEATTR{}, SNDPLAYOPTS{});
        ASSERT_GE(again, 0) << "a stopped player starts again";
        // Starting over a running voice stops that voice first.
        const int third = client.Start({32000, 2, 7}, SNDSAMPLEATTR{}, SNDPLAYOPTS{});
        ASSERT_GE(third, 0);
        EXPECT_EQ(SNDVOICEI_get(again), -8);
        // Counts the channels in use. A mono voice left over from the earlier starts would make
        // this 3 instead of 2.
        int taken = 0;
        for (int c = 0; c < 32; ++c) {
            taken += sndgs.channels[c].state != 0 ? 1 : 0;
        }
        EXPECT_EQ(taken, 2) << "only the stereo voice holds channels";
    });
}

TEST(LegacyPacketPlayer, SlotsRunOutAfterThePacketPlayerCount) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        // The vector keeps all 16 clients alive, and with them their slots, until the extra one
        // has been tried.
        std::vector<std::unique_ptr<PacketClient>> clients;
        for (int i = 0; i < 16; ++i) {
            clients.push_back(std::make_unique<PacketClient>());
            EXPECT_EQ(clients.back()->Slot(), i);
        }
        PacketClient extra;
        // The failure shows up as a negative slot, so callers have to check it before using the
        // client.
        EXPECT_EQ(extra.Slot(), -9);
    });
}

TEST(LegacyPacketPlayer, ASliceWithMoreThan96CallbacksDeliversAllOfThem) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        std::vector<std::unique_ptr<PacketClient>> clients;
        for (int i = 0; i < 16; ++i) {
            clients.push_back(std::make_unique<PacketClient>());
            // Each player is mono with one-frame packets, so a single channel's fetches are enough
            // to release all of them.
            ASSERT_GE(clients.back()->Start({32000, 1, 7}, SNDSAMPLEATTR{}, SNDPLAYOPTS{}), 0);
            for (int p = 0; p < 11; ++p) {
                // The value p differs from packet to packet, and the returned number must match
                // it.
                ASSERT_EQ(clients.back()->SubmitPcm(Pcm(1, 1, static_cast<int16_t>(p))), p);
            }
        }
        // One block takes all eleven one-frame packets of every player: 176
        // releases in one slice.
        rig.Serve(1);
        std::vector<int> all(11);
        for (int p = 0; p < 11; ++p) {
            all[static_cast<size_t>(p)] = p;
        }
        for (const auto& client : clients) {
            // Every client must see 0 to 10 in order. With 176 records against 96, this fails if a
            // full queue drops or reorders any of them.
            EXPECT_EQ(client->Released(), all);
        }
        // The frames of the first block are reported as freed by the next one, so a second block
        // is needed before the count of 11 is complete and nothing is outstanding.
        rig.Serve(1);
        for (const auto& client : clients) {
            EXPECT_EQ(client->FramesFreed(), 11) << "freed one pull late";
            EXPECT_EQ(SNDPKTPLAY_framesoutstanding(client->Slot()), 0);
        }
        // The ring is free again for eleven more.
        for (int p = 0; p < 11; ++p) {
            // Only success is checked here, not the number of the packet.
            EXPECT_GE(clients[0]->SubmitPcm(Pcm(1, 1)), 0) << p;
        }
    });
}

}  // namespace
