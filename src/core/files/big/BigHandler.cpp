#include "core/files/big/BigHandler.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/files/big/BigFile.h"
#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"

namespace qz::core {

using filesys::AsyncOp;
using filesys::Handle;

namespace {

constexpr const char* kRecordName = "BigFileHandler";
constexpr uint32_t kStreamChunk = 32768;
constexpr uint32_t kInPlaceMargin = 20;

Handle* OpenWaiting(const char* name) {
    AsyncOp op;
    op.Open(name, 0, nullptr, nullptr, 0);
    return op.GetResultHandle();
}

uint64_t ReadWaiting(Handle* handle, void* buffer, uint64_t position, uint64_t size) {
    AsyncOp op;
    op.Read(handle, buffer, position, size, nullptr, nullptr, 0);
    return op.GetResultSize();
}

void CloseWaiting(Handle* handle) {
    AsyncOp op;
    op.Close(handle, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

BigHandler::BigHandler(JX::Allocator::ICoreAllocator* allocator)
    : DeviceDriver("big:"), mpAllocator(allocator) {}

BigHandler::~BigHandler() {
    while (mpArchiveHead != nullptr) {
        RemoveArchive(mpArchiveHead);
    }
}

void* BigHandler::AllocateRecord(size_t size, const char* name) {
    return mpAllocator != nullptr
               ? mpAllocator->Alloc(static_cast<unsigned long>(size), name, 0, 8, 0)
               : nullptr;
}

void BigHandler::FreeRecord(void* block, size_t size) {
    if (block != nullptr && mpAllocator != nullptr) {
        mpAllocator->Free(block, static_cast<unsigned long>(size));
    }
}

void* BigHandler::AddArchiveFromFile(const char* name, unsigned int flags) {
    if (name == nullptr || std::strlen(name) > Big::kMaxNameLength) {
        return nullptr;
    }
    Handle* handle = nullptr;
    bool fromCompanion = false;
    if ((flags & kUseCompanionHeader) != 0) {
        char companion[Big::kMaxNameLength + 4];
        std::strcpy(companion, name);
        char* dot = std::strrchr(companion, '.');
        std::strcpy(dot != nullptr ? dot : companion + std::strlen(companion), ".bh");
        handle = OpenWaiting(companion);
        fromCompanion = handle != nullptr;
    }
    if (handle == nullptr) {
        handle = OpenWaiting(name);
    }
    if (handle == nullptr) {
        return nullptr;
    }
    alignas(4) uint8_t probe[Big::kProbeSize] = {};
    const uint64_t probed = ReadWaiting(handle, probe, 0, sizeof probe);
    const uint32_t headerSize = Big::GetHeaderSize(probe, static_cast<size_t>(probed));
    if (headerSize == 0 || headerSize < probed || headerSize > kMaxHeaderSize ||
        headerSize > filesys::GetSize(handle)) {
        CloseWaiting(handle);
        return nullptr;
    }
    char headerName[Big::kMaxNameLength + 64];
    std::snprintf(headerName, sizeof headerName, "qz::core::BigHandler::AddArchiveFromFile (%s)",
                  name);
    auto* header = static_cast<uint8_t*>(mpAllocator->Alloc(headerSize, headerName, 0, 4, 0));
    if (header == nullptr) {
        CloseWaiting(handle);
        return nullptr;
    }
    std::memcpy(header, probe, static_cast<size_t>(probed));
    const uint64_t rest = headerSize - probed;
    if (rest > 0 && ReadWaiting(handle, header + probed, probed, rest) != rest) {
        FreeRecord(header, headerSize);
        CloseWaiting(handle);
        return nullptr;
    }
    if (fromCompanion) {
        CloseWaiting(handle);
        handle = OpenWaiting(name);
        if (handle == nullptr) {
            FreeRecord(header, headerSize);
            return nullptr;
        }
    }
    auto* archive = static_cast<BigFileStruct*>(AllocateRecord(sizeof(BigFileStruct), kRecordName));
    char* nameCopy = static_cast<char*>(AllocateRecord(std::strlen(name) + 1, kRecordName));
    if (archive == nullptr || nameCopy == nullptr) {
        FreeRecord(archive, sizeof(BigFileStruct));
        FreeRecord(nameCopy, std::strlen(name) + 1);
        FreeRecord(header, headerSize);
        CloseWaiting(handle);
        return nullptr;
    }
    new (archive) BigFileStruct{};
    std::strcpy(nameCopy, name);
    archive->mpHandle = handle;
    archive->mpHeader = header;
    archive->mHeaderSize = headerSize;
    archive->mBig.SetFile(nullptr, filesys::GetSize(handle), header, headerSize);
    archive->mpName = nameCopy;
    archive->mLocation = filesys::GetLocation(handle);
    archive->mKind = archive->mBig.GetKind();
    if (!archive->mBig.IsValid()) {
        // A header that does not hold together is not registered.
        archive->mpLink = nullptr;
        FreeRecord(nameCopy, std::strlen(name) + 1);
        FreeRecord(header, headerSize);
        CloseWaiting(handle);
        archive->~BigFileStruct();
        FreeRecord(archive, sizeof(BigFileStruct));
        return nullptr;
    }
    // One store makes the record visible to the opens on the null device.
    if ((flags & kSearchFirst) != 0) {
        archive->mpLink = mpArchiveHead;
        if (mpArchiveTail == nullptr) {
            mpArchiveTail = archive;
        }
        mpArchiveHead = archive;
    } else {
        archive->mpLink = nullptr;
        if (mpArchiveTail != nullptr) {
            mpArchiveTail->mpLink = archive;
        } else {
            mpArchiveHead = archive;
        }
        mpArchiveTail = archive;
    }
    ++mArchiveCount;
    return archive;
}

void BigHandler::RemoveArchive(void* id) {
    BigFileStruct* previous = nullptr;
    for (BigFileStruct* archive = mpArchiveHead; archive != nullptr;
         previous = archive, archive = archive->mpLink) {
        if (archive != id) {
            continue;
        }
        if (previous != nullptr) {
            previous->mpLink = archive->mpLink;
        } else {
            mpArchiveHead = archive->mpLink;
        }
        if (mpArchiveTail == archive) {
            mpArchiveTail = previous;
        }
        --mArchiveCount;
        FreeRecord(archive->mpHeader, archive->mHeaderSize);
        CloseWaiting(archive->mpHandle);
        FreeRecord(archive->mpName, std::strlen(archive->mpName) + 1);
        archive->~BigFileStruct();
        FreeRecord(archive, sizeof(BigFileStruct));
        return;
    }
}

void* BigHandler::Open(const char* path, unsigned int flags, Handle** base) {
    if (path == nullptr) {
        return nullptr;
    }
    if (std::strncmp(path, "big:", 4) == 0) {
        path += 4;
    }
    if (IsSeparator(*path)) {
        ++path;
    }
    if (std::strlen(path) > Big::kMaxNameLength) {
        return nullptr;
    }
    char archiveName[Big::kMaxNameLength + 1] = {};
    const char* member = path;
    const char* bar = std::strchr(path, '|');
    if (bar != nullptr) {
        std::memcpy(archiveName, path, static_cast<size_t>(bar - path));
        member = bar + 1;
    }
    for (BigFileStruct* archive = mpArchiveHead; archive != nullptr; archive = archive->mpLink) {
        if (bar != nullptr) {
            const char* stored = archive->mpName;
            const char* colon = std::strchr(stored, ':');
            if (colon != nullptr) {
                stored = colon + 1;
            }
            if (std::strcmp(stored, archiveName) != 0) {
                continue;
            }
        }
        uint64_t offset = 0;
        uint32_t size = 0;
        uint32_t stored = 0;
        bool found = false;
        if (archive->mKind == Big::kKindViv4) {
            found = archive->mBig.FindFileByHash(Big::GetDJB2HashBigEndian(member, Big::kDJB2Seed),
                                                 &offset, &size, &stored, nullptr);
            if (stored == size) {
                stored = 0;
            }
        } else {
            found = archive->mBig.LocateEntry(member, -1, &offset, &size) != nullptr;
            if (found) {
                // A member whose stored bytes begin with a Zindle header is
                // compressed.
                alignas(4) uint8_t probe[16] = {};
                const uint64_t probed = ReadWaiting(archive->mpHandle, probe, offset,
                                                    size < sizeof probe ? size : sizeof probe);
                codec::ZindleHeader header;
                if (codec::ReadZindleHeader(probe, static_cast<size_t>(probed), header) &&
                    header.decompressedSize != 0) {
                    stored = size;
                    size = header.decompressedSize;
                }
            }
        }
        if (!found) {
            if (bar != nullptr && archive->mKind != Big::kKindViv4) {
                return nullptr;
            }
            continue;
        }
        auto* record =
            static_cast<MemberFileStruct*>(AllocateRecord(sizeof(MemberFileStruct), kRecordName));
        if (record == nullptr) {
            return nullptr;
        }
        *record = MemberFileStruct{
            archive, OPENFILESIGNATURE, flags, nullptr, nullptr, 0, offset, 0, size, stored};
        if (base != nullptr) {
            *base = archive->mpHandle;
        }
        return record;
    }
    return nullptr;
}

void BigHandler::DropInflater(MemberFileStruct* member) {
    if (member->mpInflater != nullptr) {
        member->mpInflater->~ZindleInflate();
        FreeRecord(member->mpInflater, sizeof(codec::ZindleInflate));
        member->mpInflater = nullptr;
    }
    if (member->mpInput != nullptr) {
        FreeRecord(member->mpInput, member->mInputSize);
        member->mpInput = nullptr;
        member->mInputSize = 0;
    }
}

void BigHandler::Close(void* file) {
    auto* member = static_cast<MemberFileStruct*>(file);
    if (member == nullptr) {
        return;
    }
    DropInflater(member);
    member->mTag = 0;
    FreeRecord(member, sizeof(MemberFileStruct));
}

uint64_t BigHandler::Seek(void* file, uint64_t position, int origin,
                          filesys::DeviceDriver* baseDriver, void* baseFile) {
    auto* member = static_cast<MemberFileStruct*>(file);
    if (member->mStoredSize == 0 || position == 0) {
        baseDriver->Seek(baseFile, member->mOffset + position, origin, nullptr, nullptr);
        DropInflater(member);
        member->mPosition = position;
    } else {
        // Compressed members are read from the start onwards: reading goes on
        // where the inflater stands.
        baseDriver->Seek(baseFile, member->mOffset + member->mPosition, origin, nullptr, nullptr);
    }
    return position;
}

unsigned int BigHandler::Read(void* file, void* buffer, unsigned int count,
                              filesys::DeviceDriver* baseDriver, void* baseFile) {
    auto* member = static_cast<MemberFileStruct*>(file);
    auto* destination = static_cast<uint8_t*>(buffer);
    if (member->mStoredSize == 0) {
        // A position past the end reads nothing, never a neighbour's bytes.
        if (member->mPosition >= member->mSize) {
            return 0;
        }
        const uint64_t left = member->mSize - member->mPosition;
        if (count > left) {
            count = static_cast<unsigned int>(left);
        }
        const unsigned int moved = baseDriver->Read(baseFile, destination, count, nullptr, nullptr);
        member->mPosition += moved;
        return moved;
    }
    unsigned int produced = 0;
    if ((member->mFlags & kOpenExpandInPlace) != 0 &&
        ExpandInPlace(member, destination, count, baseDriver, baseFile, produced)) {
        return produced;
    }
    return ReadCompressed(member, destination, count, baseDriver, baseFile);
}

// The whole stored member is read into the end of the caller's buffer and
// expanded to its start. Taken only when both the expanded and the stored
// bytes fit, and only from the member's start; when the output would reach
// stored bytes still to be read, the member is streamed instead.
bool BigHandler::ExpandInPlace(MemberFileStruct* member, uint8_t* buffer, unsigned int count,
                               filesys::DeviceDriver* baseDriver, void* baseFile,
                               unsigned int& produced) {
    if (member->mpInflater != nullptr || member->mPosition != 0 ||
        count < member->mSize + kInPlaceMargin || count < member->mStoredSize) {
        return false;
    }
    const auto stored = static_cast<uint32_t>(member->mStoredSize);
    const uint32_t place = (count - stored) & ~3u;
    const unsigned int moved = baseDriver->Read(baseFile, buffer + place, stored, nullptr, nullptr);
    member->mPosition += moved;
    const codec::ZindleDecodeResult result =
        codec::DecodeZindle(buffer + place, moved, buffer, count, place);
    if (result.status == codec::ZindleStatus::kOvertaken) {
        baseDriver->Seek(baseFile, member->mOffset, 0, nullptr, nullptr);
        member->mPosition = 0;
        return false;
    }
    produced = result.status == codec::ZindleStatus::kDone ? result.size : 0;
    return true;
}

unsigned int BigHandler::ReadCompressed(MemberFileStruct* member, uint8_t* buffer,
                                        unsigned int count, filesys::DeviceDriver* baseDriver,
                                        void* baseFile) {
    if (member->mpInflater == nullptr) {
        const uint64_t chunk =
            count < member->mSize ? kStreamChunk : ((member->mStoredSize + 2047) & ~uint64_t{2047});
        const auto inputSize =
            static_cast<uint32_t>(chunk > kMaxHeaderSize ? kMaxHeaderSize : chunk);
        void* memory = AllocateRecord(sizeof(codec::ZindleInflate), kRecordName);
        auto* input = static_cast<uint8_t*>(
            mpAllocator != nullptr
                ? mpAllocator->Alloc(inputSize, "qz::core::BigHandler::temp Z buf", 0, 4, 0)
                : nullptr);
        if (memory == nullptr || input == nullptr) {
            FreeRecord(memory, sizeof(codec::ZindleInflate));
            FreeRecord(input, inputSize);
            return 0;
        }
        member->mpInflater = new (memory) codec::ZindleInflate(mpAllocator);
        member->mpInput = input;
        member->mInputSize = inputSize;
    }
    codec::ZindleInflate* inflater = member->mpInflater;
    const uint64_t before = inflater->GetOutputTotal();
    inflater->SetOutputBuffer(buffer, count);
    unsigned int result = codec::ZindleInflate::kWorking;
    while (result == codec::ZindleInflate::kWorking && inflater->GetOutputAvailable() > 0) {
        bool fed = true;
        if (inflater->GetInputAvailable() == 0) {
            const uint64_t left = member->mStoredSize - member->mPosition;
            const auto wanted =
                static_cast<unsigned int>(left < member->mInputSize ? left : member->mInputSize);
            const unsigned int moved =
                wanted != 0 ? baseDriver->Read(baseFile, member->mpInput, wanted, nullptr, nullptr)
                            : 0;
            member->mPosition += moved;
            inflater->SetInputBuffer(member->mpInput, moved);
            fed = moved != 0;
        }
        // With every stored byte taken, the inflater may still hold decoded
        // bytes in its window: it is run without input until it gives no
        // more (a stream cut short then ends the read).
        const uint64_t earlier = inflater->GetOutputTotal();
        result = inflater->Exec(0);
        if (!fed && inflater->GetOutputTotal() == earlier) {
            break;
        }
    }
    return static_cast<unsigned int>(inflater->GetOutputTotal() - before);
}

uint64_t BigHandler::GetSize(void* file) {
    return static_cast<MemberFileStruct*>(file)->mSize;
}

uint64_t BigHandler::QueryLocation(void* file) {
    const auto* member = static_cast<MemberFileStruct*>(file);
    return member->mpArchive->mLocation + member->mOffset;
}

void BigHandler::CleanPath(char* path) {
    for (char* at = path; *at != '\0'; ++at) {
        if (*at == '\\') {
            *at = '/';
        }
    }
    size_t length = std::strlen(path);
    while (length > 0 && path[length - 1] == '/') {
        path[--length] = '\0';
    }
}

bool BigHandler::SearchStringMatches(const char* text, const char* pattern) {
    // Iterative matching with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    if (*text == '\0' || *pattern == '\0') {
        return *text == '\0' && *pattern == '\0';
    }
    while (*text != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || (*pattern != '\0' && *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

void* BigHandler::FindBegin(const char* pattern, filesys::FindData* data) {
    if (pattern == nullptr || data == nullptr || std::strlen(pattern) > 255) {
        return nullptr;
    }
    const char* colon = std::strchr(pattern, ':');
    if (colon != nullptr) {
        pattern = colon + 1;
        if (IsSeparator(*pattern)) {
            ++pattern;
        }
    }
    auto* find =
        static_cast<FindStruct*>(AllocateRecord(sizeof(FindStruct), "BigHandler::FindStruct"));
    if (find == nullptr) {
        return nullptr;
    }
    *find = FindStruct{mpArchiveHead, -1, 0, 0, {}};
    std::strcpy(find->mPattern, pattern);
    CleanPath(find->mPattern);
    if (!FindNext(find, data)) {
        FreeRecord(find, sizeof(FindStruct));
        return nullptr;
    }
    return find;
}

bool BigHandler::FindNext(void* handle, filesys::FindData* data) {
    auto* find = static_cast<FindStruct*>(handle);
    while (find->mpArchive != nullptr) {
        BigFileStruct* archive = find->mpArchive;
        if (archive->mKind == Big::kKindViv4 || find->mIndex + 1 >= archive->mBig.GetCount()) {
            // Hashed archives carry no names; an exhausted one gives way to
            // the next.
            find->mpArchive = archive->mpLink;
            find->mIndex = -1;
            find->mCursor = 0;
            find->mCursorIndex = 0;
            continue;
        }
        ++find->mIndex;
        uint64_t offset = 0;
        uint32_t size = 0;
        const char* name = archive->mBig.LocateEntry(nullptr, find->mIndex, &offset, &size,
                                                     &find->mCursor, &find->mCursorIndex);
        if (name == nullptr || std::strlen(name) > Big::kMaxNameLength) {
            continue;
        }
        char clean[Big::kMaxNameLength + 1];
        std::strcpy(clean, name);
        CleanPath(clean);
        if (!SearchStringMatches(clean, find->mPattern)) {
            continue;
        }
        const char* slash = std::strrchr(clean, '/');
        data->mFound = 1;
        data->mSize = size;
        std::strcpy(data->mName, slash != nullptr ? slash + 1 : clean);
        return true;
    }
    return false;
}

bool BigHandler::FindEnd(void* find) {
    FreeRecord(find, sizeof(FindStruct));
    return true;
}

bool OverClaimedMember(const Handle* handle) {
    if (handle == nullptr || handle->mpDriver == nullptr ||
        handle->mpDriver != cBigFile::BigFileHandler || handle->mpDriverFile == nullptr) {
        return false;
    }
    const auto* member = static_cast<const BigHandler::MemberFileStruct*>(handle->mpDriverFile);
    return member->mStoredSize != 0 &&
           member->mSize > codec::MaxZindleOutput(member->mStoredSize, 0);
}

}  // namespace qz::core
