#pragma once

// The two allocator interfaces the runtime libraries allocate through. Other
// subsystems implement them for their own memory; the engine's
// implementations are in VKAllocators.h.

namespace JX {

// One allocation option; lists end with a null next pointer.
struct TagValuePair {
    int tag;
    int value;
    TagValuePair* next;
};

namespace Allocator {

class ICoreAllocator {
public:
    virtual ~ICoreAllocator() = default;
    virtual void* Alloc(unsigned long size, const char* name, unsigned int flags) = 0;
    // The block's address plus alignmentOffset is a multiple of alignment.
    virtual void* Alloc(unsigned long size, const char* name, unsigned int flags,
                        unsigned int alignment, unsigned int alignmentOffset) = 0;
    virtual void Free(void* block, unsigned long size) = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
};

class IAllocator {
public:
    virtual void* Alloc(unsigned long size, const TagValuePair& options) = 0;
    virtual void Free(void* block, unsigned long size) = 0;
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual ~IAllocator() = default;
};

}  // namespace Allocator
}  // namespace JX
