// Archives registered with the archive device from outside files: a ".big"
// and its ".bh" companion header, each as it comes, on a file system with
// the archive device up. The header may come from the companion and the
// members from an archive file that does not match it. Every member the
// listing names, and a few fixed names, is opened and read through the
// device, compressed or not; nothing may read outside the files or the
// device's own blocks, and every record is freed when the archive goes.
//
// Input: one byte of choices (bit 0: read the header from the companion;
// bit 1: put the archive first; bit 2: open members for reading in place;
// bit 3: read each member in small pieces), then the companion and the
// archive, each a 16-bit big-endian length and its bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/big/BigFile.h"
#include "core/files/big/BigHandler.h"
#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "engine_worker.h"
#include "host_allocator.h"
#include "length_prefixed_records.h"

namespace {

using qz::core::BigHandler;
using qz::core::filesys::AsyncOp;
using qz::core::filesys::DeviceDriver;
using qz::core::filesys::Handle;
using qz::core::filesys::Manager;

// The driver of "mem:": "mem:a.bh" and "mem:a.big" are the input's two
// files, each read from an exact-size block of its own.
class InputFiles final : public DeviceDriver {
public:
    InputFiles() : DeviceDriver("mem:") {}
    ~InputFiles() override { Restore(); }

    void Set(const fuzzsupport::LengthPrefixedRecords* files) { mFiles = files; }

    void* Open(const char* path, unsigned int, Handle**) override {
        const size_t length = std::strlen(path);
        const auto endsWith = [&](const char* tail) {
            const size_t n = std::strlen(tail);
            return length >= n && std::strcmp(path + length - n, tail) == 0;
        };
        const size_t index = endsWith("a.bh") ? 0 : endsWith("a.big") ? 1 : 2;
        if (mFiles == nullptr || index >= mFiles->sizes.size()) {
            return nullptr;
        }
        return new OpenedFile{index, 0};
    }
    void Close(void* file) override { delete static_cast<OpenedFile*>(file); }
    unsigned int Read(void* file, void* buffer, unsigned int count, DeviceDriver*, void*) override {
        auto* opened = static_cast<OpenedFile*>(file);
        const uint64_t size = mFiles->sizes[opened->index];
        if (opened->position >= size) {
            return 0;
        }
        const auto moved =
            static_cast<unsigned int>(std::min<uint64_t>(count, size - opened->position));
        std::memcpy(buffer, mFiles->bytes[opened->index].get() + opened->position, moved);
        opened->position += moved;
        return moved;
    }
    uint64_t Seek(void* file, uint64_t position, int origin, DeviceDriver*, void*) override {
        auto* opened = static_cast<OpenedFile*>(file);
        const uint64_t size = mFiles->sizes[opened->index];
        opened->position = origin == 0   ? position
                           : origin == 2 ? size + position
                                         : opened->position + position;
        return opened->position;
    }
    uint64_t GetSize(void* file) override {
        return mFiles->sizes[static_cast<OpenedFile*>(file)->index];
    }

private:
    struct OpenedFile {
        size_t index;
        uint64_t position;
    };
    const fuzzsupport::LengthPrefixedRecords* mFiles = nullptr;
};

// Host blocks for the file system and the archive device, counted so that a
// record left behind when the archive goes is seen at once.
hostsupport::HostAllocator* gAllocator = nullptr;
InputFiles* gFiles = nullptr;

void StartFileSystem() {
    gAllocator = new hostsupport::HostAllocator();
    qz::core::filesys::Options options;
    options.mpAllocator = gAllocator;
    Manager::CreateInstance(options);
    // A thread of its own, as the disc has: the archive device waits on
    // the archive file's reads from the thread shared devices run on.
    gFiles = new InputFiles();
    Manager::GetInstance()->RegisterDevice(gFiles, 0);
    cBigFile::initDevice();
}

// Reads a member whole (at most 64 KiB of it), in one request or in pieces
// of 4 KiB; false when it does not open.
bool ReadMember(const std::string& path, unsigned int flags, bool inPieces) {
    AsyncOp op;
    op.Open(path.c_str(), flags, nullptr, nullptr, 0);
    Handle* handle = op.GetResultHandle();
    if (handle == nullptr) {
        return false;
    }
    // Room for an in-place expansion of what is read, as its callers give.
    const uint64_t want = std::min<uint64_t>(handle->mSize, 64u << 10);
    std::vector<uint8_t> buffer(want + 32);
    const uint64_t piece = inPieces ? 4096 : buffer.size();
    for (uint64_t at = 0; at < want;) {
        op.Read(handle, buffer.data() + at, at, std::min<uint64_t>(piece, buffer.size() - at),
                nullptr, nullptr, 0);
        const uint64_t got = op.GetResultSize();
        if (got == 0 || got > buffer.size() - at) {
            break;
        }
        at += got;
    }
    op.Close(handle, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
    return true;
}

void Exercise(const uint8_t* data, size_t size) {
    if (size < 1) {
        return;
    }
    const uint8_t choices = data[0];
    const fuzzsupport::LengthPrefixedRecords files =
        fuzzsupport::SplitLengthPrefixedRecords(data, size, 1, 2);
    gFiles->Set(&files);
    BigHandler& handler = *cBigFile::BigFileHandler;
    const int live = gAllocator->Live();
    void* archive = handler.AddArchiveFromFile("mem:a.big", choices & 3u);
    if (archive != nullptr) {
        const unsigned int openFlags = (choices & 4) != 0 ? BigHandler::kOpenExpandInPlace : 0;
        const bool inPieces = (choices & 8) != 0;
        // The listing, as a directory search walks it.
        qz::core::filesys::FindData found;
        void* find = handler.FindBegin("*", &found);
        for (int listed = 0; find != nullptr && listed < 64 && handler.FindNext(find, &found);
             ++listed) {
        }
        if (find != nullptr) {
            handler.FindEnd(find);
        }
        // The first members by their full names, each opened through the
        // named archive.
        const qz::core::Big& big = static_cast<BigHandler::BigFileStruct*>(archive)->mBig;
        std::vector<std::string> names;
        for (int index = 0; index < std::min(big.GetCount(), 16); ++index) {
            if (const char* name = big.LocateEntry(nullptr, index, nullptr, nullptr)) {
                names.emplace_back(name);
            }
        }
        for (const std::string& name : names) {
            ReadMember("big:a.big|" + name, openFlags, inPieces);
        }
        // Names a hashed archive may hold, through every archive.
        for (const char* name : {"big:a", "big:data/a.txt"}) {
            ReadMember(name, openFlags, inPieces);
        }
        handler.RemoveArchive(archive);
    }
    gFiles->Set(nullptr);
    if (gAllocator->Live() != live) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&StartFileSystem, &Exercise);
    worker->Run(data, size);
    return 0;
}
