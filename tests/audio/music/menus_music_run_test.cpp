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
#include "stream_decode.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 32000;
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
// Frames before a boundary that are compared, and after it: two parts may
// open alike (the same chord on the same kick), so half a second of the
// next region names it.
constexpr size_t kBoundaryFrames = 2048;
constexpr size_t kFollowFrames = kRate / 2;
// Frames of a region that the latency search compares.
constexpr size_t kFitFrames = kRate / 2;
// Frames at the start of the first region left out of the fit: the voice's
// gain may ramp in.
constexpr size_t kFitSkip = 256;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
}

// The host's WAV (a 44-byte header, 16-bit stereo), left and right.
bool ReadStereo(const fs::path& path, std::vector<int16_t>* left, std::vector<int16_t>* right) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 44 || bytes[22] != 2 || bytes[34] != 16) {
        return false;
    }
    const size_t frames = (bytes.size() - 44) / 4;
    left->resize(frames);
    right->resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* at = &bytes[44 + 4 * i];
        (*left)[i] = static_cast<int16_t>(at[0] | at[1] << 8);
        (*right)[i] = static_cast<int16_t>(at[2] | at[3] << 8);
    }
    return true;
}

struct Song {
    std::string name;
    std::vector<musictest::DecodedRegion> regions;
};

struct Fit {
    double score = -1.0;
    size_t latency = 0;  // output frame of the region's frame 0
    double gain = 0.0;
};

// Fits latency and gain of `region` (both channels) near `firstSound`.
Fit FitRegion(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
              const musictest::DecodedRegion& region, size_t firstSound) {
    const auto& reference = region.channels;
    const size_t length = reference[0].size();
    Fit best;
    for (size_t latency = firstSound > 256 ? firstSound - 256 : 0; latency <= firstSound + 256;
         ++latency) {
        if (latency + length > left.size()) {
            break;
        }
        double cross = 0.0;
        double power = 0.0;
        double output = 0.0;
        for (size_t i = kFitSkip; i < std::min(length, kFitFrames); i += 7) {
            for (int c = 0; c < 2; ++c) {
                const double o = c == 0 ? left[latency + i] : right[latency + i];
                const double d = reference[c][i];
                cross += o * d;
                power += d * d;
                output += o * o;
            }
        }
        const double score = power > 0.0 && output > 0.0 ? cross / std::sqrt(power * output) : 0.0;
        if (score > best.score) {
            best = Fit{score, latency, power > 0.0 ? cross / power : 0.0};
        }
    }
    // The gain over every frame of the region at the chosen latency.
    double cross = 0.0;
    double power = 0.0;
    for (size_t i = kFitSkip; best.score > 0.0 && i < length; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double o = c == 0 ? left[best.latency + i] : right[best.latency + i];
            cross += o * reference[c][i];
            power += static_cast<double>(reference[c][i]) * reference[c][i];
        }
    }
    best.gain = power > 0.0 ? cross / power : 0.0;
    return best;
}

// The largest difference in steps, both channels, between the output and
// the fitted decode of `previous`'s last frames then `next`'s first, around
// the boundary at output frame `at` (the caller keeps `at` and the frames
// after it inside the output).
double BoundaryError(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                     const musictest::DecodedRegion& previous, const musictest::DecodedRegion& next,
                     size_t at, double gain) {
    double worst = 0.0;
    const size_t tail = previous.channels[0].size();
    for (int c = 0; c < 2; ++c) {
        const std::vector<int16_t>& output = c == 0 ? left : right;
        for (size_t i = 0; i < kBoundaryFrames + kFollowFrames; ++i) {
            const double decoded = i < kBoundaryFrames
                                       ? previous.channels[c][tail - kBoundaryFrames + i]
                                       : next.channels[c][i - kBoundaryFrames];
            const double expected = std::round(gain * decoded);
            worst = std::max(worst, std::fabs(output[at - kBoundaryFrames + i] - expected));
        }
    }
    return worst;
}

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
        Song song{name, {}};
        const fs::path file =
            fs::path(disc.Path()) / "data/audio/Music/Fe_music" / name / "track.mus";
        ASSERT_TRUE(musictest::DecodeStream(ReadBytes(file), &song.regions)) << file;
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
    ASSERT_TRUE(ReadStereo(work / "audio.wav", &left, &right));
    fs::remove_all(work);
    ASSERT_GE(left.size(), size_t{85} * kRate);

    size_t firstSound = 0;
    while (firstSound < left.size() && left[firstSound] == 0 && right[firstSound] == 0) {
        ++firstSound;
    }
    ASSERT_LT(firstSound, size_t{4} * kRate) << "the music starts with the title";

    std::set<size_t> intros;
    std::set<size_t> verses;
    int bridgesAfterVerse = 0;
    int endingsHeard = 0;
    std::vector<std::string> played;
    while (true) {
        // The song whose intro fits where the music starts.
        const Song* song = nullptr;
        size_t region = 0;
        Fit fit;
        for (const Song& candidate : songs) {
            for (size_t intro = 0; intro < 2; ++intro) {
                const Fit tried = FitRegion(left, right, candidate.regions[intro], firstSound);
                if (tried.score > fit.score) {
                    fit = tried;
                    song = &candidate;
                    region = intro;
                }
            }
        }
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
            double best = 1e9;
            size_t next = 0;
            for (size_t r = 0; r < kRegionsPerSong; ++r) {
                const double error = BoundaryError(left, right, song->regions[walk.back()],
                                                   song->regions[r], at, fit.gain);
                if (error < best) {
                    best = error;
                    next = r;
                }
            }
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
        firstSound = silence;
        while (firstSound < left.size() && left[firstSound] == 0 && right[firstSound] == 0) {
            ++firstSound;
        }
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
