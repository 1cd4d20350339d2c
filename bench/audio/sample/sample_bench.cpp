// SndPlayer1 playing a 4-channel 32 kHz "Xas1" sample from memory chunks,
// block by block as the mixer pulls it, reported as a real-time factor on
// one core; beside it the peer: the writer's plain reference decode loop
// over the same bytes, and the ratio of the two.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "bench_engine.h"
#include "player_pull.h"
#include "sample_writer.h"
#include "xas_encoder.h"

namespace {

using namespace qz::audio::core;

// Times one looping four-channel sample through the engine's player and through a plain decoder,
// starting from the same synthetic PCM. The PCM is written once as engine sample files and once as
// bare encoded blocks, both kept until exit, so encoding stays out of the timed loops. The player
// benchmark counts the blocks it pulled, has the reference loop timed for that count, and divides
// the two times. A second benchmark times the reference decoder by itself.
constexpr uint32_t kChannels = 4;
constexpr uint32_t kSamples = 32000;
constexpr double kRate = 32000.0;

// The two sines peak at 9000 + 3000 = 12000, well inside int16_t, so the cast cannot overflow. The
// base tone climbs 110 Hz per channel (220, 330, 440 and 550 Hz), which keeps the four channels
// different.
std::vector<std::vector<int16_t>> Music() {
    std::vector<std::vector<int16_t>> channels(kChannels, std::vector<int16_t>(kSamples));
    for (uint32_t c = 0; c < kChannels; ++c) {
        for (uint32_t i = 0; i < kSamples; ++i) {
            const double t = i / kRate;
            channels[c][i] =
                static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * t) +
                                     3000.0 * std::sin(2.0 * M_PI * 1234.0 * t));
        }
    }
    return channels;
}

const samplewriter::SampleFiles& Files() {
    // Built on the first call and kept until exit, because the player is handed a raw pointer into
    // snr. Looping from sample 0 lets the benchmark pull far more blocks than the one second of
    // sound holds.
    static const samplewriter::SampleFiles files = [] {
        samplewriter::SampleOptions options;
        options.loop = true;
        options.loopStart = 0;
        options.chunkSamples = 4096;
        samplewriter::SampleFiles written;
        std::string error;
        samplewriter::WriteSample(Music(), options, &written, &error);
        return written;
    }();
    return files;
}

// The same sample's blocks as one piece for the reference loop (chunks of
// 4096 samples are whole blocks, so the bytes are the same).
const std::vector<uint8_t>& Encoded() {
    static const std::vector<uint8_t> data = samplewriter::EncodeXas1(Music());
    return data;
}

// The peer: decode `blocks` blocks' worth of the same data with the
// writer's reference loop.
double PeerSeconds(double blocks) {
    // Fetched before the clock starts, so the encoding done by a first call is not timed.
    const std::vector<uint8_t>& data = Encoded();
    const auto start = std::chrono::steady_clock::now();
    double done = 0.0;
    while (done < blocks) {
        const auto decoded = samplewriter::DecodeXas1Reference(data, kChannels, kSamples);
        benchmark::DoNotOptimize(decoded[0][0]);
        done += kSamples / 256.0;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // Each pass decodes the whole sample, 32000 / 256 = 125 blocks, so the loop can overshoot and
    // the time is scaled back. For 300 blocks it makes three passes, 375 blocks, and returns 300 /
    // 375 = 0.8 of the time.
    return spent.count() * blocks / done;
}

void BM_SndPlayer1Xas1FourChannels(benchmark::State& state) {
    const samplewriter::SampleFiles& files = Files();
    double blocks = 0.0;
    double seconds = 0.0;
    benchaudio::RunWithStandardSystem(static_cast<float>(kRate), [&](System* system) {
        const Param slots = Param::FromFloat(1.0f);
        PlugInConfig1 chain{&slots, SndPlayer1::GetPlugInDescRunTime(), kChannels};
        Voice* voice = Voice::CreateInstanceBody(system, 1, 1, &chain, false);
        auto* player = static_cast<SndPlayer1*>(voice->GetPlugIn(0));
        Param play[7] = {Param::FromDouble(0.0),      Param::FromDouble(0.0),
                         Param::FromPointer(nullptr), Param::FromPointer(files.snr.data()),
                         Param::FromU32(0),           Param::FromFloat(0.0f),
                         Param::FromFloat(0.0f)};
        player->Event1(SndPlayer1::kEventPlay, play);
        // The voice is created and started before this unlock; the lock is taken again only to
        // release the voice, outside the timed part.
        system->Unlock();
        auto* mixer = new Mixer();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            benchmark::DoNotOptimize(samplewriter::PullPlayerBlock(system, player, mixer));
            benchmark::DoNotOptimize(mixer->mpInput->mpData[0]);
            blocks += 1.0;
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        seconds = spent.count();
        delete mixer;
        system->Lock();
        voice->Release();
        system->Unlock();
    });
    const double audio = blocks * 256.0 / kRate;
    state.counters["realtime_factor"] = seconds > 0.0 ? audio / seconds : 0.0;
    const double peer = PeerSeconds(blocks);
    // Above 1, the player took longer than the reference loop for the same number of blocks.
    state.counters["vs_reference_loop"] = peer > 0.0 ? seconds / peer : 0.0;
}
BENCHMARK(BM_SndPlayer1Xas1FourChannels)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ReferenceXas1DecodeFourChannels(benchmark::State& state) {
    const std::vector<uint8_t>& data = Encoded();
    for (auto _ : state) {
        const auto decoded = samplewriter::DecodeXas1Reference(data, kChannels, kSamples);
        benchmark::DoNotOptimize(decoded[0][0]);
    }
    // One iteration decodes exactly one second of audio, so this rate equals iterations per
    // second.
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSamples / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceXas1DecodeFourChannels)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
