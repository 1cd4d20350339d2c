// The microphone voice on an engine run by hand: its three voices and their
// routing, the packet ring released strictly in order, the reverb bypass,
// the echo settings handed over on change only, one play event, and the
// whole chain end to end at the microphone's standard settings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/engine/Delay.h"
#include "audio/engine/PacketPlayer.h"
#include "audio/engine/ReverbModel1.h"
#include "audio/engine/Send.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/TimeStretch.h"
#include "audio/game/AuMicVoice.h"
#include "echo_correlation.h"
#include "singer_fixture.h"

namespace {

using namespace qz::audio::core;
using singertest::WithSinger;

struct MicRig {
    singertest::RecordingMaster master;
    AuMicVoice mic;
    Mixer mixer;

    bool Create(System* system) {
        if (!master.Create(system)) {
            return false;
        }
        const std::vector<PlugInDescRunTime*> handles = singertest::HandleTable(system);
        mic.Init(system, handles.data());
        graphtest::Pass(system);
        return mic.IsInitialised();
    }
    const SubMix* SendTarget(PlugIn* send) const {
        return static_cast<Send*>(send)->mConnector.mpTarget;
    }
};

std::vector<int16_t> g_Released;

void RecordRelease(void* data, void* /*user*/) {
    g_Released.push_back(*static_cast<int16_t*>(data));
}

TEST(MicVoice, InitBuildsThreeVoicesAndRoutesThemThroughTheReverb) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        MicRig rig;
        ASSERT_TRUE(rig.Create(system));
        AuMicVoice& mic = rig.mic;
        EXPECT_EQ(mic.GetState(), AuMicVoice::kStateInitialised);
        struct Expected {
            Voice* voice;
            const char* name;
            u32 order;
            u32 plugIns;
        };
        const Expected voices[] = {{mic.GetSourceVoice(), "MicSource", 0, 10},
                                   {mic.GetDelayVoice(), "MicDelay", 1, 3},
                                   {mic.GetReverbVoice(), "MicReverb", 2, 3}};
        for (const Expected& e : voices) {
            ASSERT_NE(e.voice, nullptr) << e.name;
            EXPECT_STREQ(e.voice->mpName, e.name);
            EXPECT_EQ(e.voice->mOrder, e.order);
            EXPECT_EQ(e.voice->mPlugInCount, e.plugIns);
        }
        PlugIn* reverbSubMix = mic.GetReverbPlugIn(AuMicVoice::kEffectSubMix);
        EXPECT_EQ(rig.SendTarget(mic.GetSourcePlugIn(AuMicVoice::kSourceSend)), reverbSubMix);
        EXPECT_EQ(rig.SendTarget(mic.GetDelayPlugIn(AuMicVoice::kEffectSend)), reverbSubMix);
        EXPECT_EQ(rig.SendTarget(mic.GetReverbPlugIn(AuMicVoice::kEffectSend)),
                  system->GetMasteringSubMix());
        const auto* stretch =
            static_cast<const TimeStretch*>(mic.GetSourcePlugIn(AuMicVoice::kSourceTimeStretch));
        EXPECT_EQ(stretch->mN, 288);
        EXPECT_EQ(stretch->mLinked, 1);
        const auto* delay =
            static_cast<const Delay*>(mic.GetDelayPlugIn(AuMicVoice::kEffectProcessor));
        EXPECT_FLOAT_EQ(delay->mMaximumDelaySeconds, 0.40032983f);
        mic.Release();
        EXPECT_FALSE(mic.IsInitialised());
    });
}

TEST(MicVoice, WithoutAnAudioSystemNothingIsQueued) {
    AuMicVoice mic;
    mic.Init(nullptr, nullptr);
    EXPECT_EQ(mic.GetState(), AuMicVoice::kStateInitialised);
    int16_t buffer[4] = {};
    EXPECT_FALSE(mic.SubmitPacket(buffer, 4, &RecordRelease));
    EXPECT_EQ(mic.GetPacketCount(), 0u);
    mic.Play();
    EXPECT_EQ(mic.GetState(), AuMicVoice::kStatePlaying);
    mic.Pause();
    EXPECT_EQ(mic.GetState(), AuMicVoice::kStatePaused);
}

// Six packets fill the ring; the seventh is refused. A later packet that is
// done releases nothing while the oldest still plays; then all go, in order.
TEST(MicVoice, RingReleasesStrictlyInSubmissionOrder) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        MicRig rig;
        ASSERT_TRUE(rig.Create(system));
        AuMicVoice& mic = rig.mic;
        g_Released.clear();
        std::vector<std::vector<int16_t>> buffers(7, std::vector<int16_t>(22050, 0));
        for (size_t i = 0; i < buffers.size(); ++i) {
            buffers[i][0] = static_cast<int16_t>(i + 1);
        }
        mic.Play();
        ASSERT_TRUE(mic.SubmitPacket(buffers[0].data(), 22050, &RecordRelease));
        // An empty packet is done as soon as the player looks at it.
        ASSERT_TRUE(mic.SubmitPacket(buffers[1].data(), 0, nullptr));
        for (size_t i = 2; i < 6; ++i) {
            ASSERT_TRUE(mic.SubmitPacket(buffers[i].data(), 100, nullptr));
        }
        EXPECT_FALSE(mic.SubmitPacket(buffers[6].data(), 100, nullptr));
        EXPECT_EQ(mic.GetPacketCount(), 6u);

        for (int b = 0; b < 3; ++b) {
            singertest::RunBlock(system, rig.mixer);
        }
        mic.FlushUsedPackets();
        EXPECT_TRUE(g_Released.empty());
        EXPECT_EQ(mic.GetPacketCount(), 6u);

        // One second at 22,050 Hz is about 125 blocks at 32 kHz.
        for (int b = 0; b < 130; ++b) {
            singertest::RunBlock(system, rig.mixer);
        }
        mic.FlushUsedPackets();
        EXPECT_EQ(g_Released, (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(mic.GetPacketCount(), 0u);
        EXPECT_TRUE(mic.SubmitPacket(buffers[6].data(), 100, nullptr));
    });
}

TEST(MicVoice, ReverbTimeBelowAHundredthBypassesTheReverb) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        MicRig rig;
        ASSERT_TRUE(rig.Create(system));
        AuMicVoice& mic = rig.mic;
        PlugIn* sourceSend = mic.GetSourcePlugIn(AuMicVoice::kSourceSend);
        PlugIn* delaySend = mic.GetDelayPlugIn(AuMicVoice::kEffectSend);
        PlugIn* reverb = mic.GetReverbPlugIn(AuMicVoice::kEffectProcessor);
        mic.SetReverbTime(0.0f);
        graphtest::Pass(system);
        EXPECT_EQ(rig.SendTarget(sourceSend), system->GetMasteringSubMix());
        EXPECT_EQ(rig.SendTarget(delaySend), system->GetMasteringSubMix());
        float time = -1.0f;
        reverb->GetAttribute(ReverbModel1::kReverbTime, &time);
        EXPECT_EQ(time, 0.0f);

        mic.SetReverbTime(1.5f);
        graphtest::Pass(system);
        EXPECT_EQ(rig.SendTarget(sourceSend), mic.GetReverbPlugIn(AuMicVoice::kEffectSubMix));
        EXPECT_EQ(rig.SendTarget(delaySend), mic.GetReverbPlugIn(AuMicVoice::kEffectSubMix));
        reverb->GetAttribute(ReverbModel1::kReverbTime, &time);
        EXPECT_EQ(time, 1.5f);
    });
}

TEST(MicVoice, EchoSettingsArePostedOnlyWhenTheyChange) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        MicRig rig;
        ASSERT_TRUE(rig.Create(system));
        AuMicVoice& mic = rig.mic;
        PlugIn* delay = mic.GetDelayPlugIn(AuMicVoice::kEffectProcessor);
        graphtest::SetAttribute(system, delay, 0, 0.3f);
        graphtest::Pass(system);

        mic.SetDelayTime(0.0f);  // the value the holder already has
        mic.Update();
        EXPECT_EQ(system->mCommandBufferUsed, 0u);
        graphtest::Pass(system);
        float value = 0.0f;
        delay->GetAttribute(0, &value);
        EXPECT_EQ(value, 0.3f);

        mic.SetDelayTime(0.2f);
        mic.SetDelayFeedback(0.1f);
        mic.Update();
        graphtest::Pass(system);
        delay->GetAttribute(0, &value);
        EXPECT_EQ(value, 0.2f);
        delay->GetAttribute(1, &value);
        EXPECT_EQ(value, 0.1f);
    });
}

TEST(MicVoice, PlayTwiceSendsOnePlayEvent) {
    WithSinger([&](System* system, enginetest::TestAllocator&) {
        MicRig rig;
        ASSERT_TRUE(rig.Create(system));
        rig.mic.Play();
        const u32 once = system->mCommandBufferUsed;
        EXPECT_GT(once, 0u);
        rig.mic.Play();
        EXPECT_EQ(system->mCommandBufferUsed, once);
        graphtest::Pass(system);
        const auto* player = static_cast<const PacketPlayer*>(
            rig.mic.GetSourcePlugIn(AuMicVoice::kSourcePacketPlayer));
        EXPECT_EQ(player->mState, PacketPlayer::kStatePlaying);
        EXPECT_EQ(player->mCodec, 0);
        EXPECT_EQ(player->mSampleRate, 22050.0f);
        EXPECT_EQ(player->mChannelCount, 1);
    });
}

// The microphone's standard settings with the reverb bypassed: 50 ms bursts
// of a -12 dBFS 1 kHz tone every half second. The master holds each burst,
// its echo exactly 0.2 s later at the echo-to-dry volume ratio, and a second
// echo at the feedback times the first. No Process allocates.
TEST(MicVoice, EndToEndBurstsAndTheirEchoes) {
    WithSinger([&](System* system, enginetest::TestAllocator& allocator) {
        MicRig rig;
        ASSERT_TRUE(rig.Create(system));
        AuMicVoice& mic = rig.mic;
        mic.SetLowShelfFrequency(200.0f);
        mic.SetLowShelfGain(0.4f);
        mic.SetHighShelfFrequency(6007.686f);
        mic.SetHighShelfGain(0.3f);
        mic.SetCompressionThreshold(-2.987324f);
        mic.SetCompressionRatio(10.011626f);
        mic.SetCompressionAttackTime(0.04901386f);
        mic.SetCompressionReleaseTime(0.049515586f);
        mic.SetDelayTime(0.2f);
        mic.SetDelayFeedback(0.1f);
        mic.SetDryVolume(1.9403431f);
        mic.SetDelayVolume(0.26461646f);
        mic.SetReverbTime(0.0f);
        mic.Update();
        mic.Play();

        const size_t packetSamples = 11025;  // half a second
        const size_t burstSamples = 1103;    // 50 ms
        const float amplitude = std::pow(10.0f, -12.0f / 20.0f);
        const std::vector<float> tone =
            singertest::Tone(burstSamples, 1000.0f, 22050.0f, amplitude);
        std::vector<std::vector<int16_t>> buffers(6, std::vector<int16_t>(packetSamples, 0));
        for (auto& buffer : buffers) {
            for (size_t i = 0; i < burstSamples; ++i) {
                const int16_t value = static_cast<int16_t>(std::lround(tone[i] * 32767.0f));
                // The codec reads little-endian samples, this host's own order.
                std::memcpy(&buffer[i], &value, sizeof value);
            }
        }
        size_t next = 0;
        const int blocks = 3 * 32000 / 256;
        int allocationsWhileMixing = 0;
        for (int b = 0; b < blocks; ++b) {
            mic.FlushUsedPackets();
            while (mic.SubmitPacket(buffers[next % buffers.size()].data(),
                                    static_cast<int>(packetSamples), nullptr)) {
                ++next;
            }
            graphtest::Pass(system);
            const int before = allocator.mCalls;
            graphtest::MixBlock(rig.mixer, system);
            allocationsWhileMixing += allocator.mCalls - before;
        }
        EXPECT_EQ(allocationsWhileMixing, 0);

        const std::vector<float>& out = rig.master.log.rows[0];
        ASSERT_EQ(out.size(), static_cast<size_t>(blocks) * kBlockSamples);
        // The second burst, away from the start-up block.
        size_t start = 16000;
        while (start < out.size() && std::fabs(out[start]) < 0.01f) {
            ++start;
        }
        ASSERT_LT(start + 15000, out.size());
        // The whole burst (1,600 samples at 32 kHz) with silence either side,
        // so that only the true lag overlaps it completely.
        start -= 200;
        const size_t length = 2000;
        const auto correlate = [&](size_t lag) {
            return singertest::Correlate(out, start, length, lag);
        };
        const double dry = correlate(0);
        ASSERT_GT(dry, 1.0);
        EXPECT_EQ(singertest::BestLag(out, start, length, 6300, 6500), 6400u);
        EXPECT_NEAR(correlate(6400) / dry, 0.26461646 / 1.9403431, 0.02 * 0.1364);
        EXPECT_NEAR(correlate(12800) / correlate(6400), 0.1, 0.01);
    });
}

}  // namespace
