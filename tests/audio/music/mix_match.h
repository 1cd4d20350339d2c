#pragma once

// Names what the game's mix plays by matching it against the decode of the
// front-end songs' regions: the region that starts the music (its output
// frame and gain) and, boundary by boundary, the region that follows on.
// The mix is the host's --wav output, left and right.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "stream_decode.h"

namespace musictest {

constexpr uint32_t kMixRate = 32000;
// The first two regions of each front-end song are the intros its random
// node draws from.
constexpr size_t kIntros = 2;
// Frames before a boundary that are compared, and after it: two parts may
// open alike (the same chord on the same kick), so half a second of the
// next region names it.
constexpr size_t kBoundaryFrames = 2048;
constexpr size_t kFollowFrames = kMixRate / 2;

// The host's WAV (a 44-byte header, 16-bit stereo), left and right; false
// for another layout.
bool ReadStereo(const std::filesystem::path& path, std::vector<int16_t>* left,
                std::vector<int16_t>* right);

struct Song {
    std::string name;
    std::vector<DecodedRegion> regions;
};

// Decodes the song folder's track.mus; false when it cannot be read.
bool DecodeSong(const std::filesystem::path& folder, Song* song);
// Decodes every song folder inside `folder` (the disc's front-end songs,
// for one) into `songs`; false, with the folder that failed in `failed`,
// when one cannot be read.
bool DecodeSongsIn(const std::filesystem::path& folder, std::vector<Song>* songs,
                   std::filesystem::path* failed);

// The first output frame from `from` on where either channel is not 0;
// the output's length when there is none.
size_t FirstSound(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                  size_t from = 0);

struct Fit {
    double score = -1.0;  // the normalised correlation, 1 for a perfect fit
    size_t latency = 0;   // output frame of the region's frame 0
    double gain = 0.0;
};

// Fits latency and gain of `region` (both channels) within 256 frames of
// `firstSound`.
Fit FitRegion(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
              const DecodedRegion& region, size_t firstSound);

// The song and intro that fit best at `firstSound` (null for no songs),
// their fit in `fit` and the intro's index in `intro`.
const Song* FitIntro(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                     const std::vector<Song>& songs, size_t firstSound, Fit* fit, size_t* intro);

// The normalised correlation, both channels, of the output's `frames` from
// output frame `output` with the decode's (left, right) from frame `decoded`
// (every third frame: enough to name a stretch of music, and quick).
double Correlation(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                   size_t output, const std::vector<std::vector<float>>& decode, size_t decoded,
                   size_t frames);

// The decode frame in [from, to] from which `frames` of the decode best
// match the output's `frames` from output frame `output` (the largest
// `Correlation`), and that correlation. The caller keeps both stretches
// inside their buffers. A `stride` above 1 tries every stride-th frame,
// then every frame within a stride of the best of those: quicker over a
// long search, and music's correlation falls off slowly enough around its
// peak for a stride of a few frames.
struct Peak {
    size_t at = 0;
    double score = -1.0;
};
Peak FindPeak(const std::vector<int16_t>& left, const std::vector<int16_t>& right, size_t output,
              const std::vector<std::vector<float>>& decode, size_t from, size_t to, size_t frames,
              size_t stride = 1);

// The largest difference in steps, both channels, between the output and
// the fitted decode of `previous`'s last frames then `next`'s first, around
// the boundary at output frame `at` (the caller keeps `at` and the frames
// after it inside the output).
double BoundaryError(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                     const DecodedRegion& previous, const DecodedRegion& next, size_t at,
                     double gain);

// The region of `song` that follows `previous` at output frame `at`, the
// one with the smallest boundary error (stored in `error`).
size_t FollowingRegion(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                       const Song& song, size_t previous, size_t at, double gain, double* error);

}  // namespace musictest
