#include "core/message/MsgBus.h"

#include <cstring>
#include <new>

#include "rvl/os.h"

cMsgBus* cMsgBus::ms_instance = nullptr;

void cMsgBus::Init() {
    mReadStart = 0;
    mReadCount = 0;
    mWriteStart = 0;
    mWriteCount = 0;
}

void cMsgBus::Update() {
    const int32_t nextWrite = (mWriteStart + mWriteCount) % kNumSlots;
    mReadStart = mWriteStart;
    mReadCount = mWriteCount;
    mWriteStart = nextWrite;
    mWriteCount = 0;
}

bool cMsgBus::InternalWriteMsg(const QoxMsg* msg, int size) {
    if (msg == nullptr || size < static_cast<int>(sizeof(QoxMsg)) || size > kMaxMsgSize) {
        mRefusedCount += 1;
#ifndef NDEBUG
        OSReport("cMsgBus: a message of %d bytes is refused\n", size);
#endif
        return false;
    }
    // The read window sits just before the write window in the ring, so a
    // post past the free slots would land on a readable message.
    if (mReadCount + mWriteCount >= kNumSlots) {
        mDroppedCount += 1;
#ifndef NDEBUG
        OSReport("cMsgBus: no free slot, message of type %d dropped\n",
                 static_cast<int>(msg->mType));
#endif
        return false;
    }
    const int32_t slot = (mWriteStart + mWriteCount) % kNumSlots;
    mWriteCount += 1;
    std::memcpy(mSlots[slot].bytes, msg, static_cast<size_t>(size));
    return true;
}

const QoxMsg* cMsgBus::messageAt(int32_t slot) const {
    // The copy made the message's bytes the slot's: the slot now holds an
    // object of the message's type.
    return std::launder(reinterpret_cast<const QoxMsg*>(mSlots[slot].bytes));
}

int32_t cMsgBus::findFrom(MsgType type, int32_t position) const {
    for (int32_t i = position; i < mReadCount; ++i) {
        const int32_t slot = (mReadStart + i) % kNumSlots;
        int32_t word = 0;
        std::memcpy(&word, mSlots[slot].bytes, sizeof word);
        if (word == type) {
            return slot;
        }
    }
    return -1;
}

const QoxMsg* cMsgBus::InternalGetReadFrameMsg(MsgType type) const {
    const int32_t slot = findFrom(type, 0);
    return slot >= 0 ? messageAt(slot) : nullptr;
}

int32_t cMsgBus::slotOf(const QoxMsg* msg) const {
    for (int32_t i = 0; i < mReadCount; ++i) {
        const int32_t slot = (mReadStart + i) % kNumSlots;
        if (static_cast<const void*>(mSlots[slot].bytes) == static_cast<const void*>(msg)) {
            return slot;
        }
    }
    return -1;
}

const QoxMsg* cMsgBus::InternalGetNextReadFrameMsg(MsgType type, const QoxMsg* prev) const {
    for (int32_t i = 0; i < mReadCount; ++i) {
        const int32_t slot = (mReadStart + i) % kNumSlots;
        if (static_cast<const void*>(mSlots[slot].bytes) == static_cast<const void*>(prev)) {
            const int32_t next = findFrom(type, i + 1);
            return next >= 0 ? messageAt(next) : nullptr;
        }
    }
    return nullptr;
}

void cMsgBus::Destruct() {
    delete ms_instance;
    ms_instance = nullptr;
}
