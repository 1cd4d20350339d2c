// The demo disc's load-screen bed: the front end's persistent sound
// "LoadScreen" (map number 0 of "fe_persistent" in the ui bank), played as
// the game plays it and heard as the host outputs it. The screens that wait
// for A and B may wait as long as the player likes, so both tones of the
// bed loop, turn their loops without a step, and go through the engine's
// short stop fade when the game releases it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/Oplx.h"
#include "core/registry/Orvik.h"
#include "gameflow/load_screen_bed.h"
#include "graph_fixture.h"
#include "host/audio.h"
#include "oplx_fixture.h"
#include "oplx_source.h"
#include "rvl/os.h"
#include "support/host_wav.h"

namespace {

using namespace oplxtest;

constexpr int kRate = 32000;
const std::string kFolder = std::string(ENCORE_CONTENT_DIR) + "/data/audio/SFX/ui";

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number "LoadScreen" has in the persistent sound map, as the game
// reads it (the name and the number that follows it on its line).
int32_t LoadScreenNumber() {
    std::istringstream map(ReadText(kFolder + "/../fe_persistent_map.txt"));
    std::string name;
    int32_t number = -1;
    while (map >> name >> number) {
        if (name == "LoadScreen") {
            return number;
        }
    }
    return -1;
}

// The largest step between two neighbouring samples of either channel over
// [first, last) frames.
int LargestStep(const host_wav::Wav& wav, size_t first, size_t last) {
    int largest = 0;
    for (size_t frame = first + 1; frame < last && 2 * frame + 1 < wav.samples.size(); ++frame) {
        for (size_t channel = 0; channel < 2; ++channel) {
            largest = std::max(largest, std::abs(wav.samples[2 * frame + channel] -
                                                 wav.samples[2 * (frame - 1) + channel]));
        }
    }
    return largest;
}

// The host's output of one run in which the game starts the bed, holds it
// `heldMs` from the request and releases it: the samples the host wrote to
// its WAV file, and where in them the request and the release fell. The
// file is written in the build tree's kept-runs folder and stays there when
// the test fails, for a person to listen to.
struct BedRun {
    std::filesystem::path wavPath;
    host_wav::Wav wav;
    size_t requested = 0;
    size_t released = 0;

    BedRun() = default;
    BedRun(const BedRun&) = delete;
    BedRun& operator=(const BedRun&) = delete;
    ~BedRun() {
        if (wavPath.empty()) {
            return;
        }
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "the bed's output is kept in %s\n", wavPath.c_str());
        } else {
            std::error_code ignored;
            std::filesystem::remove(wavPath, ignored);
        }
    }
};

// The bed is played as in the game, on the whole road from the sound
// module runtime to the host output: the players the bank's modules ask
// for (the engine's own players for Xas samples, host DSP voices for
// DSP-ADPCM ones) send into the master voice, whose audio thread mixes in
// step with the DSP's frames. What is measured is what a player hears,
// whichever kind of voice plays a tone.
void PlayTheBed(int64_t heldMs, BedRun& run) {
    const int32_t number = LoadScreenNumber();
    ASSERT_GE(number, 0) << "the persistent map names no LoadScreen";
    oplxasm::tSchema schema;
    ASSERT_TRUE(
        oplxasm::ReadSchemaFile(kFolder + "/../schema/qox_sfx.csi.registry-source", schema));
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(oplxasm::AssembleBankSource(ReadText(kFolder + "/ui.oplx-source"), kFolder,
                                            "ui.oplx-source", image, message))
        << message;
    int16_t classId = -1;
    for (const auto& [name, code] : schema.classes) {
        if (name == "fe_persistent") {
            classId = code;
        }
    }
    ASSERT_GE(classId, 0);

    std::filesystem::create_directories(ENCORE_KEPT_RUNS_DIR);
    run.wavPath = std::filesystem::path(ENCORE_KEPT_RUNS_DIR) /
                  ("load_screen_bed-" + std::to_string(::getpid()) + ".wav");
    host::audio::SetWavOutput(run.wavPath.string());
    WithRuntime([&](Harness& h) {
        const std::vector<uint8_t> block = oplxasm::SchemaBlock(schema);
        ASSERT_EQ(Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(block.size())),
                  Orvik::kResultOk);
        const int bank = SNDOPLX_addmodulebank(image.data(), static_cast<uint32_t>(image.size()),
                                               nullptr, 0, &AllocateBankInMem2);
        ASSERT_GT(bank, 0);
        graphtest::MasterVoice master;
        ASSERT_TRUE(master.Create(h.System()));
        h.System()->Lock();
        // The game's players send dry into the mastering sub-mix.
        Aur9::Oplx::SetDrySubMix(master.subMix);
        Orvik::ClassHandle handle;
        handle.Set({"fe_persistent", schema.systemId, classId});
        int32_t members[3] = {number, 0, 0};
        Orvik::Class* instance = nullptr;
        EXPECT_GE(Orvik::Class::CreateInstance(handle, members, &instance), 0);
        h.System()->Unlock();
        run.requested = static_cast<size_t>(host::audio::SamplesOutput());
        if (instance != nullptr) {
            OSSleepMilliseconds(heldMs);
            run.released = static_cast<size_t>(host::audio::SamplesOutput());
            h.System()->Lock();
            instance->Release();
            h.System()->Unlock();
            OSSleepMilliseconds(500);
        }
        h.System()->Lock();
        Aur9::Oplx::SetDrySubMix(nullptr);
        h.System()->Unlock();
        master.Release(h.System());
        EXPECT_EQ(h.Remove(bank), 0);
        ASSERT_NE(instance, nullptr);
    });
    host::audio::SetNoOutput();
    run.wav = host_wav::Read(run.wavPath);
}

// "StartPersistentSound" "LoadScreen" creates an "fe_persistent" instance
// with member data {number, 0, 0}; some 20 s later "StopPersistentSound"
// releases it. From its start to the release the bed never falls to
// digital silence (a screen may wait for A and B that long and more), each
// of its two tones holds the level it has in the first turn, so neither
// stops looping and leaves the other bare, and no step between two samples
// is larger than the bed's own largest while it holds that first turn, so
// the loops' seams are not heard. After the release it reaches silence
// through the engine's stop fade: its last value stepped down to zero over
// 64 samples.
TEST(LoadScreenBed, BothTonesLoopWithoutASeamUntilReleasedAndEndThroughTheStopFade) {
    // 20 s from the bed's first sample: it starts within the first second.
    BedRun run;
    ASSERT_NO_FATAL_FAILURE(PlayTheBed(21'000, run));
    const host_wav::Wav& wav = run.wav;
    ASSERT_EQ(wav.rate, static_cast<uint32_t>(kRate));
    const size_t frames = wav.samples.size() / 2;
    ASSERT_LT(run.released + kRate / 2, frames + 1) << "the run's output ends early";
    size_t start = run.requested;
    while (start < run.released && wav.samples[2 * start] == 0 && wav.samples[2 * start + 1] == 0) {
        ++start;
    }
    ASSERT_LT(start, run.requested + kRate) << "the bed starts within a second";
    ASSERT_GE(run.released - start, static_cast<size_t>(20 * kRate));

    host_wav::Wav held;
    held.rate = wav.rate;
    held.samples.assign(wav.samples.begin() + static_cast<std::ptrdiff_t>(2 * start),
                        wav.samples.begin() + static_cast<std::ptrdiff_t>(2 * run.released));
    const size_t heldFrames = held.samples.size() / 2;
    const host_wav::Stretch silence = host_wav::LongestSilence(held);
    std::printf("held %.2f s from %.3f s after the request: longest silence %zu frames at %.3f s\n",
                static_cast<double>(heldFrames) / kRate,
                static_cast<double>(start - run.requested) / kRate, silence.frames,
                static_cast<double>(silence.first) / kRate);
    // Digital silence of 2 ms or more; single zeros are the waves'
    // crossings.
    for (const host_wav::Stretch& stretch : host_wav::SilenceStretches(held, kRate / 500)) {
        ADD_FAILURE() << "silent for " << static_cast<double>(stretch.frames) / kRate << " s from "
                      << static_cast<double>(stretch.first) / kRate << " s after the bed's start";
    }
    EXPECT_GT(host_wav::FramesLevelDb(held, heldFrames - kRate, kRate), -40.0)
        << "the bed's last second before the release";

    // Each tone's level in every 100 ms from the end of the slower fade-in
    // (1.2 s) to the release, against its own level in the first turn
    // (before either loop comes round at 3.6 s): a tone whose loop is gone
    // falls silent when its sample ends, one whose loop comes round on the
    // wrong stretch swells again or dips.
    constexpr int64_t kWindowMs = 100;
    constexpr int64_t kFadedInMs = 1200;
    constexpr int64_t kFirstTurnEndMs = 3500;
    constexpr double kDriftDb = 1.0;
    const int64_t heldMs = static_cast<int64_t>(heldFrames) * 1000 / kRate;
    for (const gameflow_test::tBedTone& tone : gameflow_test::kLoadScreenBedTones) {
        SCOPED_TRACE(tone.name);
        double firstTurn = 0.0;
        int firstTurnWindows = 0;
        for (int64_t at = kFadedInMs; at + kWindowMs <= kFirstTurnEndMs; at += kWindowMs) {
            firstTurn += host_wav::ToneLevelDb(held, at, kWindowMs, tone.hz);
            ++firstTurnWindows;
        }
        firstTurn /= firstTurnWindows;
        double quietest = 0.0;
        double loudest = -1000.0;
        int astray = 0;
        int64_t firstAstrayMs = -1;
        double firstAstrayLevel = 0.0;
        for (int64_t at = kFadedInMs; at + kWindowMs <= heldMs; at += kWindowMs) {
            const double level = host_wav::ToneLevelDb(held, at, kWindowMs, tone.hz);
            quietest = std::min(quietest, level);
            loudest = std::max(loudest, level);
            if (std::abs(level - firstTurn) > kDriftDb) {
                if (astray++ == 0) {
                    firstAstrayMs = at;
                    firstAstrayLevel = level;
                }
            }
        }
        EXPECT_EQ(astray, 0) << "the " << tone.name << " (" << tone.hz << " Hz) leaves its level "
                             << firstAstrayMs << " ms after the bed's start: " << firstAstrayLevel
                             << " dB against " << firstTurn << " dB in the first turn (windows of "
                             << kWindowMs << " ms that stray more than " << kDriftDb << " dB)";
        std::printf("%s, %.0f Hz: %.2f dB in the first turn, %.2f to %.2f dB until the release\n",
                    tone.name, tone.hz, firstTurn, quietest, loudest);
        EXPECT_GT(firstTurn, -40.0) << "the " << tone.name << " is heard";
    }

    // Its own steps: after both voices have faded in (1.2 s) and before
    // either turns its loop (3.5 s). The seams come later, at every turn
    // of either loop.
    const int own = LargestStep(held, kRate * 6 / 5, kRate * 7 / 2);
    const int largest = LargestStep(held, kRate * 6 / 5, heldFrames);
    std::printf("largest step %d in the first turn, %d until the release\n", own, largest);
    EXPECT_GT(own, 0);
    EXPECT_LE(largest, own) << "a step at a seam of the loop";

    // After the release: silent within the stop fade, with no step.
    host_wav::Wav after;
    after.rate = wav.rate;
    after.samples.assign(
        wav.samples.begin() + static_cast<std::ptrdiff_t>(2 * (run.released - kRate / 10)),
        wav.samples.begin() + static_cast<std::ptrdiff_t>(2 * (run.released + kRate * 4 / 10)));
    const std::vector<host_wav::Stretch> quiet = host_wav::SilenceStretches(after, 1);
    ASSERT_FALSE(quiet.empty()) << "still heard 400 ms after the release";
    const host_wav::Stretch& end = quiet.back();
    EXPECT_EQ(end.first + end.frames, after.samples.size() / 2) << "it stays silent";
    const double endsAfterMs = 1000.0 * (static_cast<double>(end.first) - kRate / 10.0) / kRate;
    std::printf("silent %.2f ms after the release\n", endsAfterMs);
    // The release reaches the players at the next run of the module
    // programs, a few passes on, and the output a little later; a bed that
    // rang on by itself would be heard far longer.
    EXPECT_LE(endsAfterMs, 40.0) << "the bed went on after its release";
    // The fade: the last value before it, stepped down to zero over 64
    // samples (value x (64 - k) / 65), in each channel.
    ASSERT_GE(end.first, 65u);
    const size_t fade = end.first - 64;
    for (size_t channel = 0; channel < 2; ++channel) {
        const int last = after.samples[2 * (fade - 1) + channel];
        for (size_t k = 0; k < 64; ++k) {
            const double expected = last * (64.0 - static_cast<double>(k)) / 65.0;
            EXPECT_NEAR(after.samples[2 * (fade + k) + channel], expected, 2.0)
                << "channel " << channel << ", sample " << k << " of the fade";
        }
    }
    EXPECT_GT(host_wav::FramesLevelDb(after, fade - 64, 64), -40.0) << "heard right up to the fade";
}

}  // namespace
