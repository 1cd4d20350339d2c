#pragma once

// The reader of BIG archive headers and in-memory archive images. Archives
// come from the disc: every offset, count and name is checked against the
// header and archive sizes before it is used.

#include <cstddef>
#include <cstdint>

namespace qz::core {

class Big {
public:
    enum Kind : int {
        kKindBig = 0,   // "BIG" + offset width
        kKindC0FB = 1,  // first word 0xC0FB
        kKindViv4 = 2,  // "Viv4", members keyed by name hash
        kKindNone = 3,  // not an archive
    };
    // Longer member names are never found.
    static constexpr uint32_t kMaxNameLength = 255;
    // The bytes GetHeaderType and GetHeaderSize look at.
    static constexpr uint32_t kProbeSize = 16;
    static constexpr uint32_t kDJB2Seed = 5381;

    Big() = default;
    // `image` is the archive (or null when only its header is in memory) of
    // `archiveSize` bytes; `header` a separate copy of its header of
    // `headerSize` bytes, or null when the image holds its own.
    Big(const void* image, uint64_t archiveSize, const void* header = nullptr,
        uint32_t headerSize = 0);
    void SetFile(const void* image, uint64_t archiveSize, const void* header = nullptr,
                 uint32_t headerSize = 0);

    // The kind from the first bytes (kKindNone when fewer than 4 are given).
    static int GetHeaderType(const void* bytes, size_t available);
    // The header size the first 16 bytes declare; 0 for kKindNone or too
    // few bytes.
    static uint32_t GetHeaderSize(const void* bytes, size_t available);
    static uint32_t GetDJB2HashBigEndian(const char* name, uint32_t seed);

    // True when the header and every entry lie within their bounds: the
    // declared header size within the header image, every name terminated
    // inside the entry region, every member inside the archive.
    bool IsValid() const;
    int GetKind() const { return mKind; }
    int GetCount() const;

    // Kinds 0 and 1: the entry of `name` (ASCII case ignored) or, without a
    // name, of `index`. Returns the entry's name inside the header, or null
    // (offset and size then 0). A cursor (header offset of an entry) and its
    // index, when given and 0 < index <= the index wanted, resume an index
    // walk there, and receive the entry found.
    const char* LocateEntry(const char* name, int index, uint64_t* offset, uint32_t* size,
                            uint32_t* cursor = nullptr, int* cursorIndex = nullptr) const;
    // Kind 2: the entry whose hash matches, searching from `*index` (0 when
    // null). Size is the decompressed size when stated, else the stored size.
    bool FindFileByHash(uint32_t hash, uint64_t* offset, uint32_t* size, uint32_t* storedSize,
                        int* index) const;
    // The member's bytes inside the image, or null; `size` receives the
    // number of bytes stored there (kind 2: the stored size).
    const void* Locate(const char* name, uint32_t* size = nullptr) const;
    // 8 and the version when the header ends with a version trailer, else 0
    // and version 0.
    int GetDebugInfo(int& version) const;

private:
    struct Entry {
        uint32_t at = 0;    // header offset of the entry
        uint32_t next = 0;  // header offset of the next entry
        uint64_t offset = 0;
        uint32_t size = 0;
        const char* name = nullptr;
        uint32_t nameLength = 0;
    };

    void Analyse();
    bool ReadEntry(uint32_t at, Entry& entry) const;
    // True when `size` bytes from `offset` lie wholly inside the archive.
    bool FitsArchive(uint64_t offset, uint64_t size) const;
    uint32_t FirstEntry() const { return mKind == kKindC0FB ? 6 : 16; }

    const uint8_t* mpImage = nullptr;
    const uint8_t* mpHeader = nullptr;
    uint64_t mArchiveSize = 0;
    uint32_t mHeaderImageSize = 0;
    int mKind = kKindNone;
    uint32_t mHeaderSize = 0;
    uint32_t mEntryEnd = 0;     // end of the entries (the trailer excluded)
    uint32_t mOffsetWidth = 0;  // kind 0: W; kind 1: 3
    uint32_t mCount = 0;
    int mVersion = 0;
    bool mHasTrailer = false;
    bool mValid = false;
};

}  // namespace qz::core
