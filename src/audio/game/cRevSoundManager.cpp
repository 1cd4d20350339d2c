#include "audio/game/cRevSoundManager.h"

#include <new>

#include "audio/game/LowLevelAudioManager.h"
#include "audio/legacy/Aur9Library.h"
#include "core/memory/VKAllocators.h"

namespace Audio {

cSoundManager* cSoundManager::Construct() {
    return new cRevSoundManager();
}

bool cRevSoundManager::Init(eSOUNDDEF_MODE /*mode*/) {
    Aur9::GlobalFxProcessor::SetMaxBuses(kMaxFxBuses);
    cVKICoreAllocator* allocator = cVKICoreAllocator::GetTheAllocator();
    if (allocator == nullptr) {
        return false;
    }
    void* memory = allocator->Alloc(
        sizeof(LowLevelAudioManager), "LowLevelAudioManager", 1,
        alignof(LowLevelAudioManager) > 32 ? alignof(LowLevelAudioManager) : 32, 0);
    if (memory == nullptr) {
        return false;
    }
    auto* manager = new (memory) LowLevelAudioManager();
    manager->InitQZAC();
    manager->Init();
    return true;
}

}  // namespace Audio
