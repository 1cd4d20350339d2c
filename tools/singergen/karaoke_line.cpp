/*
 * Turns a binary karaoke chart into a synthetic vocal recording in three steps, each feeding the
 * next. The reader checks the chart's sections against the image size and walks the vertices in
 * file order to collect tubes, each with at least a start and an end point. The singer then
 * renders the tubes in sequence into one growing sample buffer, whose length serves as the current
 * time. The last step wraps those samples in a WAV header, and must be given the sample rate used
 * for singing.
 */
#include "karaoke_line.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>

#include "core/files/ByteOrder.h"
#include "singer_voice.h"

namespace singer {

namespace {

using JX::Endian::big_get;

constexpr size_t kHeaderSize = 20;
constexpr size_t kVertexSize = 48;
constexpr uint32_t kNoLyric = 65535;
// Karaoke time runs 0.15 s behind the song time.
constexpr double kKaraokeLag = 0.15;

float BigFloat(const uint8_t* bytes) {
    const uint32_t bits = big_get(bytes, 4);
    return std::bit_cast<float>(bits);
}

// Returns false in every case, so a caller can report and leave in one statement; a null error
// just drops the message.
bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The index counts 16-bit units, not bytes, and the scan stops at a zero unit. With no lyric, an
// index past the end or no vowel found, the result is 'a'.
char VowelOf(const uint8_t* lyrics, size_t lyricUnits, uint32_t index) {
    if (index == kNoLyric || index >= lyricUnits) {
        return 'a';
    }
    for (size_t i = index; i < lyricUnits; ++i) {
        const uint32_t unit = big_get(lyrics + 2 * i, 2);
        if (unit == 0) {
            break;
        }
        // Units above 127 become 0 before narrowing; otherwise 0x0161 would be cut to 0x61 and
        // pass for 'a'.
        const char c = static_cast<char>(unit < 128 ? std::tolower(static_cast<int>(unit)) : 0);
        if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') {
            return c;
        }
    }
    return 'a';
}

}  // namespace

bool ReadKaraokeLine(const std::vector<uint8_t>& bytes, KaraokeLine* line, std::string* error) {
    line->tubes.clear();
    const size_t size = bytes.size();
    if (size < kHeaderSize) {
        return Fail(error, "karaoke chart shorter than its header");
    }
    const uint8_t* data = bytes.data();
    // The counts are held in 64 bits so that the products below cannot wrap. Each section is
    // checked before offset moves past it, which keeps size - offset from going below zero.
    const uint64_t vertexCount = big_get(data + 8, 4);
    const uint64_t recordCount = big_get(data + 12, 4);
    const uint64_t pageCount = big_get(data + 16, 4);
    uint64_t offset = kHeaderSize;
    const uint64_t vertexBytes = vertexCount * kVertexSize;
    if (vertexBytes > size - offset) {
        return Fail(error, "karaoke chart: vertices run past the file");
    }
    const uint64_t vertices = offset;
    offset += vertexBytes;
    if (recordCount * 8 > size - offset) {
        return Fail(error, "karaoke chart: records run past the file");
    }
    offset += recordCount * 8;
    if (pageCount * 4 > size - offset) {
        return Fail(error, "karaoke chart: pages run past the file");
    }
    offset += pageCount * 4;
    const uint8_t* lyrics = data + offset;
    // Whatever follows the pages is lyrics; an odd last byte is ignored.
    const size_t lyricUnits = static_cast<size_t>((size - offset) / 2);

    // A tube is open from a kind 1 vertex until a kind 0 vertex, and is stored only then. A second
    // start discards the open tube, and inner or end vertices outside a tube are ignored. SingLine
    // relies on this when it takes front() and back() of the points.
    Tube tube;
    bool inTube = false;
    for (uint64_t v = 0; v < vertexCount; ++v) {
        const uint8_t* record = data + vertices + v * kVertexSize;
        const float time = BigFloat(record);
        const uint32_t kind = big_get(record + 4, 4);
        const float note = static_cast<float>(record[16]);
        // Checked for every vertex, even outside a tube, because SingLine rounds times to
        // integers. On failure the line keeps the tubes found so far, so use it only after true.
        if (!std::isfinite(time)) {
            return Fail(error, "karaoke chart: a vertex time is not a number");
        }
        if (kind == 1) {
            tube = Tube{};
            tube.points.push_back({time, note});
            tube.vowel = VowelOf(lyrics, lyricUnits, big_get(record + 18, 2));
            tube.singer = static_cast<uint32_t>(big_get(record + 8, 4));
            inTube = true;
        } else if (kind == 2 && inTube) {
            tube.points.push_back({time, note});
        } else if (kind == 0 && inTube) {
            tube.points.push_back({time, note});
            line->tubes.push_back(tube);
            inTube = false;
        }
    }
    return true;
}

std::vector<int16_t> SingLine(const KaraokeLine& line, const SingOptions& options) {
    const double rate = options.sampleRate;
    // Converts each chart time from scratch, so rounding errors don't add up along the song. With
    // default options, 850 ms gives 1.0 s, or sample 22050; times before zero land on sample 0.
    auto sampleAt = [&](double chartMs) {
        const double seconds =
            chartMs / 1000.0 + kKaraokeLag - options.karaokeOffsetSeconds + options.startSeconds;
        return seconds <= 0.0 ? uint64_t{0} : static_cast<uint64_t>(std::llround(seconds * rate));
    };
    std::vector<int16_t> out;
    if (!line.tubes.empty() && !line.tubes.back().points.empty()) {
        // A second of silence after the last tube lets the echo and the analysis finish.
        out.reserve(static_cast<size_t>(sampleAt(line.tubes.back().points.back().timeMs)) +
                    options.sampleRate);
    }
    VoiceSynth synth(options.sampleRate, Timbre::kPulse);
    for (size_t t = 0; t < line.tubes.size(); ++t) {
        const Tube& tube = line.tubes[t];
        if (options.singer >= 0 && tube.singer != static_cast<uint32_t>(options.singer) &&
            tube.singer != kSingerBoth) {
            continue;  // the other singer's tube: silence
        }
        // The index also counts tubes skipped for the other singer, so the same tubes are flat
        // whichever singer is chosen.
        const float flat = options.flatEveryOther && t % 2 == 1 ? -1.0f : 0.0f;
        const uint64_t tubeStart = sampleAt(tube.points.front().timeMs);
        const uint64_t tubeEnd = sampleAt(tube.points.back().timeMs);
        if (tubeEnd <= tubeStart || tubeStart < out.size()) {
            continue;  // empty or overlapping the tube before: not sung
        }
        synth.Rest(static_cast<uint32_t>(tubeStart - out.size()), out);
        const uint32_t onset = options.sampleRate * 6 / 100;
        // Each point's note holds until the next point's time; the last point gives only the end.
        // Clamping to out.size() and tubeEnd keeps points that run out of order from moving back
        // or past the tube.
        for (size_t p = 0; p + 1 < tube.points.size(); ++p) {
            const uint64_t from = std::max<uint64_t>(sampleAt(tube.points[p].timeMs), out.size());
            const uint64_t to = std::min(sampleAt(tube.points[p + 1].timeMs), tubeEnd);
            if (to <= from) {
                continue;
            }
            Note note;
            note.midi = tube.points[p].note + flat;
            note.samples = static_cast<uint32_t>(to - from);
            note.vowel = tube.vowel;
            note.vibratoCents = 30.0f;
            // Silent mode still renders every note at zero amplitude, so the timing stays the
            // same.
            note.amplitude = options.silent ? 0.0f : 6000.0f;
            // The onset shapes the tube's first segment only.
            note.onsetSamples = p == 0 ? std::min(onset, note.samples / 2) : 0;
            synth.Sing(note, out);
        }
    }
    synth.Rest(options.sampleRate, out);
    return out;
}

std::vector<uint8_t> WavImage(const std::vector<int16_t>& samples, uint32_t sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(44 + static_cast<size_t>(dataBytes), 0);
    size_t at = 0;
    // Writes the low byte first on any host. Nothing checks the bounds, so the header fields must
    // add up to exactly 44 bytes.
    auto put = [&out, &at](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out[at++] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    auto tag = [&put](char a, char b, char c, char d) {
        put(static_cast<uint8_t>(a) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
                (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24),
            4);
    };
    tag('R', 'I', 'F', 'F');
    // The RIFF size leaves out its own tag and size field: three samples make 6 data bytes, 42
    // here and a 50-byte image.
    put(36 + dataBytes, 4);
    tag('W', 'A', 'V', 'E');
    tag('f', 'm', 't', ' ');
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(sampleRate, 4);
    put(sampleRate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag('d', 'a', 't', 'a');
    put(dataBytes, 4);
    for (int16_t s : samples) {
        put(static_cast<uint16_t>(s), 2);
    }
    return out;
}

}  // namespace singer
