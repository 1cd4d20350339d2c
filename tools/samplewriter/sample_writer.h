#pragma once

// Writers of the engine's sample files: the bit-packed sample header, chunk
// streams in format 0 and format 1, and seek tables (raw or packed), and
// the whole road from 16-bit PCM to the ".snr", ".sns" and ".sek" files.

#include <cstdint>
#include <string>
#include <vector>

namespace samplewriter {

using Bytes = std::vector<uint8_t>;

struct HeaderFields {
    uint8_t version = 1;  // chunk format
    uint8_t codec = 4;    // codec number (2 "P6B0", 4 "Xas1")
    uint8_t channels = 1;
    uint32_t sampleRate = 32000;
    uint8_t playType = 0;
    bool loop = false;
    uint32_t sampleCount = 0;
    uint32_t loopStart = 0;
    uint32_t memorySamples = 0;
    uint32_t loopOffset = 0;
    bool headerPrefix = false;  // the 4-byte 'H' chunk header in front
};

// The header with exactly the optional fields the readers expect.
Bytes WriteSampleHeader(const HeaderFields& fields);

// Appends a chunk: format 0 (version 0) sets the top bit on the last one;
// format 1 writes the type byte ('D' for data).
void AppendDataChunk(Bytes& out, uint8_t version, uint32_t samples, const Bytes& payload,
                     bool last = false);
void AppendTypedChunk(Bytes& out, uint8_t type, const Bytes& body);

// The variable-length integer of the packed seek tables.
void PackInt32(Bytes& out, int32_t value);

struct SeekRecord {
    int32_t fileBytes = 0;
    int32_t seekDataBytes = 0;
    int32_t samples = 0;
    int32_t resetPoint = 1;
};

struct SeekTableFields {
    uint8_t version = 0;
    uint8_t sectionType = 0;  // 0 raw, 1 packed
    uint8_t seekDataFormat = 0;
    uint16_t preroll = 0;
    std::vector<SeekRecord> records;  // the end record is added
    Bytes seekData;                   // the seek-data area, empty for none
    Bytes headerData;                 // version 1: a sample header
};
Bytes WriteSeekTable(const SeekTableFields& fields);

enum class Codec { kXas1, kPcm16Big };

struct SampleOptions {
    Codec codec = Codec::kXas1;
    uint8_t version = 1;
    uint8_t playType = 0;
    bool loop = false;
    uint32_t loopStart = 0;
    uint32_t chunkSamples = 4096;  // rounded up to whole codec blocks
    uint32_t sampleRate = 32000;
    uint8_t seekTableVersion = 1;
    uint8_t seekSectionType = 1;
};

struct SampleFiles {
    Bytes snr;  // header (and the data of play type 0, the first chunk of type 2)
    Bytes sns;  // the streamed chunks (play types 1 and 2)
    Bytes sek;  // the seek table over the streamed chunks (play type 1)
    HeaderFields header;
    std::vector<uint32_t> chunkSamples;  // every data chunk, in order
};

// Planar 16-bit channels of one length. False with `error` set for options
// the format cannot hold.
bool WriteSample(const std::vector<std::vector<int16_t>>& channels, const SampleOptions& options,
                 SampleFiles* files, std::string* error);

}  // namespace samplewriter
