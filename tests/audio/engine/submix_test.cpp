// Sub-mixes, routes and sends: what reaches a bus, gain ramps, connecting by
// pointer and by name, the de-click of a removed connection, and what
// releasing either end leaves behind.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/engine/Route.h"
#include "audio/engine/Send.h"
#include "audio/engine/SubMix.h"
#include "engine_fixture.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;
using graphtest::CaptureLog;
using graphtest::Element;
using graphtest::MixBlock;
using graphtest::Pass;
using graphtest::Pointer;
using graphtest::SignalScript;

// A bus voice: a SubMix of `channels` named `name`, then a recorder.
struct Bus {
    CaptureLog log;
    Voice* voice = nullptr;
    SubMix* subMix = nullptr;

    void Create(System* system, u8 channels, const char* name, u32 order = 10) {
        voice = graphtest::BuildVoice(
            system, order,
            {{SubMix::GetPlugInDescRunTime(), channels, {Param::FromPointer(name)}},
             {graphtest::CaptureDesc(), channels, Pointer(&log)}});
        ASSERT_NE(voice, nullptr);
        subMix = static_cast<SubMix*>(voice->GetPlugIn(0));
    }
};

// A source voice: a signal source, then `tail` (a Route or a Send), then a
// recorder of what passes on.
struct Source {
    SignalScript script;
    CaptureLog passed;
    Voice* voice = nullptr;

    void Create(System* system, u8 channels, PlugInDescRunTime* tail) {
        script.channels = channels;
        voice = graphtest::BuildVoice(system, 0,
                                      {{graphtest::SignalDesc(), channels, Pointer(&script)},
                                       {tail, channels},
                                       {graphtest::CaptureDesc(), channels, Pointer(&passed)}});
        ASSERT_NE(voice, nullptr);
    }
    PlugIn* Tail() const { return voice->GetPlugIn(1); }
};

std::vector<Param> RouteParams(const void* target, float source, float destination, float count) {
    return {Param::FromPointer(target), Param::FromFloat(source), Param::FromFloat(destination),
            Param::FromFloat(count)};
}

float Left(u32, u64 index) {
    return 0.001f * static_cast<float>(index + 1);
}

TEST(AudioSend, StereoFoldsIntoTheFirstTwoOfFourBusChannels) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 4, "Bus");
        Source source;
        source.script.sample = [](u32 channel, u64 index) {
            return channel == 0 ? Left(0, index) : -0.5f;
        };
        source.Create(system, 2, Send::GetPlugInDescRunTime());
        graphtest::SetAttribute(system, source.Tail(), 0, 0.5f);
        graphtest::PostEvent(system, source.Tail(), 0, Pointer(bus.subMix));
        Pass(system);

        MixBlock(*mixer, system);
        ASSERT_EQ(bus.log.Blocks(), 1u);
        for (u32 i = 0; i < kBlockSamples; ++i) {
            ASSERT_FLOAT_EQ(bus.log.rows[0][i], 0.5f * Left(0, i)) << i;
            ASSERT_FLOAT_EQ(bus.log.rows[1][i], -0.25f) << i;
            ASSERT_EQ(bus.log.rows[2][i], 0.0f) << i;
            ASSERT_EQ(bus.log.rows[3][i], 0.0f) << i;
            ASSERT_FLOAT_EQ(source.passed.rows[0][i], Left(0, i)) << "the signal passes on";
        }
        MixBlock(*mixer, system);
        EXPECT_FLOAT_EQ(bus.log.rows[0][kBlockSamples], 0.5f * Left(0, kBlockSamples))
            << "the bus is cleared after each block";
    });
}

TEST(AudioSend, GainChangeRampsOverSixtyFourSamplesInStepsOfOneSixtyFifth) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 1, "Bus");
        Source source;
        source.script.sample = [](u32, u64) { return 1.0f; };
        source.Create(system, 1, Send::GetPlugInDescRunTime());
        graphtest::PostEvent(system, source.Tail(), 0, Pointer(bus.subMix));
        Pass(system);
        MixBlock(*mixer, system);
        graphtest::SetAttribute(system, source.Tail(), 0, 0.0f);
        Pass(system);
        MixBlock(*mixer, system);
        MixBlock(*mixer, system);

        const std::vector<float>& out = bus.log.rows[0];
        EXPECT_EQ(out[255], 1.0f);
        for (u32 i = 0; i < 64; ++i) {
            ASSERT_NEAR(out[256 + i], 1.0f - static_cast<float>(i) / 65.0f, 1e-6f) << i;
        }
        EXPECT_NEAR(out[256 + 63], 2.0f / 65.0f, 1e-6f);
        for (u32 i = 64; i < 256; ++i) {
            ASSERT_NEAR(out[256 + i], 1.0f / 65.0f, 1e-6f) << i;
        }
        for (u32 i = 512; i < 768; ++i) {
            ASSERT_EQ(out[i], 0.0f) << i;
        }
    });
}

TEST(AudioSend, ConnectingWhileRunningStartsAtTheAttributeGain) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 1, "Bus");
        Source source;
        source.script.sample = [](u32, u64) { return 1.0f; };
        source.Create(system, 1, Send::GetPlugInDescRunTime());
        Pass(system);
        MixBlock(*mixer, system);  // runs disconnected at gain 1.0
        graphtest::SetAttribute(system, source.Tail(), 0, 0.25f);
        graphtest::PostEvent(system, source.Tail(), 0, Pointer(bus.subMix));
        Pass(system);
        MixBlock(*mixer, system);
        for (u32 i = 256; i < 512; ++i) {
            ASSERT_EQ(bus.log.rows[0][i], 0.25f) << "no ramp from the old gain at " << i;
        }
    });
}

TEST(AudioSend, ConnectsByExactNameOnly) {
    struct Case {
        const char* name;
        int expected;  // index of the bus reached, -1 none
    };
    const Case cases[] = {{"Music", 0}, {"Sfx", 1}, {"sfx", -1}, {"Mus", -1}, {"", -1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        graphtest::WithGraph([&](System* system) {
            auto mixer = std::make_unique<Mixer>();
            Bus buses[2];
            buses[0].Create(system, 1, "Music");
            buses[1].Create(system, 1, "Sfx");
            Source source;
            source.script.sample = [](u32, u64) { return 1.0f; };
            source.Create(system, 1, Send::GetPlugInDescRunTime());
            // Posted in the same pass as the buses: their list commands ran first.
            graphtest::PostEvent(system, source.Tail(), 1, {Param::FromPointer(test.name)});
            Pass(system);
            MixBlock(*mixer, system);
            const auto* send = static_cast<Send*>(source.Tail());
            EXPECT_EQ(send->mConnector.IsConnected(), test.expected >= 0);
            for (int b = 0; b < 2; ++b) {
                EXPECT_EQ(buses[b].log.rows[0][100], b == test.expected ? 1.0f : 0.0f) << b;
            }
        });
    }
}

TEST(AudioSend, ReleasingTheBusVoiceLeavesSendsDisconnectedAndSilent) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 2, "Bus");
        Source sources[2];
        for (Source& source : sources) {
            source.script.sample = [](u32, u64) { return 1.0f; };
            source.Create(system, 2, Send::GetPlugInDescRunTime());
            graphtest::PostEvent(system, source.Tail(), 0, Pointer(bus.subMix));
        }
        Pass(system);
        MixBlock(*mixer, system);
        EXPECT_EQ(bus.log.rows[0][0], 2.0f);
        EXPECT_FALSE(SubMix::sSubMixList.IsEmpty());

        graphtest::ReleaseVoice(system, bus.voice);
        Pass(system);
        EXPECT_TRUE(SubMix::sSubMixList.IsEmpty());
        for (Source& source : sources) {
            const auto* send = static_cast<Send*>(source.Tail());
            EXPECT_EQ(send->mConnector.mChannels, 0u);
            EXPECT_EQ(send->mConnector.mpTarget, nullptr);
        }
        MixBlock(*mixer, system);
        EXPECT_EQ(sources[0].passed.Blocks(), 2u) << "the sources keep running";
    });
}

TEST(AudioRoute, MixesTheChosenRowsIntoTheChosenBusRows) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 2, "Bus");
        Source source;
        source.script.sample = [](u32 channel, u64) { return static_cast<float>(channel + 1); };
        source.Create(system, 4, Route::GetPlugInDescRunTime());
        graphtest::PostEvent(system, source.Tail(), 0, RouteParams(bus.subMix, 2, 0, 2));
        Pass(system);
        MixBlock(*mixer, system);
        EXPECT_EQ(bus.log.rows[0][17], 3.0f);
        EXPECT_EQ(bus.log.rows[1][17], 4.0f);
        EXPECT_EQ(source.passed.rows[3][17], 4.0f) << "the signal passes on";
    });
}

TEST(AudioRoute, RangesOutsideTheBusAreCutShort) {
    struct Case {
        float source, destination, count;
        u32 delivered;
    };
    // A 2-channel bus: destination rows must stay below 2, source rows below 64.
    const Case cases[] = {
        {0, 1, 4, 1}, {0, 2, 1, 0}, {62, 0, 4, 2}, {-1, 0, 2, 0}, {0, -1, 2, 0}, {0, 0, -3, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.source << " " << test.destination << " " << test.count);
        graphtest::WithGraph([&](System* system) {
            auto mixer = std::make_unique<Mixer>();
            Bus bus;
            bus.Create(system, 2, "Bus");
            Source source;
            source.Create(system, 4, Route::GetPlugInDescRunTime());
            graphtest::PostEvent(
                system, source.Tail(), 0,
                RouteParams(bus.subMix, test.source, test.destination, test.count));
            Pass(system);
            MixBlock(*mixer, system);
            EXPECT_EQ(static_cast<Route*>(source.Tail())->mChannelCount, test.delivered);
        });
    }
}

TEST(AudioRoute, DisconnectFadesTheLastSampleOutOverSixtyFourSamples) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 1, "Bus");
        Source source;
        source.script.sample = [](u32, u64) { return 0.5f; };
        source.Create(system, 1, Route::GetPlugInDescRunTime());
        graphtest::PostEvent(system, source.Tail(), 0, RouteParams(bus.subMix, 0, 0, 1));
        Pass(system);
        MixBlock(*mixer, system);
        graphtest::PostEvent(system, source.Tail(), 0, RouteParams(nullptr, 0, 0, 0));
        Pass(system);
        MixBlock(*mixer, system);
        MixBlock(*mixer, system);

        const std::vector<float>& out = bus.log.rows[0];
        EXPECT_EQ(out[255], 0.5f);
        for (u32 k = 0; k < 64; ++k) {
            ASSERT_NEAR(out[256 + k], 0.5f * static_cast<float>(64 - k) / 65.0f, 1e-7f) << k;
        }
        for (u32 i = 256 + 64; i < 768; ++i) {
            ASSERT_EQ(out[i], 0.0f) << i;
        }
    });
}

TEST(AudioRoute, ReleasingTheRouteDeClicksAndItsBusStaysUsable) {
    graphtest::WithGraph([](System* system) {
        auto mixer = std::make_unique<Mixer>();
        Bus bus;
        bus.Create(system, 1, "Bus");
        Source source;
        source.script.sample = [](u32, u64) { return 0.25f; };
        source.Create(system, 1, Route::GetPlugInDescRunTime());
        graphtest::PostEvent(system, source.Tail(), 0, RouteParams(bus.subMix, 0, 0, 1));
        Pass(system);
        MixBlock(*mixer, system);
        graphtest::ReleaseVoice(system, source.voice);
        Pass(system);
        EXPECT_TRUE(bus.subMix->mConnectors.IsEmpty());
        MixBlock(*mixer, system);
        EXPECT_NEAR(bus.log.rows[0][256], 0.25f * 64.0f / 65.0f, 1e-7f);
    });
}

TEST(AudioSubMix, ListedByItsCommandAndGoneWithItsVoice) {
    graphtest::WithGraph([](System* system) {
        Bus bus;
        bus.Create(system, 2, "Named bus");
        EXPECT_FALSE(bus.subMix->IsListed()) << "not findable before its command runs";
        Pass(system);
        EXPECT_TRUE(bus.subMix->IsListed());
        SubMix::ResetEnumeration();
        EXPECT_EQ(SubMix::EnumerateSubMix(), bus.subMix);
        EXPECT_EQ(SubMix::EnumerateSubMix(), nullptr);
        EXPECT_STREQ(bus.subMix->GetName(), "Named bus");
        graphtest::ReleaseVoice(system, bus.voice);
        Pass(system);
        EXPECT_TRUE(SubMix::sSubMixList.IsEmpty());
    });
}

TEST(AudioSubMix, AVoiceThatFailsAfterItsSubMixLeavesNothingListed) {
    graphtest::WithGraph([](System* system) {
        const std::vector<Param> failing = enginetest::ProbeParams(1, true);
        Voice* voice = graphtest::BuildVoice(
            system, 10,
            {{SubMix::GetPlugInDescRunTime(), 2, {Param::FromPointer("Doomed")}},
             {enginetest::ProbeDesc(), 2, failing}});
        EXPECT_EQ(voice, nullptr);
        // The SubMix's list command is still queued; it must not list the
        // freed SubMix.
        Pass(system);
        EXPECT_TRUE(SubMix::sSubMixList.IsEmpty());
    });
}

TEST(AudioSubMix, BusAllocationFailureFailsTheVoice) {
    enginetest::WithSystem([](System* system, enginetest::TestAllocator& allocator) {
        graphtest::RegisterEnginePlugIns(system);
        allocator.mFailName = "qz::audio::core::SubMix::mpSubMixBuffer";
        Voice* voice = graphtest::BuildVoice(
            system, 10, {{SubMix::GetPlugInDescRunTime(), 2, {Param::FromPointer("Bus")}}});
        EXPECT_EQ(voice, nullptr);
        allocator.mFailName.clear();
        Pass(system);
        EXPECT_TRUE(SubMix::sSubMixList.IsEmpty());
    });
}

TEST(AudioSubMix, LongNamesAreCutToSixtyThreeCharacters) {
    graphtest::WithGraph([](System* system) {
        const std::string name(80, 'n');
        Bus bus;
        bus.Create(system, 1, name.c_str());
        EXPECT_EQ(std::string(bus.subMix->GetName()), name.substr(0, 63));
        Pass(system);
    });
}

}  // namespace
