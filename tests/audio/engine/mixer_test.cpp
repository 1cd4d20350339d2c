// The mixer: gathering an input section's short pulls into a block,
// starvation and the first flags, and the scratch stack allocator.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using enginetest::RecordLog;
using enginetest::SourceScript;
using enginetest::TestAllocator;
using enginetest::WithSystem;

constexpr float kRate = 32000.0f;

// A voice of a scripted source and a recorder, listed and ready to mix.
struct ScriptedVoice {
    SourceScript script;
    RecordLog record;
    Voice* voice = nullptr;

    void Create(System* system, float decay) {
        const std::vector<Param> source = enginetest::PointerParam(&script);
        const std::vector<Param> recorder = enginetest::PointerParam(&record);
        voice =
            enginetest::MakeVoice(system, 0,
                                  {PlugInConfig1{source.data(), enginetest::ScriptDesc(), 1},
                                   PlugInConfig1{recorder.data(), enginetest::RecordDesc(), 1}});
        ASSERT_NE(voice, nullptr);
        voice->GetPlugIn(0)->SetDecay(decay);
        system->ExecuteCommands();
    }
    void Release(System* system) {
        system->Lock();
        voice->Release();
        system->Unlock();
        system->ExecuteCommands();
    }
};

BufferStatus MixBlock(Mixer& mixer, System* system, double blockTime) {
    MixerExecuteParams params;
    params.mBlockTime = blockTime;
    params.mpVoices = system->mpVoiceListNodes;
    params.mNumVoices = system->mNumVoices;
    params.mOutputRate = kRate;
    return mixer.Execute(&params);
}

TEST(AudioMixer, ShortPullsMakeOneBlockAndAdvanceTheBlockTime) {
    WithSystem([](System* system, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        ScriptedVoice sv;
        sv.script.deliveries = {100, 100, 56};
        sv.Create(system, 0.0f);

        MixerExecuteParams params;
        params.mBlockTime = 2.0;
        params.mOutputRate = kRate;
        mixer->mpParams = &params;
        mixer->mBlockTime = params.mBlockTime;
        EXPECT_EQ(mixer->ProcessInputPlugIns(sv.voice->mpLocationDescs, nullptr, sv.voice),
                  kBufferAvailable);
        EXPECT_EQ(mixer->mSampleCount, 256u);
        EXPECT_DOUBLE_EQ(mixer->mBlockTime, 2.0 + 256.0 / kRate);
        EXPECT_EQ(sv.script.requests, (std::vector<int>{256, 156, 56}));
        ASSERT_EQ(sv.script.blockTimes.size(), 3u);
        EXPECT_DOUBLE_EQ(sv.script.blockTimes[1], 2.0 + 100.0 / kRate);
        const float* block = mixer->mpInput->LockChannel(0);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(block[i], static_cast<float>(i + 1)) << "sample " << i;
        }
        sv.Release(system);
    });
}

TEST(AudioMixer, WholeFirstPullIsUsedInPlace) {
    WithSystem([](System* system, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        ScriptedVoice sv;
        sv.script.deliveries = {256};
        sv.Create(system, 0.0f);
        EXPECT_EQ(MixBlock(*mixer, system, 0.0), kBufferAvailable);
        ASSERT_EQ(sv.record.blocks.size(), 1u);
        EXPECT_EQ(sv.record.blocks[0][0], 1.0f);
        EXPECT_EQ(sv.record.blocks[0][255], 256.0f);
        EXPECT_EQ(sv.voice->mProcessedCount, 2u);
        sv.Release(system);
    });
}

TEST(AudioMixer, SourceRunningDryMidBlockIsPaddedWithSilence) {
    WithSystem([](System* system, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        ScriptedVoice sv;
        sv.script.deliveries = {100, -1};
        sv.Create(system, 0.0f);
        EXPECT_EQ(MixBlock(*mixer, system, 0.0), kBufferAvailable);
        ASSERT_EQ(sv.record.blocks.size(), 1u) << "the chain continues";
        const std::vector<float>& block = sv.record.blocks[0];
        EXPECT_EQ(block[99], 100.0f);
        for (int i = 100; i < 256; ++i) {
            ASSERT_EQ(block[static_cast<size_t>(i)], 0.0f) << "sample " << i;
        }
        sv.Release(system);
    });
}

TEST(AudioMixer, StarvedVoiceRingsOutItsDecayThenStopsAndRestartsFirst) {
    WithSystem([](System* system, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        ScriptedVoice sv;
        sv.script.deliveries = {256, -1, -1, -1, -1, -1, 256};
        sv.Create(system, 1000.0f);

        MixBlock(*mixer, system, 0.0);
        EXPECT_EQ(sv.record.firstFlags, (std::vector<bool>{true})) << "a new voice starts first";
        const float expectedStarved[] = {256.0f, 512.0f, 768.0f, 1024.0f};
        for (float starved : expectedStarved) {
            EXPECT_EQ(MixBlock(*mixer, system, 0.0), kBufferAvailable);
            EXPECT_EQ(sv.voice->mStarvedSamples, starved);
            EXPECT_EQ(sv.record.blocks.back()[0], 0.0f) << "silence runs the chain";
        }
        EXPECT_EQ(sv.record.blocks.size(), 5u);

        EXPECT_EQ(MixBlock(*mixer, system, 0.0), kBufferUnavailable);
        EXPECT_EQ(sv.record.blocks.size(), 5u) << "the fifth silent block stops the chain";
        EXPECT_EQ(sv.voice->mProcessedCount, 0u);

        EXPECT_EQ(MixBlock(*mixer, system, 0.0), kBufferAvailable);
        EXPECT_EQ(sv.voice->mStarvedSamples, 0.0f);
        EXPECT_TRUE(sv.script.firstFlags.back()) << "returning data is marked first";
        EXPECT_TRUE(sv.record.firstFlags.back());
        EXPECT_FALSE(sv.record.firstFlags[1]);
        sv.Release(system);
    });
}

TEST(AudioMixer, VoicesMixInListOrderAndFeedTheirAverager) {
    WithSystem([](System* system, TestAllocator&) {
        auto mixer = std::make_unique<Mixer>();
        ScriptedVoice a;
        ScriptedVoice b;
        a.script.deliveries = {256};
        b.script.deliveries = {256};
        a.Create(system, 0.0f);
        b.Create(system, 0.0f);
        EXPECT_EQ(MixBlock(*mixer, system, 0.0), kBufferAvailable);
        EXPECT_EQ(a.record.blocks.size(), 1u);
        EXPECT_EQ(b.record.blocks.size(), 1u);
        EXPECT_GT(a.voice->mMixTicks, 0u);
        EXPECT_LT(a.voice->mCycleAverager.mAverage, 51200.0f / 12.0f)
            << "measurements replace the first estimate";
        a.Release(system);
        b.Release(system);
    });
}

TEST(AudioStackAllocator, ReservesInUnitsAndRefusesBeyondTheArea) {
    StackAllocator stack;
    stack.Init(nullptr);
    EXPECT_EQ(stack.GetFreeBytes(), StackAllocator::kAreaBytes);
    StackMemoryHandle first;
    StackMemoryHandle second;
    ASSERT_NE(stack.Alloc(&first, 1), nullptr);
    EXPECT_EQ(stack.GetFreeBytes(), StackAllocator::kAreaBytes - 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.mpBlock) % 128, 0u);

    StackMemoryHandle tooBig;
    EXPECT_EQ(stack.Alloc(&tooBig, static_cast<int>(StackAllocator::kAreaBytes)), nullptr);
    EXPECT_EQ(tooBig.mpBlock, nullptr);
    EXPECT_EQ(stack.GetFreeBytes(), StackAllocator::kAreaBytes - 128) << "nothing reserved";
    stack.Free(&tooBig);
    EXPECT_EQ(stack.GetFreeBytes(), StackAllocator::kAreaBytes - 128);

    ASSERT_NE(stack.Alloc(&second, static_cast<int>(StackAllocator::kAreaBytes - 128)), nullptr);
    EXPECT_EQ(stack.GetFreeBytes(), 0u);
    stack.Free(&second);
    stack.Free(&first);
    EXPECT_EQ(stack.GetFreeBytes(), StackAllocator::kAreaBytes);
}

}  // namespace
