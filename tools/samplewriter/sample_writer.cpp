/*
 * Builds the bytes of a sample's .snr, .sns and .sek files in memory from 16-bit channels.
 * WriteSample checks the input, cuts it into pieces, encodes each one and wraps it as a data
 * chunk, noting the chunk sizes for the seek table. The sample header is made after the chunks,
 * since it may need the byte offset of the loop's chunk. Numbers are stored highest byte first,
 * and the packed seek table uses a variable-length form on top of that.
 */
#include "sample_writer.h"

#include <algorithm>

#include "audio/engine/SampleHeader.h"
#include "xas_encoder.h"

namespace samplewriter {

namespace {

// Joins fields of any width without gaps, highest bit first. `mBit` is the next free position in
// the last byte, and 0 means that a new byte is due. Putting 1 and then 4, each in 4 bits, gives
// the single byte 0x14.
class BitPutter {
public:
    void Put(uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (mBit == 0) {
                mBytes.push_back(0);
            }
            if (((value >> i) & 1u) != 0) {
                mBytes.back() = static_cast<uint8_t>(mBytes.back() | (0x80u >> mBit));
            }
            mBit = (mBit + 1) % 8;
        }
    }
    const Bytes& Data() const { return mBytes; }

private:
    Bytes mBytes;
    unsigned mBit = 0;
};

// Writes the lowest `bytes` bytes of the value, highest first, and drops the rest: 0x1234 in 3
// bytes is 00 12 34.
void PutBig(Bytes& out, uint32_t value, unsigned bytes) {
    for (unsigned i = bytes; i-- > 0;) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// One packed column as the reader takes it: runs of repeats and literals.
struct Run {
    // In a repeat run the single delta leads to the value, and all `count` rows then hold that
    // value.
    bool repeat = false;
    std::vector<int32_t> deltas;  // one for a repeat run, one per value for a literal
    int32_t count = 0;
};

// Splits a column into runs whose deltas count from the value before, starting at 0. The values 5
// 5 5 7 8 8 become three rows of +5, one row of +2 and two rows of +1; 1 2 3 becomes a literal run
// with the deltas +1 +1 +1.
std::vector<Run> PackColumn(const std::vector<int32_t>& values) {
    std::vector<Run> runs;
    int32_t previous = 0;
    size_t i = 0;
    while (i < values.size()) {
        size_t same = 1;
        while (i + same < values.size() && values[i + same] == values[i]) {
            ++same;
        }
        if (same >= 2 || i + 1 == values.size()) {
            Run run;
            run.repeat = true;
            run.count = static_cast<int32_t>(same);
            // Subtracted as unsigned, so that values far apart wrap instead of overflowing a
            // signed type; adding the delta modulo 2^32 gives the value back.
            run.deltas.push_back(static_cast<int32_t>(static_cast<uint32_t>(values[i]) -
                                                      static_cast<uint32_t>(previous)));
            previous = values[i];
            runs.push_back(run);
            i += same;
            continue;
        }
        // A literal run up to the next pair of equal values.
        Run run;
        // Stops before a pair of equal values, which is cheaper as a repeat run. The test for
        // empty deltas guarantees that each literal run takes at least one value and the outer
        // loop moves on.
        while (i < values.size() &&
               !(i + 1 < values.size() && values[i + 1] == values[i] && !run.deltas.empty())) {
            run.deltas.push_back(static_cast<int32_t>(static_cast<uint32_t>(values[i]) -
                                                      static_cast<uint32_t>(previous)));
            previous = values[i];
            ++i;
        }
        run.count = static_cast<int32_t>(run.deltas.size());
        // A literal run of one would be announced as 1 - 1 = 0, the same number as a repeat run of
        // one, so it has to be a repeat run.
        if (run.count == 1) {
            run.repeat = true;
        }
        runs.push_back(run);
    }
    return runs;
}

// Packs the four columns separately, then weaves their numbers together in the order in which a
// reader going row by row asks for them.
Bytes PackRecords(const std::vector<SeekRecord>& records) {
    std::vector<int32_t> columns[4];
    for (const SeekRecord& record : records) {
        columns[0].push_back(record.fileBytes);
        columns[1].push_back(record.seekDataBytes);
        columns[2].push_back(record.samples);
        columns[3].push_back(record.resetPoint);
    }
    std::vector<Run> runs[4];
    for (int c = 0; c < 4; ++c) {
        runs[c] = PackColumn(columns[c]);
    }
    // Rows in order, each column taking only what its own state needs.
    Bytes out;
    size_t runIndex[4] = {};
    int32_t left[4] = {};
    size_t literal[4] = {};
    for (size_t row = 0; row < records.size(); ++row) {
        for (int c = 0; c < 4; ++c) {
            // A new run starts when the last one is used up. A column of 100 100 100 writes 2 and
            // 100 in the first row and nothing in the next two. The counts of a column's runs add
            // up to the number of rows, so the run index stays in range.
            if (left[c] == 0) {
                const Run& run = runs[c][runIndex[c]++];
                left[c] = run.count;
                literal[c] = 0;
                if (run.repeat) {
                    PackInt32(out, run.count - 1);
                    PackInt32(out, run.deltas[0]);
                } else {
                    PackInt32(out, 1 - run.count);
                }
            }
            // The index was already moved on when the run began, hence the minus one.
            const Run& run = runs[c][runIndex[c] - 1];
            if (!run.repeat) {
                PackInt32(out, run.deltas[literal[c]++]);
            }
            --left[c];
        }
    }
    return out;
}

}  // namespace

// The fixed fields fill exactly 64 bits, so the optional 32-bit words after them start on a byte
// boundary. The header has 8 to 20 bytes, and 4 more with the prefix.
Bytes WriteSampleHeader(const HeaderFields& fields) {
    BitPutter bits;
    bits.Put(fields.version, 4);
    bits.Put(fields.codec, 4);
    // Stored less one, which lets 6 bits cover 1 to 64 channels.
    bits.Put(static_cast<uint32_t>(fields.channels - 1u), 6);
    bits.Put(fields.sampleRate, 18);
    bits.Put(fields.playType, 2);
    bits.Put(fields.loop ? 1u : 0u, 1);
    bits.Put(fields.sampleCount, 29);
    if (fields.loop) {
        bits.Put(fields.loopStart, 32);
    }
    if (fields.playType == 2) {
        bits.Put(fields.memorySamples, 32);
    }
    // A stream offset is needed only if the loop returns into the stream. For play type 2 with
    // 1000 samples in memory, a loop start of 500 needs none, while 1000 does.
    if (fields.loop && (fields.playType == 1 ||
                        (fields.playType == 2 && fields.loopStart >= fields.memorySamples))) {
        bits.Put(fields.loopOffset, 32);
    }
    Bytes out;
    if (fields.headerPrefix) {
        out.push_back('H');
        // The size counts the four bytes of the prefix as well.
        PutBig(out, static_cast<uint32_t>(4 + bits.Data().size()), 3);
    }
    out.insert(out.end(), bits.Data().begin(), bits.Data().end());
    return out;
}

// The size covers the 8 header bytes too. In version 0 the top bit marks the last chunk: a final
// payload of 100 bytes starts with 80 00 00 6C. Version 1 ignores `last`, and WriteSample ends its
// stream with an 'E' chunk instead.
void AppendDataChunk(Bytes& out, uint8_t version, uint32_t samples, const Bytes& payload,
                     bool last) {
    const uint32_t size = static_cast<uint32_t>(8 + payload.size());
    if (version == 0) {
        PutBig(out, size | (last ? 0x80000000u : 0u), 4);
    } else {
        out.push_back('D');
        PutBig(out, size, 3);
    }
    PutBig(out, samples, 4);
    out.insert(out.end(), payload.begin(), payload.end());
}

// Has no sample count, so the size is the body plus 4; an 'E' chunk without a body is 45 00 00 04.
void AppendTypedChunk(Bytes& out, uint8_t type, const Bytes& body) {
    out.push_back(type);
    PutBig(out, static_cast<uint32_t>(4 + body.size()), 3);
    out.insert(out.end(), body.begin(), body.end());
}

// Writes 1 to 5 bytes, with the length told by the first: up to BF, EF, FB, FE, then FF. The
// lowest bit of the short forms is the sign, and each form starts counting where the shorter one
// ended. So 5 is 0A, -1 is 01, and 100 is C0 08, from (100 - 96) * 2.
void PackInt32(Bytes& out, int32_t value) {
    const uint32_t sign = value < 0 ? 1u : 0u;
    // A negative value is stored as -(value + 1), so zero has only one form and the lowest int32
    // still fits.
    const uint32_t magnitude =
        value < 0 ? static_cast<uint32_t>(-(int64_t{value} + 1)) : static_cast<uint32_t>(value);
    if (magnitude < 96) {
        out.push_back(static_cast<uint8_t>((magnitude << 1) | sign));
    } else if (magnitude < 6240) {
        const uint32_t raw = ((magnitude - 96) << 1) | sign;
        out.push_back(static_cast<uint8_t>(0xC0 | (raw >> 8)));
        out.push_back(static_cast<uint8_t>(raw));
    } else if (magnitude < 399456) {
        const uint32_t raw = ((magnitude - 6240) << 1) | sign;
        out.push_back(static_cast<uint8_t>(0xF0 | (raw >> 16)));
        out.push_back(static_cast<uint8_t>(raw >> 8));
        out.push_back(static_cast<uint8_t>(raw));
    } else if (magnitude < 25565280) {
        const uint32_t raw = ((magnitude - 399456) << 1) | sign;
        out.push_back(static_cast<uint8_t>(0xFC | (raw >> 24)));
        out.push_back(static_cast<uint8_t>(raw >> 16));
        out.push_back(static_cast<uint8_t>(raw >> 8));
        out.push_back(static_cast<uint8_t>(raw));
    } else {
        // The longest form holds the plain two's complement value, without a separate sign bit.
        out.push_back(0xFF);
        PutBig(out, static_cast<uint32_t>(value), 4);
    }
}

Bytes WriteSeekTable(const SeekTableFields& fields) {
    std::vector<SeekRecord> records = fields.records;
    // This closing row, with -1 samples, ends the list for a reader. It is added to a copy and
    // packed like the others.
    records.push_back(SeekRecord{0, 0, -1, 0});
    Bytes section;
    if (fields.sectionType == 0) {
        for (const SeekRecord& record : records) {
            PutBig(section, static_cast<uint32_t>(record.fileBytes), 4);
            PutBig(section, static_cast<uint32_t>(record.seekDataBytes), 4);
            PutBig(section, static_cast<uint32_t>(record.samples), 4);
            PutBig(section, static_cast<uint32_t>(record.resetPoint), 4);
        }
    } else {
        section = PackRecords(records);
    }
    Bytes out;
    out.push_back(fields.version);
    out.push_back(static_cast<uint8_t>((fields.sectionType << 4) | (fields.seekDataFormat & 0xF)));
    PutBig(out, fields.preroll, 2);
    // Version 1 has one more offset word, as its header data lies between the fixed part and the
    // records. With 8 bytes of header data the records start at 20. These sums must follow the
    // order of the inserts below.
    const uint32_t headerBytes = fields.version == 1 ? 12u : 8u;
    const uint32_t sectionOffset =
        headerBytes + (fields.version == 1 ? static_cast<uint32_t>(fields.headerData.size()) : 0u);
    // An offset of 0 stands for no seek data.
    const uint32_t seekOffset =
        fields.seekData.empty() ? 0u : sectionOffset + static_cast<uint32_t>(section.size());
    if (fields.version == 1) {
        PutBig(out, sectionOffset, 4);
    }
    PutBig(out, seekOffset, 4);
    if (fields.version == 1) {
        out.insert(out.end(), fields.headerData.begin(), fields.headerData.end());
    }
    out.insert(out.end(), section.begin(), section.end());
    out.insert(out.end(), fields.seekData.begin(), fields.seekData.end());
    return out;
}

namespace {

// Encodes `count` samples from `start`, a range that must lie within every channel. PCM is
// interleaved sample by sample; the other codec gets a separate copy of each channel's part.
Bytes EncodePiece(const std::vector<std::vector<int16_t>>& channels, size_t start, size_t count,
                  Codec codec) {
    if (codec == Codec::kPcm16Big) {
        Bytes out;
        for (size_t i = 0; i < count; ++i) {
            for (const std::vector<int16_t>& channel : channels) {
                PutBig(out, static_cast<uint16_t>(channel[start + i]), 2);
            }
        }
        return out;
    }
    std::vector<std::vector<int16_t>> piece;
    for (const std::vector<int16_t>& channel : channels) {
        piece.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(start),
                           channel.begin() + static_cast<std::ptrdiff_t>(start + count));
    }
    return EncodeXas1(piece);
}

}  // namespace

// Clears `files` first, then checks everything before encoding, so a refused sample leaves them
// empty. The limits match the header's fields: 6 bits for the channels, 29 for the length and 18
// for the rate.
bool WriteSample(const std::vector<std::vector<int16_t>>& channels, const SampleOptions& options,
                 SampleFiles* files, std::string* error) {
    *files = SampleFiles{};
    if (channels.empty() || channels.size() > 64) {
        *error = "a sample has 1 to 64 channels";
        return false;
    }
    const size_t length = channels[0].size();
    for (const std::vector<int16_t>& channel : channels) {
        if (channel.size() != length) {
            *error = "channels of different lengths";
            return false;
        }
    }
    if (length == 0 || length >= (1u << 29)) {
        *error = "a sample holds 1 to 536,870,911 samples";
        return false;
    }
    if (options.loop && options.loopStart >= length) {
        *error = "the loop start lies past the end";
        return false;
    }
    if (options.playType > 2 || options.version > 1 || options.sampleRate == 0 ||
        options.sampleRate >= (1u << 18)) {
        *error = "play type 0-2, version 0-1, rate 1-262,143";
        return false;
    }
    const uint32_t block = options.codec == Codec::kXas1 ? kXas1BlockSamples : 1u;
    // Rounds up to whole codec blocks: if a block were 128 samples, 1000 would become 1024. The
    // maximum covers a chunk size of 0.
    const uint32_t chunk =
        std::max<uint32_t>(block, (options.chunkSamples + block - 1) / block * block);

    // Chunk boundaries: every `chunk` samples, and one at the loop start.
    std::vector<std::pair<size_t, size_t>> pieces;
    const size_t loopStart = options.loop ? options.loopStart : 0;
    for (size_t start = 0; start < length;) {
        size_t end = std::min(length, start + chunk);
        // A loop can only return to the start of a chunk. With 2500 samples, chunks of 1000 and a
        // loop start of 1200, the pieces start at 0, 1000, 1200 and 2200.
        if (options.loop && start < loopStart && end > loopStart) {
            end = loopStart;
        }
        pieces.emplace_back(start, end - start);
        start = end;
    }

    HeaderFields& header = files->header;
    header.version = options.version;
    header.codec = options.codec == Codec::kXas1 ? 4 : 2;
    header.channels = static_cast<uint8_t>(channels.size());
    header.sampleRate = options.sampleRate;
    header.playType = options.playType;
    header.loop = options.loop;
    header.sampleCount = static_cast<uint32_t>(length);
    header.loopStart = options.loop ? options.loopStart : 0;
    if (options.playType == 2) {
        header.memorySamples = static_cast<uint32_t>(pieces.front().second);
    }

    // The chunk stream, with the byte offset of every chunk.
    Bytes stream;
    std::vector<SeekRecord> records;
    // For play type 2 the first piece goes into the .snr, so the stream and its seek records begin
    // with the second.
    const size_t first = options.playType == 2 ? 1 : 0;
    Bytes memoryChunk;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Bytes payload =
            EncodePiece(channels, pieces[i].first, pieces[i].second, options.codec);
        files->chunkSamples.push_back(static_cast<uint32_t>(pieces[i].second));
        if (i < first) {
            AppendDataChunk(memoryChunk, options.version, static_cast<uint32_t>(pieces[i].second),
                            payload, options.version == 0 && pieces.size() == 1);
            continue;
        }
        // Taken before the chunk is added, while the stream's size is still the offset at which
        // that chunk will start.
        if (options.loop && pieces[i].first == loopStart) {
            header.loopOffset = static_cast<uint32_t>(stream.size());
        }
        const size_t before = stream.size();
        const bool last = i + 1 == pieces.size();
        AppendDataChunk(stream, options.version, static_cast<uint32_t>(pieces[i].second), payload,
                        options.version == 0 && last);
        // The byte count includes the chunk's header, so the sums of the records lead to chunk
        // starts.
        records.push_back(SeekRecord{static_cast<int32_t>(stream.size() - before), 0,
                                     static_cast<int32_t>(pieces[i].second), 1});
    }
    // Added after the records were made, so the end chunk has none. If the only piece went into
    // memory, the stream stays empty.
    if (options.version == 1 && !stream.empty()) {
        AppendTypedChunk(stream, 'E', {});
    }
    if (options.playType == 0) {
        // Memory offsets count from the data.
        header.loopOffset = 0;
    }

    files->snr = WriteSampleHeader(header);
    if (options.playType == 0) {
        files->snr.insert(files->snr.end(), stream.begin(), stream.end());
    } else {
        if (options.playType == 2) {
            files->snr.insert(files->snr.end(), memoryChunk.begin(), memoryChunk.end());
        }
        files->sns = stream;
        SeekTableFields seek;
        seek.version = options.seekTableVersion;
        seek.sectionType = options.seekSectionType;
        seek.records = records;
        if (seek.version == 1) {
            // A version 1 table carries its own copy of the finished sample header.
            seek.headerData = WriteSampleHeader(header);
        }
        files->sek = WriteSeekTable(seek);
    }
    return true;
}

}  // namespace samplewriter
