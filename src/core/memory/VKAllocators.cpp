#include "core/memory/VKAllocators.h"

#include "core/memory/MemorySystem.h"
#include "host/machine.h"

cVKICoreAllocator* cVKICoreAllocator::m_pAllocator = nullptr;
cVKIAllocator* cVKIAllocator::m_pAllocator = nullptr;
bool cVKIAllocator::m_AllowHighAllocate = false;

namespace {

// The singletons live in a machine's arena: when that machine is retired they
// are forgotten with it, so the next machine makes its own.
struct tAdapterLifetime {
    ~tAdapterLifetime() {
        cVKICoreAllocator::m_pAllocator = nullptr;
        cVKIAllocator::m_pAllocator = nullptr;
        cVKIAllocator::m_AllowHighAllocate = false;
    }
};

void tieToMachine() {
    if (host::IsRunning()) {
        host::State<tAdapterLifetime>();
    }
}

}  // namespace

// ---------------------------------------------------------------------------

cVKICoreAllocator* cVKICoreAllocator::GetTheAllocator() {
    if (m_pAllocator == nullptr) {
        m_pAllocator = new (0) cVKICoreAllocator();
        tieToMachine();
    }
    return m_pAllocator;
}

cVKICoreAllocator::~cVKICoreAllocator() {
    if (m_pAllocator == this) {
        m_pAllocator = nullptr;
    }
}

void* cVKICoreAllocator::Alloc(unsigned long size, const char* /*name*/, unsigned int /*flags*/) {
    return operator new[](size, Memory::kAllocMem2, 4, 0);
}

void* cVKICoreAllocator::Alloc(unsigned long size, const char* /*name*/, unsigned int flags,
                               unsigned int alignment, unsigned int alignmentOffset) {
    return operator new[](size, static_cast<int>(flags), static_cast<int>(alignment),
                          static_cast<int>(alignmentOffset));
}

void cVKICoreAllocator::Free(void* block, unsigned long /*size*/) {
    operator delete[](block);
}

int cVKICoreAllocator::AddRef() {
    return ++m_refCount;
}

int cVKICoreAllocator::Release() {
    if (--m_refCount == 0) {
        delete this;
        return 0;
    }
    return m_refCount;
}

// ---------------------------------------------------------------------------

cVKIAllocator* cVKIAllocator::GetTheAllocator() {
    if (m_pAllocator == nullptr) {
        m_pAllocator = new (0) cVKIAllocator();
        tieToMachine();
    }
    return m_pAllocator;
}

cVKIAllocator::~cVKIAllocator() {
    if (m_pAllocator == this) {
        m_pAllocator = nullptr;
    }
}

void* cVKIAllocator::Alloc(unsigned long size, const JX::TagValuePair& options) {
    int flags = Memory::kAllocMem2;
    int alignment = 4;
    int offset = 0;
    if (options.tag != 0) {
        for (const JX::TagValuePair* pair = &options; pair != nullptr; pair = pair->next) {
            switch (pair->tag) {
                case kTagAlignment:
                    alignment = pair->value;
                    break;
                case kTagAlignmentOffset:
                    offset = pair->value;
                    break;
                case kTagAllocateHigh:
                    if (pair->value != 0 && m_AllowHighAllocate) {
                        flags |= Memory::kAllocTop;
                    }
                    break;
                default:
                    break;
            }
        }
    }
    return operator new[](size, flags, alignment, offset);
}

void cVKIAllocator::Free(void* block, unsigned long /*size*/) {
    operator delete[](block);
}

int cVKIAllocator::AddRef() {
    return ++m_refCount;
}

int cVKIAllocator::Release() {
    if (--m_refCount == 0) {
        delete this;
        return 0;
    }
    return m_refCount;
}
