/*
 * Matches 16-bit stereo output against decoded song regions. The path runs from ReadStereo and
 * DecodeSong through FirstSound to FitIntro, which tries FitRegion on the intros of each song; the
 * winning latency and gain then let FollowingRegion score the song's regions with BoundaryError.
 * Fitting uses normalised correlation, which ignores level, while boundary checks compare sample
 * values and so need the fitted gain. No state is kept between calls: a caller carries the
 * latency, gain and current region forward itself.
 */
#include "mix_match.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace musictest {

namespace {

// Frames of a region that the latency search compares.
constexpr size_t kFitFrames = kMixRate / 2;
// Frames at the start of the first region left out of the fit: the voice's
// gain may ramp in.
constexpr size_t kFitSkip = 256;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
}

}  // namespace

bool ReadStereo(const std::filesystem::path& path, std::vector<int16_t>* left,
                std::vector<int16_t>* right) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // The size is tested first, so the header bytes exist when they are read. In the 44-byte
    // layout, byte 22 is the low byte of the channel count and byte 34 that of the bits per
    // sample.
    if (bytes.size() < 44 || bytes[22] != 2 || bytes[34] != 16) {
        return false;
    }
    // The division drops an incomplete last frame: 50 bytes leave 6 after the header, which is one
    // frame.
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

bool DecodeSong(const std::filesystem::path& folder, Song* song) {
    song->name = folder.filename().string();
    return DecodeStream(ReadBytes(folder / "track.mus"), &song->regions);
}

bool DecodeSongsIn(const std::filesystem::path& folder, std::vector<Song>* songs,
                   std::filesystem::path* failed) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        Song song;
        if (!DecodeSong(entry.path(), &song)) {
            *failed = entry.path();
            // Songs decoded before the failure stay in the list.
            return false;
        }
        songs->push_back(std::move(song));
    }
    return true;
}

size_t FirstSound(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                  size_t from) {
    size_t at = from;
    while (at < left.size() && left[at] == 0 && right[at] == 0) {
        ++at;
    }
    return at;
}

Fit FitRegion(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
              const DecodedRegion& region, size_t firstSound) {
    const auto& reference = region.channels;
    const size_t length = reference[0].size();
    Fit best;
    // The lower bound is clamped because size_t would wrap below zero: a first sound at 100
    // searches from 0 to 356, one at 1000 from 744 to 1256.
    for (size_t latency = firstSound > 256 ? firstSound - 256 : 0; latency <= firstSound + 256;
         ++latency) {
        // The whole region has to fit in the output, and a later latency needs still more room, so
        // the search can stop. If not even the first fits, the score stays at -1 and the gain at
        // 0.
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
        // Dividing by both energies takes the level out. Output at exactly half the reference
        // gives cross 0.5P and output 0.25P for power P, so the score is still 1 while cross /
        // power gives the gain, 0.5.
        const double score = power > 0.0 && output > 0.0 ? cross / std::sqrt(power * output) : 0.0;
        if (score > best.score) {
            best = Fit{score, latency, power > 0.0 ? cross / power : 0.0};
        }
    }
    // The gain over every frame of the region at the chosen latency.
    double cross = 0.0;
    double power = 0.0;
    // The search sampled every 7th frame of the first half second at most; this pass takes the
    // least-squares gain from all frames after the skip. Without a positive score it doesn't run,
    // and the gain ends as 0.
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

const Song* FitIntro(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                     const std::vector<Song>& songs, size_t firstSound, Fit* fit, size_t* intro) {
    const Song* song = nullptr;
    *fit = Fit{};
    for (const Song& candidate : songs) {
        for (size_t r = 0; r < kIntros && r < candidate.regions.size(); ++r) {
            const Fit tried = FitRegion(left, right, candidate.regions[r], firstSound);
            // The comparison is strict, so a tie keeps the earlier candidate. When no candidate
            // beats the initial -1, the song stays null and the intro index is not written.
            if (tried.score > fit->score) {
                *fit = tried;
                song = &candidate;
                *intro = r;
            }
        }
    }
    return song;
}

double Correlation(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                   size_t output, const std::vector<std::vector<float>>& decode, size_t decoded,
                   size_t frames) {
    double cross = 0.0;
    double power = 0.0;
    double heard = 0.0;
    for (size_t i = 0; i < frames; i += 3) {
        for (int c = 0; c < 2; ++c) {
            const double o = c == 0 ? left[output + i] : right[output + i];
            const double d = decode[c][decoded + i];
            cross += o * d;
            power += d * d;
            heard += o * o;
        }
    }
    // Silence on either side scores 0 instead of dividing by zero.
    return power > 0.0 && heard > 0.0 ? cross / std::sqrt(power * heard) : 0.0;
}

Peak FindPeak(const std::vector<int16_t>& left, const std::vector<int16_t>& right, size_t output,
              const std::vector<std::vector<float>>& decode, size_t from, size_t to, size_t frames,
              size_t stride) {
    const auto Search = [&](size_t first, size_t last, size_t step) {
        Peak peak;
        for (size_t at = first; at <= last; at += step) {
            const double score = Correlation(left, right, output, decode, at, frames);
            if (score > peak.score) {
                peak = Peak{at, score};
            }
        }
        return peak;
    };
    if (stride <= 1) {
        return Search(from, to, 1);
    }
    const Peak coarse = Search(from, to, stride);
    // The fine pass covers a stride on both sides, held inside the range. From 0 to 10 with stride
    // 4, the coarse pass tries 0, 4 and 8; a best of 8 is refined over 4 to 10, which also reaches
    // the end the coarse pass stepped over.
    return Search(coarse.at > from + stride ? coarse.at - stride : from,
                  std::min(to, coarse.at + stride), 1);
}

double BoundaryError(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                     const DecodedRegion& previous, const DecodedRegion& next, size_t at,
                     double gain) {
    double worst = 0.0;
    const size_t tail = previous.channels[0].size();
    for (int c = 0; c < 2; ++c) {
        const std::vector<int16_t>& output = c == 0 ? left : right;
        // The first 2048 steps read the end of the previous region, and step 2048 lines up frame 0
        // of the next with output frame `at`. The previous region must therefore hold at least
        // kBoundaryFrames, the next kFollowFrames, and `at` can't be below kBoundaryFrames.
        for (size_t i = 0; i < kBoundaryFrames + kFollowFrames; ++i) {
            const double decoded = i < kBoundaryFrames
                                       ? previous.channels[c][tail - kBoundaryFrames + i]
                                       : next.channels[c][i - kBoundaryFrames];
            // Rounded because the output holds whole steps: gain 0.5 on 101 expects 51, so an
            // output of 50 counts as 1 step off.
            const double expected = std::round(gain * decoded);
            worst = std::max(worst, std::fabs(output[at - kBoundaryFrames + i] - expected));
        }
    }
    return worst;
}

size_t FollowingRegion(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                       const Song& song, size_t previous, size_t at, double gain, double* error) {
    *error = 1e9;
    size_t next = 0;
    // The previous region is a candidate too, so a repeat can be recognised. Its tail adds the
    // same differences to each candidate; only the frames after the boundary tell them apart, and
    // a tie goes to the lower index.
    for (size_t r = 0; r < song.regions.size(); ++r) {
        const double tried =
            BoundaryError(left, right, song.regions[previous], song.regions[r], at, gain);
        if (tried < *error) {
            *error = tried;
            next = r;
        }
    }
    return next;
}

}  // namespace musictest
