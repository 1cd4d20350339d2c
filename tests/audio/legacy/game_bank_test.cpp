// The demo disc's game bank on the sound-module runtime, played as the game
// plays it: an instance of "VFX_singe" for each one-shot type the game
// sends (member data {type, pan 0, distance 1}) and the charging loop
// "VFX_persistent" at three fills. No type is silent, types with sounds of
// their own differ in spectrum, and the loop's pitch rises with its fill.
// The disc's samples are DSP-ADPCM, which host DSP voices play; here they
// are encoded as Xas1 instead, so that the engine's software chain plays
// them into the dry mix the test hears: the classes, the type table and the
// synthesised sounds are the disc's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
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

namespace {

using namespace oplxtest;

constexpr int kRate = 32000;

const std::string kFolder = std::string(ENCORE_CONTENT_DIR) + "/data/audio/SFX/game";

// Band energies of a sound, 160 bands of 25 Hz from 100 Hz to 4.1 kHz
// (neighbouring charge sections lie a tone apart), normalised.
std::vector<double> Bands(const std::vector<float>& sound) {
    std::vector<double> bands;
    double total = 0.0;
    for (int band = 0; band < 160; ++band) {
        double energy = 0.0;
        // Two frequencies a band, a direct transform over the sound.
        for (int k = 0; k < 2; ++k) {
            const double hz = 100.0 + 25.0 * band + 25.0 * (k + 0.5) / 2.0;
            const double step = 2.0 * M_PI * hz / kRate;
            double re = 0.0;
            double im = 0.0;
            for (size_t i = 0; i < sound.size(); ++i) {
                re += sound[i] * std::cos(step * static_cast<double>(i));
                im += sound[i] * std::sin(step * static_cast<double>(i));
            }
            energy += re * re + im * im;
        }
        bands.push_back(energy);
        total += energy;
    }
    for (double& band : bands) {
        band = total > 0.0 ? band / total : 0.0;
    }
    return bands;
}

// 1 - the cosine of two band vectors: 0 for one spectrum.
double Difference(const std::vector<double>& a, const std::vector<double>& b) {
    double cross = 0.0;
    double pa = 0.0;
    double pb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        cross += a[i] * b[i];
        pa += a[i] * a[i];
        pb += b[i] * b[i];
    }
    return pa > 0.0 && pb > 0.0 ? 1.0 - cross / std::sqrt(pa * pb) : 1.0;
}

// Zero crossings a second: the loop's pitch moves them by its ratio.
double CrossingsPerSecond(const std::vector<float>& sound) {
    int crossings = 0;
    for (size_t i = 1; i < sound.size(); ++i) {
        crossings += (sound[i - 1] < 0.0f) != (sound[i] < 0.0f) ? 1 : 0;
    }
    return static_cast<double>(crossings) * kRate / static_cast<double>(sound.size());
}

// Loads the game bank under the disc's schema and gives `body` a way to
// play one instance: what the dry mix heard for `seconds` after its
// creation (the channels summed). As the game does, a one-shot ("VFX_singe")
// is released at once and ends itself; the loop is released after
// `seconds`.
void WithGameBank(
    const std::function<
        void(const std::function<std::vector<float>(const char*, std::vector<int32_t>, double)>&)>&
        body) {
    oplxasm::tSchema schema;
    ASSERT_TRUE(
        oplxasm::ReadSchemaFile(kFolder + "/../schema/qox_sfx.csi.registry-source", schema));
    std::ifstream in(kFolder + "/game.oplx-source");
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    for (size_t at = source.find("codec=dsp"); at != std::string::npos;
         at = source.find("codec=dsp", at)) {
        source.replace(at, 9, "codec=xas");
    }
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(oplxasm::AssembleBankSource(source, kFolder, "game.oplx-source", image, message))
        << message;
    WithRuntime([&](Harness& h) {
        const std::vector<uint8_t> block = oplxasm::SchemaBlock(schema);
        ASSERT_EQ(Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(block.size())),
                  Orvik::kResultOk);
        ASSERT_GE(h.Load(image), 0);
        graphtest::CaptureLog capture;
        ac::Voice* dry = CaptureDrySubMix(h, capture);
        ASSERT_NE(dry, nullptr);
        ac::Mixer mixer;
        const auto play = [&](const char* className, std::vector<int32_t> members, double seconds) {
            int16_t id = -1;
            for (const auto& [name, code] : schema.classes) {
                if (name == className) {
                    id = code;
                }
            }
            Orvik::ClassHandle handle;
            handle.Set({className, schema.systemId, id});
            Orvik::Class* instance = nullptr;
            const size_t from = capture.rows.empty() ? 0 : capture.rows[0].size();
            const bool oneShot = std::string(className) == "VFX_singe";
            h.System()->Lock();
            EXPECT_GE(Orvik::Class::CreateInstance(handle, members.data(), &instance), 0)
                << className;
            if (oneShot && instance != nullptr) {
                instance->Release();
                instance = nullptr;
            }
            h.System()->Unlock();
            const size_t until = from + static_cast<size_t>(seconds * kRate);
            while (capture.rows.empty() || capture.rows[0].size() < until) {
                graphtest::MixBlock(mixer, h.System());
                h.Pass();
            }
            if (instance != nullptr) {
                h.System()->Lock();
                instance->Release();
                h.System()->Unlock();
            }
            // A quiet half second lets a one-shot end before the next.
            while (capture.rows[0].size() < until + kRate / 2) {
                graphtest::MixBlock(mixer, h.System());
                h.Pass();
            }
            std::vector<float> sound(until - from, 0.0f);
            for (const std::vector<float>& row : capture.rows) {
                for (size_t i = 0; i < sound.size() && from + i < row.size(); ++i) {
                    sound[i] += row[from + i];
                }
            }
            return sound;
        };
        body(play);
        graphtest::ReleaseVoice(h.System(), dry);
        h.Pass();
        Aur9::Oplx::SetDrySubMix(nullptr);
    });
}

TEST(GameBank, EachOneShotTypeIsHeardAndTypesOfTheirOwnDifferInSpectrum) {
    // The types the game sends, and the sound each has: 1 is the flourish
    // and also the first charge section.
    struct Type {
        int32_t type;
        const char* sound;
    };
    const Type types[] = {
        {1, "flourish"},      {2, "section 2"},    {3, "section 3"},    {4, "section 4"},
        {5, "section 5"},     {6, "section 6"},    {7, "strike"},       {9, "sabotage in"},
        {10, "sabotage out"}, {11, "fire"},        {12, "luminaro"},    {13, "effect stop"},
        {14, "current"},      {15, "upcoming"},    {17, "right"},       {20, "wrong"},
        {21, "finished"},     {23, "charge full"}, {24, "charge short"}};
    WithGameBank([&](const auto& play) {
        std::vector<std::vector<double>> spectra;
        for (const Type& type : types) {
            const std::vector<float> sound = play("VFX_singe", {type.type, 0, 1, 0}, 0.5);
            double energy = 0.0;
            for (const float sample : sound) {
                energy += static_cast<double>(sample) * sample;
            }
            const double rms = std::sqrt(energy / static_cast<double>(sound.size()));
            EXPECT_GT(rms, 0.01) << "type " << type.type << " (" << type.sound << ") is silent";
            spectra.push_back(Bands(sound));
        }
        // Every two types with sounds of their own: their spectra differ.
        for (size_t a = 0; a < spectra.size(); ++a) {
            for (size_t b = a + 1; b < spectra.size(); ++b) {
                EXPECT_GT(Difference(spectra[a], spectra[b]), 0.05)
                    << types[a].sound << " and " << types[b].sound << " sound alike";
            }
        }
    });
}

TEST(GameBank, TheChargeLoopRisesWithItsFill) {
    WithGameBank([&](const auto& play) {
        // Member data {type, pan, fill in thousandths, distance}.
        const double empty = CrossingsPerSecond(play("VFX_persistent", {0, 0, 0, 0}, 1.0));
        const double half = CrossingsPerSecond(play("VFX_persistent", {0, 0, 500, 0}, 1.0));
        const double full = CrossingsPerSecond(play("VFX_persistent", {0, 0, 1000, 0}, 1.0));
        std::printf("the loop's crossings a second: %.0f empty, %.0f half, %.0f full\n", empty,
                    half, full);
        ASSERT_GT(empty, 100.0) << "the loop is heard";
        // The pitch is 4096 + 4 x fill: x1.49 at half, x1.98 full.
        EXPECT_NEAR(half / empty, 6096.0 / 4096.0, 0.08);
        EXPECT_NEAR(full / empty, 8096.0 / 4096.0, 0.1);
    });
}

}  // namespace
