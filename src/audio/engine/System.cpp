#include "audio/engine/System.h"

#include <cstring>

#include "audio/engine/Decoder.h"
#include "audio/engine/HardwareLayerSeam.h"
#include "audio/engine/LinearAlloc.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/RegistryLockSeam.h"
#include "audio/engine/StackAllocator.h"
#include "audio/engine/Voice.h"
#include "audio/engine/XasDec.h"

namespace qz::audio::core {

System* System::spInstance = nullptr;

namespace {

struct ObjectIdRegistry {
    u32 mIds[System::kObjectSlots];
    void* mpContexts[System::kObjectSlots];
    System::ObjectRelease mCallbacks[System::kObjectSlots];
};

constexpr u32 kPieceAlignment = 8;

}  // namespace

System* System::CreateInstance(ICoreAllocator* allocator, int commandBufferBytes) {
    if (allocator == nullptr || commandBufferBytes < 0) {
        return nullptr;
    }
    u32 size = 0;
    LinearAllocAddSize(size, sizeof(System), kPieceAlignment);
    LinearAllocAddSize(size, sizeof(JX::Thread::Futex), kPieceAlignment);
    LinearAllocAddSize(size, sizeof(JX::Thread::Futex), kPieceAlignment);
    LinearAllocAddSize(size, sizeof(JX::Thread::ThreadId), kPieceAlignment);
    LinearAllocAddSize(size, sizeof(JX::Thread::ThreadId), kPieceAlignment);
    u8* block = static_cast<u8*>(allocator->Alloc(size, "qz::audio::core::System", 1, 16, 0));
    if (block == nullptr) {
        return nullptr;
    }
    u8* cursor = block;
    System* system = new (LinearAlloc(cursor, sizeof(System), kPieceAlignment)) System;
    system->mpStackAllocator = &StackAllocator::sInstance;
    spInstance = system;
    system->mpAllocator = allocator;
    system->mpSystemFutex =
        new (LinearAlloc(cursor, sizeof(JX::Thread::Futex), kPieceAlignment)) JX::Thread::Futex;
    system->mpExecuteFutex =
        new (LinearAlloc(cursor, sizeof(JX::Thread::Futex), kPieceAlignment)) JX::Thread::Futex;
    system->mpThreadId = new (LinearAlloc(cursor, sizeof(JX::Thread::ThreadId), kPieceAlignment))
        JX::Thread::ThreadId(nullptr);
    new (LinearAlloc(cursor, sizeof(JX::Thread::ThreadId), kPieceAlignment))
        JX::Thread::ThreadId(nullptr);

    system->mpVoiceListNodes = static_cast<VoiceListNode*>(
        system->Alloc(sizeof(VoiceListNode), "qz::audio::core::System::mpVoiceListNodes", 16));
    bool ok = system->mpVoiceListNodes != nullptr;

    system->mCommandBufferSize = static_cast<u32>(commandBufferBytes);
    if (ok) {
        system->mpCommandBuffer = static_cast<u8*>(system->Alloc(
            system->mCommandBufferSize, "qz::audio::core::CommandBuffer", kCommandAlignment));
        ok = system->mpCommandBuffer != nullptr;
    }
    if (ok) {
        void* registry = system->Alloc(sizeof(ObjectIdRegistry),
                                       "qz::audio::core::System::mpObjectIdRegistry", 32);
        if (registry != nullptr) {
            system->mpObjectIdRegistry = new (registry) ObjectIdRegistry{};
        }
        ok = registry != nullptr;
    }
    if (ok) {
        ok = CreateHardwareVoiceLayer(system);
    }
    if (!ok) {
        system->FreeParts();
        system->~System();
        allocator->Free(block, 0);
        spInstance = nullptr;
        return nullptr;
    }
    return system;
}

void System::FreeParts() {
    if (mpCommandBuffer != nullptr) {
        Free(mpCommandBuffer);
        mpCommandBuffer = nullptr;
    }
    if (mpVoiceListNodes != nullptr) {
        Free(mpVoiceListNodes);
        mpVoiceListNodes = nullptr;
    }
    if (mpObjectIdRegistry != nullptr) {
        Free(mpObjectIdRegistry);
        mpObjectIdRegistry = nullptr;
    }
}

void System::Release() {
    // Everything still queued runs first, then the release command empties
    // the voice list; a stream pool still releasing keeps the passes going.
    ExecuteCommandsLock();
    bool posted = false;
    for (;;) {
        Lock();
        if (!posted) {
            posted = PostCommand<Command>(&System::ReleaseHandler) != nullptr;
        }
        const bool more = !posted || mCommandBufferUsed != 0 || mPendingReleases > 0;
        Unlock();
        if (!more) {
            break;
        }
        ExecuteCommands();
        JX::Thread::ThreadSleep(1);
    }
    ExecuteCommandsUnlock();

    Lock();
    ReleaseHardwareVoiceLayer(this);
    if (mpDecoderRegistry != nullptr) {
        mpDecoderRegistry->Release();
        mpDecoderRegistry = nullptr;
    }
    if (mpPlugInRegistry != nullptr) {
        mpPlugInRegistry->Release();
        mpPlugInRegistry = nullptr;
    }
    auto* objects = static_cast<ObjectIdRegistry*>(mpObjectIdRegistry);
    for (int i = 0; i < kObjectSlots && objects->mIds[i] != 0; ++i) {
        if (objects->mCallbacks[i] != nullptr) {
            objects->mCallbacks[i](this, objects->mpContexts[i], objects->mIds[i]);
        }
    }
    Free(mpObjectIdRegistry);
    mpObjectIdRegistry = nullptr;
    mTimerManager.Release();
    Unlock();

    FreeParts();
    ICoreAllocator* allocator = mpAllocator;
    this->~System();
    allocator->Free(this, 0);
    spInstance = nullptr;
}

u32 System::ReleaseHandler(const Command* command) {
    (void)command;
    spInstance->ReleaseAllVoices();
    return CommandBytes<Command>();
}

void System::ReleaseAllVoices() {
    while (mNumVoices > 0) {
        mpVoiceListNodes[0].mpVoice->ReleaseImmediate(false);
    }
    ListDNode* node = mExpelledVoices.GetHead();
    while (node != nullptr) {
        ListDNode* next = node->mpNext;
        Voice::FromExpelledLink(node)->ReleaseImmediate(false);
        node = next;
    }
}

void System::Lock() {
    if (mLockHook != nullptr) {
        mLockHook();
    } else {
        mpSystemFutex->Lock();
    }
}

void System::Unlock() {
    if (mUnlockHook != nullptr) {
        mUnlockHook();
    } else {
        mpSystemFutex->Unlock();
    }
}

void System::VectorToOrvikMutex() {
    if (mLockHook == &OrvikMutexLock) {
        return;
    }
    PrepareOrvikMutex();
    mLockHook = &OrvikMutexLock;
    mUnlockHook = &OrvikMutexUnlock;
}

void System::ExecuteCommandsLock() {
    mpExecuteFutex->Lock();
}

void System::ExecuteCommandsUnlock() {
    mpExecuteFutex->Unlock();
}

void* System::Alloc(u32 bytes, const char* name, u32 alignment, ICoreAllocator* allocator) {
    ICoreAllocator* from = allocator != nullptr ? allocator : mpAllocator;
    return from->Alloc(bytes, name, 1, alignment, 0);
}

void System::Free(void* block, ICoreAllocator* allocator) {
    ICoreAllocator* from = allocator != nullptr ? allocator : mpAllocator;
    from->Free(block, 0);
}

int System::AddObject(u32 id, void* context, ObjectRelease release) {
    auto* objects = static_cast<ObjectIdRegistry*>(mpObjectIdRegistry);
    for (int i = 0; i < kObjectSlots; ++i) {
        if (objects->mIds[i] == id) {
            return 0;
        }
    }
    for (int i = 0; i < kObjectSlots; ++i) {
        if (objects->mIds[i] == 0) {
            objects->mIds[i] = id;
            objects->mpContexts[i] = context;
            objects->mCallbacks[i] = release;
            return 0;
        }
    }
    return -1;
}

void System::SetRoVuvodIdazThreadId(void* threadId) {
    std::memcpy(mpThreadId, threadId, sizeof(JX::Thread::ThreadId));
}

PlugInRegistry* System::GetPlugInRegistry() {
    if (mpPlugInRegistry == nullptr) {
        CreatePlugInRegistry();
    }
    return mpPlugInRegistry;
}

void System::CreatePlugInRegistry() {
    Lock();
    if (mpPlugInRegistry == nullptr) {
        mpPlugInRegistry = PlugInRegistry::CreateInstance(this);
    }
    Unlock();
}

DecoderRegistry* System::GetDecoderRegistry() {
    if (mpDecoderRegistry == nullptr) {
        mpDecoderRegistry = DecoderRegistry::CreateInstance(this);
    }
    return mpDecoderRegistry;
}

void System::RegisterStandardRunTime() {
    if (PlugInRegistry* registry = GetPlugInRegistry()) {
        registry->RegisterStandardRunTimePlugIns();
    }
    if (DecoderRegistry* decoders = GetDecoderRegistry()) {
        decoders->RegisterDecoder(Xas1Dec::GetDecoderDesc());
    }
}

void System::SetSampleRate(float hz) {
    mSampleRate = hz;
    mBlockSeconds = static_cast<float>(kBlockSamples) / hz;
    mTimerManager.mBlockSeconds = mBlockSeconds;
}

}  // namespace qz::audio::core
