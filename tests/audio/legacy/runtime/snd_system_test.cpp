// The library's start and stop through its host plug-in on a hand-run
// engine: one voice however often it starts, restore before start, the bus
// count frozen while running, the 100 Hz clock, variable timers that remove
// themselves, and a rate change that ends the playing voices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/legacy/Aur9Library.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_system.h"
#include "engine_fixture.h"
#include "graph_fixture.h"
#include "support/legacy_sound/legacy_sound_rig.h"
#include "support/legacy_sound/packet_client.h"

namespace {

using namespace qz::audio::core;
using support::LegacySoundRig;

int VoicesNamed(System* system, const char* name) {
    // One engine pass runs first, so that voices created or released just before the call are
    // reflected in the list.
    graphtest::Pass(system);
    int count = 0;
    // The list belongs to the engine, so it is read under the engine's lock. Nothing in the loop
    // may return early, or the lock would stay held.
    system->Lock();
    for (u32 i = 0; i < system->mNumVoices; ++i) {
        const Voice* voice = system->mpVoiceListNodes[i].mpVoice;
        // The null check must come first, as building a std::string from a null pointer is
        // undefined.
        if (voice->mpName != nullptr && std::string(voice->mpName) == name) {
            ++count;
        }
    }
    system->Unlock();
    return count;
}

TEST(LegacySystem, InitTwiceBuildsOneHostVoiceAndRestoreStopsTheLibrary) {
    graphtest::WithGraph([](System* system) {
        // -14 is the answer for a library that isn't running. It is checked again at the end, when
        // the rig is gone.
        EXPECT_EQ(SNDSYS_restore(), -14) << "not started yet";
        EXPECT_FALSE(Aur9::System::IsRunning());
        {
            // The rig lives in its own block so that its destructor stops the library before the
            // checks below.
            LegacySoundRig rig(system);
            ASSERT_TRUE(rig.Started());
            EXPECT_TRUE(Aur9::System::IsRunning());
            Voice* first = Aur9::System::GetServiceVoice();
            // A second start returns 0 as well, but must keep the existing voice. Both the pointer
            // and the number of voices of that name are checked.
            EXPECT_EQ(Aur9::System::Init(nullptr), 0);
            EXPECT_EQ(Aur9::System::GetServiceVoice(), first);
            EXPECT_EQ(VoicesNamed(system, "Aur9 Service"), 1);
            EXPECT_NE(sndgs.channels, nullptr);
            EXPECT_EQ(sndgs.activeChannels, 32);
            EXPECT_TRUE(MIX_exists());
            EXPECT_EQ(sndmix.sampleRate, 32000);
            EXPECT_EQ(sndmix.voiceCount, 32);
            EXPECT_EQ(sndmix.outputChannels, 6);
        }
        EXPECT_FALSE(Aur9::System::IsRunning()) << "the host's release stopped the library";
        EXPECT_FALSE(MIX_exists());
        EXPECT_EQ(sndgs.channels, nullptr);
        EXPECT_EQ(SNDSYS_restore(), -14);
    });
}

TEST(LegacySystem, BusCountIsFrozenWhileTheLibraryRuns) {
    graphtest::WithGraph([](System* system) {
        // The bus count is global and outlives the rig, so it is saved here and put back for the
        // tests that follow.
        const int before = Aur9::GlobalFxProcessor::GetMaxBuses();
        // Set before the library starts, because the start fixes the count and sizes the wet
        // levels by it.
        Aur9::GlobalFxProcessor::SetMaxBuses(4);
        {
            LegacySoundRig rig(system);
            ASSERT_TRUE(rig.Started());
            // This call is ignored without any error; the count stays at 4.
            Aur9::GlobalFxProcessor::SetMaxBuses(2);
            EXPECT_EQ(Aur9::GlobalFxProcessor::GetMaxBuses(), 4);
            // Every channel has four wet levels of 1.0, after all records.
            const CHANPUB& last = sndgs.channels[31];
            // The wet levels of channel 0 begin right where the 32 channel records end, so records
            // and levels share one block of memory.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(sndgs.channels[0].wetLevels),
                      reinterpret_cast<const uint8_t*>(sndgs.channels + 32));
            // Channel 31 has the last levels in the block. Reading them all shows that the block
            // was sized for four buses per channel.
            for (int bus = 0; bus < 4; ++bus) {
                EXPECT_EQ(last.wetLevels[bus], 1.0f);
            }
        }
        Aur9::GlobalFxProcessor::SetMaxBuses(before);
        EXPECT_EQ(Aur9::GlobalFxProcessor::GetMaxBuses(), before);
    });
}

TEST(LegacySystem, TheTenMillisecondClockTicksFourTimesInFiveBlocksAt32kHz) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        for (int round = 0; round < 3; ++round) {
            // The difference of two unsigned values stays right even if the tick counter wraps.
            const uint32_t before = sndgs.ticks;
            rig.Serve(5);
            // 10 ms at 32000 Hz are 320 frames, and 4 ticks are 1280, which makes 256 frames per
            // block. A block is shorter than a tick, so the rest has to be carried over from block
            // to block. Five blocks come out even, so each round gives the same count.
            EXPECT_EQ(sndgs.ticks - before, 4u) << round;
        }
    });
}

// Shared by all clients of the test below. It records the order of the calls and names the one
// client that is to remove itself.
struct TimerLog {
    std::vector<char> calls;
    Aur9::VariableTimerClient* removeOnCall = nullptr;
};

TEST(LegacySystem, AVariableTimerThatRemovesItselfDoesNotBreakTheWalk) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        TimerLog log;
        // The callback gets only a context pointer, so each client carries its list node, its name
        // and the log together.
        struct Client {
            Aur9::VariableTimerClient node;
            char name;
            TimerLog* log;
        };
        Client clients[3] = {{{}, 'a', &log}, {{}, 'b', &log}, {{}, 'c', &log}};
        for (Client& client : clients) {
            // The list and the context hold these addresses, so the clients must not move. A plain
            // array guarantees that.
            client.node.context = &client;
            client.node.callback = [](void* context) {
                auto* self = static_cast<Client*>(context);
                self->log->calls.push_back(self->name);
                // Removal happens while the service is walking the list, so the walk must not rely
                // on this node's link after the callback.
                if (self->log->removeOnCall == &self->node) {
                    Aur9::Util::RemoveVariableTimerClient(&self->node);
                }
            };
            Aur9::Util::AddVariableTimerClient(&client.node);
        }
        log.removeOnCall = &clients[1].node;
        SNDSYSI_variabletimerservice();
        EXPECT_EQ(log.calls, (std::vector<char>{'c', 'b', 'a'})) << "the newest client first";
        log.calls.clear();
        SNDSYSI_variabletimerservice();
        // Client b was still called in the round in which it removed itself and is missing from
        // the next one, while a after it was not skipped.
        EXPECT_EQ(log.calls, (std::vector<char>{'c', 'a'}));
        // The head removes itself as well.
        log.calls.clear();
        // Client c is the newest and so the head of the list; removing it changes the list's start
        // and not a link in the middle. Two rounds give c and a, then a alone.
        log.removeOnCall = &clients[2].node;
        SNDSYSI_variabletimerservice();
        SNDSYSI_variabletimerservice();
        EXPECT_EQ(log.calls, (std::vector<char>{'c', 'a', 'a'}));
        // The clients live on the stack and the list is global, so the last one must be unlinked
        // before the test ends.
        Aur9::Util::RemoveVariableTimerClient(&clients[0].node);
        EXPECT_TRUE(Aur9::gVariableTimerList.IsEmpty());
    });
}

TEST(LegacySystem, ARateChangeRebuildsTheMixerAndEndsThePlayingVoices) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        support::PacketClient client;
        SNDSAMPLEFORMAT format{32000, 1, 7};
        const int handle = client.Start(format, SNDSAMPLEATTR{}, SNDPLAYOPTS{});
        ASSERT_GE(handle, 0);
        // The handle must be resolved now. After the voice has ended it only gives -8, and the
        // channel could no longer be found for the checks.
        const int channel = SNDVOICEI_get(handle);
        ASSERT_GE(channel, 0);
        EXPECT_EQ(sndmix.voices[channel].state, 2);

        system->SetSampleRate(44100.0f);
        // The new rate reaches the mixer when a block is served. The old mixer's voices can't
        // carry on in the rebuilt one, so each is ended and its channel freed.
        rig.Serve(1);
        EXPECT_EQ(sndmix.sampleRate, 44100);
        EXPECT_EQ(sndgs.channels[channel].state, 0) << "the voice-ended callback freed it";
        EXPECT_EQ(SNDVOICEI_get(handle), -8);
        EXPECT_EQ(sndmix.voices[channel].state, 0);
        EXPECT_EQ(sndmix.voices[channel].head, nullptr);
        // Goes back to 32000 and serves a block, so that the rig is taken down at the rate it
        // started with.
        system->SetSampleRate(32000.0f);
        rig.Serve(1);
    });
}

TEST(LegacySystem, InitThatCannotBuildItsTablesOrVoiceLeavesTheLibraryStopped) {
    for (const char* failing : {"qz::audio::core::Aur9Service::mpMixBufStart", "Common Voice State",
                                "Mixer Voice State"}) {
        enginetest::WithSystem([&](System* system, enginetest::TestAllocator& allocator) {
            graphtest::RegisterEnginePlugIns(system);
            system->SetSampleRate(32000.0f);
            // The allocator fails requests with this name. It is set only after the plug-ins are
            // registered, so that it is the library's start that meets the failure.
            allocator.mFailName = failing;
            const bool mixerOnly = std::string(failing) == "Mixer Voice State";
            // The start is called directly instead of through the rig because its result code is
            // what is tested.
            const int result = support::InitLegacyLibrary(system);
            if (mixerOnly) {
                // A mixer without its voices mixes nothing; the library runs.
                EXPECT_EQ(result, 0);
                EXPECT_FALSE(MIX_exists());
                // The library did start in this case, so it has to be stopped here; in the other
                // two the failed start has already undone itself.
                Aur9::System::Restore();
                graphtest::Pass(system);
            } else {
                // A failure with -6 must take back whatever had been set up: no service voice, no
                // channels and no mixer remain.
                EXPECT_EQ(result, -6) << failing;
                EXPECT_FALSE(Aur9::System::IsRunning()) << failing;
                EXPECT_EQ(Aur9::System::GetServiceVoice(), nullptr) << failing;
                EXPECT_EQ(sndgs.channels, nullptr) << failing;
                EXPECT_FALSE(MIX_exists()) << failing;
            }
            graphtest::Pass(system);
            // Clears the name so that the allocator serves every request again while the system is
            // taken down.
            allocator.mFailName.clear();
        });
    }
}

TEST(LegacySystem, ResultCodesConvertAsTheCallersExpect) {
    // Several codes share a result, so it can't be turned back into the code: -9 and -6 both give
    // -2. The codes -20 and 5 give -6, the same as -1.
    const std::vector<std::pair<int, int>> cases = {
        {0, 0},   {-19, -1}, {-18, -7}, {-15, -8}, {-14, -4}, {-10, -9}, {-9, -2},
        {-6, -2}, {-8, -10}, {-7, -11}, {-1, -6},  {-20, -6}, {5, -6},
    };
    for (const auto& [code, result] : cases) {
        EXPECT_EQ(Aur9::SndErrToResult(code), result) << code;
    }
}

}  // namespace
