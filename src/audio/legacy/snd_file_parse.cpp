// Header parsing of the legacy file players: chunk search, the AIFF sample
// rate's 80-bit float, and MPEG audio frame headers, ID3 tags and sync.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/legacy/snd_file_players.h"

// Finds where the samples or compressed frames lie in sound data held in memory, and reports a
// refusal as a text, with null for success. ParsePcmHeader fills a PcmHeader through ParseAiff or
// ParseWave, which look up chunks with findchunk, and then applies the limits of CheckHeader.
// LocateMp3Frames classifies the first word, narrows the range past a tag or to a RIFF chunk, and
// lets parseLayer3 confirm a frame, with FindSyncHeader as the fallback. The results point into
// the caller's bytes, so those must outlive them. SNDI_getb stands apart from both paths.
int32_t SNDI_getb(const uint8_t* data, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | data[i];
    }
    // Four bytes already carry their sign through the cast, and a count of 0 would make the shift
    // below negative. With two bytes, 0xFF80 has bit 15 set and becomes 0xFFFFFF80, which is -128.
    if (bytes >= 1 && bytes <= 3) {
        const uint32_t sign = 1u << (8 * bytes - 1);
        if ((value & sign) != 0) {
            value |= ~((sign << 1) - 1);
        }
    }
    return static_cast<int32_t>(value);
}

namespace Aur9 {

CListDStack memFormatHandlers;
CListDStack fileFormatHandlers;

namespace fileparse {
namespace {

// In kbit/s, indexed by the header's four-bit field. The zeros at both ends belong to indices 0
// and 15, which parseLayer3 refuses before it looks here.
constexpr int kMpeg1BitRates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kMpeg2BitRates[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                    64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

uint32_t Word(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint32_t BigU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t LittleU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}
int LittleU16(const uint8_t* p) {
    return p[1] << 8 | p[0];
}
int BigU16(const uint8_t* p) {
    return p[0] << 8 | p[1];
}

// Rounds up to whole bytes, so 12 bits take 2. The 0 for a width outside 1-32 is turned down later
// by CheckHeader.
int BytesForBits(int bits) {
    if (bits >= 1 && bits <= 8) {
        return 1;
    }
    if (bits >= 9 && bits <= 16) {
        return 2;
    }
    if (bits >= 17 && bits <= 24) {
        return 3;
    }
    if (bits >= 25 && bits <= 32) {
        return 4;
    }
    return 0;
}

// Whether [p, p + bytes) lies inside [data, data + size).
bool Inside(const uint8_t* data, uint32_t size, const uint8_t* p, uint32_t bytes) {
    // The sum is made in 64 bits so that a large offset plus length cannot wrap round and pass.
    return p >= data && static_cast<uint64_t>(p - data) + bytes <= size;
}

const char* ParseAiff(const uint8_t* data, uint32_t size, PcmHeader* header) {
    const uint8_t* comm = findchunk(data, "COMM", size);
    // The 26 bytes are the id and size (8), channels (2), frames (4), bits (2) and the ten-byte
    // rate that starts at offset 16.
    if (comm == nullptr || !Inside(data, size, comm, 26)) {
        return "no COMM chunk";
    }
    header->channels = BigU16(comm + 8);
    header->frames = BigU32(comm + 10);
    header->bytesPerSample = BytesForBits(BigU16(comm + 14));
    header->rate = ConvertFromIeeeExtended(comm + 16);
    const uint8_t* ssnd = findchunk(data, "SSND", size);
    if (ssnd == nullptr || !Inside(data, size, ssnd, 16)) {
        return "no SSND chunk";
    }
    header->start = ssnd + 16;
    // Multiplied in 64 bits because the header's frame count may be anything up to 32 bits. Two
    // channels of 1000 frames at 2 bytes give 4000, then limited to what follows the chunk header.
    const uint64_t bytes = static_cast<uint64_t>(header->channels) * header->frames *
                           static_cast<uint64_t>(header->bytesPerSample);
    header->bytes = static_cast<uint32_t>(
        std::min<uint64_t>(bytes, size - static_cast<uint32_t>(header->start - data)));
    return nullptr;
}

const char* ParseWave(const uint8_t* data, uint32_t size, PcmHeader* header) {
    const uint8_t* fmt = findchunk(data, "fmt ", size);
    if (fmt == nullptr || !Inside(data, size, fmt, 22)) {
        return "no fmt chunk";
    }
    header->channels = LittleU16(fmt + 10);
    header->rate = static_cast<double>(LittleU32(fmt + 12));
    const int align = LittleU16(fmt + 20);
    // The sample size comes from the block alignment, not the bits field: 4 bytes over 2 channels
    // gives 2. Zero channels must not reach the division; the resulting 0 is refused by
    // CheckHeader.
    header->bytesPerSample = header->channels > 0 ? align / header->channels : 0;
    const uint8_t* chunk = findchunk(data, "data", size);
    if (chunk == nullptr || !Inside(data, size, chunk, 8)) {
        return "no data chunk";
    }
    header->start = chunk + 8;
    header->bytes = std::min<uint32_t>(LittleU32(chunk + 4),
                                       size - static_cast<uint32_t>(header->start - data));
    const int frameBytes = header->channels * header->bytesPerSample;
    // Counted from the limited byte length, so a truncated file reports the whole frames it really
    // holds.
    header->frames = frameBytes > 0 ? header->bytes / static_cast<uint32_t>(frameBytes) : 0;
    return nullptr;
}

const char* CheckHeader(const PcmHeader& header) {
    if (header.channels < 1 || header.channels > 6) {
        return "a channel count outside 1-6";
    }
    // Widths of 25 to 32 bits parse as 4 bytes and are turned away here.
    if (header.bytesPerSample < 1 || header.bytesPerSample > 3) {
        return "a sample size without a decoder";
    }
    // Written as a negated range so that a value failing both comparisons is refused too; the
    // infinity and negative rates ConvertFromIeeeExtended can return end here.
    if (!(header.rate >= 1.0 && header.rate <= 65535.0)) {
        return "a sample rate outside 1-65535 Hz";
    }
    return nullptr;
}

// The frames of a RIFF WAVE of format 0x55: [*start, *end), or false.
bool FindRiffFrames(const uint8_t* data, const uint8_t* end, const uint8_t** start,
                    const uint8_t** stop) {
    if (end - data < 12 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool mpeg = false;
    const uint8_t* chunk = data + 12;
    while (end - chunk >= 8) {
        const uint32_t size = LittleU32(chunk + 4);
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The format tag is read only if two body bytes exist. Since the flag is set here, a
            // "data" chunk that comes before its "fmt " is refused below.
            mpeg = size >= 16 && end - body >= 2 && (body[0] | body[1] << 8) == 0x55;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!mpeg) {
                return false;
            }
            *start = body;
            *stop = body + std::min<int64_t>(size, end - body);
            return true;
        }
        // Unlike "data", which is cut to the bytes present, another chunk running past the end
        // stops the walk, as no next chunk can be located.
        if (static_cast<uint64_t>(end - body) < size) {
            return false;
        }
        // RIFF chunks are padded to even length: a size of 5 advances 6 bytes.
        chunk = body + size + (size & 1);
    }
    return false;
}

}  // namespace
}  // namespace fileparse

using namespace fileparse;

const uint8_t* findchunk(const uint8_t* data, const char* id, uint32_t size) {
    if (data == nullptr || size < 4) {
        return nullptr;
    }
    const bool isData = std::memcmp(id, "data", 4) == 0;
    // Tries each byte offset instead of walking chunk sizes, so the id is also found at odd
    // positions or inside another chunk's body.
    for (uint32_t i = 0; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, id, 4) != 0) {
            continue;
        }
        // A placeholder "data" chunk of size 0 is not the one.
        if (isData && i + 8 <= size && Word(data + i + 4) == 0) {
            continue;
        }
        return data + i;
    }
    return nullptr;
}

double ConvertFromIeeeExtended(const uint8_t* bytes) {
    const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    const uint32_t high = Word(bytes + 2);
    const uint32_t low = Word(bytes + 6);
    double value = 0.0;
    if (exponent == 0 && high == 0 && low == 0) {
        value = 0.0;
    } else if (exponent == 0x7FFF) {
        // Infinities and NaNs both become infinity.
        value = HUGE_VAL;
    } else {
        // The 64-bit mantissa has an explicit integer bit and is added in two halves. For 44100
        // the exponent is 0x400E and the high word 0xAC440000: 16398 - 16383 - 31 = -16, and
        // 0xAC440000 / 65536 = 44100.
        value = std::ldexp(static_cast<double>(high), exponent - 16383 - 31) +
                std::ldexp(static_cast<double>(low), exponent - 16383 - 63);
    }
    return (bytes[0] & 0x80) != 0 ? -value : value;
}

// The 64-bit result keeps a frame word, whose top bit is set, positive and so distinct from the
// negative tag codes.
int64_t ValidateChunkHeader(uint32_t word) {
    if ((word >> 8) == 0x544147) {  // "TAG"
        return -1;
    }
    if ((word >> 8) == 0x494433) {  // "ID3"
        return -2;
    }
    if (word == 0x52494646) {  // "RIFF"
        return -3;
    }
    const bool sync = (word & 0xFFE00000u) == 0xFFE00000u;
    const uint32_t bitRateIndex = (word >> 12) & 15;
    const uint32_t rateIndex = (word >> 10) & 3;
    if (!sync || bitRateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    return word;
}

int parseLayer3(const uint8_t* frame, uint32_t available, MP3STATE* state) {
    if (frame == nullptr || available < 4) {
        return 0;
    }
    const uint32_t word = Word(frame);
    const int64_t valid = ValidateChunkHeader(word);
    if (valid <= 0) {
        return static_cast<int>(valid);
    }
    const int version = static_cast<int>((word >> 19) & 3);
    const int layer = static_cast<int>((word >> 17) & 3);
    const int bitRateIndex = static_cast<int>((word >> 12) & 15);
    const int rateIndex = static_cast<int>((word >> 10) & 3);
    const int padding = static_cast<int>((word >> 9) & 1);
    const int mode = static_cast<int>((word >> 6) & 3);
    // Stricter than ValidateChunkHeader: reserved version and layer values and bit rate index 0
    // also fail, since no frame size can be worked out for them.
    if (layer == 0 || bitRateIndex == 0 || bitRateIndex == 15 || version == 1 || rateIndex == 3) {
        return 0;
    }
    int rate = kMpeg1Rates[rateIndex];
    if (version == 2) {
        rate /= 2;
    } else if (version == 0) {
        rate /= 4;
    }
    const bool mpeg1 = version == 3;
    const int bitRate = mpeg1 ? kMpeg1BitRates[bitRateIndex] : kMpeg2BitRates[bitRateIndex];
    // Integer division drops the fraction: 128 kbit/s at 44100 Hz gives 417 bytes, 418 with
    // padding. The other versions hold half the samples, so 64 kbit/s at 22050 Hz gives 417,
    // halved to 208.
    int size = 144000 * bitRate / rate;
    if (!mpeg1) {
        size /= 2;
    }
    size += padding;
    if (state != nullptr) {
        state->version = version;
        state->bitRate = bitRate;
        state->sampleRate = rate;
        state->channels = mode == 3 ? 1 : 2;
        state->samplesPerFrame = mpeg1 ? 1152 : 576;
        state->frameSize = size;
    }
    return size;
}

// Seven bits count in each size byte: 00 00 02 01 means 2 x 128 + 1 = 257, so 267 with the header.
// The caller must have checked that ten bytes exist.
uint32_t skipID3Tag(const uint8_t* tag) {
    return 10u + ((tag[6] & 0x7Fu) << 21 | (tag[7] & 0x7Fu) << 14 | (tag[8] & 0x7Fu) << 7 |
                  (tag[9] & 0x7Fu));
}

const char* ParsePcmHeader(const uint8_t* data, uint32_t size, bool aiff, PcmHeader* header) {
    if (data == nullptr || header == nullptr) {
        return "no data";
    }
    const char* problem = aiff ? ParseAiff(data, size, header) : ParseWave(data, size, header);
    return problem != nullptr ? problem : CheckHeader(*header);
}

const char* LocateMp3Frames(const uint8_t* data, uint32_t size, const uint8_t** startOut,
                            const uint8_t** endOut, MP3STATE* state) {
    if (data == nullptr) {
        return "no data";
    }
    const uint8_t* start = data;
    const uint8_t* end = data + size;
    // Fewer than four bytes get the same code as "TAG", which ends below as no frames.
    int64_t kind = end - start >= 4 ? ValidateChunkHeader(Word(start)) : -1;
    if (kind == -2) {
        // The length test must come first, because skipID3Tag reads up to the tenth byte.
        if (end - start < 10 || skipID3Tag(start) > static_cast<uint64_t>(end - start)) {
            return "an ID3 tag longer than the data";
        }
        start += skipID3Tag(start);
        kind = end - start >= 4 ? ValidateChunkHeader(Word(start)) : -1;
    } else if (kind == -3) {
        const uint8_t* frames = nullptr;
        const uint8_t* stop = nullptr;
        if (!FindRiffFrames(start, end, &frames, &stop)) {
            return "a RIFF file that is not MPEG audio";
        }
        // Both ends move, so chunks behind "data" are not taken for frames.
        start = frames;
        end = stop;
        kind = end - start >= 4 ? ValidateChunkHeader(Word(start)) : -1;
    }
    if (kind == -1) {
        return "no frames";
    }
    // A result up to 4 covers tag codes, unusable words and frames no longer than their own
    // header.
    if (parseLayer3(start, static_cast<uint32_t>(end - start), state) <= 4) {
        start = FindSyncHeader(start, static_cast<uint32_t>(end - start));
        if (start == nullptr ||
            parseLayer3(start, static_cast<uint32_t>(end - start), state) <= 4) {
            return "no frame header";
        }
    }
    *startOut = start;
    *endOut = end;
    return nullptr;
}

// Stops at a tag code as well as at a sync word, so the caller has to parse the hit again before
// using it.
const uint8_t* FindSyncHeader(const uint8_t* data, uint32_t size) {
    if (data == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i + 4 <= size; ++i) {
        if (ValidateChunkHeader(Word(data + i)) != 0) {
            return data + i;
        }
    }
    return nullptr;
}

}  // namespace Aur9
