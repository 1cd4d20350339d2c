#pragma once

// The sung line of a karaoke chart ("karaoke.bts"): its note tubes with their
// vertex times and notes and a vowel for each, as the synthetic singer needs.

#include <cstdint>
#include <string>
#include <vector>

namespace singer {

struct TubePoint {
    float timeMs;
    float note;
};

// A tube's singer in a co-op chart: player 1, player 2, both (a duet) or
// nobody.
constexpr uint32_t kSingerBoth = 2;

struct Tube {
    std::vector<TubePoint> points;  // the start, the points inside, the end
    char vowel = 'a';               // from the first vowel of the start's lyric
    uint32_t singer = 0;            // the start vertex's co-op singer
};

struct KaraokeLine {
    std::vector<Tube> tubes;
};

// Reads a chart image: the 20-byte big-endian header, the 48-byte vertices,
// the records, the pages and the UTF-16 lyrics. Every count and lyric index
// is checked against the image; false with a message for anything else.
bool ReadKaraokeLine(const std::vector<uint8_t>& bytes, KaraokeLine* line, std::string* error);

struct SingOptions {
    double startSeconds = 0.0;          // the song's start in the session
    double karaokeOffsetSeconds = 0.0;  // the song's karaoke offset
    bool flatEveryOther = false;        // every other tube a semitone flat
    bool silent = false;
    // Only the tubes of this co-op singer (0 or 1) and the duets are sung;
    // -1 sings every tube.
    int32_t singer = -1;
    uint32_t sampleRate = 22050;
};

// The sung line: each tube at its chart notes, placed at chart time + 0.15 s −
// the karaoke offset + the start, with vibrato and onsets; silence between
// (and in the tubes of the other co-op singer when one is chosen).
std::vector<int16_t> SingLine(const KaraokeLine& line, const SingOptions& options);

// A 16-bit mono PCM WAV image.
std::vector<uint8_t> WavImage(const std::vector<int16_t>& samples, uint32_t sampleRate);

}  // namespace singer
