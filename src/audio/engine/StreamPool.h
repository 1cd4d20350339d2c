#pragma once

// Stream pools: named sets of streaming file readers, each over a fixed ring
// buffer, made once and lent to stream players for one playback at a time.
// A more important owner may take a stream from a less important one, who
// hears of it through its lost callback.

#include "audio/engine/Command.h"
#include "audio/engine/Lists.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"
#include "core/memory/AllocatorInterfaces.h"

namespace qz::core::filesys {
class Stream;
}

namespace qz::audio::core {

class System;

class StreamPool {
public:
    using LostCallback = void (*)(void* owner);

    // Owners at this priority or above are never robbed.
    static constexpr float kUnstealablePriority = 100.0f;

    enum Flags : u8 {
        kFlagReleaseRequested = 2,
        kFlagReleaseUnderWay = 4,
    };

    struct StreamDesc {
        double mAcquiredAt = 0.0;
        float mPriority = 0.0f;
        LostCallback mLostCallback = nullptr;
        void* mpOwner = nullptr;
        qz::core::filesys::Stream* mpStream = nullptr;
        s16 mReferences = 0;
        u8 mInUse = 0;
    };

    // Null when memory runs out or a stream cannot be made.
    static StreamPool* CreateInstance(u32 id, int count, int bufferSize, int queueDepth,
                                      System* system, JX::Allocator::ICoreAllocator* allocator,
                                      int unused);
    static StreamPool* GetInstance(u32 id);

    StreamDesc* AcquireStream(float priority, LostCallback lostCallback, void* owner);
    void ReleaseStream(void* descriptor);
    StreamDesc* AllocateStream(StreamDesc* desc, float priority, LostCallback lostCallback,
                               void* owner);
    // Asks for the pool to go: its streams are taken back on the audio
    // thread and the memory goes once every reader is idle.
    void Release();

    static void QzacTimerClient(void* context, float seconds);

    System* mpSystem = nullptr;
    StreamDesc* mpDescs = nullptr;
    JX::Allocator::ICoreAllocator* mpAllocator = nullptr;
    // The link in sInstanceList, with the way back to its pool.
    struct PoolNode : ListDNode {
        StreamPool* mpPool = nullptr;
    };
    PoolNode mNode;
    TimerHandle mReleaseTimer;
    u32 mId = 0;
    u8 mCount = 0;
    u8 mFlags = 0;

    static ListDStack sInstanceList;

private:
    struct ReleaseCommand : Command {
        StreamPool* mpPool;
    };
    static u32 ReleaseHandler(const Command* command);
    static StreamPool* FromNode(ListDNode* node);
    void Destroy();
};

}  // namespace qz::audio::core
