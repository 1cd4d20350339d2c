// The legacy library's host plug-in against a recording library: where the
// 100 Hz ticks fall, how each block's mix is split at them, the shares at a
// rate whose hundredth is not a multiple of 16, the counters' restart, a
// rate change, and the channel order of the six areas.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/System.h"
#include "audio/legacy/Aur9Service.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;

// Every call the host makes, with the library's own sample position.
struct LibraryLog {
    std::vector<std::string> calls;
    std::vector<long> tickPositions;
    std::vector<int> mixes;
    long position = 0;
    MIXCONFIG lastConfig;
    int restores = 0;
};
LibraryLog* gLog = nullptr;

const Aur9ServiceLibrary kRecordingLibrary = {
    [] { gLog->calls.push_back("service"); },
    [] {
        gLog->calls.push_back("100hz");
        gLog->tickPositions.push_back(gLog->position);
    },
    [] { gLog->calls.push_back("timers"); },
    [](void** outputs, int samples) {
        gLog->calls.push_back("mix " + std::to_string(samples));
        gLog->mixes.push_back(samples);
        // Library channel k carries 1000 x (k + 1) plus its sample position.
        for (int k = 0; k < 6; ++k) {
            auto* out = static_cast<float*>(outputs[k]);
            for (int i = 0; i < samples; ++i) {
                out[i] = 1000.0f * static_cast<float>(k + 1) +
                         static_cast<float>((gLog->position + i) % 256);
            }
        }
        gLog->position += samples;
    },
    [] { gLog->calls.push_back("flush"); },
    [] { gLog->calls.push_back("destroy"); },
    [](MIXCONFIG* config) {
        gLog->calls.push_back("create " + std::to_string(config->sampleRate));
        gLog->lastConfig = *config;
        return 0;
    },
    [] {
        ++gLog->restores;
        return 0;
    },
};

// Builds the host voice with a recorder behind it on a System at 32 kHz.
class HostFixture {
public:
    explicit HostFixture(System* system) : mSystem(system) {
        gLog = &log;
        Aur9Service::spLibrary = &kRecordingLibrary;
        voice =
            graphtest::BuildVoice(system, 0,
                                  {{Aur9Service::GetPlugInDescRunTime(), 6},
                                   {graphtest::CaptureDesc(), 6, graphtest::Pointer(&capture)}});
        // The instance exists from here; the voice joins the mix list with
        // the next command pass.
        host = voice != nullptr ? static_cast<Aur9Service*>(voice->GetPlugIn(0)) : nullptr;
    }
    ~HostFixture() {
        if (voice != nullptr) {
            graphtest::ReleaseVoice(mSystem, voice);
            graphtest::Pass(mSystem);
        }
        Aur9Service::spLibrary = kLegacy;
        gLog = nullptr;
    }
    // One audio pass of the host's timer, as the command pass runs it.
    void Serve(int passes) {
        for (int i = 0; i < passes; ++i) {
            Aur9Service::QzacTimerClient(host, 0.0f);
        }
    }

    LibraryLog log;
    graphtest::CaptureLog capture;
    Voice* voice = nullptr;
    Aur9Service* host = nullptr;

private:
    System* mSystem;
    const Aur9ServiceLibrary* kLegacy = Aur9Service::spLibrary;
};

// Checks that every pass rendered exactly one block.
void ExpectWholeBlocks(const std::vector<std::string>& calls) {
    int inBlock = -1;
    for (const std::string& call : calls) {
        if (call == "service") {
            ASSERT_TRUE(inBlock == -1 || inBlock == 256) << inBlock;
            inBlock = 0;
        } else if (call.rfind("mix ", 0) == 0) {
            inBlock += std::atoi(call.c_str() + 4);
        }
    }
    EXPECT_EQ(inBlock, 256);
}

TEST(AudioAur9Service, TicksEvery320SamplesAt32kHzAndSplitsTheMix) {
    graphtest::WithGraph([](System* system) {
        HostFixture fixture(system);
        ASSERT_NE(fixture.host, nullptr);
        fixture.Serve(2);
        const std::vector<std::string> expected = {
            "service", "100hz",  "timers", "mix 256", "flush",                       // 0..255
            "service", "mix 64", "flush",  "100hz",   "timers", "mix 192", "flush",  // tick at 320
        };
        EXPECT_EQ(fixture.log.calls, expected);

        fixture.Serve(98);
        ExpectWholeBlocks(fixture.log.calls);
        ASSERT_EQ(fixture.log.tickPositions.size(), 80u) << "100 blocks of 256 hold 80 ticks";
        for (size_t k = 0; k < fixture.log.tickPositions.size(); ++k) {
            ASSERT_EQ(fixture.log.tickPositions[k], static_cast<long>(k) * 320) << k;
        }
        EXPECT_EQ(fixture.log.restores, 0);
    });
}

TEST(AudioAur9Service, SharesAreWholeSixteensAndTheErrorDoesNotGrow) {
    graphtest::WithGraph([](System* system) {
        HostFixture fixture(system);
        ASSERT_NE(fixture.host, nullptr);
        system->SetSampleRate(44100.0f);
        fixture.Serve(1);
        EXPECT_EQ(fixture.log.calls[0], "destroy") << "a rate change re-creates the mixer first";
        EXPECT_EQ(fixture.log.calls[1], "create 44100");
        EXPECT_EQ(fixture.log.calls[2], "service");
        EXPECT_EQ(fixture.log.lastConfig.mixedVoices, 32);
        EXPECT_EQ(fixture.log.lastConfig.outputBuffers, 6);
        EXPECT_EQ(fixture.log.lastConfig.flags, 0);
        EXPECT_EQ(fixture.log.lastConfig.voiceFree, &SNDVOICEI_free);

        fixture.Serve(2000);
        ExpectWholeBlocks(fixture.log.calls);
        const std::vector<long>& ticks = fixture.log.tickPositions;
        ASSERT_GT(ticks.size(), 1000u);
        for (size_t k = 0; k < ticks.size(); ++k) {
            ASSERT_EQ(ticks[k] % 16, 0) << k;
            // Tick k is due at k hundredths of a second; it never falls
            // later, and never a whole 16 samples early.
            const long due = static_cast<long>(k) * 441;
            ASSERT_LE(ticks[k], due) << k;
            ASSERT_GT(ticks[k], due - 16) << k;
        }
    });
}

TEST(AudioAur9Service, CountersRestartAfter30000TicksWithoutAGap) {
    graphtest::WithGraph([](System* system) {
        HostFixture fixture(system);
        ASSERT_NE(fixture.host, nullptr);
        // 30,001 ticks of 320 samples and a little more.
        fixture.Serve(37600);
        const std::vector<long>& ticks = fixture.log.tickPositions;
        ASSERT_GT(ticks.size(), 30001u);
        for (size_t k = 1; k < ticks.size(); ++k) {
            ASSERT_EQ(ticks[k] - ticks[k - 1], 320) << k;
        }
        EXPECT_LT(fixture.host->mTicks, 100) << "the counters started again";
        EXPECT_LT(fixture.host->mAccountedSamples, 100 * 320);
        EXPECT_EQ(fixture.log.position, 37600L * 256);
    });
}

TEST(AudioAur9Service, ProcessHandsOnTheSixAreasInTheLibrarysOrder) {
    graphtest::WithGraph([](System* system) {
        HostFixture fixture(system);
        ASSERT_NE(fixture.host, nullptr);
        auto mixer = std::make_unique<Mixer>();
        graphtest::Pass(system);  // the timer serves one block
        graphtest::MixBlock(*mixer, system);
        ASSERT_EQ(fixture.capture.Blocks(), 1u);
        // Area k holds the library's channel c with kLibraryArea[c] = k.
        const int libraryChannelOfArea[6] = {4, 0, 1, 3, 2, 5};
        for (int area = 0; area < 6; ++area) {
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(fixture.capture.rows[area][i],
                          1000.0f * static_cast<float>(libraryChannelOfArea[area] + 1) +
                              static_cast<float>(i))
                    << area << " " << i;
            }
        }
    });
}

TEST(AudioAur9Service, ReleaseStopsTheLibraryAndBelow1600HzNothingTicks) {
    graphtest::WithGraph([](System* system) {
        auto fixture = std::make_unique<HostFixture>(system);
        ASSERT_NE(fixture->host, nullptr);
        system->SetSampleRate(1000.0f);
        fixture->Serve(4);
        EXPECT_TRUE(fixture->log.tickPositions.empty());
        EXPECT_EQ(fixture->log.position, 4 * 256) << "the library still renders every block";
        LibraryLog* log = &fixture->log;
        graphtest::ReleaseVoice(system, fixture->voice);
        graphtest::Pass(system);
        EXPECT_EQ(log->restores, 1);
        fixture->voice = nullptr;
        system->SetSampleRate(32000.0f);
    });
}

}  // namespace
