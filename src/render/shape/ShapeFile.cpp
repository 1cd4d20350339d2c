/*
 * Finds the entries of several container formats in an image held in memory. The first word picks
 * the kind, and the kind decides where the count and the directory records lie. GetEntry works out
 * each range in 64 bits and hands it over only if it lies wholly inside the image. The view does
 * not copy the image, which must outlive it and any name pointing into it. Names built in mName
 * share one buffer, so a caller must copy one before asking for the next.
 */
#include "render/shape/ShapeFile.h"

#include <cstdio>
#include <cstring>

#include "core/files/ByteOrder.h"

namespace KilnShape {

namespace {

// Packs three characters into the low 24 bits, to match a magic word shifted right by 8: 'S', 'h',
// 'p' gives 0x536870.
constexpr uint32_t Id3(char a, char b, char c) {
    return JX::Endian::make_id32(static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                 static_cast<unsigned char>(c), 0) >>
           8;
}

uint32_t LittleEndian32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, as a byte of 128 or more shifted by 24
    // would not fit a signed int. Reading bytewise also makes alignment irrelevant.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint32_t kRiffList = JX::Endian::make_id32('L', 'I', 'S', 'T');

}  // namespace

int GetEntryType(int magic) {
    switch (static_cast<uint32_t>(magic) >> 8) {
        case Id3('S', 'h', 'p'):
            return kShapeFileShp;
        case Id3('S', 's', 'f'):
            return kShapeFileSsf;
        case Id3('F', 'n', 't'):
            return kShapeFileFnt;
        case Id3('R', 'I', 'F'):
            return kShapeFileRiff;
        case Id3('S', 'H', 'P'):
            return kShapeFileShpUpper;
        case Id3('B', 'i', 'g'):
            return kShapeFileBig;
        default:
            return kShapeFileUnknown;
    }
}

unsigned int GetFieldM(const unsigned char* bytes) {
    return JX::Endian::big_get(bytes, 4);
}

unsigned int GetFieldI(const char* bytes) {
    return LittleEndian32(reinterpret_cast<const unsigned char*>(bytes));
}

ShapeFile::ShapeFile(const void* image, int size)
    : mImage(static_cast<const unsigned char*>(image)),
      mSize(image != nullptr && size > 0 ? size : 0) {}

bool ShapeFile::Inside(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset <= mSize && length <= mSize - offset;
}

int ShapeFile::GetKind() const {
    if (!Inside(0, 4)) {
        return kShapeFileUnknown;
    }
    return GetEntryType(static_cast<int>(GetFieldM(mImage)));
}

int ShapeFile::GetEntryCount() const {
    int64_t count = 0;
    switch (GetKind()) {
        case kShapeFileShp:
        case kShapeFileShpUpper:
        case kShapeFileBig:
            count = Inside(8, 4) ? GetFieldM(mImage + 8) : 0;
            break;
        case kShapeFileSsf:
        case kShapeFileFnt:
            count = 1;
            break;
        case kShapeFileRiff:
            count = Inside(48, 4) ? LittleEndian32(mImage + 48) : 0;
            break;
        default:
            break;
    }
    // The count is only what the directory claims, capped to fit an int: 0xFFFFFFFF becomes
    // 2147483647. GetEntry still checks the record itself.
    return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

void ShapeFile::GetEntry(int i, int& offset, int& size, const char*& name) const {
    // Cleared first, so each early return below leaves the empty result.
    offset = 0;
    size = 0;
    name = nullptr;
    if (i < 0 || i >= GetEntryCount()) {
        return;
    }
    int64_t start = 0;
    int64_t length = 0;
    const char* entryName = nullptr;
    switch (GetKind()) {
        case kShapeFileShp:
            GetShpEntry(i, start, length, entryName);
            break;
        case kShapeFileSsf:
            if (!Inside(4, 4)) {
                return;
            }
            start = 8;
            // The word at 4 counts the 8 header bytes too: 100 gives a length of 92. A value below
            // 8 gives a negative length, which the final Inside check refuses.
            length = int64_t{LittleEndian32(mImage + 4)} - 8;
            break;
        case kShapeFileFnt:
            if (!Inside(48, 4) || !Inside(4, 4)) {
                return;
            }
            start = GetFieldM(mImage + 48);
            length = int64_t{LittleEndian32(mImage + 4)} - start;
            break;
        case kShapeFileRiff: {
            int o = 0, s = 0;
            GetRiffEntry(i, o, s);
            start = o;
            length = s;
            break;
        }
        case kShapeFileShpUpper: {
            // These 8-byte records hold a four-character name and an offset but no size, so an
            // entry runs to the start of the next one, and the last to the file size at 4. Offsets
            // 64 and 192 make the first entry 128 bytes long.
            const int64_t record = 16 + int64_t{i} * 8;
            if (!Inside(record, 8)) {
                return;
            }
            start = GetFieldM(mImage + record + 4);
            const int64_t next = record + 8;
            const bool last = i + 1 >= GetEntryCount();
            if (!last && !Inside(next, 8)) {
                return;
            }
            const int64_t end = last ? (Inside(4, 4) ? int64_t{LittleEndian32(mImage + 4)} : 0)
                                     : int64_t{GetFieldM(mImage + next + 4)};
            length = end - start;
            std::memcpy(mName, mImage + record, 4);
            mName[4] = '\0';
            entryName = mName;
            break;
        }
        case kShapeFileBig: {
            const int64_t record = 16 + int64_t{i} * 12;
            if (!Inside(record, 12)) {
                return;
            }
            start = GetFieldM(mImage + record);
            length = GetFieldM(mImage + record + 4);
            // Eight hex digits and the NUL take 9 of the buffer's 12 bytes.
            std::snprintf(mName, sizeof mName, "%08x", GetFieldM(mImage + record + 8));
            entryName = mName;
            break;
        }
        default:
            return;
    }
    // Once this passes, both values are at most mSize, so the casts to int lose nothing.
    if (!Inside(start, length)) {
        return;
    }
    offset = static_cast<int>(start);
    size = static_cast<int>(length);
    name = entryName;
}

// Records vary in length, so entry i is reached only by walking from the first. A record at 16
// named "abc" takes 8 + 3 + 1 = 12 bytes, putting the next at 28. If the walk runs off the image,
// the outputs keep the caller's values.
void ShapeFile::GetShpEntry(int i, int64_t& offset, int64_t& size, const char*& name) const {
    int64_t record = 16;
    for (int index = 0;; ++index) {
        // Two words and at least one name byte must fit, which also gives memchr a length of 1 or
        // more.
        if (!Inside(record, 9)) {
            return;
        }
        const auto* text = reinterpret_cast<const char*>(mImage + record + 8);
        const void* nul = std::memchr(text, 0, static_cast<size_t>(mSize - (record + 8)));
        if (nul == nullptr) {
            return;
        }
        if (index == i) {
            offset = GetFieldM(mImage + record);
            size = GetFieldM(mImage + record + 4);
            name = text;
            return;
        }
        record += 8 + (static_cast<const char*>(nul) - text) + 1;
    }
}

void ShapeFile::GetRiffEntry(int i, int& offset, int& size) const {
    if (!Inside(4, 4)) {
        return;
    }
    const int64_t end = LittleEndian32(mImage + 4);
    int64_t position = 12;
    int found = 0;
    while (position < end && Inside(position, 8)) {
        const uint32_t id = GetFieldM(mImage + position);
        const int64_t length = LittleEndian32(mImage + position + 4);
        if (id == kRiffList) {
            // Step into the list: over its header and its list type only.
            position += 12;
            continue;
        }
        // Chunks start at even positions, so a length of 5 takes 6 bytes; the size reported
        // includes that padding.
        const int64_t padded = (length + 1) & ~int64_t{1};
        // Only the first two id characters are compared, so "00dc" and "00wb" both count as
        // entries.
        if ((id >> 16) == (uint32_t{'0'} << 8 | '0')) {
            if (found == i) {
                if (padded <= INT32_MAX && position + 8 <= INT32_MAX) {
                    offset = static_cast<int>(position + 8);
                    size = static_cast<int>(padded);
                }
                return;
            }
            ++found;
        }
        position += 8 + padded;
    }
}

}  // namespace KilnShape

void VKSHAPE_name(const KilnShape::ShapeFile& file, int index, char* output, int length) {
    if (output == nullptr || length < 0) {
        return;
    }
    int offset = 0;
    int size = 0;
    const char* name = nullptr;
    file.GetEntry(index, offset, size, name);
    int copied = 0;
    if (name != nullptr) {
        while (copied < length && name[copied] != '\0') {
            output[copied] = name[copied];
            ++copied;
        }
    }
    // Clears the rest of the buffer along with the final NUL: with length 8 and "abc", six zeros
    // fill output[3] to output[8].
    std::memset(output + copied, 0, static_cast<size_t>(length - copied) + 1);
}
