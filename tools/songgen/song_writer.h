#pragma once

// Turns a song source into the files of its disc folder: the four-channel
// stream (backing music in channels 0-1, the guide vocal in 2-3) synthesised
// here and encoded as "JL31" Layer III granule rows, "track.inf" with the
// volumes, beats and the guide vocal's phonemes, and the karaoke chart
// "karaoke.bts" with one tube per melody note, pages every two bars and the
// lyrics. The same source gives the same bytes on every build.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "song_source.h"

namespace songgen {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSampleRate = 32000;
// The song player's song time runs this far ahead of the stream position,
// so the guide vocal sounds this much earlier than the chart says.
constexpr double kSongTimeLead = 0.05;
// The chart is written on the song time: the descriptor's karaoke offset
// cancels the karaoke clock's delay.
constexpr int kKaraokeTimeOffsetMs = 150;
constexpr const char* kSongSourceFolder = "songs";

// Planar 16-bit channels, four of them: the song's beats and a second in
// which the last notes ring out.
std::vector<std::vector<int16_t>> SynthesiseSong(const SongSource& song);
// The stream of a looping song is exactly its beats long, so that the beats
// the game counts on go on in step with the music round after round; what
// rings past the last beat is mixed into the start, where the loop plays it.
void FoldIntoLoop(std::vector<std::vector<int16_t>>& channels, size_t loopSamples);
std::string WriteTrackInfo(const SongSource& song);
Bytes WriteChart(const SongSource& song);

// The chart's lyric join kinds: where a syllable sits in its word. The lane
// draws a hyphen before a syllable that goes on a word (last or middle).
constexpr uint32_t kJoinLast = 0;
constexpr uint32_t kJoinFirst = 1;
constexpr uint32_t kJoinMiddle = 2;
constexpr uint32_t kJoinWholeWord = 3;
// The join kind of `melody[n]`: it joins the syllable before when either of
// the two says so, and likewise the one after.
uint32_t LyricJoinKind(const std::vector<MelodyNote>& melody, size_t n);

struct SongFolder {
    Bytes snr;
    Bytes sns;
    Bytes sek;
    std::string trackInfo;
    Bytes chart;
};
bool BuildSongFolder(const SongSource& song, SongFolder* folder, std::string* error);

// The folder this build tree keeps its encoded song streams in.
std::filesystem::path BuildTreeStreamCache();
// The hash of the code that synthesises and encodes the streams as built
// here; a cache entry is only taken under the key it was written with.
std::string_view BuildGeneratorKey();

// Every "*.txt" under content/songs into data/audio/Music/<folder>/, in
// name order, and "tracklist.txt" listing them; adds the files written.
// Encoding a stream takes seconds, so each one is kept in `streamCache`
// under the hash of its source and of `generatorKey`, and taken from there
// when both match; an empty path keeps nothing.
bool WriteSongs(const std::filesystem::path& content, const std::filesystem::path& disc, int* files,
                std::string* error,
                const std::filesystem::path& streamCache = BuildTreeStreamCache(),
                std::string_view generatorKey = BuildGeneratorKey());

}  // namespace songgen
