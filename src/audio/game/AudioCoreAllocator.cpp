#include "audio/game/AudioCoreAllocator.h"

#include "core/memory/MemorySystem.h"

void* AudioCoreAllocator::Alloc(unsigned long size, const char* /*name*/, unsigned int /*flags*/) {
    return operator new[](size, kEngineFlags);
}

void* AudioCoreAllocator::Alloc(unsigned long size, const char* /*name*/, unsigned int /*flags*/,
                                unsigned int alignment, unsigned int alignmentOffset) {
    return operator new[](size, kEngineFlags, static_cast<int>(alignment),
                          static_cast<int>(alignmentOffset));
}

void AudioCoreAllocator::Free(void* block, unsigned long /*size*/) {
    operator delete[](block);
}
