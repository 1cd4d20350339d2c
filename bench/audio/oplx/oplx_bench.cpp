// The module timer running 100 instances of a 40-module program (counters,
// sums, products, oscillators and ramps feeding one another), reported as a
// real-time factor against the 24 ms update period, and against its peer:
// the same modules as native structs updated by a plain loop, which has no
// byte-order access, no bounds checks and no dispatch table.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/snd_numeric.h"
#include "bank_writer.h"
#include "bench_engine.h"
#include "core/registry/Orvik.h"
#include "core/registry/OrvikTestAccess.h"
#include "csi_writer.h"
#include "host_allocator.h"
#include "peer_ratio.h"

namespace {

namespace ac = qz::audio::core;
using oplxasm::ClassBuilder;

constexpr int kInstances = 100;
constexpr int kGroups = 8;  // five modules a group
constexpr float kEngineSeconds = 0.008f;
constexpr double kPeriodSeconds = 0.024;

std::vector<uint8_t> State(uint32_t size) {
    return std::vector<uint8_t>(size, 0);
}

std::vector<uint8_t> BenchBank() {
    ClassBuilder builder({5, 1, "bench"}, kInstances);
    int previous = -1;
    for (int g = 0; g < kGroups; ++g) {
        std::vector<uint8_t> counter = State(24);
        oplxasm::PutU32(counter, 4, 100);
        oplxasm::PutU8(counter, 12, 1);
        oplxasm::PutU32(counter, 16, 1);
        oplxasm::PutU32(counter, 20, static_cast<uint32_t>(-1));
        const int count = builder.Module(oplx::kOpCounter, counter);
        const int add = builder.Module(oplx::kOpAdd2, State(8));
        std::vector<uint8_t> multiply = State(8);
        oplxasm::PutU32(multiply, 4, 3);
        const int product = builder.Module(oplx::kOpMultiply, multiply);
        std::vector<uint8_t> oscillator = State(16);
        oplxasm::PutU32(oscillator, 8, 480 + 24 * g);
        const int wave = builder.Module(oplx::kOpOscillator, oscillator);
        std::vector<uint8_t> ramp = State(28);
        oplxasm::PutU32(ramp, 16, 240);
        oplxasm::PutU32(ramp, 20, 4096);
        const int slide = builder.Module(oplx::kOpRamp, ramp);
        builder.Copy(count, -1, add, 0);
        if (previous >= 0) {
            builder.Copy(previous, -1, add, 4);
        }
        builder.Copy(add, -1, product, 0);
        builder.Copy(product, -1, wave, 12);
        builder.Copy(wave, -1, slide, 24);
        previous = slide;
    }
    oplxasm::tRawBank bank;
    bank.classes.push_back(builder.Build());
    return oplxasm::WriteBank(bank);
}

// The peer: the same five-module groups as native structs.
struct NativeGroup {
    int32_t counter = 0;
    int32_t previous = 0;
    float phase = 0.0f;
    int32_t period = 480;
    float current = 0.0f;
    float step = 0.0f;
    int32_t lastTarget = INT32_MIN;
};

int32_t NativeRun(NativeGroup* groups, float periodMs) {
    int32_t carry = 0;
    for (int g = 0; g < kGroups; ++g) {
        NativeGroup& n = groups[g];
        n.counter = n.counter + 1 > 100 ? 0 : n.counter + 1;
        const int32_t sum = n.counter + carry;
        const int32_t product = sum * 3;
        if (n.phase >= 1.0f) {
            n.phase -= std::floor(n.phase);
        }
        const int32_t wave =
            SNDI_ftoiround(static_cast<float>(iSNDsin(SNDI_ftoiround(1024.0f * n.phase))) *
                           static_cast<float>(product) / 65536.0f);
        n.phase += periodMs / static_cast<float>(n.period);
        if (wave != n.lastTarget) {
            n.lastTarget = wave;
            n.step = (static_cast<float>(wave) - n.current) * periodMs / 240.0f / 4096.0f;
        }
        n.current += n.step * 4096.0f;
        if (n.step >= 0.0f ? n.current > static_cast<float>(wave)
                           : n.current < static_cast<float>(wave)) {
            n.current = static_cast<float>(wave);
        }
        carry = SNDI_ftoiround(n.current);
    }
    return carry;
}

std::vector<void*> gMemories;
void* Allocate(void*, int needed, int) {
    void* memory = std::aligned_alloc(32, (static_cast<size_t>(needed) + 31) / 32 * 32);
    gMemories.push_back(memory);
    return memory;
}

void BM_OplxModuleTimer(benchmark::State& state) {
    benchaudio::RunWithSystem([&](ac::System* system) {
        system->SetSampleRate(32000.0f);
        hostsupport::HostAllocator registryAllocator;
        // The benchmark body runs several times: each starts a fresh registry.
        Orvik::System::ResetForTests();
        Orvik::System::SetAllocator(&registryAllocator);
        Orvik::System::Init();
        const std::vector<uint8_t> schema = csiwriter::WriteCsi(5, {}, {{"bench", 1, 0}}, {});
        Orvik::System::Subscribe(schema.data(), static_cast<uint32_t>(schema.size()));
        std::vector<uint8_t> image = BenchBank();
        const int handle = SNDOPLX_addmodulebank(image.data(), static_cast<uint32_t>(image.size()),
                                                 nullptr, 0, &Allocate);
        Orvik::ClassHandle bench;
        bench.Set({"bench", 5, 1});
        std::vector<Orvik::Class*> instances;
        for (int i = 0; i < kInstances; ++i) {
            Orvik::Class* instance = nullptr;
            Orvik::Class::CreateInstance(bench, nullptr, &instance);
            instances.push_back(instance);
        }
        std::vector<NativeGroup> native(static_cast<size_t>(kInstances) * kGroups);
        for (size_t i = 0; i < native.size(); ++i) {
            native[i].period = 480 + 24 * static_cast<int32_t>(i % kGroups);
        }
        int32_t sink = 0;
        benchpeer::CompareWithPeer(
            state, "native_structs", 1,
            [&] {
                // Three engine timer calls make one run of every program.
                for (int call = 0; call < 3; ++call) {
                    SNDOPLXI_timerupdate(nullptr, kEngineSeconds);
                }
            },
            [&] {
                for (int i = 0; i < kInstances; ++i) {
                    sink += NativeRun(&native[static_cast<size_t>(i) * kGroups], 24.0f);
                }
            });
        benchmark::DoNotOptimize(sink);
        Aur9::Oplx::BeginRemoveModuleBank(handle);
        system->ExecuteCommandsLock();
        system->ExecuteCommands();
        system->ExecuteCommandsUnlock();
        for (Orvik::Class* instance : instances) {
            if (instance != nullptr) {
                instance->Release();
            }
        }
        for (void* memory : gMemories) {
            std::free(memory);
        }
        gMemories.clear();
        Orvik::System::ResetForTests();
    });
    const double oursSeconds = state.counters["ours_ns"].value * 1e-9;
    state.counters["realtime"] = oursSeconds > 0.0 ? kPeriodSeconds / oursSeconds : 0.0;
}
BENCHMARK(BM_OplxModuleTimer)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
