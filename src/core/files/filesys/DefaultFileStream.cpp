#include "core/files/filesys/DefaultFileStream.h"

#include "core/files/filesys/Handle.h"

namespace qz::core::filesys {

DefaultFileStream::~DefaultFileStream() {
    Close();
}

bool DefaultFileStream::Open(const char* path, unsigned int flags) {
    Close();
    mOp.Open(path, flags, nullptr, nullptr, 0);
    mpHandle = mOp.GetResultHandle();
    mPosition = 0;
    return mpHandle != nullptr;
}

uint64_t DefaultFileStream::Read(void* buffer, unsigned long count) {
    if (mpHandle == nullptr) {
        return 0;
    }
    mOp.Read(mpHandle, buffer, mPosition, count, nullptr, nullptr, 0);
    const uint64_t moved = mOp.GetResultSize();
    mPosition += moved;
    return moved;
}

uint64_t DefaultFileStream::Write(const void* buffer, unsigned long count) {
    if (mpHandle == nullptr) {
        return 0;
    }
    mOp.Write(mpHandle, buffer, mPosition, count, nullptr, nullptr, 0);
    const uint64_t moved = mOp.GetResultSize();
    mPosition += moved;
    return moved;
}

int DefaultFileStream::Seek(long long offset, SeekOrigin origin) {
    switch (origin) {
        case kSeekBegin:
            mPosition = static_cast<uint64_t>(offset);
            return 0;
        case kSeekCurrent:
            mPosition += static_cast<uint64_t>(offset);
            return 0;
        case kSeekEnd:
            mPosition = Size() + static_cast<uint64_t>(offset);
            return 0;
        default:
            return -1;
    }
}

uint64_t DefaultFileStream::Size() {
    return mpHandle != nullptr ? mpHandle->mSize : 0;
}

void DefaultFileStream::Close() {
    if (mpHandle == nullptr) {
        return;
    }
    mOp.Close(mpHandle, nullptr, nullptr, 0);
    mOp.GetStatus(AsyncOp::kWaitForever);
    mpHandle = nullptr;
    mPosition = 0;
}

}  // namespace qz::core::filesys
