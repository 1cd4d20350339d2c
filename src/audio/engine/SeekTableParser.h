#pragma once

// Seek tables: map a start position in samples to the chunk to start from,
// its byte offset in the stream and the decoder's seek data there. Records
// are stored raw (four big-endian words each) or as four delta-coded packed
// columns of variable-length integers.

#include <cstddef>

#include "audio/engine/Types.h"

namespace qz::audio::core {

// A bounded byte cursor shared by the packed columns.
struct SeekByteCursor {
    const u8* mpData = nullptr;
    size_t mLeft = 0;
    bool mOverrun = false;
};

class Unpack0 {
public:
    // Bytes used (1 to 5), 0 when fewer than needed are left.
    static int UnpackInt32(const void* data, size_t available, int* value);
    static int UnpackInt32(const void* data, int* value);
};

class PackedColumnReader {
public:
    PackedColumnReader() = default;
    explicit PackedColumnReader(SeekByteCursor* cursor) : mpCursor(cursor) {}
    int GetNextValue();
    // Reads one delta and adds it to the current value.
    void ReadSymbol();

    SeekByteCursor* mpCursor = nullptr;
    s32 mValue = 0;
    int64_t mLeft = 0;
    bool mRepeat = false;

private:
    int ReadInt();
};

struct PackedTableReader {
    SeekByteCursor mCursor;
    PackedColumnReader mColumns[4];
};

class SeekTableParser {
public:
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);

    struct ChunkInfo {
        s32 mFileBytes = 0;
        s32 mSeekDataBytes = 0;
        s32 mSamples = 0;
        s32 mResetPoint = 0;
    };

    struct Result {
        const u8* mpHeaderData = nullptr;
        const u8* mpSeekData = nullptr;
        s32 mChunkStart = 0;
        s32 mSkip = 0;
        s32 mPrerollUsed = 0;
        s32 mFileOffset = 0;
        u8 mSeekDataFormat = 0;
        u16 mPreroll = 0;
        u8 mResetPoint = 0;
    };

    struct Header {
        u8 mVersion = 0;
        u8 mSectionType = 0;
        u8 mSeekDataFormat = 0;
        u16 mPreroll = 0;
        u32 mSectionOffset = 0;
        u32 mSeekDataOffset = 0;
    };

    // Reads the records of a table one by one, in stream order (for tools
    // that list them; players use Parse).
    class RecordReader {
    public:
        // False when the header is unusable (see Validate).
        bool Open(const void* table, size_t bytes);
        // False when the records run past the table.
        bool Next(ChunkInfo* info);
        const Header& GetHeader() const { return mHeader; }

    private:
        Header mHeader;
        bool mRaw = true;
        PackedTableReader mReader;
    };

    // Fills `result` for a start position. False (and an all-zero result)
    // for a table of another version or section type, a record list that
    // ends before the position or runs past `bytes`, or offsets outside it:
    // the player then starts from the beginning.
    static bool Parse(Result* result, const void* table, int position, size_t bytes = kUnbounded);
    // The header data of a version-1 table, else null.
    static const u8* ParseHeaderData(const void* table);
    // Whether a loaded table is usable: a known version and section type,
    // every offset inside `bytes` and a record list that ends inside them.
    static bool Validate(const void* table, size_t bytes);
};

}  // namespace qz::audio::core
