#include "core/files/filesys/FileSystemAllocator.h"

#include <cstring>

#include "core/files/filesys/Manager.h"

namespace qz::core::filesys {

namespace {
constexpr const char* kAllocationName = "qz::core::filesystem::Manager::Allocate";
}

void* Allocate(size_t size, const char* name, unsigned int alignment) {
    JX::Allocator::ICoreAllocator* allocator = Manager::sAllocator;
    if (allocator == nullptr) {
        return nullptr;
    }
    return allocator->Alloc(static_cast<unsigned long>(size),
                            name != nullptr ? name : kAllocationName, 0, alignment, 0);
}

void Free(void* block, size_t size) {
    if (block != nullptr && Manager::sAllocator != nullptr) {
        Manager::sAllocator->Free(block, static_cast<unsigned long>(size));
    }
}

char* CopyString(const char* text) {
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(Allocate(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

void FreeString(char* text) {
    if (text != nullptr) {
        Free(text, std::strlen(text) + 1);
    }
}

}  // namespace qz::core::filesys
