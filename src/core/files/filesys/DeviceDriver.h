#pragma once

// A device driver does the file work of one device of the file system: it
// opens, reads, positions and closes files of its kind and answers size and
// location queries. Only the device threads call it.

#include <cstdint>

namespace qz::core::filesys {

struct Handle;

// What a directory listing reports for one file.
struct FindData {
    uint32_t mFound = 0;
    uint64_t mSize = 0;
    char mName[256] = {};
};

class DeviceDriver {
public:
    // Device prefixes are at most this many characters.
    static constexpr int kMaxRootLength = 15;

    struct Root {
        Root* mpLink;
        char mName[16];
    };

    // A null root adds none (the static drivers receive theirs from the
    // manager, once its allocator exists).
    explicit DeviceDriver(const char* root);
    virtual ~DeviceDriver();
    DeviceDriver(const DeviceDriver&) = delete;
    DeviceDriver& operator=(const DeviceDriver&) = delete;

    virtual bool Init() { return true; }
    // Frees every root record.
    virtual void Restore();
    // The driver's record of the opened file, or null. A driver that keeps
    // its files inside another file reports that file's handle in `base`.
    virtual void* Open(const char* path, unsigned int flags, Handle** base) = 0;
    virtual void Close(void* file) = 0;
    // The trailing arguments are the base handle's driver and driver file.
    virtual unsigned int Read(void* file, void* buffer, unsigned int count,
                              DeviceDriver* baseDriver, void* baseFile) = 0;
    virtual unsigned int Write(void*, const void*, unsigned int, DeviceDriver*, void*) { return 0; }
    virtual uint64_t Seek(void* file, uint64_t position, int origin, DeviceDriver* baseDriver,
                          void* baseFile) = 0;
    virtual uint64_t GetSize(void* file) = 0;
    virtual bool Resize(void*, uint64_t) { return false; }
    // Where the file lies on its medium (reads are cut at 32 KiB boundaries
    // of it).
    virtual uint64_t QueryLocation(void*) { return 0; }
    virtual uint32_t GetMaxReadSize() { return 0xFFFFFFFFu; }
    virtual bool Delete(const char*) { return false; }
    virtual bool Move(const char*, const char*) { return false; }
    virtual void* FindBegin(const char*, FindData*) { return nullptr; }
    virtual bool FindNext(void*, FindData*) { return false; }
    virtual bool FindEnd(void*) { return false; }
    virtual bool DirectoryCreate(const char*) { return false; }
    virtual bool DirectoryRemove(const char*) { return false; }

    // Appends a root (copied; at most 15 characters, longer names are
    // refused). False without the file system's allocator.
    bool AddRoot(const char* name);
    // The roots in the order they were added.
    const Root* FirstRoot() const { return mpRootHead; }

private:
    Root* mpRootHead = nullptr;
    Root* mpRootTail = nullptr;
    uint32_t mRootCount = 0;
};

}  // namespace qz::core::filesys
