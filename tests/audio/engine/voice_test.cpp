// Voices and plug-in instances: the sorted voice list and its growth, chain
// creation and its failures, expulsion, release, attributes, events and
// decay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/PackedParams.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using enginetest::MakeVoice;
using enginetest::ProbeDesc;
using enginetest::ProbeLog;
using enginetest::ProbeParams;
using enginetest::TestAllocator;
using enginetest::WithSystem;

using Log = std::vector<std::string>;

// A one-plug-in voice; the Params outlive creation only as long as needed.
Voice* ProbeVoice(System* system, u32 order, u32 tag) {
    const std::vector<Param> params = ProbeParams(tag);
    return MakeVoice(system, order, {PlugInConfig1{params.data(), ProbeDesc(), 2}});
}

std::vector<Voice*> Listed(System* system) {
    std::vector<Voice*> voices;
    for (u32 i = 0; i < system->mNumVoices; ++i) {
        voices.push_back(system->mpVoiceListNodes[i].mpVoice);
    }
    return voices;
}

void ReleaseAndPass(System* system, const std::vector<Voice*>& voices) {
    system->Lock();
    for (Voice* voice : voices) {
        voice->Release();
    }
    system->Unlock();
    system->ExecuteCommands();
}

TEST(AudioVoice, ListIsSortedByOrderWithNewVoicesFirstAmongEquals) {
    WithSystem([](System* system, TestAllocator&) {
        Voice* order1 = ProbeVoice(system, 1, 1);
        Voice* firstOrder0 = ProbeVoice(system, 0, 2);
        Voice* order255 = ProbeVoice(system, 255, 3);
        Voice* secondOrder0 = ProbeVoice(system, 0, 4);
        EXPECT_EQ(system->mNumVoices, 0u) << "voices join the list in the command pass";
        system->ExecuteCommands();
        EXPECT_EQ(Listed(system),
                  (std::vector<Voice*>{secondOrder0, firstOrder0, order1, order255}));
        EXPECT_EQ(system->mMaxVoices, 32u) << "the first voice grows the list from 0 to 32";
        EXPECT_EQ(system->mpVoiceListNodes[0].mSize, secondOrder0->mAllocationSize);

        ReleaseAndPass(system, {firstOrder0});
        EXPECT_EQ(Listed(system), (std::vector<Voice*>{secondOrder0, order1, order255}));
        ReleaseAndPass(system, {order1, order255, secondOrder0});
        EXPECT_EQ(system->mNumVoices, 0u);
    });
}

TEST(AudioVoice, ThirtyThirdVoiceGrowsTheListTo64) {
    WithSystem([](System* system, TestAllocator&) {
        std::vector<Voice*> voices;
        for (u32 i = 0; i < 32; ++i) {
            voices.push_back(ProbeVoice(system, i % 3, i));
        }
        system->ExecuteCommands();
        EXPECT_EQ(system->mMaxVoices, 32u);
        voices.push_back(ProbeVoice(system, 0, 32));
        system->ExecuteCommands();
        EXPECT_EQ(system->mNumVoices, 33u);
        EXPECT_EQ(system->mMaxVoices, 64u);
        for (u32 i = 1; i < system->mNumVoices; ++i) {
            EXPECT_LE(system->mpVoiceListNodes[i - 1].mpVoice->mOrder,
                      system->mpVoiceListNodes[i].mpVoice->mOrder);
        }
        ReleaseAndPass(system, voices);
    });
}

TEST(AudioVoice, FailedListGrowthExpelsTheVoiceUntilReleased) {
    WithSystem([](System* system, TestAllocator& allocator) {
        allocator.mFailName = "qz::audio::core::System::mpVoiceListNodes";
        Voice* voice = ProbeVoice(system, 0, 1);
        system->ExecuteCommands();
        EXPECT_EQ(system->mNumVoices, 0u);
        EXPECT_EQ(voice->mExpelState, kExpelStateExpelled);
        EXPECT_EQ(voice->mExpelReason, kExpelReasonListFull);
        EXPECT_EQ(system->mExpelledVoices.GetHead(), &voice->mExpelledLink);
        ReleaseAndPass(system, {voice});
        EXPECT_TRUE(system->mExpelledVoices.IsEmpty());
        allocator.mFailName.clear();
    });
}

TEST(AudioVoice, ChainWhoseThirdPlugInFailsReleasesTheFirstTwo) {
    WithSystem([](System* system, TestAllocator& allocator) {
        ProbeLog().clear();
        const std::vector<Param> p1 = ProbeParams(1);
        const std::vector<Param> p2 = ProbeParams(2);
        const std::vector<Param> p3 = ProbeParams(3, true);
        const size_t liveBefore = allocator.mLive.size();
        Voice* voice = MakeVoice(
            system, 0,
            {PlugInConfig1{p1.data(), ProbeDesc(), 2}, PlugInConfig1{p2.data(), ProbeDesc(), 2},
             PlugInConfig1{p3.data(), ProbeDesc(), 2}});
        EXPECT_EQ(voice, nullptr);
        EXPECT_EQ(ProbeLog(), (Log{"release 3", "destroy 3", "release 1", "destroy 1", "release 2",
                                   "destroy 2"}));
        EXPECT_EQ(system->mCommandBufferUsed, 0u) << "nothing is posted";
        EXPECT_EQ(allocator.mLive.size(), liveBefore) << "the voice's block is freed";
    });
}

TEST(AudioVoice, ChainRecordsItsLayoutAndInputSection) {
    WithSystem([](System* system, TestAllocator&) {
        enginetest::SourceScript script;
        const std::vector<Param> source = enginetest::PointerParam(&script);
        const std::vector<Param> probe = ProbeParams(9);
        Voice* voice = MakeVoice(system, 3,
                                 {PlugInConfig1{source.data(), enginetest::ScriptDesc(), 1},
                                  PlugInConfig1{probe.data(), ProbeDesc(), 2}});
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->mPlugInCount, 2u);
        EXPECT_EQ(voice->mLastInputIndex, 0u);
        EXPECT_EQ(voice->mCreationPass, system->mCommandPass);
        EXPECT_EQ(voice->mPriority, 100.0f);
        EXPECT_FLOAT_EQ(voice->mCycleAverager.mAverage, 51200.0f / 12.0f);
        EXPECT_STREQ(voice->mpName, "Unknown");
        PlugIn* second = voice->GetPlugIn(1);
        EXPECT_EQ(second->mInputChannels, 1u);
        EXPECT_EQ(second->mChannels, 2u);
        EXPECT_EQ(second->mpVoice, voice);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u);
        EXPECT_EQ(voice->mpLocationDescs[1].mProcess, ProbeDesc()->mProcess);
        ReleaseAndPass(system, {voice});
        EXPECT_EQ(script.released, 1);
    });
}

TEST(AudioVoice, ExpulsionRules) {
    WithSystem([](System* system, TestAllocator&) {
        Voice* culled = ProbeVoice(system, 0, 1);
        Voice* decaying = ProbeVoice(system, 0, 2);
        system->ExecuteCommands();

        culled->ExpelImmediate(kExpelReasonCulled);
        culled->ExpelImmediate(kExpelReasonHardwareLost);
        EXPECT_EQ(culled->mExpelReason, kExpelReasonCulled) << "a second expulsion changes nothing";
        EXPECT_EQ(culled->mCycleAverager.mAverage, 0.0f);
        EXPECT_EQ(Listed(system), (std::vector<Voice*>{decaying}));

        // With no decay, starved samples (0) already reach the deadline.
        decaying->ExpelAfterDecay();
        EXPECT_EQ(decaying->mExpelState, kExpelStateExpelling);
        system->ExecuteCommands();
        EXPECT_EQ(decaying->mExpelState, kExpelStateExpelled);
        EXPECT_EQ(decaying->mExpelReason, kExpelReasonStarved);
        EXPECT_EQ(system->mNumVoices, 0u);

        ReleaseAndPass(system, {culled, decaying});
        EXPECT_TRUE(system->mExpelledVoices.IsEmpty());
    });
}

TEST(AudioVoice, ExpellingVoiceWaitsForItsDecay) {
    WithSystem([](System* system, TestAllocator&) {
        Voice* voice = ProbeVoice(system, 0, 1);
        system->ExecuteCommands();
        voice->GetPlugIn(0)->SetDecay(600.0f);
        voice->ExpelAfterDecay();
        system->ExecuteCommands();
        EXPECT_EQ(voice->mExpelState, kExpelStateExpelling);
        voice->mStarvedSamples = 600.0f;
        system->ExecuteCommands();
        EXPECT_EQ(voice->mExpelState, kExpelStateExpelled);
        ReleaseAndPass(system, {voice});
    });
}

TEST(AudioVoice, SetDecayAdjustsTheVoiceByTheChange) {
    WithSystem([](System* system, TestAllocator&) {
        const std::vector<Param> p1 = ProbeParams(1);
        const std::vector<Param> p2 = ProbeParams(2);
        Voice* voice = MakeVoice(
            system, 0,
            {PlugInConfig1{p1.data(), ProbeDesc(), 2}, PlugInConfig1{p2.data(), ProbeDesc(), 2}});
        voice->GetPlugIn(1)->SetDecay(100.0f);
        voice->GetPlugIn(0)->SetDecay(2000.0f);
        voice->GetPlugIn(0)->SetDecay(500.0f);
        EXPECT_EQ(voice->mDecay, 600.0f);
        EXPECT_EQ(voice->GetPlugIn(0)->mDecay, 500.0f);
        ReleaseAndPass(system, {voice});
    });
}

TEST(AudioVoice, AttributesAndPriorityChangeThroughCommands) {
    WithSystem([](System* system, TestAllocator&) {
        Voice* voice = ProbeVoice(system, 0, 1);
        PlugIn* probe = voice->GetPlugIn(0);
        float value = -1.0f;
        probe->GetAttribute(1, &value);
        EXPECT_EQ(value, 48000.0f) << "defaults come from the registered descriptor";

        system->Lock();
        const u32 used = system->mCommandBufferUsed;
        probe->SetAttribute(2, 1.0f);
        probe->SetAttribute(-1, 1.0f);
        EXPECT_EQ(system->mCommandBufferUsed, used) << "out-of-range attributes are ignored";
        probe->SetAttribute(0, 0.25f);
        voice->SetPriority(40.0f);
        system->Unlock();
        probe->GetAttribute(0, &value);
        EXPECT_EQ(value, 0.5f) << "nothing changes before the pass";

        system->ExecuteCommands();
        probe->GetAttribute(0, &value);
        EXPECT_EQ(value, 0.25f);
        EXPECT_EQ(voice->mPriority, 40.0f);
        value = 7.0f;
        probe->GetAttribute(5, &value);
        EXPECT_EQ(value, 7.0f);
        ReleaseAndPass(system, {voice});
    });
}

TEST(AudioVoice, PackedEventWritesQueryResultsBack) {
    WithSystem([](System* system, TestAllocator&) {
        Voice* voice = ProbeVoice(system, 0, 1);
        PlugIn* probe = voice->GetPlugIn(0);
        u8 block[4 + 4 + 8] = {};
        u8* cursor = block;
        PackedParams::Write(kParamFloat, Param::FromFloat(2.5f), cursor);
        PackedParams::Write(kParamFloat, Param::FromFloat(0.0f), cursor);
        PackedParams::Write(kParamDouble, Param::FromDouble(0.0), cursor);

        ProbeLog().clear();
        system->Lock();
        probe->Event(0, block);
        probe->Event(2, block);   // no such event
        probe->Event(-1, block);  // no such event
        probe->Event(1, nullptr);
        system->Unlock();
        EXPECT_EQ(ProbeLog(), (Log{"event 0", "event 1"}));

        const u8* in = block;
        Param results[3]{};
        PackedParams::Read(kParamFloat, in, &results[0]);
        PackedParams::Read(kParamFloat, in, &results[1]);
        PackedParams::Read(kParamDouble, in, &results[2]);
        EXPECT_EQ(results[0].GetFloat(), 2.5f);
        EXPECT_EQ(results[1].GetFloat(), 5.0f);
        EXPECT_EQ(results[2].GetDouble(), 7.5);
        ReleaseAndPass(system, {voice});
    });
}

TEST(AudioVoice, OlderFormConvertsPackedConstructorParams) {
    WithSystem([](System* system, TestAllocator&) {
        u8 packed[8];
        u8* cursor = packed;
        PackedParams::Write(kParamUnsigned, Param::FromU32(0), cursor);
        PackedParams::Write(kParamUnsigned, Param::FromU32(42), cursor);
        PlugInConfig chain[1];
        chain[0].mpPackedParams = packed;
        chain[0].mpDesc = ProbeDesc();
        chain[0].mChannels = 2;
        PlugIn** plugIns = nullptr;
        system->Lock();
        Voice* voice = Voice::CreateInstance(0, 1, chain, &plugIns, system);
        system->Unlock();
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(plugIns, voice->mppPlugIns);
        ProbeLog().clear();
        ReleaseAndPass(system, {voice});
        EXPECT_EQ(ProbeLog(), (Log{"release 42", "destroy 42"}));
    });
}

TEST(AudioVoice, SystemReleaseReleasesListedAndExpelledVoices) {
    ProbeLog().clear();
    WithSystem([](System* system, TestAllocator&) {
        ProbeVoice(system, 0, 1);
        Voice* expelled = ProbeVoice(system, 0, 2);
        system->ExecuteCommands();
        expelled->ExpelImmediate(kExpelReasonCulled);
        ProbeVoice(system, 0, 3);  // still waiting for its create command
    });
    EXPECT_EQ(ProbeLog(),
              (Log{"release 3", "destroy 3", "release 1", "destroy 1", "release 2", "destroy 2"}));
}

}  // namespace
