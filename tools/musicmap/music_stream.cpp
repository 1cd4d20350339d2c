/*
 * Turns a map's audio block into the bytes of its stream file. WriteStream checks the regions and
 * adds up how long each part's music must be, has SynthesiseStreamAudio make a stereo backing for
 * each part in use, cuts the backings at the region lengths and encodes each piece as a sample.
 * Offsets are laid out before a byte is written, since the head at the front holds them. The
 * source gets its locators and head size only after the last check, so a failed call leaves it
 * unchanged.
 */
#include "music_stream.h"

#include <cmath>

#include "core/files/ByteOrder.h"
#include "sample_writer.h"
#include "song_writer.h"

namespace musicmap {

namespace {

bool Fail(std::string* error, const std::string& fileName, int line, const std::string& reason) {
    *error = fileName + ":" + std::to_string(line) + ": " + reason;
    return false;
}

// Rounds up to a multiple of 128 and leaves a multiple alone: 130 gives 257 / 128 = 2, times 128 =
// 256, while 128 stays 128.
uint32_t AlignUp(uint32_t value) {
    return (value + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment;
}

// Big-endian, and into bytes that exist already: nothing here grows the vector, so it must reach
// at least at + 4.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    JX::Endian::big_put(&bytes[at], value, 4);
}

}  // namespace

std::vector<std::vector<int16_t>> SynthesiseStreamAudio(const AudioSource& audio, uint32_t samples,
                                                        const AudioPart* part) {
    // The song generator's backing without a melody: its guide-vocal
    // channels stay silent and are left out.
    songgen::SongSource song;
    song.tempo = audio.tempo;
    song.key = audio.key;
    song.chords = audio.chords;
    song.drums = audio.drums;
    if (part != nullptr) {
        song.key = part->key >= 0 ? part->key : audio.key;
        song.chords = part->chords;
        song.drums = part->drums.empty() ? audio.drums : part->drums;
    }
    const double seconds = static_cast<double>(samples) / kStreamSampleRate;
    // Rounded up so the music covers the samples asked for; the resize below trims the rest. With
    // beats of 0.5 s, 50000 samples last 1.5625 s or 3.125 beats, so 4 beats are made and the tail
    // is cut.
    song.beats = static_cast<int>(std::ceil(seconds / song.BeatSeconds()));
    std::vector<std::vector<int16_t>> channels = songgen::SynthesiseSong(song);
    channels.resize(2);
    for (std::vector<int16_t>& channel : channels) {
        channel.resize(samples);
    }
    return channels;
}

bool WriteStream(MapSource* source, const std::string& fileName, StreamFile* stream,
                 std::string* error) {
    *stream = StreamFile{};
    const AudioSource* audio = source->audio.empty() ? nullptr : &source->audio.front();
    // The regions of the stream track: from its first region up to the
    // next track's first.
    size_t first = 0;
    // Without an audio block first and end both stay 0, so no region counts as in the stream and a
    // 'region stream' is refused.
    size_t end = 0;
    if (audio != nullptr) {
        first = source->tracks[audio->track].firstRegion;
        end = audio->track + 1 < source->tracks.size()
                  ? source->tracks[audio->track + 1].firstRegion
                  : source->regions.size();
    }
    // The stream's length bounds every part's music; each part (the block's
    // own music is the first) is as long as its regions together.
    const size_t partCount = audio == nullptr ? 1 : audio->parts.size() + 1;
    std::vector<uint64_t> partMs(partCount, 0);
    // Index into partMs and backings: 0 is the block's own music, p + 1 is audio->parts[p].
    std::vector<size_t> regionPart(source->regions.size(), 0);
    uint64_t totalMs = 0;
    for (size_t i = 0; i < source->regions.size(); ++i) {
        const RegionSource& region = source->regions[i];
        const bool inStream = i >= first && i < end;
        if (region.stream && !inStream) {
            return Fail(error, fileName, region.line,
                        "a stream region belongs to the track with the 'audio' block");
        }
        if (inStream && !region.stream) {
            return Fail(error, fileName, region.line,
                        "the regions of the track with 'audio' are 'region stream LENGTH'");
        }
        if (inStream) {
            if (region.lengthMs == 0) {
                return Fail(error, fileName, region.line, "a stream region lasts at least 1 ms");
            }
            totalMs += region.lengthMs;
            // Checked at each region, which keeps the sample counts below within 32 bits: 600000
            // ms at 32 samples each are 19200000.
            if (totalMs > kStreamMaxMs) {
                return Fail(
                    error, fileName, region.line,
                    "the stream lasts more than " + std::to_string(kStreamMaxMs / 1000) + " s");
            }
            for (size_t p = 0; p + 1 < partCount && !region.part.empty(); ++p) {
                if (audio->parts[p].name == region.part) {
                    regionPart[i] = p + 1;
                }
            }
            if (!region.part.empty() && regionPart[i] == 0) {
                return Fail(error, fileName, region.line, "no part '" + region.part + "'");
            }
            partMs[regionPart[i]] += region.lengthMs;
        }
    }
    if (audio == nullptr) {
        return true;
    }
    if (first == end) {
        return Fail(error, fileName, audio->line, "the track with 'audio' has no regions");
    }
    const uint32_t samplesPerMs = kStreamSampleRate / 1000;
    std::vector<std::vector<std::vector<int16_t>>> backings(partCount);
    for (size_t p = 0; p < partCount; ++p) {
        if (partMs[p] != 0) {
            backings[p] =
                SynthesiseStreamAudio(*audio, static_cast<uint32_t>(partMs[p]) * samplesPerMs,
                                      p == 0 ? nullptr : &audio->parts[p - 1]);
        }
    }
    std::vector<uint32_t> partCursor(partCount, 0);

    // Each region becomes a streamed sample of its own.
    samplewriter::SampleOptions options;
    options.codec = samplewriter::Codec::kXas1;
    options.version = 1;
    options.playType = 1;
    options.sampleRate = kStreamSampleRate;
    std::vector<samplewriter::SampleFiles> samples;
    for (size_t i = first; i < end; ++i) {
        StreamRegion region;
        region.region = static_cast<uint32_t>(i + 1);
        // A reference, so that the addition below moves the part's own cursor. If regions of 1000,
        // 500 and 1000 ms use the block, a part and the block again, they start at samples 0, 0
        // and 32000.
        uint32_t& cursor = partCursor[regionPart[i]];
        region.firstSample = cursor;
        region.samples = source->regions[i].lengthMs * samplesPerMs;
        cursor += region.samples;
        std::vector<std::vector<int16_t>> piece;
        for (const std::vector<int16_t>& channel : backings[regionPart[i]]) {
            piece.emplace_back(channel.begin() + region.firstSample,
                               channel.begin() + region.firstSample + region.samples);
        }
        samplewriter::SampleFiles files;
        std::string why;
        if (!samplewriter::WriteSample(piece, options, &files, &why)) {
            return Fail(error, fileName, source->regions[i].line, why);
        }
        samples.push_back(std::move(files));
        stream->regions.push_back(region);
    }

    // The head: header, seek entries, sample headers.
    const uint32_t count = static_cast<uint32_t>(stream->regions.size());
    // With two regions the seek entries end at 8 + 2 * 12 = 32. Sample headers of 20 bytes each
    // would then sit at 32 and 52, giving a head of 72 bytes and first chunks at 128.
    uint32_t headSize = kStreamHeaderBytes + kStreamEntryBytes * count;
    for (size_t r = 0; r < samples.size(); ++r) {
        stream->regions[r].headerOffset = headSize;
        headSize += static_cast<uint32_t>(samples[r].snr.size());
    }
    uint64_t offset = AlignUp(headSize);
    for (size_t r = 0; r < samples.size(); ++r) {
        // Tested before the cast to 32 bits; the seek entry holds the offset as a signed number.
        if (offset > 0x7FFFFFFFu) {
            return Fail(error, fileName, audio->line, "the stream is larger than 2 GiB");
        }
        stream->regions[r].fileOffset = static_cast<uint32_t>(offset);
        offset = AlignUp(static_cast<uint32_t>(offset + samples[r].sns.size()));
    }
    std::vector<uint8_t>& bytes = stream->bytes;
    bytes.assign(headSize, 0);
    PutWord(bytes, 0, count);
    PutWord(bytes, 4, headSize);
    for (size_t r = 0; r < samples.size(); ++r) {
        const StreamRegion& region = stream->regions[r];
        const size_t entry = kStreamHeaderBytes + kStreamEntryBytes * r;
        PutWord(bytes, entry, region.region);
        PutWord(bytes, entry + 4, region.headerOffset);
        PutWord(bytes, entry + 8, region.fileOffset);
        std::copy(samples[r].snr.begin(), samples[r].snr.end(),
                  bytes.begin() + region.headerOffset);
    }
    for (size_t r = 0; r < samples.size(); ++r) {
        // Fills the gap up to the aligned offset with zeros. Each offset lies at or past the end
        // of the previous chunks, so this cuts nothing off.
        bytes.resize(stream->regions[r].fileOffset, 0);
        bytes.insert(bytes.end(), samples[r].sns.begin(), samples[r].sns.end());
        // Region numbers count from 1 over the whole map, hence the - 1. The division is exact
        // because of the alignment: offset 256 gives locator 2.
        source->regions[stream->regions[r].region - 1].locator =
            stream->regions[r].fileOffset / kStreamAlignment;
    }
    stream->headSize = headSize;
    source->tracks[audio->track].headSize = headSize;
    return true;
}

}  // namespace musicmap
