#include "core/files/big/Big.h"

#include "core/files/ByteOrder.h"

namespace qz::core {

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

size_t BoundedLength(const char* text, size_t limit) {
    size_t length = 0;
    while (length <= limit && text[length] != '\0') {
        ++length;
    }
    return length;
}

}  // namespace

Big::Big(const void* image, uint64_t archiveSize, const void* header, uint32_t headerSize) {
    SetFile(image, archiveSize, header, headerSize);
}

void Big::SetFile(const void* image, uint64_t archiveSize, const void* header,
                  uint32_t headerSize) {
    mpImage = static_cast<const uint8_t*>(image);
    mArchiveSize = archiveSize;
    if (header != nullptr) {
        mpHeader = static_cast<const uint8_t*>(header);
        mHeaderImageSize = headerSize;
    } else {
        mpHeader = mpImage;
        mHeaderImageSize =
            archiveSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(archiveSize);
    }
    Analyse();
}

int Big::GetHeaderType(const void* bytes, size_t available) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (bytes == nullptr || available < 4) {
        return kKindNone;
    }
    if (b[0] == 'V' && b[1] == 'i' && b[2] == 'v' && b[3] == '4') {
        return kKindViv4;
    }
    if (b[0] == 'B' && b[1] == 'I' && b[2] == 'G') {
        return kKindBig;
    }
    if (b[0] == 0xC0 && b[1] == 0xFB) {
        return kKindC0FB;
    }
    return kKindNone;
}

uint32_t Big::GetHeaderSize(const void* bytes, size_t available) {
    switch (GetHeaderType(bytes, available)) {
        case kKindBig:
        case kKindViv4:
            return available >= 16 ? JX::Endian::big_get(static_cast<const uint8_t*>(bytes) + 12, 4)
                                   : 0;
        case kKindC0FB:
            return JX::Endian::big_get(static_cast<const uint8_t*>(bytes) + 2, 2) + 4;
        default:
            return 0;
    }
}

uint32_t Big::GetDJB2HashBigEndian(const char* name, uint32_t seed) {
    uint32_t hash = seed;
    for (const char* at = name; *at != '\0'; ++at) {
        hash = hash * 33u + static_cast<unsigned char>(*at);
    }
    return hash;
}

void Big::Analyse() {
    mValid = false;
    mCount = 0;
    mVersion = 0;
    mHasTrailer = false;
    mKind = GetHeaderType(mpHeader, mHeaderImageSize);
    mHeaderSize = GetHeaderSize(mpHeader, mHeaderImageSize);
    if (mKind == kKindNone || mHeaderSize < FirstEntry() || mHeaderSize > mHeaderImageSize) {
        mKind = mKind == kKindNone ? kKindNone : mKind;
        mHeaderSize = mKind == kKindNone ? 0 : mHeaderSize;
        return;
    }
    mEntryEnd = mHeaderSize;
    if (mKind == kKindViv4) {
        mCount = JX::Endian::big_get(mpHeader + 8, 4);
        mValid = mCount <= (mHeaderSize - 16) / 16;
        for (uint32_t index = 0; mValid && index < mCount; ++index) {
            const uint8_t* entry = mpHeader + 16 + index * 16;
            const uint64_t offset = JX::Endian::big_get(entry, 4);
            const uint64_t stored = JX::Endian::big_get(entry + 4, 4);
            mValid = FitsArchive(offset, stored);
        }
        return;
    }
    if (mKind == kKindBig) {
        const uint8_t widthCharacter = mpHeader[3];
        mOffsetWidth = widthCharacter == 'F' ? 4 : static_cast<uint32_t>(widthCharacter - '0');
        if (widthCharacter < '1' || (widthCharacter > '8' && widthCharacter != 'F')) {
            return;
        }
        mCount = JX::Endian::big_get(mpHeader + 8, 4);
    } else {
        mOffsetWidth = 3;
        mCount = JX::Endian::big_get(mpHeader + 4, 2);
    }
    // A version trailer: a letter and three digits in the last 8 bytes.
    if (mHeaderSize >= FirstEntry() + 8) {
        const uint8_t* trailer = mpHeader + mHeaderSize - 8;
        if (IsLetter(trailer[0]) && IsDigit(trailer[1]) && IsDigit(trailer[2]) &&
            IsDigit(trailer[3])) {
            mHasTrailer = true;
            mVersion = (trailer[1] - '0') * 100 + (trailer[2] - '0') * 10 + (trailer[3] - '0');
            mEntryEnd = mHeaderSize - 8;
        }
    }
    // Every declared entry must lie in the entry region.
    uint32_t at = FirstEntry();
    for (uint32_t index = 0; index < mCount; ++index) {
        Entry entry;
        if (!ReadEntry(at, entry) || !FitsArchive(entry.offset, entry.size)) {
            return;
        }
        at = entry.next;
    }
    mValid = true;
}

bool Big::FitsArchive(uint64_t offset, uint64_t size) const {
    // Compared without a sum: an offset field eight bytes wide can hold a
    // value whose sum with the size wraps around to a small number.
    return offset <= mArchiveSize && size <= mArchiveSize - offset;
}

bool Big::ReadEntry(uint32_t at, Entry& entry) const {
    const uint32_t sizeWidth = mOffsetWidth < 4 ? mOffsetWidth : 4;
    const uint32_t fields = mOffsetWidth + sizeWidth;
    if (at < FirstEntry() || at > mEntryEnd || mEntryEnd - at < fields + 1) {
        return false;
    }
    entry.at = at;
    entry.offset = JX::Endian::big_get64(mpHeader + at, mOffsetWidth);
    entry.size = JX::Endian::big_get(mpHeader + at + mOffsetWidth, sizeWidth);
    const uint32_t nameAt = at + fields;
    uint32_t length = 0;
    while (nameAt + length < mEntryEnd && mpHeader[nameAt + length] != 0) {
        ++length;
    }
    if (nameAt + length >= mEntryEnd) {
        return false;  // no terminator inside the entry region
    }
    entry.name = reinterpret_cast<const char*>(mpHeader + nameAt);
    entry.nameLength = length;
    entry.next = nameAt + length + 1;
    return true;
}

bool Big::IsValid() const {
    return mValid;
}

int Big::GetCount() const {
    return mValid ? static_cast<int>(mCount) : 0;
}

const char* Big::LocateEntry(const char* name, int index, uint64_t* offset, uint32_t* size,
                             uint32_t* cursor, int* cursorIndex) const {
    if (offset != nullptr) {
        *offset = 0;
    }
    if (size != nullptr) {
        *size = 0;
    }
    if (!mValid || (mKind != kKindBig && mKind != kKindC0FB)) {
        return nullptr;
    }
    size_t nameLength = 0;
    if (name != nullptr) {
        nameLength = BoundedLength(name, kMaxNameLength);
        if (nameLength > kMaxNameLength) {
            return nullptr;
        }
    } else if (index < 0 || static_cast<uint32_t>(index) >= mCount) {
        return nullptr;
    }
    uint32_t at = FirstEntry();
    int position = 0;
    if (name == nullptr && cursor != nullptr && cursorIndex != nullptr && *cursorIndex > 0 &&
        *cursorIndex <= index) {
        at = *cursor;
        position = *cursorIndex;
    }
    for (; static_cast<uint32_t>(position) < mCount; ++position) {
        Entry entry;
        if (!ReadEntry(at, entry)) {
            return nullptr;
        }
        bool match = false;
        if (name != nullptr) {
            match = entry.nameLength == nameLength;
            for (size_t c = 0; match && c < nameLength; ++c) {
                match = FoldAscii(entry.name[c]) == FoldAscii(name[c]);
            }
        } else {
            match = position == index;
        }
        if (match) {
            if (offset != nullptr) {
                *offset = entry.offset;
            }
            if (size != nullptr) {
                *size = entry.size;
            }
            if (cursor != nullptr && cursorIndex != nullptr) {
                *cursor = entry.at;
                *cursorIndex = position;
            }
            return entry.name;
        }
        at = entry.next;
    }
    return nullptr;
}

bool Big::FindFileByHash(uint32_t hash, uint64_t* offset, uint32_t* size, uint32_t* storedSize,
                         int* index) const {
    const int start = index != nullptr && *index > 0 ? *index : 0;
    if (mValid && mKind == kKindViv4) {
        for (uint32_t at = static_cast<uint32_t>(start); at < mCount; ++at) {
            const uint8_t* entry = mpHeader + 16 + at * 16;
            if (JX::Endian::big_get(entry + 12, 4) != hash) {
                continue;
            }
            const uint32_t stored = JX::Endian::big_get(entry + 4, 4);
            const uint32_t decompressed = JX::Endian::big_get(entry + 8, 4);
            if (offset != nullptr) {
                *offset = JX::Endian::big_get(entry, 4);
            }
            if (size != nullptr) {
                *size = decompressed != 0 ? decompressed : stored;
            }
            if (storedSize != nullptr) {
                *storedSize = stored;
            }
            if (index != nullptr) {
                *index = static_cast<int>(at);
            }
            return true;
        }
    }
    if (offset != nullptr) {
        *offset = 0;
    }
    if (size != nullptr) {
        *size = 0;
    }
    if (storedSize != nullptr) {
        *storedSize = 0;
    }
    if (index != nullptr) {
        *index = -1;
    }
    return false;
}

const void* Big::Locate(const char* name, uint32_t* size) const {
    if (size != nullptr) {
        *size = 0;
    }
    if (mpImage == nullptr || name == nullptr) {
        return nullptr;
    }
    uint64_t offset = 0;
    uint32_t entrySize = 0;
    if (mKind == kKindViv4) {
        uint32_t stored = 0;
        if (!FindFileByHash(GetDJB2HashBigEndian(name, kDJB2Seed), &offset, &entrySize, &stored,
                            nullptr)) {
            return nullptr;
        }
        entrySize = stored;
    } else if (LocateEntry(name, -1, &offset, &entrySize) == nullptr) {
        return nullptr;
    }
    if (offset == 0) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = entrySize;
    }
    return mpImage + offset;
}

int Big::GetDebugInfo(int& version) const {
    version = mHasTrailer ? mVersion : 0;
    return mHasTrailer ? 8 : 0;
}

}  // namespace qz::core
