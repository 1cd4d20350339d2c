#pragma once

// Blocking file streams over the asynchronous file system.

#include <cstdint>

#include "core/files/filesys/AsyncOp.h"

namespace qz::core::filesys {

struct Handle;

enum SeekOrigin : int {
    kSeekCurrent = 0,  // the offset is added to the position
    kSeekBegin = 1,
    kSeekEnd = 2,
};

class IFileStream {
public:
    virtual ~IFileStream() = default;
    virtual uint64_t Read(void* buffer, unsigned long count) = 0;
    virtual uint64_t Write(const void* buffer, unsigned long count) = 0;
    virtual uint64_t Tell() = 0;
    // 0, or -1 for an unknown origin.
    virtual int Seek(long long offset, SeekOrigin origin) = 0;
    virtual uint64_t Size() = 0;
};

class DefaultFileStream : public IFileStream {
public:
    DefaultFileStream() = default;
    // Takes over an open handle.
    explicit DefaultFileStream(Handle* handle) : mpHandle(handle) {}
    ~DefaultFileStream() override;

    // Opens the path, waiting; false when it is not found.
    bool Open(const char* path, unsigned int flags = 0);
    uint64_t Read(void* buffer, unsigned long count) override;
    uint64_t Write(const void* buffer, unsigned long count) override;
    uint64_t Tell() override { return mPosition; }
    int Seek(long long offset, SeekOrigin origin) override;
    uint64_t Size() override;
    void Close();

    Handle* GetHandle() const { return mpHandle; }

private:
    AsyncOp mOp;
    Handle* mpHandle = nullptr;
    uint64_t mPosition = 0;
};

}  // namespace qz::core::filesys
