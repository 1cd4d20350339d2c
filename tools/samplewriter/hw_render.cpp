/*
 * Plays one DSP-ADPCM sample through the engine's hardware player on the host machine and saves
 * the stereo result as a WAV file. The sample is checked and the output opened first; then, inside
 * the machine, a master voice and a playing voice are built, and the host's frame observer feeds
 * the recorder. The calling code sleeps until enough frames are in, tears the engine down, and
 * writes the file after the machine has returned. The recorder is shared between the observer and
 * this code, so its frames are guarded by a mutex and its on/off flag is atomic.
 */
#include "hw_render.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/engine/Dac.h"
#include "audio/engine/HwPan2D.h"
#include "audio/engine/HwPlayer.h"
#include "audio/engine/HwSampleLayout.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "ax/stereo_fold.h"
#include "ax/wav_writer.h"
#include "core/thread/ThreadTypes.h"
#include "host/audio.h"
#include "host/host_file.h"
#include "host/machine.h"
#include "host_allocator.h"
#include "rvl/ax.h"
#include "rvl/os.h"

namespace sampletool {

namespace {

using namespace qz::audio::core;

constexpr u32 kOutputRate = AX_SAMPLE_RATE;

// The stereo frames the host outputs, kept from the moment `recording` is
// set until `wanted` frames are in.
struct Recorder {
    std::mutex lock;
    std::vector<int16_t> frames;
    u64 wanted = 0;
    std::atomic<bool> recording{false};

    void Frame(const int32_t* const* channels, uint32_t count) {
        // The copies below have a fixed length, so a block of another size is skipped rather than
        // read past its end.
        if (!recording.load() || count != AX_SAMPLES_PER_FRAME) {
            return;
        }
        // Gathers the separately stored channels into the one array the fold takes. This happens
        // before locking, so the mutex covers only the append.
        int32_t copy[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME];
        for (u32 c = 0; c < AX_BUS_CHANNELS; ++c) {
            std::memcpy(copy[c], channels[c], sizeof copy[c]);
        }
        int16_t stereo[AX_SAMPLES_PER_FRAME * 2];
        host::ax::FoldToStereo(copy, stereo);
        std::lock_guard<std::mutex> guard(lock);
        // Samples are interleaved in pairs, hence the division by 2. Whole blocks are appended, so
        // the total can pass `wanted`.
        if (frames.size() / 2 < wanted) {
            frames.insert(frames.end(), stereo, stereo + AX_SAMPLES_PER_FRAME * 2);
        }
    }
    bool Full() {
        std::lock_guard<std::mutex> guard(lock);
        return frames.size() / 2 >= wanted;
    }
};

}  // namespace

bool RenderHwSample(const std::string& base, double seconds, float azimuth,
                    const std::string& outPath, std::FILE* err) {
    std::vector<uint8_t> snr;
    if (!host::ReadHostFile(base + ".snr", snr)) {
        std::fprintf(err, "sample: cannot read %s.snr\n", base.c_str());
        return false;
    }
    HwSampleLayout layout;
    if (!ReadHwSampleLayout(snr.data(), snr.size(), &layout) ||
        layout.mHeader.mCodec != kCodecNumberDspAdpcm || layout.mHeader.mSampleRate == 0 ||
        layout.mHeader.mChannels > kHwMaxChannels) {
        std::fprintf(err, "sample: %s.snr is no DSP-ADPCM sample the hardware players read\n",
                     base.c_str());
        return false;
    }
    host::ax::WavWriter wav;
    // Opened before the machine runs, so an unwritable path fails without rendering anything.
    if (!wav.Open(outPath, kOutputRate, 2)) {
        std::fprintf(err, "sample: cannot write %s\n", outPath.c_str());
        return false;
    }
    Recorder recorder;
    recorder.wanted = static_cast<u64>(std::llround(seconds * kOutputRate));
    const u8 channels = layout.mHeader.mChannels;
    // Carries failure out of the callback below, which returns 0 on every path.
    bool ok = true;
    host::audio::SetNoOutput();
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        host::audio::SetFrameObserver([&recorder](const int32_t* const* frame, uint32_t count) {
            recorder.Frame(frame, count);
        });
        // The DSP reads samples from the console's memory: the sample goes
        // 32-byte aligned into MEM2.
        const auto low = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo());
        // Rounds up to a multiple of 32: an address ending in 0x05 moves to 0x20.
        auto* sample = reinterpret_cast<u8*>((low + 31u) & ~uintptr_t{31});
        const auto high = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi());
        if (reinterpret_cast<uintptr_t>(sample) + snr.size() > high) {
            ok = false;
            return 0;
        }
        std::memcpy(sample, snr.data(), snr.size());
        // Moves the arena's start past the sample, so later arena allocations cannot overlay it
        // while it plays.
        OSSetMEM2ArenaLo(sample + snr.size());

        hostsupport::HostAllocator allocator;
        System* system = System::CreateInstance(&allocator, 32768);
        if (system == nullptr) {
            ok = false;
            return 0;
        }
        AXInit();
        system->SetSampleRate(static_cast<float>(kOutputRate));
        // Both voices are built and started under one hold of the system lock.
        system->Lock();
        system->RegisterStandardRunTime();
        const Param master = Param::FromPointer("Master");
        // Plug-in order matters, as the code below fetches them by index: 0 is the submix and 1
        // the DAC.
        PlugInConfig1 output[2] = {{&master, SubMix::GetPlugInDescRunTime(), 4},
                                   {nullptr, Dac::GetPlugInDescRunTime(), 4}};
        Voice* masterVoice = Voice::CreateInstanceBody(system, 255, 2, output, false);
        const Param slots = Param::FromFloat(1.0f);
        // Here index 0 is the player and 1 the panner, both with the sample's own channel count.
        PlugInConfig1 chain[2] = {{&slots, HwPlayer::GetPlugInDescRunTime(), channels},
                                  {nullptr, HwPan2D::GetPlugInDescRunTime(), channels}};
        Voice* voice = Voice::CreateInstanceBody(system, 0, 2, chain, false);
        if (masterVoice == nullptr || voice == nullptr) {
            ok = false;
        } else {
            system->SetMasteringSubMix(masterVoice->GetPlugIn(0));
            PlugIn* dac = masterVoice->GetPlugIn(1);
            Param rate = Param::FromFloat(static_cast<float>(kOutputRate));
            dac->Event1(kDacEventSetSampleRate, &rate);
            Param mode = Param::FromFloat(0.0f);
            dac->Event1(kDacEventStartWithMode, &mode);
            // The azimuth is set ahead of the play event, so the sample does not start at another
            // position.
            voice->GetPlugIn(1)->SetAttribute(HwPan2D::kAzimuth, azimuth);
            Param play[3] = {Param::FromPointer(sample), Param::FromFloat(0.0f),
                             Param::FromFloat(0.0f)};
            voice->GetPlugIn(0)->Event1(HwPlayer::kEventPlay, play);
            // Set last, so blocks output during setup are not recorded.
            recorder.recording = true;
        }
        system->Unlock();
        if (ok) {
            // Virtual time: the frames arrive as the clock moves on.
            for (int i = 0; i < 1000000 && !recorder.Full(); ++i) {
                JX::Thread::ThreadSleep(3);
            }
        }
        // Blocks that arrive from here on are dropped, which keeps the teardown out of the
        // recording.
        recorder.recording = false;
        system->Lock();
        // Either voice may be null here, because a failed setup also comes through this teardown.
        if (voice != nullptr) {
            voice->Release();
        }
        if (masterVoice != nullptr) {
            masterVoice->GetPlugIn(1)->Event1(kDacEventStop, nullptr);
            masterVoice->Release();
            system->SetMasteringSubMix(nullptr);
        }
        system->Unlock();
        JX::Thread::ThreadSleep(50);
        system->Release();
        AXQuit();
        return 0;
    });
    // The observer holds a reference to the local recorder, so it is removed before the recorder
    // goes out of scope.
    host::audio::SetFrameObserver(nullptr);
    std::vector<int16_t> frames;
    {
        std::lock_guard<std::mutex> guard(recorder.lock);
        frames = recorder.frames;
    }
    // Makes the length exact. With blocks of 96 frames, a request for 100 ends with 192 held and
    // is cut to 100; a shortfall is filled with silence. After a failed setup the file is
    // therefore all silence, and the result is still false.
    frames.resize(recorder.wanted * 2, 0);
    wav.Append(frames.data(), static_cast<uint32_t>(frames.size() / 2));
    wav.Close();
    if (!ok) {
        std::fprintf(err, "sample: the engine could not be set up\n");
    }
    return ok;
}

}  // namespace sampletool
