/*
 * Runs test bodies against a live audio engine at 32 kHz and drives one SndPlayer1 voice by hand
 * in the mixer's place. WithEngine builds the System, with or without a disc, and checks for leaks
 * once the body is done. PlayerRig posts events under the System lock, Pass runs the engine's
 * commands, and Block then pulls samples through PullOnce, stores them per channel and moves
 * mMixTime on. Start times are judged against that clock, so a test's time advances block by
 * block. Ramp, Sine and Write make the input signals and sample files.
 */
#include "sample_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/engine/Decoder.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/Voice.h"
#include "core/files/filesys/Manager.h"
#include "core/thread/ThreadTypes.h"
#include "engine_fixture.h"
#include "graph_fixture.h"
#include "host/disc.h"
#include "support/machine.h"

namespace sampletest {

using namespace qz::audio::core;

namespace {

// ASSERT_NE returns from this function, so body never sees a null System. The leak checks run
// after Release, which means a body has to give back its own voices and pools before it returns.
void RunEngine(const std::function<void(System*)>& body) {
    enginetest::TestAllocator allocator;
    System* system = System::CreateInstance(&allocator, 32768);
    ASSERT_NE(system, nullptr);
    graphtest::RegisterEnginePlugIns(system);
    system->Lock();
    system->GetDecoderRegistry()->RegisterDecoder(Pcm16BigDec::GetDecoderDesc());
    system->Unlock();
    system->SetSampleRate(32000.0f);
    body(system);
    system->Release();
    EXPECT_TRUE(allocator.mLive.empty()) << allocator.mLive.size() << " engine blocks leaked";
    EXPECT_FALSE(allocator.mMisaligned);
}

}  // namespace

void WithEngine(const std::function<void(System*)>& body, const filestest::DiscDirectory* disc) {
    if (disc == nullptr) {
        EXPECT_EQ(support::RunOnMachine([&] { RunEngine(body); }), 0);
        return;
    }
    // Declared outside the run so that its count can still be read after RunWithFileSystem has
    // returned.
    filestest::CountingAllocator files;
    filestest::RunWithFileSystem(*disc, files, [&] { RunEngine(body); });
    EXPECT_EQ(files.Live(), 0) << "file-system records leaked";
}

// requestSlots reaches the player as its single construction parameter, a float. mOutput gets one
// empty row per channel. A failed build fails the test through EXPECT, because gtest's ASSERT
// macros cannot be used in a constructor.
PlayerRig::PlayerRig(System* system, u8 channels, int requestSlots)
    : mpSystem(system), mOutput(channels) {
    mpMixer = std::make_unique<Mixer>();
    mpVoice = graphtest::BuildVoice(
        system, 10,
        {graphtest::Element{SndPlayer1::GetPlugInDescRunTime(),
                            channels,
                            {Param::FromFloat(static_cast<float>(requestSlots))}}});
    EXPECT_NE(mpVoice, nullptr);
    if (mpVoice != nullptr) {
        mpPlayer = static_cast<SndPlayer1*>(mpVoice->GetPlugIn(0));
    }
    Pass();
}

// The voice is released through the System and the passes that follow let the engine act on it, so
// a rig must be destroyed inside the WithEngine body, while the System still exists.
PlayerRig::~PlayerRig() {
    if (mpVoice != nullptr) {
        graphtest::ReleaseVoice(mpSystem, mpVoice);
        Pass();
        Pass();
    }
}

float PlayerRig::Play(const void* header, const char* file, u32 pool, double startTime,
                      double position, const void* seekTable, float expel) {
    // A seek table selects PlayFromPosition even at position 0; position 0 without a table is a
    // plain Play.
    const bool fromPosition = position != 0.0 || seekTable != nullptr;
    std::vector<Param> params;
    if (fromPosition) {
        // The order and type of the entries are the event's layout. This form has nine entries
        // against seven for a plain Play: the position comes third and the seek table sixth. The
        // last entry of both is the slot the request id comes back in, which is why params.back()
        // is read after the event.
        params = {
            Param::FromDouble(startTime), Param::FromDouble(0.0),     Param::FromDouble(position),
            Param::FromPointer(file),     Param::FromPointer(header), Param::FromPointer(seekTable),
            Param::FromU32(pool),         Param::FromFloat(expel),    Param::FromFloat(0.0f)};
    } else {
        params = {Param::FromDouble(startTime), Param::FromDouble(0.0), Param::FromPointer(file),
                  Param::FromPointer(header),   Param::FromU32(pool),   Param::FromFloat(expel),
                  Param::FromFloat(0.0f)};
    }
    mpSystem->Lock();
    mpPlayer->Event1(fromPosition ? SndPlayer1::kEventPlayFromPosition : SndPlayer1::kEventPlay,
                     params.data());
    mpSystem->Unlock();
    return params.back().GetFloat();
}

void PlayerRig::Stop() {
    mpSystem->Lock();
    mpPlayer->Event1(SndPlayer1::kEventStop, nullptr);
    mpSystem->Unlock();
}

float PlayerRig::RequestDone(float id) {
    // The second entry receives the answer. Its -1 is what the caller gets if the player writes
    // nothing; QueryBufferStatus seeds its two answers the same way.
    Param params[2] = {Param::FromFloat(id), Param::FromFloat(-1.0f)};
    mpSystem->Lock();
    mpPlayer->Event1(SndPlayer1::kEventRequestDone, params);
    mpSystem->Unlock();
    return params[1].GetFloat();
}

std::pair<float, float> PlayerRig::QueryBufferStatus(float id) {
    Param params[3] = {Param::FromFloat(id), Param::FromFloat(-1.0f), Param::FromFloat(-1.0f)};
    mpSystem->Lock();
    mpPlayer->Event1(SndPlayer1::kEventBufferStatus, params);
    mpSystem->Unlock();
    return {params[1].GetFloat(), params[2].GetFloat()};
}

void PlayerRig::ModifyStartTime(float id, double startTime) {
    // The time comes before the id here, the reverse of the other events that take an id.
    Param params[2] = {Param::FromDouble(startTime), Param::FromFloat(id)};
    mpSystem->Lock();
    mpPlayer->Event1(SndPlayer1::kEventModifyStartTime, params);
    mpSystem->Unlock();
}

double PlayerRig::Attribute(int index) const {
    if (index == 0) {
        // The request id is a whole number held as a float.
        float id = -1.0f;
        mpPlayer->GetAttribute(0, &id);
        return id;
    }
    double value = -1.0;
    mpPlayer->GetAttribute(index, &value);
    return value;
}

void PlayerRig::Pass() {
    graphtest::Pass(mpSystem);
}

// mBlockTime is the mix clock plus what earlier pulls of the block produced: after 100 samples
// mPullTime is 100 / 32000 = 0.003125 s. PreProcess must come before Process, as it is told how
// many samples are wanted. The rows are copied, so a Pull stays valid when the mixer is used
// again.
Pull PlayerRig::PullOnce(int samples) {
    Mixer& mixer = *mpMixer;
    MixerExecuteParams params;
    params.mOutputRate = 32000.0f;
    params.mBlockTime = mpSystem->mMixTime;
    mixer.mpParams = &params;
    mixer.mBlockTime = mpSystem->mMixTime + mPullTime;
    mixer.mPitchFactor = 1.0f;
    mixer.mSampleCount = 0;
    SndPlayer1::PreProcess(mpPlayer, &mixer, true, samples);
    Pull pull;
    pull.status = SndPlayer1::Process(mpPlayer, &mixer, true);
    pull.count = mixer.mSampleCount;
    pull.rate = mixer.mSampleRate;
    pull.channels = mixer.mChannelCount;
    if (pull.status == kBufferAvailable) {
        for (u32 c = 0; c < pull.channels; ++c) {
            const float* row = mixer.mpInput->LockChannel(c);
            pull.samples.emplace_back(row, row + pull.count);
        }
    }
    // params is a local, so the mixer must not keep its address past this call.
    mixer.mpParams = nullptr;
    EXPECT_EQ(StackAllocator::sInstance.GetFreeBytes(), StackAllocator::kAreaBytes)
        << "the decoder's reservation is given back";
    return pull;
}

// Each row grows by exactly kBlockSamples whatever the player delivers. If the pulls give 100
// samples and then none, 156 zeros follow. The result is kBufferAvailable as soon as one pull gave
// samples.
BufferStatus PlayerRig::Block() {
    Pass();
    u32 produced = 0;
    mPullTime = 0.0;
    BufferStatus status = kBufferUnavailable;
    while (produced < kBlockSamples) {
        const Pull pull = PullOnce(static_cast<int>(kBlockSamples - produced));
        if (pull.status != kBufferAvailable || pull.count == 0) {
            break;
        }
        status = kBufferAvailable;
        const u32 n = std::min(pull.count, kBlockSamples - produced);
        for (u32 c = 0; c < mOutput.size(); ++c) {
            // A channel the player did not deliver gets zeros, which keeps the rows equally long.
            const std::vector<float>* row = c < pull.samples.size() ? &pull.samples[c] : nullptr;
            for (u32 i = 0; i < n; ++i) {
                mOutput[c].push_back(row != nullptr ? (*row)[i] : 0.0f);
            }
        }
        produced += n;
        mPullTime += static_cast<double>(n) / 32000.0;
    }
    for (auto& row : mOutput) {
        row.resize(row.size() + (kBlockSamples - produced), 0.0f);
    }
    // The clock moves a whole block, 256 / 32000 = 0.008 s, even when all of it was silence;
    // otherwise a request with a later start time would never come due.
    mpSystem->mMixTime += static_cast<double>(kBlockSamples) / 32000.0;
    WaitForDisc();
    return status;
}

// The count is the total since the rig was built, not an addition, and ends on a whole block:
// Run(1000) on a new rig collects 1024.
void PlayerRig::Run(size_t samples) {
    while (mOutput[0].size() < samples) {
        Block();
    }
}

void PlayerRig::WaitForDisc() {
    JX::Thread::ThreadSleep(1);
}

std::vector<int16_t> Ramp(size_t length, int16_t start, int16_t step) {
    std::vector<int16_t> samples(length);
    int32_t value = start;
    for (size_t i = 0; i < length; ++i) {
        samples[i] = static_cast<int16_t>(value);
        // Wraps a rising ramp the way 16 bits do: 32767 + 3 becomes -32766.
        value = (value + step + 32768) % 65536 - 32768;
    }
    return samples;
}

std::vector<int16_t> Sine(size_t length, double hz, double amplitude, double rate) {
    std::vector<int16_t> samples(length);
    for (size_t i = 0; i < length; ++i) {
        // An amplitude of 1 peaks at 32767, so amplitudes up to 1 stay within int16_t.
        samples[i] = static_cast<int16_t>(std::lround(
            amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
    }
    return samples;
}

samplewriter::SampleFiles Write(const std::vector<std::vector<int16_t>>& channels,
                                const samplewriter::SampleOptions& options) {
    samplewriter::SampleFiles files;
    std::string error;
    EXPECT_TRUE(samplewriter::WriteSample(channels, options, &files, &error)) << error;
    return files;
}

}  // namespace sampletest
