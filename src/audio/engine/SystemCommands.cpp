// The command buffer and the command pass.

#include <cstring>

#include "audio/engine/System.h"
#include "audio/engine/TimeBase.h"
#include "audio/engine/Voice.h"
#include "rvl/os.h"

namespace qz::audio::core {

Command* System::GetCommandSlot(u32 bytes) {
    const u32 rounded = AlignUp(bytes, kCommandAlignment);
    if (rounded < bytes || rounded > mCommandBufferSize - mCommandBufferUsed) {
        // Nothing may wait here for room: the pass that would make it takes
        // the lock this caller holds.
        ++mCommandsDropped;
#ifndef NDEBUG
        OSReport("audio: command buffer full (%u of %u bytes used), %u-byte post dropped\n",
                 mCommandBufferUsed, mCommandBufferSize, bytes);
#endif
        return nullptr;
    }
    Command* slot = reinterpret_cast<Command*>(mpCommandBuffer + mCommandBufferUsed);
    mCommandBufferUsed += rounded;
    return slot;
}

Command* System::SetParamHandler(CommandHandler handler, void* target, u32 count,
                                 const Param* params) {
    if (count > (mCommandBufferSize / 8u)) {
        ++mCommandsDropped;
        return nullptr;
    }
    Command* slot = GetCommandSlot(ParamCommand::Bytes(count));
    if (slot == nullptr) {
        return nullptr;
    }
    ParamCommand* record = new (static_cast<void*>(slot)) ParamCommand;
    record->mHandler = handler;
    record->mpTarget = target;
    record->mCount = count;
    u8* out = reinterpret_cast<u8*>(record) + ParamCommand::HeaderBytes();
    for (u32 i = 0; i < count; ++i) {
        new (out + 8u * i) Param(params[i]);
    }
    return record;
}

void System::ExecuteCommands() {
    Lock();
    const u32 passStart = ReadTimeBase();
    ListDNode* node = mTasks.GetHead();
    while (node != nullptr) {
        ListDNode* next = node->mpNext;
        ITask::GetITaskFromNode(node)->RoVuvodIdazTimer(mBlockSeconds);
        node = next;
    }
    mTimerManager.ExecuteTimers(kTimerStageBeforeCommands);
    const u32 earlyTimerTicks = ReadTimeBase() - passStart;
    Unlock();

    const u32 expelStart = ReadTimeBase();
    UpdateExpellingVoices();
    mExpelTicks = ReadTimeBase() - expelStart;

    Lock();
    const u32 walkStart = ReadTimeBase();
    // Records a handler might append lie beyond this end and are dropped:
    // handlers do not post commands.
    const u32 used = mCommandBufferUsed;
    u32 offset = 0;
    while (offset < used) {
        const Command* command =
            std::launder(reinterpret_cast<const Command*>(mpCommandBuffer + offset));
        const u32 size = command->mHandler(command);
        if (size < sizeof(Command)) {
            // A handler that does not report its size cannot be stepped over.
            break;
        }
        offset += size;
    }
    if (used > mCommandBufferPeak) {
        mCommandBufferPeak = used;
    }
    mCommandBufferUsed = 0;
    mCommandPass += 1;
    mCommandTicks = ReadTimeBase() - walkStart;
    Unlock();

    Lock();
    const u32 lateStart = ReadTimeBase();
    mTimerManager.ExecuteTimers(kTimerStageAfterCommands);
    mTimerManager.Defragment();
    mTimerTicks = earlyTimerTicks + (ReadTimeBase() - lateStart);
    Unlock();
}

void System::UpdateExpellingVoices() {
    // ExpelImmediate takes the voice out of this list, so the index only
    // advances past voices that stay.
    u32 i = 0;
    while (i < mNumVoices) {
        Voice* voice = mpVoiceListNodes[i].mpVoice;
        if (voice->mExpelState == kExpelStateExpelling) {
            if (voice->mDecay > voice->mExpelDeadline) {
                voice->mExpelDeadline = voice->mDecay;
            }
            if (voice->mStarvedSamples >= voice->mExpelDeadline) {
                voice->ExpelImmediate(kExpelReasonStarved);
                continue;
            }
        }
        ++i;
    }
}

}  // namespace qz::audio::core
