#include "audio/engine/TimerManager.h"

#include "audio/engine/TimeBase.h"

namespace qz::audio::core {

int TimerManager::AddTimer(TimerHandle* handle, TimerCallback callback, void* context,
                           const char* name, TimerStage stage, TimerVisibility visibility) {
    if (stage > kTimerStageAfterCommands || handle->mStage != kTimerStageNotRegistered) {
        return 1;
    }
    Collection& collection = mCollections[stage];
    if (collection.mCapacity == 0) {
        const int error = collection.AddCapacity(kFirstBlockNodes);
        if (error != 0) {
            return error;
        }
    }
    const int error = collection.AddItem(handle);
    if (error != 0) {
        return error;
    }
    handle->mCallback = callback;
    handle->mpContext = context;
    handle->mpName = name;
    handle->mStage = stage;
    handle->mVisibility = visibility;
    handle->mTicks = 0;
    return 0;
}

int TimerManager::RemoveTimer(TimerHandle* handle) {
    if (handle->mStage <= kTimerStageAfterCommands) {
        Collection& collection = mCollections[handle->mStage];
        if (handle == mpRunning) {
            // The walk still stands on this node: it is freed once the
            // callback has returned.
            mRemovedStage = handle->mStage;
            mpRemovedNode = collection.RemoveItemDeferred(handle);
        } else {
            collection.RemoveNode(collection.RemoveItemDeferred(handle));
        }
    }
    handle->mStage = kTimerStageNotRegistered;
    handle->mTicks = 0;
    return kTimerStageNotRegistered;
}

void TimerManager::ExecuteTimers(TimerStage stage) {
    Collection& collection = mCollections[stage];
    Collection::ItemNode* node = collection.GetNodes();
    while (node != nullptr) {
        const u32 start = ReadTimeBase();
        TimerHandle* handle = static_cast<TimerHandle*>(node->mpItem);
        if (handle == nullptr) {
            node = Collection::Next(node);
            continue;
        }
        mpRemovedNode = nullptr;
        mpRunning = handle;
        handle->mCallback(handle->mpContext, mBlockSeconds);
        mpRunning = nullptr;
        Collection::ItemNode* next = Collection::Next(node);
        if (mpRemovedNode != nullptr) {
            mCollections[mRemovedStage].RemoveNode(mpRemovedNode);
            mpRemovedNode = nullptr;
        } else {
            handle->mTicks = ReadTimeBase() - start;
        }
        node = next;
    }
}

void TimerManager::Defragment() {
    mCollections[0].Defragment();
    mCollections[1].Defragment();
}

void TimerManager::Release() {
    for (Collection& collection : mCollections) {
        collection.Clear();
        collection.Release();
    }
}

}  // namespace qz::audio::core
