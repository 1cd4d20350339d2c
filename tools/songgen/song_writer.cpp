#include "song_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "l3_sample.h"
#include "sample_writer.h"
#include "song_generator_key.h"

namespace songgen {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tools' own noise: a 32-bit linear congruential generator, the same
// numbers on every host.
class Noise {
public:
    double Next() {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t mState = 0x2545F491u;
};

double NoteHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Root semitone above C and whether the chord is minor ("C", "F#m", "Bb").
void ParseChord(const std::string& name, int* root, bool* minor) {
    static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char letter = name.empty() ? 'C' : name[0];
    *root = letter >= 'A' && letter <= 'G' ? kLetters[letter - 'A'] : 0;
    size_t at = 1;
    if (at < name.size() && name[at] == '#') {
        *root += 1;
        ++at;
    } else if (at < name.size() && name[at] == 'b') {
        *root += 11;
        ++at;
    }
    *root %= 12;
    *minor = at < name.size() && name[at] == 'm';
}

int16_t ToPcm(double value) {
    const double scaled = std::round(value * 32767.0);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

void PutBig(Bytes& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutFloat(Bytes& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutBig(out, bits, 4);
}

}  // namespace

std::vector<std::vector<int16_t>> SynthesiseSong(const SongSource& song) {
    const double beat = song.BeatSeconds();
    const double seconds = song.beats * beat + 1.0;
    const auto length = static_cast<size_t>(seconds * kSampleRate);
    std::vector<double> left(length, 0.0);
    std::vector<double> right(length, 0.0);
    std::vector<double> vocal(length, 0.0);
    Noise noise;
    const double step = beat / 2.0;  // the drum pattern's eighth notes
    const int steps = song.beats * 2;

    for (int s = 0; s < steps; ++s) {
        const char hit = song.drums[static_cast<size_t>(s % 8)];
        const auto start = static_cast<size_t>(s * step * kSampleRate);
        const int bar = s / 8;
        int root = 0;
        bool minor = false;
        ParseChord(song.chords[static_cast<size_t>(bar) % song.chords.size()], &root, &minor);
        const double bassHz = NoteHz(song.key - 12 + root);
        double phase = 0.0;
        const auto stepSamples = static_cast<size_t>(step * kSampleRate);
        for (size_t i = start; i < length && i < start + stepSamples; ++i) {
            const double t = static_cast<double>(i - start) / kSampleRate;
            // Each step's sounds end at the next step: they close over its
            // last 2 ms rather than stop on a sample still sounding, which
            // was a click on every eighth.
            const double close = std::min(1.0, static_cast<double>(start + stepSamples - i) / 64.0);
            double drum = 0.0;
            if (hit == 'k' || hit == 'K') {
                // The kick swells in over 5 ms, a thump rather than a click.
                phase += 2.0 * kPi * (50.0 + 70.0 * std::exp(-t * 30.0)) / kSampleRate;
                drum += 0.6 * std::sin(phase) * std::exp(-t / 0.15) * std::min(1.0, t / 0.005);
            } else if (hit == 's' || hit == 'S') {
                drum += (0.3 * noise.Next() + 0.2 * std::sin(2.0 * kPi * 180.0 * t)) *
                        std::exp(-t / 0.12) * std::min(1.0, t / 0.002);
            }
            if (hit == 'h' || hit == 'k' || hit == 's') {
                drum += 0.08 * noise.Next() * std::exp(-t / 0.03) * std::min(1.0, t / 0.002);
            }
            // A soft square bass on every eighth, fading through the step.
            const double bass =
                0.18 *
                (std::sin(2.0 * kPi * bassHz * t) + std::sin(2.0 * kPi * 3.0 * bassHz * t) / 3.0) *
                std::exp(-t / 0.4);
            left[i] += (drum * 0.9 + bass) * close;
            right[i] += (drum + bass * 0.9) * close;
        }
    }
    // The pad: the bar's triad, swelling in over each bar.
    const double barSeconds = 4.0 * beat;
    for (size_t i = 0; i < static_cast<size_t>(song.beats * beat * kSampleRate) && i < length;
         ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const auto bar = static_cast<size_t>(t / barSeconds);
        int root = 0;
        bool minor = false;
        ParseChord(song.chords[bar % song.chords.size()], &root, &minor);
        const double inBar = t - static_cast<double>(bar) * barSeconds;
        const double swell =
            std::min(1.0, inBar / 0.2) * std::min(1.0, (barSeconds - inBar) / 0.05);
        const int third = minor ? 3 : 4;
        double pad = 0.0;
        for (int interval : {0, third, 7}) {
            pad += std::sin(2.0 * kPi * NoteHz(song.key + 12 + root + interval) * t);
        }
        left[i] += 0.05 * swell * pad;
        right[i] += 0.05 * swell * pad;
    }
    // The guide vocal: a band-limited saw with a slow vibrato (at most 15
    // cents), sounding early by the song player's lead so that it is heard
    // while the song time is inside the note.
    for (const MelodyNote& note : song.melody) {
        const double begin = note.startBeat * beat - kSongTimeLead;
        const double end = (note.startBeat + note.lengthBeats) * beat - kSongTimeLead;
        const auto first = static_cast<size_t>(std::max(0.0, begin) * kSampleRate);
        const auto last = std::min(length, static_cast<size_t>(end * kSampleRate));
        const double hz = NoteHz(note.note);
        const int harmonics = std::max(1, static_cast<int>(8000.0 / hz));
        double phase = 0.0;
        for (size_t i = first; i < last; ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            const double left = static_cast<double>(last - i) / kSampleRate;
            const double cents = 15.0 * std::sin(2.0 * kPi * 5.5 * t) * std::min(1.0, t / 0.15);
            phase += 2.0 * kPi * hz * std::pow(2.0, cents / 1200.0) / kSampleRate;
            // sin(k x) by the recurrence sin(k x) = 2 cos x sin((k-1) x) - sin((k-2) x).
            const double twoCos = 2.0 * std::cos(phase);
            double previous = 0.0;
            double current = std::sin(phase);
            double saw = current;
            for (int k = 2; k <= harmonics; ++k) {
                const double next = twoCos * current - previous;
                previous = current;
                current = next;
                saw += current / k;
            }
            const double envelope = std::min({1.0, t / 0.02, left / 0.02});
            vocal[i] += 0.2 * envelope * saw;
        }
    }
    // The backing's kick, bass, hats and pad reach about 1.05 at their worst
    // and the guide vocal 0.37; the game plays the two together and lays
    // the dance cues (two at once in a round for two) and the crowd over
    // them. Written at half that, the song's own peaks stay near -3 dBFS and
    // leave the effects room, so the mix never reaches full scale.
    constexpr double kSongLevel = 0.5;
    std::vector<std::vector<int16_t>> channels(4, std::vector<int16_t>(length));
    for (size_t i = 0; i < length; ++i) {
        channels[0][i] = ToPcm(left[i] * kSongLevel);
        channels[1][i] = ToPcm(right[i] * kSongLevel);
        channels[2][i] = channels[3][i] = ToPcm(vocal[i] * kSongLevel);
    }
    return channels;
}

void FoldIntoLoop(std::vector<std::vector<int16_t>>& channels, size_t loopSamples) {
    for (std::vector<int16_t>& channel : channels) {
        if (channel.size() <= loopSamples || loopSamples == 0) {
            continue;
        }
        for (size_t i = loopSamples; i < channel.size(); ++i) {
            const size_t at = (i - loopSamples) % loopSamples;
            channel[at] = static_cast<int16_t>(
                std::clamp(int32_t{channel[at]} + int32_t{channel[i]}, -32768, 32767));
        }
        channel.resize(loopSamples);
    }
}

std::string WriteTrackInfo(const SongSource& song) {
    std::ostringstream out;
    out << "# Written by songgen from its source; edit the source instead.\n"
        << "[TRACK-INFO]\n"
        << "track_name = \"" << song.title << "\"\n"
        << "track_author = \"" << song.author << "\"\n"
        << "track_item_db_id = " << song.itemId << "\n"
        << "track_category = \"" << song.category << "\"\n\n"
        << "[TRACK-EXTENDED-INFO]\n"
        << "track_volume = 65535\nmusic_vol = 60000\nvocal_vol = 60000\n"
        << "karaoke_time_offset = " << kKaraokeTimeOffsetMs << "\n"
        << "karaoke_time_displayed = 4000\n\n"
        << "[BEAT-INFO]\nBPM = " << static_cast<int>(std::lround(song.tempo)) << "\n";
    if (song.Loops()) {
        // A looping track's beat repeats without end: its length alone.
        out << std::llround(song.BeatSeconds() * 1e6) << "\n";
    } else {
        for (int b = 0; b < song.beats; ++b) {
            out << std::llround(b * song.BeatSeconds() * 1e6) << (b % 8 == 7 ? "\n" : " ");
        }
    }
    out << "\n[PHONEME-INFO]\n";
    // Each syllable's phonemes share its note evenly; rests between notes
    // close the mouth (weight 0).
    double cursorMs = 0.0;
    for (const MelodyNote& note : song.melody) {
        const double startMs = note.startBeat * song.BeatSeconds() * 1000.0;
        const double endMs = (note.startBeat + note.lengthBeats) * song.BeatSeconds() * 1000.0;
        if (startMs > cursorMs) {
            out << "phn " << std::llround(cursorMs) << " " << std::llround(startMs) << " 0 sil\n";
        }
        const double share = (endMs - startMs) / static_cast<double>(note.phonemes.size());
        for (size_t p = 0; p < note.phonemes.size(); ++p) {
            out << "phn " << std::llround(startMs + share * p) << " "
                << std::llround(startMs + share * (p + 1)) << " 1 " << note.phonemes[p] << "\n";
        }
        cursorMs = endMs;
    }
    return out.str();
}

uint32_t LyricJoinKind(const std::vector<MelodyNote>& melody, size_t n) {
    const bool joinsBefore =
        n > 0 && n < melody.size() && (melody[n].joinsPrevious || melody[n - 1].joinsNext);
    const bool joinsAfter =
        n + 1 < melody.size() && (melody[n].joinsNext || melody[n + 1].joinsPrevious);
    if (joinsBefore) {
        return joinsAfter ? kJoinMiddle : kJoinLast;
    }
    return joinsAfter ? kJoinFirst : kJoinWholeWord;
}

Bytes WriteChart(const SongSource& song) {
    int lowest = 127;
    int highest = 0;
    for (const MelodyNote& note : song.melody) {
        lowest = std::min(lowest, note.note);
        highest = std::max(highest, note.note);
    }
    std::u16string lyrics;
    std::vector<uint16_t> lyricIndex;
    for (const MelodyNote& note : song.melody) {
        lyricIndex.push_back(static_cast<uint16_t>(lyrics.size()));
        for (unsigned char c : note.syllable) {
            lyrics.push_back(static_cast<char16_t>(c));
        }
        lyrics.push_back(u'\0');
    }
    const uint32_t vertices = static_cast<uint32_t>(song.melody.size() * 2);
    const uint32_t pages = static_cast<uint32_t>((song.beats + 7) / 8);
    Bytes out;
    for (uint32_t word :
         {static_cast<uint32_t>(lowest), static_cast<uint32_t>(highest), vertices, 0u, pages}) {
        PutBig(out, word, 4);
    }
    const double beatMs = song.BeatSeconds() * 1000.0;
    for (size_t n = 0; n < song.melody.size(); ++n) {
        const MelodyNote& note = song.melody[n];
        for (int end = 0; end < 2; ++end) {
            const double beatAt = note.startBeat + (end != 0 ? note.lengthBeats : 0.0);
            PutFloat(out, static_cast<float>(beatAt * beatMs));
            PutBig(out, end != 0 ? 0u : 1u, 4);  // kind: 1 starts the tube, 0 ends it
            PutBig(out, (n / 4) % 2, 4);         // co-op singer: players take turns by phrase
            PutBig(out, 3, 4);                   // second singer: nobody
            PutBig(out, static_cast<uint64_t>(note.note), 1);
            PutBig(out, 0, 1);
            PutBig(out, end != 0 ? 65535u : lyricIndex[n], 2);
            PutBig(out, LyricJoinKind(song.melody, n), 4);
            PutFloat(out, 0.0f);  // score sum
            PutBig(out, 0, 4);    // hit count
            PutFloat(out, 0.0f);  // lyric offset
            out.resize(out.size() + 12);
        }
    }
    for (uint32_t p = 0; p < pages; ++p) {
        PutFloat(out, static_cast<float>(p * 8 * beatMs));
    }
    for (char16_t unit : lyrics) {
        PutBig(out, unit, 2);
    }
    return out;
}

bool BuildSongFolder(const SongSource& song, SongFolder* folder, std::string* error) {
    // The game streams its songs as "JL31": both channel pairs as Layer III
    // granule rows.
    std::vector<std::vector<int16_t>> channels = SynthesiseSong(song);
    const l3repack::Ending ending =
        song.Loops() ? l3repack::Ending::kLoops : l3repack::Ending::kPlaysOut;
    if (song.Loops()) {
        FoldIntoLoop(channels, static_cast<size_t>(
                                   std::llround(song.beats * song.BeatSeconds() * kSampleRate)));
    }
    l3repack::Layer3Sample sample;
    if (!l3repack::WriteLayer3Sample(channels, kSampleRate, l3repack::Form::kJl31, &sample, error,
                                     ending)) {
        return false;
    }
    folder->snr = std::move(sample.files.snr);
    folder->sns = std::move(sample.files.sns);
    folder->sek = std::move(sample.files.sek);
    folder->trackInfo = WriteTrackInfo(song);
    folder->chart = WriteChart(song);
    return true;
}

namespace {

bool WriteBytes(const fs::path& path, const void* data, size_t size, std::string* error) {
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// The stream files, which the cache keeps; the descriptor and the chart
// come from the source on every build.
constexpr const char* kStreamFiles[] = {"track.snr", "track.sns", "track.sek"};
constexpr int kFolderFileCount = static_cast<int>(std::size(kStreamFiles)) + 2;

bool WriteStream(const SongFolder& folder, const fs::path& target, std::string* error) {
    return WriteBytes(target / "track.snr", folder.snr.data(), folder.snr.size(), error) &&
           WriteBytes(target / "track.sns", folder.sns.data(), folder.sns.size(), error) &&
           WriteBytes(target / "track.sek", folder.sek.data(), folder.sek.size(), error);
}

bool WriteDescriptorAndChart(const SongSource& song, const fs::path& target, std::string* error) {
    const std::string trackInfo = WriteTrackInfo(song);
    const Bytes chart = WriteChart(song);
    return WriteBytes(target / "track.inf", trackInfo.data(), trackInfo.size(), error) &&
           WriteBytes(target / "karaoke.bts", chart.data(), chart.size(), error);
}

// The stream files are kept under the hash of the source and of the
// generator's code (the build's key of the synthesiser's sources and of the
// encoding libraries), so an entry is only ever taken by the code that
// wrote it; the bytes are the same either way. Only the stream is kept: the
// chart and the descriptor are cheap, and writing them afresh means a
// change to their writers shows on the next build.
fs::path CacheFolderFor(const fs::path& cache, std::string_view generatorKey,
                        const std::string& source) {
    if (cache.empty()) {
        return {};
    }
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&](std::string_view text) {
        for (unsigned char c : text) {
            hash = (hash ^ c) * 1099511628211ull;
        }
    };
    add(generatorKey);
    add(std::string(1, '\0'));
    add(source);
    char name[40];
    std::snprintf(name, sizeof(name), "song-%016llx", static_cast<unsigned long long>(hash));
    return cache / name;
}

bool CopyCachedStream(const fs::path& cacheRoot, std::string_view generatorKey,
                      const std::string& source, const fs::path& target) {
    const fs::path cache = CacheFolderFor(cacheRoot, generatorKey, source);
    std::error_code code;
    if (cache.empty() || !fs::is_regular_file(cache / "complete", code)) {
        return false;
    }
    fs::create_directories(target, code);
    for (const char* name : kStreamFiles) {
        fs::copy_file(cache / name, target / name, fs::copy_options::overwrite_existing, code);
        if (code) {
            return false;
        }
    }
    return true;
}

// Written into a folder of its own first and renamed into place, so a
// build running beside this one never sees half a cache entry.
void CacheStream(const fs::path& cacheRoot, std::string_view generatorKey,
                 const std::string& source, const fs::path& built) {
    const fs::path cache = CacheFolderFor(cacheRoot, generatorKey, source);
    if (cache.empty()) {
        return;
    }
    std::error_code code;
    fs::create_directories(cacheRoot, code);
    const fs::path staging = cache.string() + "." + std::to_string(::getpid());
    fs::remove_all(staging, code);
    fs::create_directories(staging, code);
    // A copy cut short (a full disk) leaves no entry: a later build would
    // put the short stream on its disc.
    for (const char* name : kStreamFiles) {
        fs::copy_file(built / name, staging / name, fs::copy_options::overwrite_existing, code);
        if (code) {
            fs::remove_all(staging, code);
            return;
        }
    }
    std::ofstream(staging / "complete") << "songgen cache entry\n";
    fs::rename(staging, cache, code);
    if (code) {
        fs::remove_all(staging, code);
    }
}

}  // namespace

fs::path BuildTreeStreamCache() {
    return ENCORE_SONG_CACHE_DIR;
}

std::string_view BuildGeneratorKey() {
    return kGeneratorKey;
}

bool WriteSongs(const fs::path& content, const fs::path& disc, int* files, std::string* error,
                const fs::path& streamCache, std::string_view generatorKey) {
    const fs::path sources = content / kSongSourceFolder;
    std::error_code code;
    if (!fs::is_directory(sources, code)) {
        return true;
    }
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(sources)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    const fs::path music = disc / "data" / "audio" / "Music";
    std::string trackList = "# Written by songgen: the song folders in playlist order.\n[TRACKS]\n";
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        SongSource song;
        std::string reason;
        if (!ParseSongSource(text, &song, &reason)) {
            *error = path.string() + ": " + reason;
            return false;
        }
        const fs::path target = music / song.folder;
        if (!CopyCachedStream(streamCache, generatorKey, text, target)) {
            SongFolder folder;
            if (!BuildSongFolder(song, &folder, &reason)) {
                *error = path.string() + ": " + reason;
                return false;
            }
            if (!WriteStream(folder, target, error)) {
                return false;
            }
            CacheStream(streamCache, generatorKey, text, target);
        }
        if (!WriteDescriptorAndChart(song, target, error)) {
            return false;
        }
        *files += kFolderFileCount;
        trackList += song.folder + "\n";
    }
    if (!WriteBytes(music / "tracklist.txt", trackList.data(), trackList.size(), error)) {
        return false;
    }
    ++*files;
    return true;
}

}  // namespace songgen
