// The standard sample players and factory on the audio engine, and the
// player operation's life of a sample: start, end, pause and restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/engine/HwPlayer.h"
#include "audio/engine/Pan2D1.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/Voice.h"
#include "audio/engine/WiiHal.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/OplxStandardSamplePlayer.h"
#include "audio/legacy/OplxStandardSamplePlayerFactory.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_runtime.h"
#include "dsp_adpcm_encoder.h"
#include "graph_fixture.h"
#include "oplx_fixture.h"
#include "rvl/ax.h"
#include "sample_writer.h"

namespace {

using namespace oplxtest;
namespace ac = qz::audio::core;

std::vector<std::vector<int16_t>> Tone(int channels, int samples) {
    std::vector<std::vector<int16_t>> planes(static_cast<size_t>(channels));
    for (auto& plane : planes) {
        for (int i = 0; i < samples; ++i) {
            plane.push_back(static_cast<int16_t>((i % 64) * 256 - 8192));
        }
    }
    return planes;
}

// A memory-resident Xas1 sample of `channels` channels, 0.5 s at 32 kHz.
std::vector<uint8_t> XasSample(int channels) {
    samplewriter::SampleFiles files;
    std::string error;
    EXPECT_TRUE(samplewriter::WriteSample(Tone(channels, 16000), {}, &files, &error)) << error;
    return files.snr;
}

std::vector<uint8_t> DspSample(int channels) {
    samplewriter::DspAdpcmSample sample;
    std::string error;
    EXPECT_TRUE(
        samplewriter::WriteDspAdpcmSample(Tone(channels, 16000), 32000, false, 0, &sample, &error))
        << error;
    return sample.bytes;
}

std::vector<uint32_t> ChainIds(ac::Voice* voice) {
    std::vector<uint32_t> ids;
    for (ac::u32 i = 0; i < voice->mPlugInCount; ++i) {
        ids.push_back(voice->GetPlugIn(i)->mpDesc->mId);
    }
    return ids;
}

float Attribute(ac::PlugIn* plugIn, int index) {
    float value = -99.0f;
    plugIn->GetAttribute(index, &value);
    return value;
}

constexpr uint32_t Id(char a, char b, char c, char d) {
    return ac::MakePlugInId(a, b, c, d);
}

Aur9::IOplxSamplePlayer* Create(std::vector<uint8_t>& sample, const int azimuths[6]) {
    ac::System* system = ac::System::spInstance;
    system->Lock();
    Aur9::IOplxSamplePlayer* player = oplx::gOplxStandardSamplePlayerFactory.CreateInstance(
        sample.data(), 50, azimuths, nullptr, 0, nullptr);
    system->Unlock();
    return player;
}

void ReleasePlayer(Aur9::IOplxSamplePlayer* player) {
    ac::System::spInstance->Lock();
    player->Release();
    ac::System::spInstance->Unlock();
}

// A sub-mix voice to send to.
ac::PlugIn* SubMixVoice(ac::System* system, const char* name) {
    ac::Voice* voice = graphtest::BuildVoice(
        system, 200, {{ac::SubMix::GetPlugInDescRunTime(), 6, {ac::Param::FromPointer(name)}}});
    return voice != nullptr ? voice->GetPlugIn(0) : nullptr;
}

TEST(OplxPlayers, CodecChoosesTheChain) {
    WithRuntime([](Harness& h) {
        const int azimuths[6] = {};
        std::vector<uint8_t> dsp = DspSample(1);
        auto* hardware = Create(dsp, azimuths);
        ASSERT_NE(hardware, nullptr);
        ac::Voice* voice = static_cast<Aur9::OplxStandardHwSamplePlayer*>(hardware)->GetVoice();
        EXPECT_STREQ(voice->mpName, "Oplx Player");
        ASSERT_EQ(voice->mPlugInCount, 2u);
        EXPECT_EQ(ChainIds(voice)[0], Id('H', 'P', 'l', '0'));
        ReleasePlayer(hardware);

        ac::PlugIn* effectBus = SubMixVoice(h.System(), "Fx");
        ASSERT_NE(effectBus, nullptr);
        std::vector<uint8_t> xas = XasSample(2);
        for (bool effect : {false, true}) {
            Aur9::Oplx::SetFxBusSubMix(effect ? effectBus : nullptr);
            auto* software = Create(xas, azimuths);
            ASSERT_NE(software, nullptr);
            auto* player = static_cast<Aur9::OplxStandardSamplePlayer*>(software);
            EXPECT_STREQ(player->GetVoice()->mpName, "Oplx Player");
            std::vector<uint32_t> expected = {Id('S', 'n', 'P', '1'), Id('R', 'c', 'h', '0'),
                                              Id('R', 's', 'p', '0'), Id('H', 'I', '2', '0'),
                                              Id('L', 'I', '2', '0')};
            if (effect) {
                expected.push_back(Id('S', 'e', 'n', '0'));
            }
            expected.push_back(Id('G', 'a', 'i', '0'));
            expected.push_back(Id('P', 'n', '2', '1'));
            expected.push_back(Id('S', 'e', 'n', '0'));
            EXPECT_EQ(ChainIds(player->GetVoice()), expected) << "effect send " << effect;
            EXPECT_EQ(player->mpEffectSend != nullptr, effect);
            ReleasePlayer(software);
        }
        Aur9::Oplx::SetFxBusSubMix(nullptr);
        h.Pass();
    });
}

TEST(OplxPlayers, SoftwarePlayerLevelsPitchAndPause) {
    WithRuntime([](Harness& h) {
        const int azimuths[6] = {};
        std::vector<uint8_t> xas = XasSample(1);
        auto* player = static_cast<Aur9::OplxStandardSamplePlayer*>(Create(xas, azimuths));
        ASSERT_NE(player, nullptr);
        // Before the play request starts: {1, the whole duration, 0}.
        int outputs[11] = {};
        player->GetOutputs(11, outputs);
        EXPECT_EQ(outputs[0], 1);
        EXPECT_EQ(outputs[1], 500);
        EXPECT_EQ(outputs[2], 0);

        player->SetInput(Aur9::IOplxSamplePlayer::kInputPitch, 8192);
        player->Pause();
        h.Pass();
        EXPECT_EQ(Attribute(player->mpResampler, 0), 0.0f);
        player->Unpause();
        player->SetInput(Aur9::IOplxSamplePlayer::kInputVolume, 32767);
        player->SetInput(Aur9::IOplxSamplePlayer::kInputDryLevel, 16384);
        h.Pass();
        EXPECT_EQ(Attribute(player->mpResampler, 0), 2.0f) << "the stored pitch, not 1.0";
        EXPECT_NEAR(Attribute(player->mpGain, 0), 0.5f, 1e-4f);
        ReleasePlayer(player);
        h.Pass();
    });
}

TEST(OplxPlayers, AzimuthEntriesByChannelCount) {
    struct Case {
        int channels;
        int attribute;
        float degrees;
    };
    // Entry k holds (k + 1) x 4096, (k + 1) x 22.5 degrees.
    const Case cases[] = {
        {1, ac::Pan2D1::kAzimuth, 22.5f},     {2, ac::Pan2D1::kFrontSpread, 45.0f},
        {6, ac::Pan2D1::kFrontSpread, 67.5f}, {6, ac::Pan2D1::kRearSpread, 112.5f},
        {4, ac::Pan2D1::kFrontSpread, 45.0f}, {4, ac::Pan2D1::kRearSpread, 90.0f},
    };
    WithRuntime([&](Harness& h) {
        const int azimuths[6] = {4096, 8192, 12288, 16384, 20480, 24576};
        for (const Case& c : cases) {
            std::vector<uint8_t> xas = XasSample(c.channels);
            auto* player = static_cast<Aur9::OplxStandardSamplePlayer*>(Create(xas, azimuths));
            ASSERT_NE(player, nullptr);
            h.Pass();
            EXPECT_FLOAT_EQ(Attribute(player->mpPanner, c.attribute), c.degrees)
                << c.channels << " channels, attribute " << c.attribute;
            ReleasePlayer(player);
        }
        h.Pass();
    });
}

// A factory whose players report what the test says.
struct FakePlayer final : Aur9::IOplxSamplePlayer {
    int* released;
    bool* finished;
    FakePlayer(int* r, bool* f) : released(r), finished(f) {}
    void Release() override {
        ++*released;
        delete this;
    }
    void Pause() override {}
    void Unpause() override {}
    void SetInput(InputSelector, int) override {}
    void SetAzimuth(int, const int (*)[6][6]) override {}
    void GetOutputs(int count, int* out) override {
        for (int i = 0; i < count; ++i) {
            out[i] = 0;
        }
        out[0] = *finished ? 0 : 1;
    }
};

struct FakeFactory final : Aur9::IOplxSamplePlayerFactory {
    int created = 0;
    int released = 0;
    int factoryReleases = 0;
    bool finished = false;
    Aur9::IOplxSamplePlayer* CreateInstance(void* sample, int, const int*, const char*, int,
                                            const Aur9::OplxPlayerInputAccessor*) override {
        EXPECT_NE(sample, nullptr);
        ++created;
        return new FakePlayer(&released, &finished);
    }
    void Release() override { ++factoryReleases; }
};

TEST(OplxPlayers, EndedSampleRestartsOnlyAfterStopThenPlay) {
    WithRuntime([](Harness& h) {
        oplxasm::tRawBank base;
        std::vector<uint8_t> entries(16, 0);
        oplxasm::PutU32(entries, 0, 1);
        base.tables.push_back(entries);
        base.samples.push_back(XasSample(1));
        const int handle = h.Load(OneClassBank(
            "beep", 1,
            [](oplxasm::ClassBuilder& b) {
                const int state = b.Module(oplx::kOpGlobalVariable, StateBytes(28));
                b.Bind(state, 0, GlobalRef("announcer_pitch"), oplx::kBindGlobalVariable);
                const int player = b.Module(oplx::kOpPlayer, StateBytes(28));
                b.Reference(player, oplx::kPlayerSampleTable, 0);
                b.Copy(state, -1, player, oplx::kPlayerPlayInput);
            },
            base));
        ASSERT_GT(handle, 0);
        FakeFactory factory;
        Aur9::Oplx::SetSamplePlayerFactory(&factory);
        Orvik::Class* instance = h.Create("beep");
        const auto run = [&](int32_t state) {
            h.SetGlobal("announcer_pitch", state);
            h.Pass(3);
        };
        run(1);
        EXPECT_EQ(factory.created, 1);
        factory.finished = true;
        run(1);
        EXPECT_EQ(factory.released, 1) << "an ended sample releases its player";
        factory.finished = false;
        run(2);
        run(1);
        EXPECT_EQ(factory.created, 1) << "pause and play do not restart it";
        run(0);
        run(1);
        EXPECT_EQ(factory.created, 2) << "stop and play do";
        h.Remove(handle);
        EXPECT_EQ(factory.released, 2) << "removal stops the playing sample";
        instance->Release();

        SNDOPLXI_restore(h.System(), nullptr, 0);
        EXPECT_EQ(factory.factoryReleases, 1);
        EXPECT_EQ(oplx::gOplxSamplePlayerFactory, &oplx::gOplxStandardSamplePlayerFactory);
    });
}

}  // namespace

namespace {

// A class "beep" whose program starts a software-chain sample at once: its
// "Oplx Player" voice exists within two module runs and its sound reaches
// the dry sub-mix.
TEST(OplxPlayers, BeepPlaysIntoTheDrySubMix) {
    WithRuntime([](Harness& h) {
        graphtest::CaptureLog capture;
        ac::Voice* dry = CaptureDrySubMix(h, capture);
        ASSERT_NE(dry, nullptr);

        oplxasm::tRawBank base;
        std::vector<uint8_t> entries(16, 0);
        oplxasm::PutU32(entries, 0, 1);
        base.tables.push_back(entries);
        base.samples.push_back(XasSample(1));
        const int handle = h.Load(OneClassBank(
            "beep", 1,
            [](oplxasm::ClassBuilder& b) {
                const int on = b.Module(oplx::kOpAdd2, StateBytes(8).I32(0, 1));
                std::vector<uint8_t> player = StateBytes(40)
                                                  .U8(oplx::kPlayerInputCount, 1)
                                                  .U8(oplx::kPlayerInputs, 2)
                                                  .I32(oplx::kPlayerInputs + 4, -1)
                                                  .I32(oplx::kPlayerInputs + 8, 32767);
                const int play = b.Module(oplx::kOpPlayer, player);
                b.Reference(play, oplx::kPlayerSampleTable, 0);
                b.Copy(on, -1, play, oplx::kPlayerPlayInput);
            },
            base));
        ASSERT_GT(handle, 0);
        Orvik::Class* instance = h.Create("beep");
        h.Pass(2 * 3);
        oplx::BankState* bank = static_cast<oplx::BankNode*>(oplx::sndoplx().banks.head)->bank;
        ASSERT_EQ(bank->classes[0].liveCount, 1);
        oplx::ModuleInstance* running =
            static_cast<oplx::InstanceNode*>(oplx::sndoplx().running.head)->instance;
        auto* player = static_cast<Aur9::OplxStandardSamplePlayer*>(running->players[0]);
        ASSERT_NE(player, nullptr) << "a player within two module runs";
        EXPECT_STREQ(player->GetVoice()->mpName, "Oplx Player");

        ac::Mixer mixer;
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block) {
            graphtest::MixBlock(mixer, h.System());
            h.Pass();
        }
        for (const auto& row : capture.rows) {
            for (float sample : row) {
                peak = std::max(peak, std::fabs(sample));
            }
        }
        EXPECT_GT(peak, 0.05f) << "the beep is heard in the dry sub-mix";
        h.Remove(handle);
        instance->Release();
        graphtest::ReleaseVoice(h.System(), dry);
        h.Pass();
        Aur9::Oplx::SetDrySubMix(nullptr);
    });
}

}  // namespace

namespace {

// The same class with a DSP-ADPCM sample: the hardware chain takes a host
// DSP voice that reads the sample from the bank's memory.
TEST(OplxPlayers, BeepPlaysADspAdpcmSampleOnAHostDspVoice) {
    WithRuntime([](Harness& h) {
        AXInit();
        h.memoryInMem2 = true;
        oplxasm::tRawBank base;
        std::vector<uint8_t> entries(16, 0);
        oplxasm::PutU32(entries, 0, 1);
        base.tables.push_back(entries);
        base.samples.push_back(DspSample(1));
        const int handle = h.Load(OneClassBank(
            "beep", 1,
            [](oplxasm::ClassBuilder& b) {
                const int on = b.Module(oplx::kOpAdd2, StateBytes(8).I32(0, 1));
                const int play = b.Module(oplx::kOpPlayer, StateBytes(28));
                b.Reference(play, oplx::kPlayerSampleTable, 0);
                b.Copy(on, -1, play, oplx::kPlayerPlayInput);
            },
            base));
        ASSERT_GT(handle, 0);
        Orvik::Class* instance = h.Create("beep");
        h.Pass(2 * 3);
        oplx::ModuleInstance* running =
            static_cast<oplx::InstanceNode*>(oplx::sndoplx().running.head)->instance;
        auto* player = static_cast<Aur9::OplxStandardHwSamplePlayer*>(running->players[0]);
        ASSERT_NE(player, nullptr) << "a player within two module runs";
        ac::Mixer mixer;
        for (int block = 0; block < 4; ++block) {
            h.Pass();
            ac::WiiHal::spInstance->mHwPlugInPhase = 1u;
            graphtest::MixBlock(mixer, h.System());
        }
        auto* hwPlayer = static_cast<ac::HwPlayer*>(player->mpPlayer);
        ASSERT_NE(hwPlayer->mpAxVoices[0], nullptr) << "a host DSP voice plays the sample";
        EXPECT_EQ(hwPlayer->mpAxVoices[0]->state, AX_VOICE_RUN);
        h.Remove(handle);
        instance->Release();
        h.Pass();
        AXQuit();
    });
}

}  // namespace
