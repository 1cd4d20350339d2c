// The packet player: feeding with reset, the twenty feed slots and the
// queue behind them, the done answers, the never-reset position, the fade on
// Stop and a Stop with nothing to fade.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/engine/Decoder.h"
#include "audio/engine/PacketPlayer.h"
#include "singer_fixture.h"

namespace {

using namespace qz::audio::core;
using singertest::WithSinger;

// PacketPlayer -> recorder, one channel.
struct PlayerVoice {
    graphtest::CaptureLog log;
    Voice* voice = nullptr;
    Mixer mixer;
    PacketPlayer* player = nullptr;

    bool Create(System* system) {
        voice = graphtest::BuildVoice(system, 0,
                                      {{PacketPlayer::GetPlugInDescRunTime(), 1},
                                       {graphtest::CaptureDesc(), 1, graphtest::Pointer(&log)}});
        if (voice == nullptr) {
            return false;
        }
        player = static_cast<PacketPlayer*>(voice->GetPlugIn(0));
        graphtest::Pass(system);
        return true;
    }
    void Play(System* system, float codec, float rate = 32000.0f) {
        graphtest::PostEvent(
            system, player, PacketPlayer::kEventPlay,
            {Param::FromFloat(codec), Param::FromFloat(rate), Param::FromFloat(1.0f)});
    }
    void Stop(System* system) {
        graphtest::PostEvent(system, player, PacketPlayer::kEventStop, {});
    }
    void Submit(System* system, Packet* packet) {
        graphtest::PostEvent(system, player, PacketPlayer::kEventSubmit,
                             {Param::FromPointer(packet)});
    }
    float Done(System* system, const Packet* packet) {
        std::vector<Param> params = {Param::FromPointer(packet), Param::FromFloat(-1.0f)};
        system->Lock();
        player->Event1(PacketPlayer::kEventIsPacketDone, params.data());
        system->Unlock();
        return params[1].GetFloat();
    }
    double Position() const {
        double position = -1.0;
        player->GetAttribute(0, &position);
        return position;
    }
    void Mix(System* system) { graphtest::MixBlock(mixer, system); }
};

TEST(PacketPlayer, PacketsBeforeTheFirstPassAreAllFedWithReset) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        PlayerVoice voice;
        ASSERT_TRUE(voice.Create(system));
        std::vector<float> samples(100, 0.25f);
        Packet first;
        Packet second;
        Packet later;
        first.SetData(100, samples.data(), 1);
        second.SetData(100, samples.data(), 2);
        later.SetData(100, samples.data(), 3);
        voice.Play(system, 1.0f);
        voice.Submit(system, &first);
        voice.Submit(system, &second);
        graphtest::Pass(system);
        voice.Submit(system, &later);
        graphtest::Pass(system);

        const PacketPlayer& player = *voice.player;
        ASSERT_NE(player.mpDecoder, nullptr);
        ASSERT_EQ(player.mState, PacketPlayer::kStatePlaying);
        const u8 expected[3] = {kFeedReset, kFeedReset, kFeedContinuation};
        for (int i = 0; i < 3; ++i) {
            const PacketPlayer::FeedSlot& slot = player.mFeedSlots[i];
            ASSERT_EQ(slot.mState, PacketPlayer::kFeedFed) << i;
            EXPECT_EQ(slot.mpPacket->mUser, static_cast<u32>(i + 1));
            EXPECT_EQ(player.mpDecoder->GetRequestDesc(slot.mDecoderSlot)->mFeedType, expected[i])
                << i;
        }
        EXPECT_EQ(player.mpExternal->mSamplesSubmitted, 300u);
    });
}

// Twenty-one packets of 64 samples: the last waits in the queue, then plays
// once a slot frees. Every packet is done, in turn, as soon as it is played
// out, before its slot is freed.
TEST(PacketPlayer, FeedSlotsQueueAndDoneAnswers) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        PlayerVoice voice;
        ASSERT_TRUE(voice.Create(system));
        std::vector<int16_t> samples(64);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<int16_t>(500 * (i + 1));
        }
        std::vector<Packet> packets(21);
        voice.Play(system, 0.0f);
        for (Packet& packet : packets) {
            packet.SetData(64, samples.data(), 0);
            voice.Submit(system, &packet);
        }
        Packet stranger;
        EXPECT_EQ(voice.Done(system, &stranger), 1.0f);
        EXPECT_EQ(voice.Done(system, &packets[0]), 0.0f);
        graphtest::Pass(system);
        EXPECT_TRUE(voice.player->mQueue.Holds(&packets[20]));
        EXPECT_EQ(voice.Done(system, &packets[20]), 0.0f);

        voice.Mix(system);  // four packets
        EXPECT_EQ(voice.player->mFeedSlots[0].mState, PacketPlayer::kFeedConsumed);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(voice.Done(system, &packets[static_cast<size_t>(i)]), 1.0f) << i;
        }
        EXPECT_EQ(voice.Done(system, &packets[4]), 0.0f);
        const std::vector<float>& out = voice.log.rows[0];
        ASSERT_GE(out.size(), kBlockSamples);
        EXPECT_FLOAT_EQ(out[out.size() - kBlockSamples], 500.0f / 32767.0f);
        EXPECT_FLOAT_EQ(out[out.size() - 1], 32000.0f / 32767.0f);

        graphtest::Pass(system);
        EXPECT_FALSE(voice.player->mQueue.Holds(&packets[20]));
        for (int b = 0; b < 5; ++b) {
            graphtest::Pass(system);
            voice.Mix(system);
        }
        graphtest::Pass(system);
        for (const Packet& packet : packets) {
            EXPECT_EQ(voice.Done(system, &packet), 1.0f);
        }
        for (const PacketPlayer::FeedSlot& slot : voice.player->mFeedSlots) {
            EXPECT_EQ(slot.mState, PacketPlayer::kFeedFree);
        }
    });
}

TEST(PacketPlayer, PositionCountsFromTheFirstPlayAcrossStops) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        PlayerVoice voice;
        ASSERT_TRUE(voice.Create(system));
        std::vector<float> samples(4 * kBlockSamples, 0.1f);
        Packet packet;
        packet.SetData(4 * kBlockSamples, samples.data(), 0);
        voice.Play(system, 1.0f);
        voice.Submit(system, &packet);
        graphtest::Pass(system);
        voice.Mix(system);
        voice.Mix(system);
        voice.Mix(system);
        graphtest::Pass(system);
        EXPECT_DOUBLE_EQ(voice.Position(), 3.0 * kBlockSamples / 32000.0);

        voice.Stop(system);
        graphtest::Pass(system);
        EXPECT_EQ(voice.Position(), 0.0);
        EXPECT_EQ(voice.Done(system, &packet), 1.0f);

        Packet again;
        again.SetData(kBlockSamples, samples.data(), 0);
        voice.Play(system, 1.0f);
        voice.Submit(system, &again);
        graphtest::Pass(system);
        voice.Mix(system);  // the fade after the stop, then the new packet
        voice.Mix(system);
        graphtest::Pass(system);
        EXPECT_DOUBLE_EQ(voice.Position(), 4.0 * kBlockSamples / 32000.0);
    });
}

TEST(PacketPlayer, StopFadesTheLastValueOverSixtyFourSamples) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        PlayerVoice voice;
        ASSERT_TRUE(voice.Create(system));
        std::vector<float> samples(8 * kBlockSamples, 0.5f);
        Packet packet;
        packet.SetData(8 * kBlockSamples, samples.data(), 0);
        voice.Play(system, 1.0f);
        voice.Submit(system, &packet);
        graphtest::Pass(system);
        voice.Mix(system);
        voice.Mix(system);
        voice.Stop(system);
        graphtest::Pass(system);
        voice.Mix(system);
        const std::vector<float> out(voice.log.rows[0].end() - kBlockSamples,
                                     voice.log.rows[0].end());
        for (int i = 0; i < 64; ++i) {
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 0.5f - 0.5f / 64.0f * (i + 1)) << i;
        }
        for (u32 i = 64; i < kBlockSamples; ++i) {
            ASSERT_EQ(out[i], 0.0f) << i;
        }
    });
}

// Stopped before anything was played: no fade is left armed to cut into the
// next playback's first block.
TEST(PacketPlayer, StopWithNothingPlayedLeavesNoFade) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        PlayerVoice voice;
        ASSERT_TRUE(voice.Create(system));
        voice.Play(system, 1.0f);
        voice.Stop(system);
        graphtest::Pass(system);
        EXPECT_EQ(voice.player->mDeclickLeft, 0);

        std::vector<float> samples(kBlockSamples, 0.5f);
        Packet packet;
        packet.SetData(kBlockSamples, samples.data(), 0);
        voice.Play(system, 1.0f);
        voice.Submit(system, &packet);
        graphtest::Pass(system);
        const size_t before = voice.log.rows.empty() ? 0 : voice.log.rows[0].size();
        voice.Mix(system);
        ASSERT_EQ(voice.log.rows[0].size(), before + kBlockSamples);
        const std::vector<float> out(voice.log.rows[0].begin() + static_cast<long>(before),
                                     voice.log.rows[0].end());
        EXPECT_EQ(out, samples);
    });
}

TEST(PacketPlayer, UnknownCodecKeepsRetryingWithoutPlaying) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        PlayerVoice voice;
        ASSERT_TRUE(voice.Create(system));
        std::vector<float> samples(kBlockSamples, 0.5f);
        Packet packet;
        packet.SetData(kBlockSamples, samples.data(), 0);
        voice.Play(system, 7.0f);
        voice.Submit(system, &packet);
        for (int b = 0; b < 3; ++b) {
            graphtest::Pass(system);
            voice.Mix(system);
        }
        EXPECT_EQ(voice.player->mState, PacketPlayer::kStatePlayRequested);
        EXPECT_EQ(voice.player->mpDecoder, nullptr);
        EXPECT_EQ(voice.Done(system, &packet), 0.0f);
    });
}

}  // namespace
