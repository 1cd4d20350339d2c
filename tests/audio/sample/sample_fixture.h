#pragma once

// Fixtures for the sample-playback tests: a running engine (optionally with
// the file system over a disc directory), a SndPlayer1 voice whose output is
// pulled call by call or block by block the way the mixer pulls it, and
// small sample builders.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "files_fixture.h"
#include "sample_writer.h"

namespace sampletest {

namespace ac = qz::audio::core;

// Runs `body` with a System at 32 kHz, the standard set registered and
// "P6B0" registered as the tools do. With a disc, the file system is up too.
void WithEngine(const std::function<void(ac::System*)>& body,
                const filestest::DiscDirectory* disc = nullptr);

// What one Process call reported.
struct Pull {
    ac::BufferStatus status = ac::kBufferUnavailable;
    ac::u32 count = 0;
    float rate = 0.0f;
    ac::u8 channels = 0;
    std::vector<std::vector<float>> samples;  // per channel, `count` long
};

class PlayerRig {
public:
    PlayerRig(ac::System* system, ac::u8 channels, int requestSlots = 4);
    ~PlayerRig();

    ac::SndPlayer1* Player() const { return mpPlayer; }

    // Posts a Play (or PlayFromPosition when `seekTable` or `position` is
    // set) under the System lock; returns the request id.
    float Play(const void* header, const char* file = nullptr, ac::u32 pool = 0,
               double startTime = 0.0, double position = 0.0, const void* seekTable = nullptr,
               float expel = 0.0f);
    void Stop();
    float RequestDone(float id);
    // (bytes buffered, loaded)
    std::pair<float, float> QueryBufferStatus(float id);
    void ModifyStartTime(float id, double startTime);
    double Attribute(int index) const;

    // One command pass (commands, then the player's timer).
    void Pass();
    // One Process call asking for `samples`, at the mixer's block time.
    Pull PullOnce(int samples);
    // A whole block the way the mixer builds it: a pass, then pulls until
    // 256 samples or a pull without data (the rest is silence). Appends
    // channel c to Output(c) and advances the mix clock.
    ac::BufferStatus Block();
    // Blocks until `samples` per channel are collected.
    void Run(size_t samples);
    const std::vector<float>& Output(ac::u32 channel) const { return mOutput[channel]; }
    // Lets the file system's reads progress (virtual time).
    static void WaitForDisc();

private:
    ac::System* mpSystem;
    ac::Voice* mpVoice = nullptr;
    ac::SndPlayer1* mpPlayer = nullptr;
    std::unique_ptr<ac::Mixer> mpMixer;
    std::vector<std::vector<float>> mOutput;
    double mPullTime = 0.0;
};

// 16-bit test signals.
std::vector<int16_t> Ramp(size_t length, int16_t start = 1, int16_t step = 3);
std::vector<int16_t> Sine(size_t length, double hz, double amplitude, double rate = 32000.0);

// The sample files of `channels` written with `options`; fails the test on
// an error.
samplewriter::SampleFiles Write(const std::vector<std::vector<int16_t>>& channels,
                                const samplewriter::SampleOptions& options);

}  // namespace sampletest
