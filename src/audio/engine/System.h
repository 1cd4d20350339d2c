#pragma once

// The root of the software audio engine: allocator, command buffer, locks,
// registries, timers, the sorted voice list and the mixing clock. Game code
// never changes voices or plug-ins directly: it posts command records under
// the System lock, and the audio thread runs them once per block.

#include <new>

#include "audio/engine/Command.h"
#include "audio/engine/ITask.h"
#include "audio/engine/Lists.h"
#include "audio/engine/Param.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"
#include "core/memory/AllocatorInterfaces.h"
#include "core/thread/Futex.h"
#include "core/thread/ThreadTypes.h"

namespace qz::audio::core {

class PlugIn;
class PlugInRegistry;
class DecoderRegistry;
class EncoderRegistry;
class StackAllocator;
class Voice;
struct VoiceListNode;

using ICoreAllocator = JX::Allocator::ICoreAllocator;

// The parameter command built by SetParamHandler: target, count, then the
// Params.
struct ParamCommand : Command {
    void* mpTarget = nullptr;
    u32 mCount = 0;

    static constexpr u32 HeaderBytes() { return AlignUp(sizeof(ParamCommand), 8); }
    static constexpr u32 Bytes(u32 count) { return HeaderBytes() + 8u * count; }
    const Param* Params() const {
        return std::launder(
            reinterpret_cast<const Param*>(reinterpret_cast<const u8*>(this) + HeaderBytes()));
    }
};

class System {
public:
    using LockHook = void (*)();
    using ObjectRelease = void (*)(System* system, void* context, u32 id);
    using AssertHandler = bool (*)(const char*);

    // Command records are twice the console's size here, so the buffer is too.
    static constexpr u32 kDefaultCommandBufferBytes = 32768;
    static constexpr int kObjectSlots = 16;

    static System* spInstance;

    // Null when any allocation fails; nothing is left allocated then.
    static System* CreateInstance(ICoreAllocator* allocator, int commandBufferBytes);
    void Release();

    void Lock();
    void Unlock();
    void VectorToOrvikMutex();
    void ExecuteCommandsLock();
    void ExecuteCommandsUnlock();

    // Reserves `bytes` (rounded up to 8) at the end of the buffer. Null when
    // the record does not fit: the post is dropped and counted.
    Command* GetCommandSlot(u32 bytes);
    // Reserves and constructs one record with its handler; null when full.
    template <class Record>
    Record* PostCommand(CommandHandler handler) {
        Command* slot = GetCommandSlot(CommandBytes<Record>());
        if (slot == nullptr) {
            return nullptr;
        }
        Record* record = new (static_cast<void*>(slot)) Record{};
        record->mHandler = handler;
        return record;
    }
    Command* SetParamHandler(CommandHandler handler, void* target, u32 count, const Param* params);
    void ExecuteCommands();
    bool IsCommandComplete(u32 pass) const { return pass < mCommandPass; }
    u32 GetCommandPass() const { return mCommandPass; }

    void* Alloc(u32 bytes, const char* name, u32 alignment, ICoreAllocator* allocator = nullptr);
    void Free(void* block, ICoreAllocator* allocator = nullptr);
    template <class T>
    void Delete(T* object, ICoreAllocator* allocator = nullptr) {
        if (object != nullptr) {
            object->~T();
            Free(object, allocator);
        }
    }

    int AddObject(u32 id, void* context, ObjectRelease release);
    void SetAssertHandler(AssertHandler handler) { mpAssertHandler = handler; }
    void SetRoVuvodIdazThreadId(void* threadId);
    JX::Thread::ThreadId GetRoVuvodIdazThreadId() const { return *mpThreadId; }

    PlugInRegistry* GetPlugInRegistry();
    // Made on first use; null when memory runs out.
    DecoderRegistry* GetDecoderRegistry();
    void CreatePlugInRegistry();
    void SetMasteringSubMix(PlugIn* subMix) { mpMasteringSubMix = subMix; }
    PlugIn* GetMasteringSubMix() const { return mpMasteringSubMix; }
    void RegisterStandardRunTime();

    void AddTimer(ITask* task) { mTasks.Push(&task->mNode); }
    void RemoveTimer(ITask* task) { mTasks.Remove(&task->mNode); }
    void RemoveTimer(TimerHandle* handle) { mTimerManager.RemoveTimer(handle); }
    void SetSampleRate(float hz);

    // Expels the voices expelling after decay whose starvation reached the
    // deadline (each pass, on the audio thread).
    void UpdateExpellingVoices();
    // Inserts a voice into the sorted list (voice-create command).
    void AddVoiceToList(Voice* voice);

    StackAllocator* mpStackAllocator = nullptr;
    double mMixTime = 0.0;
    ListDStack mExpelledVoices;
    ICoreAllocator* mpAllocator = nullptr;
    u8* mpCommandBuffer = nullptr;
    PlugIn* mpMasteringSubMix = nullptr;
    PlugInRegistry* mpPlugInRegistry = nullptr;
    DecoderRegistry* mpDecoderRegistry = nullptr;
    EncoderRegistry* mpEncoderRegistry = nullptr;
    LockHook mLockHook = nullptr;
    LockHook mUnlockHook = nullptr;
    JX::Thread::Futex* mpExecuteFutex = nullptr;
    JX::Thread::Futex* mpSystemFutex = nullptr;
    JX::Thread::ThreadId* mpThreadId = nullptr;
    VoiceListNode* mpVoiceListNodes = nullptr;
    TimerManager mTimerManager;
    ListDStack mTasks;
    AssertHandler mpAssertHandler = nullptr;
    void* mpObjectIdRegistry = nullptr;
    u32 mCommandBufferSize = 0;
    u32 mCommandBufferUsed = 0;
    u32 mCommandBufferPeak = 0;
    u32 mCommandsDropped = 0;
    float mBlockSeconds = 0.0f;
    float mSampleRate = 0.0f;
    float mCpuClock = 1.0f;
    float mCpuBudgetPercent = 90.0f;
    u32 mMixTicks = 0;
    u32 mCommandTicks = 0;
    u32 mTimerTicks = 0;
    u32 mBalanceTicks = 0;
    u32 mExpelTicks = 0;
    u32 mCommandPass = 1;
    s32 mPendingReleases = 0;
    s32 mThreadPriority = 15;
    u32 mThreadStackSize = 32768;
    u16 mNumVoices = 0;
    u16 mMaxVoices = 0;
    u8 mThreadProcessor = 0;

private:
    System() = default;
    ~System() = default;
    void FreeParts();
    void ReleaseAllVoices();
    static u32 ReleaseHandler(const Command* command);
};

}  // namespace qz::audio::core
