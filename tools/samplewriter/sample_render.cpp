/*
 * Reads and checks BASE.snr, opens the WAV, then boots a machine and does all engine work inside
 * the function given to host::Run. There it sets up the system, a stream pool and a voice holding
 * one player, sends the play event and waits for the first data. Blocks are then pulled, converted
 * to interleaved 16-bit frames and cut to the wanted length. Voice and pool are released before
 * the system, with command passes in between.
 */
#include "sample_render.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/StreamPool.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "ax/wav_writer.h"
#include "core/files/filesys/Manager.h"
#include "core/thread/ThreadTypes.h"
#include "host/disc.h"
#include "host/host_file.h"
#include "host/machine.h"
#include "host_allocator.h"
#include "player_pull.h"

namespace sampletool {

namespace {

using namespace qz::audio::core;

// The play event and the wait at the end find the pool by this id, so all three places must use
// the same one.
constexpr u32 kRenderPool = MakePlugInId('R', 'n', 'd', 'r');

int16_t ToPcm16(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    // Written as a negation so that a NaN, which fails every comparison, also ends up here and
    // never reaches the cast. In range, 0.5 becomes 16384; 1.0 scales to 32768 and is held at
    // 32767.
    if (!(scaled > -32768.0f)) {
        return -32768;
    }
    return scaled >= 32767.0f ? int16_t{32767} : static_cast<int16_t>(scaled);
}

// One command pass without a pull, for the times when the engine must go on working but no samples
// are wanted: before the first block and during teardown.
void Pass(System* system) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    system->ExecuteCommandsUnlock();
}

}  // namespace

bool RenderSample(const std::string& base, double seconds, const std::string& outPath,
                  std::FILE* err) {
    std::vector<uint8_t> snr;
    if (!host::ReadHostFile(base + ".snr", snr)) {
        std::fprintf(err, "sample: cannot read %s.snr\n", base.c_str());
        return false;
    }
    SampleHeader header;
    if (!ReadSampleHeader(snr.data(), snr.size(), &header) || header.mSampleRate == 0) {
        std::fprintf(err, "sample: %s.snr holds no sample header\n", base.c_str());
        return false;
    }
    const bool memory = header.mPlayType == kPlayTypeMemory;
    // A memory sample must be complete in the .snr; for the streamed types only the part that
    // belongs in that file is checked.
    if (!SndPlayer1::CheckMemorySample(snr.data(), snr.size(),
                                       memory ? SndPlayer1::SampleExtent::kWholeSample
                                              : SndPlayer1::SampleExtent::kHeaderFile)) {
        std::fprintf(err, "sample: %s.snr does not hold what its header promises\n", base.c_str());
        return false;
    }
    host::ax::WavWriter wav;
    if (!wav.Open(outPath, header.mSampleRate, header.mChannels)) {
        std::fprintf(err, "sample: cannot write %s\n", outPath.c_str());
        return false;
    }
    const std::filesystem::path basePath(base);
    const std::string folder =
        basePath.has_parent_path() ? basePath.parent_path().string() : std::string(".");
    // Only the file name, without the folder, because the folder becomes the root of the disc.
    const std::string streamName = basePath.filename().string() + ".sns";
    const u64 blocks =
        static_cast<u64>(std::ceil(std::max(seconds, 0.0) * header.mSampleRate / kBlockSamples));
    bool ok = true;
    host::disc::SetRoot(folder);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        hostsupport::HostAllocator allocator;
        qz::core::filesys::Options options;
        options.mpAllocator = &allocator;
        qz::core::filesys::Manager::CreateInstance(options);
        System* system = System::CreateInstance(&allocator, 32768);
        if (system == nullptr) {
            ok = false;
            return 0;
        }
        system->SetSampleRate(static_cast<float>(header.mSampleRate));
        system->Lock();
        system->RegisterStandardRunTime();
        // Samples of codec number 2 are played by tools and tests only.
        system->GetDecoderRegistry()->RegisterDecoder(Pcm16BigDec::GetDecoderDesc());
        StreamPool* pool =
            StreamPool::CreateInstance(kRenderPool, 1, 262144, 4, system, nullptr, 0);
        const Param slots = Param::FromFloat(1.0f);
        PlugInConfig1 chain{&slots, SndPlayer1::GetPlugInDescRunTime(), header.mChannels};
        Voice* voice = Voice::CreateInstanceBody(system, 1, 1, &chain, false);
        if (voice == nullptr || pool == nullptr) {
            ok = false;
        } else {
            auto* player = static_cast<SndPlayer1*>(voice->GetPlugIn(0));
            // The event carries bare pointers into `streamName` and `snr`. Both are declared
            // outside this function, so they outlive the player that was given them.
            Param play[7] = {Param::FromDouble(0.0),
                             Param::FromDouble(0.0),
                             Param::FromPointer(memory ? nullptr : streamName.c_str()),
                             Param::FromPointer(snr.data()),
                             Param::FromU32(kRenderPool),
                             Param::FromFloat(0.0f),
                             Param::FromFloat(0.0f)};
            player->Event1(SndPlayer1::kEventPlay, play);
        }
        system->Unlock();
        if (ok) {
            auto* player = static_cast<SndPlayer1*>(voice->GetPlugIn(0));
            auto* mixer = new Mixer();
            // The first two chunks (the memory chunk of play type 2 is not
            // enough) arrive before the clock starts, as a game waits on
            // BufferStatus before it starts a song.
            for (int i = 0; i < 500 && player->FeedSlots()[1].mState == SndPlayer1::kFeedFree &&
                            player->Requests()[0].mState < SndPlayer1::kRequestFullyFed;
                 ++i) {
                // Ends early when the request is fully fed, since a short sample may never fill
                // the second slot. After 500 tries rendering starts with whatever has arrived.
                Pass(system);
                JX::Thread::ThreadSleep(1);
            }
            std::vector<int16_t> frames;
            const u32 channels = header.mChannels;
            for (u64 block = 0; block < blocks; ++block) {
                const u32 got = samplewriter::PullPlayerBlock(
                    system, player, mixer, [&](const Mixer& pulled, u32 n) {
                        // Each frame gets the header's number of channels, with zeros for those
                        // the mixer lacks, so the interleaving stays in step.
                        for (u32 i = 0; i < n; ++i) {
                            for (u32 c = 0; c < channels; ++c) {
                                frames.push_back(ToPcm16(c < pulled.mChannelCount
                                                             ? pulled.mpInput->LockChannel(c)[i]
                                                             : 0.0f));
                            }
                        }
                    });
                // A block the player could not fill is silent past its end.
                frames.resize(frames.size() + (kBlockSamples - got) * channels, 0);
                JX::Thread::ThreadSleep(1);
            }
            // Whole blocks overshoot the length: 0.5 s at 44,100 Hz takes 87 blocks, or 22,272
            // frames, and is cut to 22,050. The minimum keeps the resize from adding frames.
            const u64 wanted = static_cast<u64>(std::llround(seconds * header.mSampleRate));
            frames.resize(std::min<u64>(frames.size(), wanted * header.mChannels));
            wav.Append(frames.data(), static_cast<uint32_t>(frames.size() / header.mChannels));
            delete mixer;
        }
        system->Lock();
        if (voice != nullptr) {
            voice->Release();
        }
        if (pool != nullptr) {
            pool->Release();
        }
        system->Unlock();
        // Passes go on until the pool can no longer be found, at most 200 times, because the
        // system it was created on is released next.
        for (int i = 0; i < 200 && StreamPool::GetInstance(kRenderPool) != nullptr; ++i) {
            Pass(system);
            JX::Thread::ThreadSleep(1);
        }
        system->Release();
        qz::core::filesys::Manager::DestroyInstance();
        return 0;
    });
    host::disc::ResetHostSettings();
    wav.Close();
    if (!ok) {
        // The function run on the machine returns 0 either way, so `ok` alone carries a failed
        // setup out of it.
        std::fprintf(err, "sample: the engine could not be set up\n");
    }
    return ok;
}

}  // namespace sampletool
