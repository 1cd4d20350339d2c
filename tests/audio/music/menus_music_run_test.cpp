// `encore` on the demo disc, headless, left in the menus for 90 s: the front
// end's music is the front-end songs' regions as the game decodes them,
// under one gain and latency fitted on the first region, within 2 LSB
// around every region boundary (no gap, no sample played twice, the loop
// back to the first region included), and a second song follows the
// first's end. The mix is not exactly linear near full scale: over the
// first region the output strays up to 1.8 steps from the fitted line at
// its loudest samples, so one rounding step more is allowed; a gap or a
// repeated sample strays by thousands.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "stream_decode.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 32000;
constexpr const char* kSongs[] = {"spotlight", "afterglow"};
// Each song plays its four regions twice; the fade before its end starts
// during the last region.
constexpr size_t kRegionsPlayed = 8;
// The largest difference from the fitted decode, in 16-bit steps.
constexpr double kToleranceSteps = 2.0;
// Frames each side of a boundary that are compared.
constexpr size_t kBoundaryFrames = 2048;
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

// The song as played: its regions in order, twice, one channel.
std::vector<float> PlayedChannel(const Song& song, size_t channel,
                                 std::vector<size_t>* boundaries) {
    std::vector<float> played;
    boundaries->clear();
    for (size_t r = 0; r < kRegionsPlayed; ++r) {
        const auto& samples = song.regions[r % song.regions.size()].channels[channel];
        played.insert(played.end(), samples.begin(), samples.end());
        boundaries->push_back(played.size());
    }
    boundaries->pop_back();  // the end of the song is no boundary
    return played;
}

struct Fit {
    double score = -1.0;
    size_t latency = 0;  // output frame of the song's frame 0
    double gain = 0.0;
};

// Fits latency and gain on the first region (both channels), from the
// first sound of the output.
Fit FitFirstRegion(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                   const Song& song, size_t firstSound) {
    const auto& reference = song.regions[0].channels;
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
        for (size_t i = kFitSkip; i < length; i += 7) {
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
    for (size_t i = kFitSkip; i < length; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double o = c == 0 ? left[best.latency + i] : right[best.latency + i];
            cross += o * reference[c][i];
            power += static_cast<double>(reference[c][i]) * reference[c][i];
        }
    }
    best.gain = power > 0.0 ? cross / power : 0.0;
    return best;
}

TEST(MenusMusicRun, TheFrontEndSongsPlayTheirRegionsWithoutAGapAndOneFollowsAnother) {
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
        ASSERT_EQ(song.regions.size(), 4u) << name;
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

    // The song that plays first is the one whose first region fits.
    const Song* first = nullptr;
    Fit fit;
    for (const Song& song : songs) {
        const Fit candidate = FitFirstRegion(left, right, song, firstSound);
        if (candidate.score > fit.score) {
            fit = candidate;
            first = &song;
        }
    }
    ASSERT_NE(first, nullptr);
    ASSERT_GT(fit.score, 0.99) << "no front-end song fits the first region";
    std::printf("first song %s, latency %zu frames after the first sound at %.3f s, gain %.6f\n",
                first->name.c_str(), fit.latency - firstSound,
                static_cast<double>(firstSound) / kRate, fit.gain);

    std::vector<size_t> boundaries;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> played =
            PlayedChannel(*first, static_cast<size_t>(c), &boundaries);
        const std::vector<int16_t>& output = c == 0 ? left : right;
        ASSERT_LE(fit.latency + played.size(), output.size());
        for (const size_t boundary : boundaries) {
            double worst = 0.0;
            for (size_t i = boundary - kBoundaryFrames; i < boundary + kBoundaryFrames; ++i) {
                const double expected = std::round(fit.gain * played[i]);
                worst = std::max(worst, std::fabs(output[fit.latency + i] - expected));
            }
            EXPECT_LE(worst, kToleranceSteps)
                << "channel " << c << ", boundary at song frame " << boundary;
        }
    }

    // The first song ends (its last region fades out) and, once it is
    // unloaded, the next one starts: music again within 8 s of the end.
    size_t songEnd = fit.latency;
    for (size_t r = 0; r < kRegionsPlayed; ++r) {
        songEnd += first->regions[r % first->regions.size()].channels[0].size();
    }
    double loudest = 0.0;
    for (size_t at = songEnd + kRate; at + kRate / 2 < songEnd + 8 * kRate && at < left.size();
         at += kRate / 2) {
        double sum = 0.0;
        for (size_t i = at; i < at + kRate / 2; ++i) {
            sum += static_cast<double>(left[i]) * left[i];
        }
        loudest = std::max(loudest, std::sqrt(sum / (kRate / 2)) / 32768.0);
    }
    EXPECT_GT(loudest, 0.01) << "no second song after the first's end";
}

}  // namespace
