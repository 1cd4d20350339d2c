// `encore` on the demo disc, headless, left in the menus for 90 s: the front
// end's music is the front-end songs' regions as the game decodes them. At
// each song's start one gain and latency are fitted on the region that
// plays first; then every region boundary is named by the region of the
// song whose decode follows on within 2 LSB (no gap, no sample played
// twice), whichever the song's random and section nodes chose. The run
// hears both intros or both verse halves drawn, the bridge's section after
// the verse, the ending slowing to 3/4 of its pitch (its chord's spectrum
// moved by that ratio), and a next song of another name. The mix is not exactly linear near full
// scale: over the first region the output strays up to 1.8 steps from the fitted line at its
// loudest samples, so one rounding step more is allowed; a gap or a repeated sample strays by
// thousands.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "mix_match.h"

namespace {

namespace fs = std::filesystem;

using musictest::kFollowFrames;
using musictest::Song;
constexpr uint32_t kRate = musictest::kMixRate;
constexpr const char* kSongs[] = {"spotlight", "afterglow",  "backstage",  "marquee",
                                  "neonmile",  "soundcheck", "footlights", "overture"};
// Each song's regions: two intros (the random node's), the verse's two
// halves (the section's), the bridge, the ending and the outro it fades on.
constexpr size_t kRegionsPerSong = 7;
constexpr size_t kBridge = 4;
constexpr size_t kEnding = 5;
constexpr size_t kOutro = 6;
// The ending's event slows the song to 3/4 of its pitch over a second from
// the ending's second bar; by the time the outro plays the fade is over.
constexpr double kEndingPitch = 0.75;
// The stepwise estimate reads high (0.77-0.79 for most of the disc's songs,
// 0.83 for Marquee, the fastest the run hears); an ending left at its pitch
// reads 1.0, one halfway down 0.875.
constexpr double kPitchTolerance = 0.1;
// The largest difference from the fitted decode, in 16-bit steps.
constexpr double kToleranceSteps = 2.0;

// The magnitude spectrum of `samples` under a Hann window, from 150 Hz (above the bass and the
// kick) in steps of kSpectrumStep Hz (a direct transform: only the band is needed).
constexpr double kSpectrumLow = 150.0;
constexpr double kSpectrumHigh = 800.0;
constexpr double kSpectrumStep = 0.5;
std::vector<double> Spectrum(const std::vector<float>& samples) {
    std::vector<double> windowed(samples.size());
    const double n = static_cast<double>(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        windowed[i] = samples[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n));
    }
    std::vector<double> magnitudes;
    for (double f = kSpectrumLow; f <= kSpectrumHigh; f += kSpectrumStep) {
        // The rotation is stepped, not recomputed per sample.
        const double step = 2.0 * M_PI * f / kRate;
        const double c = std::cos(step);
        const double s = std::sin(step);
        double re = 0.0;
        double im = 0.0;
        double cosine = 1.0;
        double sine = 0.0;
        for (const double x : windowed) {
            re += x * cosine;
            im += x * sine;
            const double next = cosine * c - sine * s;
            sine = sine * c + cosine * s;
            cosine = next;
        }
        magnitudes.push_back(std::sqrt(re * re + im * im));
    }
    return magnitudes;
}

// The factor by which `heard` is `reference` moved in pitch: the scale of
// the frequency axis, `lowest`-`highest`, under which their spectra
// correlate best. A chord's partials also line up under other scales (a
// minor third, a fifth), so the range is kept narrow.
double PitchRatio(const std::vector<float>& reference, const std::vector<float>& heard,
                  double lowest, double highest) {
    const std::vector<double> from = Spectrum(reference);
    const std::vector<double> to = Spectrum(heard);
    double best = 0.0;
    double bestScore = -1.0;
    for (double ratio = lowest; ratio <= highest; ratio += 0.0005) {
        double cross = 0.0;
        double power = 0.0;
        double other = 0.0;
        for (size_t i = 0; i < to.size(); ++i) {
            // The heard bin at f holds the reference's f / ratio.
            const double f = kSpectrumLow + kSpectrumStep * static_cast<double>(i);
            const double at = (f / ratio - kSpectrumLow) / kSpectrumStep;
            if (at < 0.0 || at + 1.0 >= static_cast<double>(from.size())) {
                continue;
            }
            const size_t k = static_cast<size_t>(at);
            const double value = from[k] + (from[k + 1] - from[k]) * (at - static_cast<double>(k));
            cross += value * to[i];
            power += value * value;
            other += to[i] * to[i];
        }
        const double score = power > 0.0 && other > 0.0 ? cross / std::sqrt(power * other) : 0.0;
        if (score > bestScore) {
            bestScore = score;
            best = ratio;
        }
    }
    return best;
}

std::string Names(const std::vector<size_t>& regions) {
    std::string text;
    for (const size_t r : regions) {
        text += (text.empty() ? "" : " ") + std::to_string(r + 1);
    }
    return text;
}

TEST(MenusMusicRun, TheFrontEndSongsWalkTheirRegionsWithoutAGapAndOneFollowsAnother) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    // The mix is compared with the music alone: no clicks, no announcer.
    ASSERT_GT(gameflow_test::RemoveSoundBanks(disc.Path()), 0);
    std::vector<Song> songs;
    for (const char* name : kSongs) {
        Song song;
        ASSERT_TRUE(musictest::DecodeSong(
            fs::path(disc.Path()) / "data/audio/Music/Fe_music" / name, &song))
            << name;
        ASSERT_EQ(song.regions.size(), kRegionsPerSong) << name;
        songs.push_back(std::move(song));
    }

    const fs::path work =
        fs::temp_directory_path() / ("encore-menus-music-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "nand");
    // A answers the wrist-strap notice and A on the title opens the main
    // menu; then nobody presses anything.
    std::ofstream(work / "session.txt") << "0 0 connect\n2.0 0 state buttons=A\n"
                                           "2.2 0 state buttons=none\n5.0 0 state buttons=A\n"
                                           "5.1 0 state buttons=none\n";
    const std::string command = std::string(ENCORE_BINARY) + " --disc " + disc.Path() + " --nand " +
                                (work / "nand").string() + " --frames 5400 --input " +
                                (work / "session.txt").string() + " --wav " +
                                (work / "audio.wav").string() +
                                // Only the mix is checked: nothing is drawn.
                                " --draw-before-shots 0 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    ASSERT_TRUE(musictest::ReadStereo(work / "audio.wav", &left, &right));
    fs::remove_all(work);
    ASSERT_GE(left.size(), size_t{85} * kRate);

    size_t firstSound = musictest::FirstSound(left, right);
    ASSERT_LT(firstSound, size_t{4} * kRate) << "the music starts with the title";

    std::set<size_t> intros;
    std::set<size_t> verses;
    int bridgesAfterVerse = 0;
    int endingsHeard = 0;
    std::vector<std::string> played;
    while (true) {
        // The song whose intro fits where the music starts.
        musictest::Fit fit;
        size_t region = 0;
        const Song* song = musictest::FitIntro(left, right, songs, firstSound, &fit, &region);
        ASSERT_NE(song, nullptr);
        ASSERT_GT(fit.score, 0.99) << "no front-end song's intro fits the music at "
                                   << static_cast<double>(firstSound) / kRate << " s";
        if (!played.empty()) {
            EXPECT_NE(song->name, played.back()) << "the same song twice in a row";
        }
        played.push_back(song->name);
        intros.insert(region);

        // Boundary by boundary, the region that follows on.
        std::vector<size_t> walk{region};
        size_t at = fit.latency + song->regions[region].channels[0].size();
        while (walk.back() != kEnding && at + kFollowFrames < left.size()) {
            double best = 0.0;
            const size_t next =
                musictest::FollowingRegion(left, right, *song, walk.back(), at, fit.gain, &best);
            ASSERT_LE(best, kToleranceSteps)
                << song->name << ": no region follows region " << walk.back() + 1 << " at "
                << static_cast<double>(at) / kRate << " s (walk " << Names(walk) << ")";
            if (next == kBridge && (walk.back() == 2 || walk.back() == 3)) {
                ++bridgesAfterVerse;
            }
            if (next == 2 || next == 3) {
                verses.insert(next);
            }
            walk.push_back(next);
            at += song->regions[next].channels[0].size();
        }
        std::printf("%s at %.3f s (gain %.6f): regions %s\n", song->name.c_str(),
                    static_cast<double>(fit.latency) / kRate, fit.gain, Names(walk).c_str());
        if (walk.back() != kEnding) {
            break;  // the run ended inside the song
        }

        ++endingsHeard;

        // The ending and its outro hold one chord, which glides down from
        // the ending's second bar: followed in steps of a tenth of a
        // second (each a small move, which no other interval of the chord
        // can pass for), it ends at 3/4 of its pitch.
        const size_t regionFrames = song->regions[kEnding].channels[0].size();
        const size_t secondBar = at - regionFrames / 2;
        const size_t window = kRate / 4;
        const size_t last = secondBar + kRate * 12 / 10;
        if (last + window > left.size()) {
            break;
        }
        const auto Heard = [&](size_t from) {
            return std::vector<float>(left.begin() + static_cast<long>(from),
                                      left.begin() + static_cast<long>(from + window));
        };
        double ratio = 1.0;
        for (size_t from = secondBar - kRate / 5; from < last; from += kRate / 10) {
            ratio *= PitchRatio(Heard(from), Heard(from + kRate / 10), 0.9, 1.02);
        }
        std::printf("  the ending heard at %.4f of its pitch\n", ratio);
        EXPECT_NEAR(ratio, kEndingPitch, kPitchTolerance) << song->name;

        // The next song starts after a silence (10 ms without a sample).
        size_t silence = at;
        for (size_t quiet = 0; silence < left.size() && quiet < kRate / 100; ++silence) {
            quiet = left[silence] == 0 && right[silence] == 0 ? quiet + 1 : 0;
        }
        firstSound = musictest::FirstSound(left, right, silence);
        if (firstSound + 5 * kRate > left.size()) {
            break;
        }
        EXPECT_LT(firstSound - at, size_t{8} * kRate) << "no next song within 8 s of the end";
    }
    EXPECT_GE(played.size(), 3u) << "songs heard";
    EXPECT_GE(endingsHeard, 2);
    EXPECT_GE(bridgesAfterVerse, 2) << "the bridge's section after the verse";
    EXPECT_TRUE(intros.size() == 2 || verses.size() == 2)
        << "the random node drew one intro and the section one half every time";
}

}  // namespace
