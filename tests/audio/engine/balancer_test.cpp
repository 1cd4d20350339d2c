// The processor budget: cycle averaging, the budget per block and which
// voices the balancer culls.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/CpuLoadBalancer.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using enginetest::TestAllocator;
using enginetest::WithSystem;

Voice* Listed(System* system, float priority, float cycles) {
    const std::vector<Param> params = enginetest::ProbeParams(0);
    Voice* voice = enginetest::MakeVoice(
        system, 0, {PlugInConfig1{params.data(), enginetest::ProbeDesc(), 2}});
    voice->mPriority = priority;
    voice->mCycleAverager.OverRide(cycles);
    return voice;
}

void ReleaseAll(System* system, const std::vector<Voice*>& voices) {
    system->Lock();
    for (Voice* voice : voices) {
        voice->Release();
    }
    system->Unlock();
    system->ExecuteCommands();
}

TEST(AudioCpuBudget, AveragerKeepsAMeanOfThree) {
    CpuCycleAverager averager;
    averager.OverRide(1200.0f);
    EXPECT_EQ(averager.mAverage, 100.0f);
    averager.Average(400.0f);
    EXPECT_EQ(averager.mAverage, 200.0f);
    averager.Average(700.0f);
    EXPECT_EQ(averager.mAverage, 400.0f);
    averager.Average(100.0f);
    EXPECT_EQ(averager.mAverage, 400.0f);
}

TEST(AudioCpuBudget, BudgetAtNinetyPercentOf32kHz) {
    WithSystem([](System* system, TestAllocator&) {
        CpuLoadBalancer balancer;
        balancer.Init(system);
        system->SetSampleRate(32000.0f);
        EXPECT_EQ(system->mCpuClock, 729000000.0f);
        EXPECT_EQ(balancer.GetBudgetCycles(), 5248800.0f);
    });
}

TEST(AudioCpuBudget, CullingOrder) {
    WithSystem([](System* system, TestAllocator&) {
        CpuLoadBalancer balancer;
        balancer.Init(system);
        system->SetSampleRate(32000.0f);

        Voice* p50 = Listed(system, 50.0f, 12000.0f);
        Voice* p80 = Listed(system, 80.0f, 12000.0f);
        Voice* p100 = Listed(system, 100.0f, 12000.0f);
        system->ExecuteCommands();

        // An excess smaller than the cheapest voice's cost takes one voice.
        balancer.CullVoices(5000.0f);
        EXPECT_EQ(p50->mExpelState, kExpelStateExpelled);
        EXPECT_EQ(p50->mExpelReason, kExpelReasonCulled);
        EXPECT_EQ(p80->mExpelState, kExpelStateActive);

        // Priority 100 and above is never culled, whatever the excess.
        balancer.CullVoices(1e12f);
        EXPECT_EQ(p80->mExpelState, kExpelStateExpelled);
        EXPECT_EQ(p100->mExpelState, kExpelStateActive);
        EXPECT_EQ(balancer.FindLowestPriorityVoice(), nullptr);
        ReleaseAll(system, {p50, p80, p100});
    });
}

TEST(AudioCpuBudget, EqualPrioritiesCullTheNewestListedThenTheOldest) {
    WithSystem([](System* system, TestAllocator&) {
        CpuLoadBalancer balancer;
        balancer.Init(system);
        Voice* oldest = Listed(system, 60.0f, 1200.0f);
        system->ExecuteCommands();
        Voice* older = Listed(system, 60.0f, 1200.0f);
        system->ExecuteCommands();
        Voice* newest = Listed(system, 60.0f, 1200.0f);
        system->ExecuteCommands();
        ASSERT_EQ(newest->mCreationPass, system->mCommandPass - 1);
        EXPECT_EQ(balancer.FindLowestPriorityVoice(), newest);
        newest->ExpelImmediate(kExpelReasonCulled);
        EXPECT_EQ(balancer.FindLowestPriorityVoice(), oldest);
        oldest->ExpelImmediate(kExpelReasonCulled);
        EXPECT_EQ(balancer.FindLowestPriorityVoice(), older);
        ReleaseAll(system, {oldest, older, newest});
    });
}

TEST(AudioCpuBudget, BalanceCullsOnlyBelowAFullBudget) {
    WithSystem([](System* system, TestAllocator&) {
        CpuLoadBalancer balancer;
        balancer.Init(system);
        system->SetSampleRate(32000.0f);
        // Each voice claims two thirds of the budget.
        Voice* first = Listed(system, 10.0f, 3500000.0f);
        Voice* second = Listed(system, 20.0f, 3500000.0f);
        system->ExecuteCommands();

        system->mCpuBudgetPercent = 100.0f;
        balancer.Balance();
        EXPECT_EQ(system->mNumVoices, 2u) << "a budget of 100 % never culls";

        system->mCpuBudgetPercent = 90.0f;
        balancer.Balance();
        EXPECT_EQ(first->mExpelState, kExpelStateExpelled);
        EXPECT_EQ(second->mExpelState, kExpelStateActive);
        ReleaseAll(system, {first, second});
    });
}

}  // namespace
