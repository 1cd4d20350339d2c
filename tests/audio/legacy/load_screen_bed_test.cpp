// The demo disc's load-screen bed: the front end's persistent sound
// "LoadScreen" (map number 0 of "fe_persistent" in the ui bank), played as
// the game plays it. The screens that wait for A and B may wait as long as
// the player likes, so the bed loops, turns its loop without a step, and
// goes through the engine's short stop fade when the game releases it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine/SubMix.h"
#include "audio/engine/System.h"
#include "audio/legacy/Oplx.h"
#include "core/registry/Orvik.h"
#include "graph_fixture.h"
#include "oplx_fixture.h"
#include "oplx_source.h"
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

// What the dry mix heard, the capture's two first rows as a host mix (so
// that the mix measures of the run tests apply): from `from`, `frames`
// frames.
host_wav::Wav AsMix(const graphtest::CaptureLog& capture, size_t from, size_t frames) {
    host_wav::Wav wav;
    wav.rate = kRate;
    wav.samples.resize(frames * 2, 0);
    for (size_t channel = 0; channel < 2 && channel < capture.rows.size(); ++channel) {
        const std::vector<float>& row = capture.rows[channel];
        for (size_t i = 0; i < frames && from + i < row.size(); ++i) {
            wav.samples[2 * i + channel] = static_cast<int16_t>(
                std::clamp(std::lround(row[from + i] * 32767.0f), -32767L, 32767L));
        }
    }
    return wav;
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

// "StartPersistentSound" "LoadScreen" creates an "fe_persistent" instance
// with member data {number, 0, 0}; 20 s later "StopPersistentSound"
// releases it. Through the 20 s the bed never falls to digital silence
// (a screen may wait for A and B that long and more) and no step between
// two samples is larger than the bed's own largest while it holds its
// first turn, so the loop's seams are not heard; after the release it
// reaches silence through the engine's stop fade: its last value stepped
// down to zero over 64 samples.
TEST(LoadScreenBed, LoopsWithoutASeamUntilReleasedAndEndsThroughTheStopFade) {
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

    WithRuntime([&](Harness& h) {
        const std::vector<uint8_t> block = oplxasm::SchemaBlock(schema);
        ASSERT_EQ(Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(block.size())),
                  Orvik::kResultOk);
        ASSERT_GE(h.Load(image), 0);
        graphtest::CaptureLog capture;
        ac::Voice* dry = CaptureDrySubMix(h, capture);
        ASSERT_NE(dry, nullptr);
        ac::Mixer mixer;
        const auto mixUntil = [&](size_t frames) {
            while (capture.rows.empty() || capture.rows[0].size() < frames) {
                graphtest::MixBlock(mixer, h.System());
                h.Pass();
            }
        };

        Orvik::ClassHandle handle;
        handle.Set({"fe_persistent", schema.systemId, classId});
        int32_t members[3] = {number, 0, 0};
        Orvik::Class* instance = nullptr;
        h.System()->Lock();
        EXPECT_GE(Orvik::Class::CreateInstance(handle, members, &instance), 0);
        h.System()->Unlock();
        ASSERT_NE(instance, nullptr);

        // The bed starts a little after the request; 20 s are heard from its
        // first sample on.
        constexpr size_t kHeld = 20 * kRate;
        mixUntil(kRate);
        size_t start = 0;
        while (start < capture.rows[0].size() && capture.rows[0][start] == 0.0f &&
               (capture.rows.size() < 2 || capture.rows[1][start] == 0.0f)) {
            ++start;
        }
        ASSERT_LT(start, static_cast<size_t>(kRate)) << "the bed starts within a second";
        mixUntil(start + kHeld);
        const size_t released = capture.rows[0].size();
        h.System()->Lock();
        instance->Release();
        h.System()->Unlock();
        mixUntil(released + kRate / 2);

        const host_wav::Wav held = AsMix(capture, start, released - start);
        const host_wav::Stretch silence = host_wav::LongestSilence(held);
        std::printf("held %.2f s from %.3f s: longest silence %zu frames at %.3f s\n",
                    static_cast<double>(held.samples.size() / 2) / kRate,
                    static_cast<double>(start) / kRate, silence.frames,
                    static_cast<double>(silence.first) / kRate);
        // Digital silence of 2 ms or more; single zeros are the waves'
        // crossings.
        for (const host_wav::Stretch& stretch : host_wav::SilenceStretches(held, kRate / 500)) {
            ADD_FAILURE() << "silent for " << static_cast<double>(stretch.frames) / kRate
                          << " s from " << static_cast<double>(stretch.first) / kRate
                          << " s after the bed's start";
        }
        EXPECT_GT(host_wav::FramesLevelDb(held, held.samples.size() / 2 - kRate, kRate), -40.0)
            << "the bed's last second before the release";

        // Its own steps: after both voices have faded in (1.2 s) and before
        // either turns its loop (3.5 s). The seams come later, at every turn
        // of either loop.
        const int own = LargestStep(held, kRate * 6 / 5, kRate * 7 / 2);
        const int largest = LargestStep(held, kRate * 6 / 5, held.samples.size() / 2);
        std::printf("largest step %d in the first turn, %d over the 20 s\n", own, largest);
        EXPECT_GT(own, 0);
        EXPECT_LE(largest, own) << "a step at a seam of the loop";

        // After the release: silent within the stop fade, with no step.
        const host_wav::Wav after = AsMix(capture, released - kRate / 10, kRate / 2);
        const std::vector<host_wav::Stretch> quiet = host_wav::SilenceStretches(after, 1);
        ASSERT_FALSE(quiet.empty()) << "still heard half a second after the release";
        const host_wav::Stretch& end = quiet.back();
        EXPECT_EQ(end.first + end.frames, after.samples.size() / 2) << "it stays silent";
        const double endsAfterMs = 1000.0 * (static_cast<double>(end.first) - kRate / 10.0) / kRate;
        std::printf("silent %.2f ms after the release\n", endsAfterMs);
        // The release reaches the players at the next run of the module
        // programs, a few passes on; a bed that rang on by itself would be
        // heard far longer.
        EXPECT_LE(endsAfterMs, 20.0) << "the bed went on after its release";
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
        EXPECT_GT(host_wav::FramesLevelDb(after, fade - 64, 64), -40.0)
            << "heard right up to the fade";

        graphtest::ReleaseVoice(h.System(), dry);
        h.Pass();
        Aur9::Oplx::SetDrySubMix(nullptr);
    });
}

}  // namespace
