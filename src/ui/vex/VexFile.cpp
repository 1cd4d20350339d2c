/*
 * Movie records live until their last counted reference is dropped. The final release detaches the
 * record from its loader, unresolves a parsed movie, hands its image back to the host and then
 * frees the record. The name helpers answer whether one movie imports another and whether two file
 * names match.
 */
#include "ui/vex/VexFile.h"

#include <cstring>

#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexUserFunctions.h"

VexFile::VexFile(const char* movieName) : name(movieName) {}

// Defined here because the header only forward-declares VexCharacterAnimation, and the unique_ptr
// needs the complete type to delete it.
VexFile::~VexFile() = default;

void* VexFile::operator new(size_t size) noexcept {
    return VexNonGCAlloc(size);
}

void VexFile::operator delete(void* p, size_t size) noexcept {
    VexNonGCFree(p, size);
}

bool VexFile::isFileImported(const VexFile& other) const {
    if (animation == nullptr) {
        return false;
    }
    for (const VexImport& import : animation->Imports()) {
        if (import.movieName != nullptr && other.name == import.movieName) {
            return true;
        }
    }
    return false;
}

void VexSharedPtrIncRef(VexFile* file) {
    ++file->refCount;
}

// A count already at zero is left alone, so it cannot wrap round. The record may be gone on
// return.
void VexSharedPtrDecRef(VexFile* file) {
    if (file->refCount > 0 && --file->refCount == 0) {
        VexSharedPtrDelete(file);
    }
}

void VexSharedPtrDelete(VexFile* file) {
    if (file->loader != nullptr) {
        file->loader->Invalidate(file);
    }
    // Failed, requested and loading records have states below 3 and skip straight to the delete.
    if (file->state >= kVexFileResolved && file->animation != nullptr) {
        // The file's own imports are released by the unresolve; a loop of
        // imports back to this file finds it already on its way out.
        file->refCount = 1;
        file->animation->Unresolve();
        file->refCount = 0;
        VexHostCall(gVexFuncs.FreeAnimation, file->hostAnimation);
    }
    delete file;
}

// Bytes are folded only where they differ: "Ui\a" matches "ui/A", since u becomes U, i becomes I,
// the backslash becomes a slash and a becomes A.
bool VexFileNameCompare(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    const size_t length = std::strlen(a);
    if (length != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y) {
            continue;
        }
        auto fold = [](unsigned char ch) -> unsigned char {
            if (ch >= 'a' && ch <= 'z') {
                return static_cast<unsigned char>(ch - 'a' + 'A');
            }
            return ch == '\\' ? static_cast<unsigned char>('/') : ch;
        };
        if (fold(x) != fold(y)) {
            return false;
        }
    }
    return true;
}
