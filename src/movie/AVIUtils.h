#pragma once

// The RIFF/AVI records the AVI parser reads, their four- and two-character
// codes, and bounded readers that convert every field from little-endian.

#include <cstdint>

#include "movie/CCUtils.h"

namespace qz::movie::AVIUtils {

inline constexpr uint32_t FCC_RIFF = CCUtils::MakeFOURCC('R', 'I', 'F', 'F');
inline constexpr uint32_t FCC_AVI = CCUtils::MakeFOURCC('A', 'V', 'I', ' ');
inline constexpr uint32_t FCC_AVIX = CCUtils::MakeFOURCC('A', 'V', 'I', 'X');
inline constexpr uint32_t FCC_LIST = CCUtils::MakeFOURCC('L', 'I', 'S', 'T');
inline constexpr uint32_t FCC_hdrl = CCUtils::MakeFOURCC('h', 'd', 'r', 'l');
inline constexpr uint32_t FCC_avih = CCUtils::MakeFOURCC('a', 'v', 'i', 'h');
inline constexpr uint32_t FCC_strl = CCUtils::MakeFOURCC('s', 't', 'r', 'l');
inline constexpr uint32_t FCC_strh = CCUtils::MakeFOURCC('s', 't', 'r', 'h');
inline constexpr uint32_t FCC_strf = CCUtils::MakeFOURCC('s', 't', 'r', 'f');
inline constexpr uint32_t FCC_JUNK = CCUtils::MakeFOURCC('J', 'U', 'N', 'K');
inline constexpr uint32_t FCC_movi = CCUtils::MakeFOURCC('m', 'o', 'v', 'i');
inline constexpr uint32_t FCC_vids = CCUtils::MakeFOURCC('v', 'i', 'd', 's');
inline constexpr uint32_t FCC_auds = CCUtils::MakeFOURCC('a', 'u', 'd', 's');
inline constexpr uint32_t FCC_txts = CCUtils::MakeFOURCC('t', 'x', 't', 's');
inline constexpr uint32_t FCC_idx1 = CCUtils::MakeFOURCC('i', 'd', 'x', '1');

// A movie chunk id is two stream digits and one of these types (its upper
// 16 bits as a little-endian value).
inline constexpr uint16_t TCC_chunkTypeDIBbits = CCUtils::MakeTWOCC('d', 'b');
inline constexpr uint16_t TCC_chunkTypeDIBcompressed = CCUtils::MakeTWOCC('d', 'c');
inline constexpr uint16_t TCC_chunkTypePALchange = CCUtils::MakeTWOCC('p', 'c');
inline constexpr uint16_t TCC_chunkTypeWAVEbytes = CCUtils::MakeTWOCC('w', 'b');

inline constexpr uint32_t kAVIHeaderSize = 56;
inline constexpr uint32_t kAVIStreamHeaderSize = 56;
inline constexpr uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr uint32_t kWaveFormatExSize = 16;

struct AVIHeader {
    uint32_t microSecPerFrame = 0;
    uint32_t maxBytesPerSec = 0;
    uint32_t paddingGranularity = 0;
    uint32_t flags = 0;
    uint32_t totalFrames = 0;
    uint32_t initialFrames = 0;
    uint32_t streams = 0;
    uint32_t suggestedBufferSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t reserved[4] = {};
};

struct AVIStreamHeader {
    uint32_t type = 0;
    uint32_t handler = 0;
    uint32_t flags = 0;
    uint16_t priority = 0;
    uint16_t language = 0;
    uint32_t initialFrames = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t suggestedBufferSize = 0;
    uint32_t quality = 0;
    uint32_t sampleSize = 0;
    uint16_t frame[4] = {};
};

struct BitmapInfoHeader {
    uint32_t size = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t xPelsPerMeter = 0;
    uint32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

struct WaveFormatEx {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

// Each is false when fewer bytes than its record remain; otherwise it reads
// and advances the cursor.
bool ReadAVIHeader(const uint8_t*& cursor, uint32_t& remaining, AVIHeader& header);
bool ReadAVIStreamHeader(const uint8_t*& cursor, uint32_t& remaining, AVIStreamHeader& header);
bool ReadBitmapInfoHeader(const uint8_t*& cursor, uint32_t& remaining, BitmapInfoHeader& header);
// False unless `remaining` holds the chunk and the chunk holds the 16 fixed
// bytes; copies as many extra bytes as both the record and the buffer allow,
// then moves the cursor to the chunk's end.
bool ReadWaveFormatEx(const uint8_t*& cursor, uint32_t& remaining, uint32_t chunkSize,
                      WaveFormatEx& format, uint8_t* extra, uint32_t extraSize);

}  // namespace qz::movie::AVIUtils
