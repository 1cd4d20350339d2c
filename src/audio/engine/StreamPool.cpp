#include "audio/engine/StreamPool.h"

#include <new>

#include "audio/engine/LinearAlloc.h"
#include "audio/engine/System.h"
#include "core/files/stream/Stream.h"

namespace qz::audio::core {

using qz::core::filesys::Stream;

ListDStack StreamPool::sInstanceList;

namespace {

constexpr u32 kStreamFlags = 1;

}  // namespace

StreamPool* StreamPool::FromNode(ListDNode* node) {
    return static_cast<PoolNode*>(node)->mpPool;
}

StreamPool* StreamPool::CreateInstance(u32 id, int count, int bufferSize, int queueDepth,
                                       System* system, JX::Allocator::ICoreAllocator* allocator,
                                       int /*unused*/) {
    if (system == nullptr || count <= 0 || count > 255 || bufferSize <= 0 || queueDepth < 0 ||
        queueDepth > 250) {
        return nullptr;
    }
    u32 size = 0;
    LinearAllocAddSize(size, sizeof(StreamPool), 8);
    LinearAllocAddSize(size, static_cast<u32>(count) * sizeof(StreamDesc), 8);
    const u64 buffers = u64{static_cast<u32>(count)} * static_cast<u32>(bufferSize);
    if (buffers > 0x40000000u) {
        return nullptr;
    }
    LinearAllocAddSize(size, static_cast<u32>(buffers), 16);
    u8* block = static_cast<u8*>(system->Alloc(size, "qz::audio::core::StreamPool", 16, allocator));
    if (block == nullptr) {
        return nullptr;
    }
    u8* cursor = block;
    StreamPool* pool = new (LinearAlloc(cursor, sizeof(StreamPool), 8)) StreamPool;
    pool->mpSystem = system;
    pool->mNode.mpPool = pool;
    pool->mpAllocator = allocator;
    pool->mId = id;
    pool->mCount = static_cast<u8>(count);
    pool->mpDescs = reinterpret_cast<StreamDesc*>(
        LinearAlloc(cursor, static_cast<u32>(count) * sizeof(StreamDesc), 8));
    for (int i = 0; i < count; ++i) {
        new (&pool->mpDescs[i]) StreamDesc;
    }
    u8* buffer = LinearAlloc(cursor, static_cast<u32>(buffers), 16);
    for (int i = 0; i < count; ++i) {
        pool->mpDescs[i].mpStream =
            Stream::Create(queueDepth + 3, buffer + static_cast<size_t>(i) * bufferSize,
                           static_cast<unsigned>(bufferSize), 0, nullptr, nullptr, kStreamFlags);
        if (pool->mpDescs[i].mpStream == nullptr) {
            pool->Destroy();
            return nullptr;
        }
    }
    sInstanceList.Push(&pool->mNode);
    return pool;
}

StreamPool* StreamPool::GetInstance(u32 id) {
    for (ListDNode* node = sInstanceList.GetHead(); node != nullptr; node = node->mpNext) {
        StreamPool* pool = FromNode(node);
        if (pool->mId == id) {
            return pool;
        }
    }
    return nullptr;
}

StreamPool::StreamDesc* StreamPool::AllocateStream(StreamDesc* desc, float priority,
                                                   LostCallback lostCallback, void* owner) {
    desc->mInUse = 1;
    ++desc->mReferences;
    desc->mPriority = priority;
    desc->mLostCallback = lostCallback;
    desc->mpOwner = owner;
    desc->mAcquiredAt = mpSystem->mMixTime;
    return desc;
}

StreamPool::StreamDesc* StreamPool::AcquireStream(float priority, LostCallback lostCallback,
                                                  void* owner) {
    if (mFlags != 0) {
        return nullptr;
    }
    if (owner != nullptr) {
        for (u32 i = 0; i < mCount; ++i) {
            StreamDesc* desc = &mpDescs[i];
            if (desc->mInUse != 0 && desc->mpOwner == owner) {
                ++desc->mReferences;
                return desc;
            }
        }
    }
    for (u32 i = 0; i < mCount; ++i) {
        if (mpDescs[i].mInUse == 0) {
            return AllocateStream(&mpDescs[i], priority, lostCallback, owner);
        }
    }
    StreamDesc* victim = nullptr;
    for (u32 i = 0; i < mCount; ++i) {
        StreamDesc* desc = &mpDescs[i];
        if (desc->mPriority >= priority) {
            continue;
        }
        if (victim == nullptr || desc->mPriority < victim->mPriority ||
            (desc->mPriority == victim->mPriority && desc->mAcquiredAt < victim->mAcquiredAt)) {
            victim = desc;
        }
    }
    if (victim == nullptr || victim->mPriority >= kUnstealablePriority) {
        return nullptr;
    }
    if (victim->mLostCallback != nullptr) {
        victim->mLostCallback(victim->mpOwner);
    }
    // The old owner released what it held; whatever it left is dropped.
    if (victim->mInUse != 0) {
        victim->mpStream->Kill();
        victim->mReferences = 0;
        victim->mInUse = 0;
    }
    return AllocateStream(victim, priority, lostCallback, owner);
}

void StreamPool::ReleaseStream(void* descriptor) {
    StreamDesc* desc = static_cast<StreamDesc*>(descriptor);
    if (desc == nullptr || desc->mInUse == 0) {
        return;
    }
    if (--desc->mReferences > 0) {
        return;
    }
    desc->mpStream->Kill();
    desc->mReferences = 0;
    desc->mInUse = 0;
    desc->mpOwner = nullptr;
    desc->mLostCallback = nullptr;
}

void StreamPool::Release() {
    mFlags |= kFlagReleaseRequested;
    ReleaseCommand* command = mpSystem->PostCommand<ReleaseCommand>(&ReleaseHandler);
    if (command != nullptr) {
        command->mpPool = this;
    }
}

u32 StreamPool::ReleaseHandler(const Command* command) {
    StreamPool* pool = static_cast<const ReleaseCommand*>(command)->mpPool;
    if ((pool->mFlags & kFlagReleaseUnderWay) == 0) {
        for (u32 i = 0; i < pool->mCount; ++i) {
            StreamDesc* desc = &pool->mpDescs[i];
            if (desc->mInUse != 0 && desc->mLostCallback != nullptr) {
                desc->mLostCallback(desc->mpOwner);
            }
        }
        pool->mpSystem->mTimerManager.AddTimer(&pool->mReleaseTimer, &QzacTimerClient, pool,
                                               "StreamPool Release", kTimerStageAfterCommands,
                                               kTimerHidden);
        ++pool->mpSystem->mPendingReleases;
        pool->mFlags |= kFlagReleaseUnderWay;
    }
    return CommandBytes<ReleaseCommand>();
}

void StreamPool::QzacTimerClient(void* context, float /*seconds*/) {
    StreamPool* pool = static_cast<StreamPool*>(context);
    for (u32 i = 0; i < pool->mCount; ++i) {
        if (pool->mpDescs[i].mpStream->GetState() != Stream::kStateIdle) {
            return;
        }
    }
    System* system = pool->mpSystem;
    system->mTimerManager.RemoveTimer(&pool->mReleaseTimer);
    --system->mPendingReleases;
    pool->Destroy();
}

void StreamPool::Destroy() {
    for (u32 i = 0; i < mCount; ++i) {
        if (mpDescs[i].mpStream != nullptr) {
            mpDescs[i].mpStream->Destroy();
            mpDescs[i].mpStream = nullptr;
        }
    }
    if (mNode.mpNext != nullptr || mNode.mpPrevious != nullptr ||
        sInstanceList.GetHead() == &mNode) {
        sInstanceList.Remove(&mNode);
    }
    System* system = mpSystem;
    JX::Allocator::ICoreAllocator* allocator = mpAllocator;
    this->~StreamPool();
    system->Free(this, allocator);
}

}  // namespace qz::audio::core
