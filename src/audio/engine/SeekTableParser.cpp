#include "audio/engine/SeekTableParser.h"

#include <algorithm>
#include <cstdint>

#include "core/files/ByteOrder.h"

namespace qz::audio::core {

int Unpack0::UnpackInt32(const void* data, int* value) {
    return UnpackInt32(data, SeekTableParser::kUnbounded, value);
}

int Unpack0::UnpackInt32(const void* data, size_t available, int* value) {
    const u8* b = static_cast<const u8*>(data);
    if (available < 1) {
        return 0;
    }
    const u32 b0 = b[0];
    u32 magnitude = 0;
    u32 sign = 0;
    int used = 0;
    if (b0 == 0xFF) {
        if (available < 5) {
            return 0;
        }
        *value = static_cast<s32>(JX::Endian::big_get(b + 1, 4));
        return 5;
    }
    if (b0 < 0xC0) {
        magnitude = b0 >> 1;
        sign = b0 & 1u;
        used = 1;
    } else if (b0 < 0xF0) {
        if (available < 2) {
            return 0;
        }
        magnitude = ((((b0 & 0x3Fu) << 8) | b[1]) >> 1) + 96u;
        sign = b[1] & 1u;
        used = 2;
    } else if (b0 < 0xFC) {
        if (available < 3) {
            return 0;
        }
        magnitude = ((((b0 & 0x0Fu) << 16) | (u32{b[1]} << 8) | b[2]) >> 1) + 6240u;
        sign = b[2] & 1u;
        used = 3;
    } else {
        if (available < 4) {
            return 0;
        }
        magnitude =
            ((((b0 & 0x03u) << 24) | (u32{b[1]} << 16) | (u32{b[2]} << 8) | b[3]) >> 1) + 399456u;
        sign = b[3] & 1u;
        used = 4;
    }
    *value = sign != 0 ? -static_cast<s32>(magnitude) - 1 : static_cast<s32>(magnitude);
    return used;
}

int PackedColumnReader::ReadInt() {
    int value = 0;
    const int used = Unpack0::UnpackInt32(mpCursor->mpData, mpCursor->mLeft, &value);
    if (used == 0) {
        mpCursor->mOverrun = true;
        mpCursor->mLeft = 0;
        return 0;
    }
    mpCursor->mpData += used;
    if (mpCursor->mLeft != SeekTableParser::kUnbounded) {
        mpCursor->mLeft -= static_cast<size_t>(used);
    }
    return value;
}

void PackedColumnReader::ReadSymbol() {
    // Deltas wrap as the console's adds do.
    mValue = static_cast<s32>(static_cast<u32>(mValue) + static_cast<u32>(ReadInt()));
}

int PackedColumnReader::GetNextValue() {
    if (mLeft <= 0) {
        const int h = ReadInt();
        if (h >= 0) {
            mRepeat = true;
            mLeft = int64_t{h} + 1;
            ReadSymbol();
        } else {
            mRepeat = false;
            mLeft = 1 - int64_t{h};
        }
    }
    if (!mRepeat) {
        ReadSymbol();
    }
    --mLeft;
    return mValue;
}

namespace {

using TableHeader = SeekTableParser::Header;

bool ParseHeader(const u8* table, size_t bytes, TableHeader* header) {
    if (bytes < 8) {
        return false;
    }
    header->mVersion = table[0];
    header->mSeekDataFormat = table[1] & 0x0Fu;
    header->mSectionType = table[1] >> 4;
    header->mPreroll = static_cast<u16>(JX::Endian::big_get(table + 2, 2));
    if (header->mVersion == 0) {
        header->mSeekDataOffset = JX::Endian::big_get(table + 4, 4);
        header->mSectionOffset = 8;
    } else if (header->mVersion == 1) {
        if (bytes < 12) {
            return false;
        }
        header->mSectionOffset = JX::Endian::big_get(table + 4, 4);
        header->mSeekDataOffset = JX::Endian::big_get(table + 8, 4);
    } else {
        return false;
    }
    if (header->mSectionType > 1) {
        return false;
    }
    return header->mSectionOffset <= bytes && header->mSeekDataOffset <= bytes;
}

}  // namespace

bool SeekTableParser::RecordReader::Open(const void* table, size_t bytes) {
    const u8* data = static_cast<const u8*>(table);
    if (data == nullptr || !ParseHeader(data, bytes, &mHeader)) {
        return false;
    }
    mRaw = mHeader.mSectionType == 0;
    mReader = PackedTableReader{};
    mReader.mCursor.mpData = data + mHeader.mSectionOffset;
    mReader.mCursor.mLeft = bytes == kUnbounded ? bytes : bytes - mHeader.mSectionOffset;
    for (PackedColumnReader& column : mReader.mColumns) {
        column.mpCursor = &mReader.mCursor;
    }
    return true;
}

bool SeekTableParser::RecordReader::Next(ChunkInfo* info) {
    SeekByteCursor& cursor = mReader.mCursor;
    if (mRaw) {
        if (cursor.mLeft < 16) {
            return false;
        }
        info->mFileBytes = static_cast<s32>(JX::Endian::big_get(cursor.mpData, 4));
        info->mSeekDataBytes = static_cast<s32>(JX::Endian::big_get(cursor.mpData + 4, 4));
        info->mSamples = static_cast<s32>(JX::Endian::big_get(cursor.mpData + 8, 4));
        info->mResetPoint = static_cast<s32>(JX::Endian::big_get(cursor.mpData + 12, 4));
        cursor.mpData += 16;
        if (cursor.mLeft != kUnbounded) {
            cursor.mLeft -= 16;
        }
        return true;
    }
    info->mFileBytes = mReader.mColumns[0].GetNextValue();
    info->mSeekDataBytes = mReader.mColumns[1].GetNextValue();
    info->mSamples = mReader.mColumns[2].GetNextValue();
    info->mResetPoint = mReader.mColumns[3].GetNextValue();
    return !cursor.mOverrun;
}

namespace {

// A table of more records than this is taken as broken: a packed repeat run
// can describe billions of empty records in a few bytes.
constexpr int kMaxRecords = 1 << 20;

bool FitsS32(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

const u8* SeekTableParser::ParseHeaderData(const void* table) {
    const u8* bytes = static_cast<const u8*>(table);
    return bytes != nullptr && bytes[0] == 1 ? bytes + 12 : nullptr;
}

bool SeekTableParser::Parse(Result* result, const void* table, int position, size_t bytes) {
    *result = Result{};
    const u8* data = static_cast<const u8*>(table);
    TableHeader header;
    if (data == nullptr || !ParseHeader(data, bytes, &header)) {
        return false;
    }
    Result found;
    found.mSeekDataFormat = header.mSeekDataFormat;
    found.mPreroll = header.mPreroll;
    found.mpHeaderData = header.mVersion == 1 ? data + 12 : nullptr;
    const u8* area = header.mSeekDataOffset != 0 ? data + header.mSeekDataOffset : nullptr;

    const int64_t target = std::max<int64_t>(int64_t{position} - header.mPreroll, 0);
    int64_t start = 0;
    int64_t fileOffset = 0;
    int64_t seekOffset = 0;
    RecordReader walker;
    walker.Open(data, bytes);
    for (int record = 0;; ++record) {
        ChunkInfo info;
        if (record == kMaxRecords || !walker.Next(&info) || info.mSamples < 0 ||
            info.mFileBytes < 0 || info.mSeekDataBytes < 0) {
            return false;
        }
        if ((start <= target && target < start + info.mSamples) || info.mResetPoint == 1) {
            if (!FitsS32(start) || !FitsS32(fileOffset)) {
                return false;
            }
            found.mpSeekData = nullptr;
            if (info.mSeekDataBytes != 0 && area != nullptr) {
                const size_t areaOffset = header.mSeekDataOffset;
                if (bytes != kUnbounded &&
                    (static_cast<u64>(seekOffset) > bytes - areaOffset ||
                     static_cast<u64>(info.mSeekDataBytes) >
                         bytes - areaOffset - static_cast<size_t>(seekOffset))) {
                    return false;
                }
                found.mpSeekData = area + seekOffset;
            }
            found.mChunkStart = static_cast<s32>(start);
            found.mPrerollUsed =
                static_cast<s32>(std::min<int64_t>(header.mPreroll, int64_t{position} - start));
            found.mSkip = static_cast<s32>(int64_t{position} - found.mPrerollUsed - start);
            found.mFileOffset = static_cast<s32>(fileOffset);
            found.mResetPoint = info.mResetPoint == 1 ? 1 : 0;
        }
        if (position < start + info.mSamples) {
            *result = found;
            return true;
        }
        start += info.mSamples;
        fileOffset += info.mFileBytes;
        seekOffset += info.mSeekDataBytes;
        if (!FitsS32(start) || !FitsS32(fileOffset) || !FitsS32(seekOffset)) {
            return false;
        }
    }
}

bool SeekTableParser::Validate(const void* table, size_t bytes) {
    const u8* data = static_cast<const u8*>(table);
    TableHeader header;
    if (data == nullptr || bytes == kUnbounded || !ParseHeader(data, bytes, &header)) {
        return false;
    }
    if (header.mVersion == 1 && bytes < 12) {
        return false;
    }
    RecordReader walker;
    walker.Open(data, bytes);
    int64_t seekBytes = 0;
    for (int record = 0;; ++record) {
        ChunkInfo info;
        if (record == kMaxRecords || !walker.Next(&info) || info.mFileBytes < 0 ||
            info.mSeekDataBytes < 0) {
            return false;
        }
        if (info.mSamples < 0) {
            break;
        }
        seekBytes += info.mSeekDataBytes;
        if (seekBytes > INT32_MAX) {
            return false;
        }
    }
    return seekBytes == 0 || (header.mSeekDataOffset != 0 &&
                              static_cast<u64>(seekBytes) <= bytes - header.mSeekDataOffset);
}

}  // namespace qz::audio::core
