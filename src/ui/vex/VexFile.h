#pragma once

// The reference-counted record of one loaded movie, and the shared pointer
// that counts it. A record ends at its last reference: a resolved movie is
// unresolved and its image handed back to the host then.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexByteCode.h"

class VexCharacterAnimation;
class VexLoader;
struct VexCharacter;

enum VexFileState : int32_t {
    kVexFileFailed = -1,  // refused or unreadable; out of the loader's list
    kVexFileRequested = 1,
    kVexFileLoading = 2,
    kVexFileResolved = 3,
    kVexFileLinked = 4,
    kVexFileLinkedUnplaced = 5,
};

class VexFile {
public:
    explicit VexFile(const char* name);
    ~VexFile();
    VexFile(const VexFile&) = delete;
    VexFile& operator=(const VexFile&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    uint32_t refCount = 0;
    JXStringC name;
    int32_t state = kVexFileRequested;
    VexImageView movieImage;
    VexCharacter* rootCharacter = nullptr;
    void* hostAnimation = nullptr;
    // The parsed movie while the file is in states 3 to 5.
    std::unique_ptr<VexCharacterAnimation> animation;
    // The loader whose list holds the record (null once unlinked).
    VexLoader* loader = nullptr;

    // True when one of this movie's imports names `other`'s movie.
    bool isFileImported(const VexFile& other) const;
};

class VexLinkerThingy;

// Ends a record at its last reference.
void VexSharedPtrDelete(VexFile* file);
void VexSharedPtrDelete(VexLinkerThingy* thingy);

// Records counted by a shared pointer hold a `refCount`.
template <class T>
void VexSharedPtrIncRef(T* record) {
    ++record->refCount;
}
template <class T>
void VexSharedPtrDecRef(T* record) {
    if (record->refCount > 0 && --record->refCount == 0) {
        VexSharedPtrDelete(record);
    }
}

template <class T>
class VexSharedPtr {
public:
    VexSharedPtr() = default;
    VexSharedPtr(T* p) : mPointer(p) {  // NOLINT: records convert to their pointer
        if (mPointer != nullptr) {
            VexSharedPtrIncRef(mPointer);
        }
    }
    VexSharedPtr(const VexSharedPtr& other) : VexSharedPtr(other.mPointer) {}
    VexSharedPtr& operator=(const VexSharedPtr& other) {
        if (this != &other) {
            T* old = mPointer;
            mPointer = other.mPointer;
            if (mPointer != nullptr) {
                VexSharedPtrIncRef(mPointer);
            }
            if (old != nullptr) {
                VexSharedPtrDecRef(old);
            }
        }
        return *this;
    }
    ~VexSharedPtr() { Reset(); }

    // Drops this pointer's reference but keeps the pointer (the record may
    // be gone afterwards).
    void Dispose() {
        if (mPointer != nullptr) {
            VexSharedPtrDecRef(mPointer);
        }
    }
    void Reset() {
        T* old = mPointer;
        mPointer = nullptr;
        if (old != nullptr) {
            VexSharedPtrDecRef(old);
        }
    }
    T* Get() const { return mPointer; }
    T* operator->() const { return mPointer; }
    explicit operator bool() const { return mPointer != nullptr; }

private:
    T* mPointer = nullptr;
};

// Equal names ignoring ASCII case, backslash taken as slash; names of
// different lengths never match; null matches nothing.
bool VexFileNameCompare(const char* a, const char* b);
