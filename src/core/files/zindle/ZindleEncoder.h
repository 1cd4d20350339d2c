#pragma once

// The encoder loop shared by the codec library's encoder and the
// level-table encoder: they differ only in how earlier positions are found
// (the match finder), not in the commands they choose or write.

#include <cstddef>
#include <cstdint>

namespace qz::core::codec {

// Output of an encoder: counts only when there is no destination, and never
// writes past the capacity (it then reports overflow).
class ZindleWriter {
public:
    ZindleWriter(uint8_t* destination, size_t capacity)
        : mpDestination(destination), mCapacity(capacity) {}

    void Put(uint8_t byte) {
        if (mpDestination != nullptr) {
            if (mSize >= mCapacity) {
                mOverflow = true;
                return;
            }
            mpDestination[mSize] = byte;
        }
        ++mSize;
    }
    void Put(const uint8_t* bytes, size_t count) {
        for (size_t index = 0; index < count; ++index) {
            Put(bytes[index]);
        }
    }
    size_t Size() const { return mSize; }
    bool Overflow() const { return mOverflow; }

private:
    uint8_t* mpDestination;
    size_t mCapacity;
    size_t mSize = 0;
    bool mOverflow = false;
};

struct ZindleMatch {
    uint32_t length = 2;    // bytes covered
    uint32_t size = 2;      // bytes of the command
    uint32_t distance = 0;  // p - 1 - candidate
};

// The command size of a copy: 2 bytes for near short copies, 3 for copies
// within 16 KiB of up to 67 bytes, 4 otherwise.
inline uint32_t ZindleCommandSize(uint32_t distance, uint32_t length) {
    if (distance < 1024 && length <= 10) {
        return 2;
    }
    if (distance < 16384 && length <= 67) {
        return 3;
    }
    return 4;
}

// Measures a candidate and keeps it when it saves more than the best so far.
// Returns true when the longest possible match was reached.
inline bool ZindleConsider(const uint8_t* data, size_t position, size_t candidate,
                           uint32_t maxLength, ZindleMatch& best) {
    if (data[candidate + best.length] != data[position + best.length]) {
        return false;
    }
    uint32_t length = 0;
    while (length < maxLength && data[candidate + length] == data[position + length]) {
        ++length;
    }
    if (length <= best.length) {
        return false;
    }
    const auto distance = static_cast<uint32_t>(position - 1 - candidate);
    const uint32_t size = ZindleCommandSize(distance, length);
    if (static_cast<int32_t>(length - size) > static_cast<int32_t>(best.length - best.size)) {
        best.length = length;
        best.size = size;
        best.distance = distance;
    }
    return best.length == 1028;
}

// Writes the header: 0x10FB with a 3-byte size, or 0x90FB with a 4-byte size
// for inputs of 16 MiB or more.
void WriteZindleHeader(ZindleWriter& writer, size_t size);
// Writes literal runs of multiples of 4 (at most 112) while more than 3
// literals are pending; returns the 0-3 left.
size_t WriteZindleLiteralRuns(ZindleWriter& writer, const uint8_t* literals, size_t count);
// A copy command carrying 0-3 literals.
void WriteZindleCopy(ZindleWriter& writer, const uint8_t* literals, uint32_t literalCount,
                     const ZindleMatch& match);
// The last literals and the end command.
void WriteZindleEnd(ZindleWriter& writer, const uint8_t* literals, size_t count);

// The encoder loop over a match finder with:
//   uint32_t MaxLength() const;
//   ZindleMatch Find(size_t position, uint32_t maxLength);
//   void Insert(size_t position);                    // a literal position
//   void InsertMatch(size_t position, uint32_t length);
template <class Finder>
void EncodeZindle(const uint8_t* data, size_t size, ZindleWriter& writer, Finder& finder) {
    WriteZindleHeader(writer, size);
    size_t position = 0;
    size_t literalStart = 0;
    while (size >= 4 && position <= size - 4) {
        const size_t remaining = size - 4 - position;
        const uint32_t maxLength =
            static_cast<uint32_t>(remaining < finder.MaxLength() ? remaining : finder.MaxLength());
        const ZindleMatch match = finder.Find(position, maxLength);
        if (match.length > match.size) {
            const size_t left =
                WriteZindleLiteralRuns(writer, data + literalStart, position - literalStart);
            WriteZindleCopy(writer, data + position - left, static_cast<uint32_t>(left), match);
            finder.InsertMatch(position, match.length);
            position += match.length;
            literalStart = position;
        } else {
            finder.Insert(position);
            ++position;
        }
    }
    WriteZindleEnd(writer, data + literalStart, size - literalStart);
}

}  // namespace qz::core::codec
