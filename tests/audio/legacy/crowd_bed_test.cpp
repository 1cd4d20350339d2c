// The demo disc's crowd bed ("crowd_persistent"): a murmur that loops under
// the entrance and the songs for as long as the game keeps it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine/SubMix.h"
#include "audio/engine/System.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/OplxStandardSamplePlayerFactory.h"
#include "graph_fixture.h"
#include "oplx_fixture.h"
#include "oplx_source.h"

namespace {

using namespace oplxtest;

constexpr int kRate = 32000;
constexpr size_t kWindow = kRate / 10;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Once faded in, the bed holds its level through every turn of its loop:
// 100 ms levels over three loops of the sample, played as the game plays it,
// never dip far under the usual level (a loop over its own fade-in drops
// it to silence and back each time round).
TEST(CrowdBed, HoldsItsLevelThroughEveryTurnOfTheLoop) {
    const std::string folder = std::string(ENCORE_CONTENT_DIR) + "/data/audio/SFX/game";
    oplxasm::tRawBank bank;
    oplxasm::tSourceError error;
    ASSERT_TRUE(oplxasm::ReadBankSource(ReadText(folder + "/crowd_persistent.oplx-source"), folder,
                                        bank, error))
        << error.line << ": " << error.reason;
    ASSERT_EQ(bank.samples.size(), 1u);
    std::vector<uint8_t> bed = bank.samples[0];

    WithRuntime([&](Harness& h) {
        graphtest::CaptureLog capture;
        ac::Voice* dry = CaptureDrySubMix(h, capture);
        ASSERT_NE(dry, nullptr);
        h.System()->Lock();
        const int azimuths[6] = {};
        Aur9::IOplxSamplePlayer* player = oplx::gOplxStandardSamplePlayerFactory.CreateInstance(
            bed.data(), 50, azimuths, nullptr, 0, nullptr);
        h.System()->Unlock();
        ASSERT_NE(player, nullptr);
        player->SetInput(Aur9::IOplxSamplePlayer::kInputVolume, 32767);
        player->SetInput(Aur9::IOplxSamplePlayer::kInputDryLevel, 32767);

        // Three loops of the 3 s sample, and a second for the start.
        const size_t span = 3 * 3 * kRate;
        ac::Mixer mixer;
        while (capture.rows.empty() || capture.rows[0].size() < span + kRate) {
            graphtest::MixBlock(mixer, h.System());
            h.Pass();
        }
        h.System()->Lock();
        player->Release();
        h.System()->Unlock();
        graphtest::ReleaseVoice(h.System(), dry);
        h.Pass();
        Aur9::Oplx::SetDrySubMix(nullptr);

        // The channels together: a mono bed lands on whichever the panner
        // chooses.
        std::vector<float> sound(capture.rows[0].size(), 0.0f);
        for (const std::vector<float>& row : capture.rows) {
            for (size_t i = 0; i < sound.size() && i < row.size(); ++i) {
                sound[i] += row[i];
            }
        }
        // The sound starts a little after the request: levels are taken from
        // its first sample on.
        size_t start = 0;
        while (start < sound.size() && sound[start] == 0.0f) {
            ++start;
        }
        ASSERT_LT(start, static_cast<size_t>(kRate)) << "the bed starts within a second";
        std::vector<double> levels;
        for (size_t at = start; at + kWindow <= start + span; at += kWindow) {
            double sum = 0.0;
            for (size_t i = at; i < at + kWindow; ++i) {
                sum += static_cast<double>(sound[i]) * sound[i];
            }
            levels.push_back(std::sqrt(sum / kWindow));
        }
        ASSERT_EQ(levels.size(), 90u);
        std::vector<double> sorted(levels.begin() + 3, levels.end());
        std::sort(sorted.begin(), sorted.end());
        const double usual = sorted[sorted.size() / 2];
        EXPECT_GT(usual, 0.01) << "the bed is heard";
        EXPECT_LT(levels[0], 0.7 * usual) << "it fades in when it starts";
        // From the end of the fade-in on, every window holds the level.
        for (size_t w = 3; w < levels.size(); ++w) {
            EXPECT_GT(levels[w], 0.7 * usual) << "window at " << w / 10.0 << " s";
        }
    });
}

}  // namespace
