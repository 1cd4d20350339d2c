#pragma once

// The per-frame message bus. Messages posted between two bus updates become
// readable together, in posting order, between the next two updates, and are
// gone after that. The readable messages and the new posts share 60 slots;
// a post that would need a slot still holding a readable message is dropped
// (and counted) rather than overwriting what readers may still look at, and a
// message larger than a slot's payload is refused. Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/message/QoxMsg.h"

class cMsgBus {
public:
    static constexpr int32_t kNumSlots = 60;
    // The largest message the bus takes.
    static constexpr int32_t kMaxMsgSize = 500;
    // Slots are a power of two wide and aligned to it, so a copied message's
    // 8-byte fields stay aligned.
    static constexpr int32_t kSlotSize = 512;

    cMsgBus() = default;

    // Empties both windows (the in-game module calls it at each game load).
    void Init();
    void Reset() { Init(); }
    // The bus update, once per game update.
    void Update();

    // Posts `size` bytes of `msg`. False when the message was refused (null,
    // smaller than its header or larger than kMaxMsgSize) or dropped for want
    // of a free slot.
    bool InternalWriteMsg(const QoxMsg* msg, int size);
    const QoxMsg* InternalGetReadFrameMsg(MsgType type) const;
    // The next readable message of `type` after `prev`; null after the last
    // one and when `prev` is not a readable message.
    const QoxMsg* InternalGetNextReadFrameMsg(MsgType type, const QoxMsg* prev) const;

    template <BusMessage T>
    bool WriteMsg(const T& msg) {
        static_assert(sizeof(T) <= kMaxMsgSize, "a bus message fits its slot");
        return InternalWriteMsg(&msg, static_cast<int>(sizeof(T)));
    }
    template <BusMessage T>
    const T* ReadFrameMsg() const {
        return static_cast<const T*>(InternalGetReadFrameMsg(T::kType));
    }
    template <BusMessage T>
    const T* NextReadFrameMsg(const T* prev) const {
        return static_cast<const T*>(InternalGetNextReadFrameMsg(T::kType, prev));
    }

    int32_t readStart() const { return mReadStart; }
    int32_t readCount() const { return mReadCount; }
    int32_t writeStart() const { return mWriteStart; }
    int32_t writeCount() const { return mWriteCount; }
    // Posts dropped for want of a free slot since the bus was made.
    uint32_t droppedCount() const { return mDroppedCount; }
    // Posts refused for their size since the bus was made.
    uint32_t refusedCount() const { return mRefusedCount; }
    // The slot a readable message sits in, -1 for anything else.
    int32_t slotOf(const QoxMsg* msg) const;

    // Deletes the instance, if any, and clears ms_instance.
    static void Destruct();
    static cMsgBus* ms_instance;

private:
    struct alignas(kSlotSize) tSlot {
        unsigned char bytes[kSlotSize];
    };

    const QoxMsg* messageAt(int32_t slot) const;
    int32_t findFrom(MsgType type, int32_t position) const;

    int32_t mReadStart = 0;
    int32_t mReadCount = 0;
    int32_t mWriteStart = 0;
    int32_t mWriteCount = 0;
    uint32_t mDroppedCount = 0;
    uint32_t mRefusedCount = 0;
    tSlot mSlots[kNumSlots];
};
