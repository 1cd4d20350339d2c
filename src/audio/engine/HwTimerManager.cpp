#include "audio/engine/HwTimerManager.h"

#include "audio/engine/TimeBase.h"

namespace qz::audio::core {

int HwTimerManager::AddTimer(HwTimerHandle* handle, TimerCallback callback, void* context,
                             const char* name, u32 period) {
    if (handle->mpNode != nullptr) {
        return 1;
    }
    if (mCollection.mCapacity == 0) {
        const int error = mCollection.AddCapacity(TimerManager::kFirstBlockNodes);
        if (error != 0) {
            return error;
        }
    }
    const int error = mCollection.AddItem(handle);
    if (error != 0) {
        return error;
    }
    handle->mCallback = callback;
    handle->mpContext = context;
    handle->mpName = name;
    handle->mTicks = 0;
    handle->mPeriod = period;
    handle->mCountdown = period;
    return 0;
}

void HwTimerManager::RemoveTimer(HwTimerHandle* handle) {
    if (handle->mpNode != nullptr) {
        if (handle == mpRunning) {
            mpRemovedNode = mCollection.RemoveItemDeferred(handle);
        } else {
            mCollection.RemoveNode(mCollection.RemoveItemDeferred(handle));
        }
    }
    handle->mTicks = 0;
}

void HwTimerManager::ExecuteTimers() {
    Collection::ItemNode* node = mCollection.GetNodes();
    while (node != nullptr) {
        HwTimerHandle* handle = static_cast<HwTimerHandle*>(node->mpItem);
        if (handle == nullptr) {
            node = Collection::Next(node);
            continue;
        }
        if (handle->mCountdown <= 1) {
            const u32 start = ReadTimeBase();
            mpRemovedNode = nullptr;
            mpRunning = handle;
            handle->mCallback(handle->mpContext, mSeconds);
            mpRunning = nullptr;
            Collection::ItemNode* next = Collection::Next(node);
            if (mpRemovedNode != nullptr) {
                mCollection.RemoveNode(mpRemovedNode);
                mpRemovedNode = nullptr;
            } else {
                handle->mTicks = ReadTimeBase() - start;
            }
            handle->mCountdown = handle->mPeriod;
            node = next;
        } else {
            --handle->mCountdown;
            node = Collection::Next(node);
        }
    }
}

void HwTimerManager::Release() {
    mCollection.Clear();
    mCollection.Release();
}

}  // namespace qz::audio::core
