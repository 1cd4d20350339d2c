#pragma once

// The archive device "big:": archives registered here keep their header in
// memory and their file open, and their members open, read and seek like
// files. Members stored Zindle-compressed are expanded while they are read.

#include <cstdint>

#include "core/files/big/Big.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/memory/AllocatorInterfaces.h"

namespace qz::core::codec {
class ZindleInflate;
}

namespace qz::core {

class BigHandler final : public filesys::DeviceDriver {
public:
    // Registration flags.
    static constexpr unsigned int kUseCompanionHeader = 1;  // read the header from the ".bh"
    static constexpr unsigned int kSearchFirst = 2;         // put the archive at the list head
    // Open flag: a read into a buffer big enough for a compressed member
    // expands it in place.
    static constexpr unsigned int kOpenExpandInPlace = 0x10000;
    static constexpr uint32_t OPENFILESIGNATURE = 0x4F50454E;  // "OPEN"
    static constexpr uint32_t kMaxHeaderSize = 64u << 20;

    struct BigFileStruct {
        BigFileStruct* mpLink;
        filesys::Handle* mpHandle;  // the archive file, kept open
        void* mpHeader;
        uint32_t mHeaderSize;
        Big mBig;
        char* mpName;
        uint64_t mLocation;
        int32_t mKind;
    };

    struct MemberFileStruct {
        BigFileStruct* mpArchive;
        uint32_t mTag;
        uint32_t mFlags;
        codec::ZindleInflate* mpInflater;
        uint8_t* mpInput;
        uint32_t mInputSize;
        uint64_t mOffset;
        uint64_t mPosition;    // inside the stored member
        uint64_t mSize;        // decompressed size for compressed members
        uint64_t mStoredSize;  // 0 for uncompressed members
    };

    struct FindStruct {
        BigFileStruct* mpArchive;
        int32_t mIndex;
        uint32_t mCursor;
        int32_t mCursorIndex;
        char mPattern[256];
    };

    explicit BigHandler(JX::Allocator::ICoreAllocator* allocator);
    ~BigHandler() override;

    // Registers an archive; returns its id, or null when it cannot be opened
    // or its header is not a valid archive header.
    void* AddArchiveFromFile(const char* name, unsigned int flags);
    void RemoveArchive(void* id);
    uint32_t ArchiveCount() const { return mArchiveCount; }

    void* Open(const char* path, unsigned int flags, filesys::Handle** base) override;
    void Close(void* file) override;
    unsigned int Read(void* file, void* buffer, unsigned int count,
                      filesys::DeviceDriver* baseDriver, void* baseFile) override;
    uint64_t Seek(void* file, uint64_t position, int origin, filesys::DeviceDriver* baseDriver,
                  void* baseFile) override;
    uint64_t GetSize(void* file) override;
    uint64_t QueryLocation(void* file) override;
    void* FindBegin(const char* pattern, filesys::FindData* data) override;
    bool FindNext(void* find, filesys::FindData* data) override;
    bool FindEnd(void* find) override;

    static void CleanPath(char* path);
    static bool SearchStringMatches(const char* text, const char* pattern);

private:
    void* AllocateRecord(size_t size, const char* name);
    void FreeRecord(void* block, size_t size);
    unsigned int ReadCompressed(MemberFileStruct* member, uint8_t* buffer, unsigned int count,
                                filesys::DeviceDriver* baseDriver, void* baseFile);
    bool ExpandInPlace(MemberFileStruct* member, uint8_t* buffer, unsigned int count,
                       filesys::DeviceDriver* baseDriver, void* baseFile, unsigned int& produced);
    void DropInflater(MemberFileStruct* member);

    BigFileStruct* mpArchiveHead = nullptr;
    BigFileStruct* mpArchiveTail = nullptr;
    uint32_t mArchiveCount = 0;
    JX::Allocator::ICoreAllocator* mpAllocator;
};

// True when `handle` is an archive member stored packed whose header declares
// more bytes than its stored bytes can expand to. Such a member is refused
// before a buffer of the declared size is allocated for it.
bool OverClaimedMember(const filesys::Handle* handle);

}  // namespace qz::core
