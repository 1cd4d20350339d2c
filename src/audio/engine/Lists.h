#pragma once

// Intrusive lists of the engine: a doubly linked stack and a singly linked
// queue. Nodes live inside their owners; the lists never allocate.

#include "audio/engine/Types.h"

namespace qz::audio::core {

struct ListDNode {
    ListDNode* mpNext = nullptr;
    ListDNode* mpPrevious = nullptr;
};

class ListDStack {
public:
    // Links at the head.
    void Push(ListDNode* node);
    // Unlinks from anywhere; the node must be in this list.
    void Remove(ListDNode* node);
    ListDNode* GetHead() const { return mpHead; }
    bool IsEmpty() const { return mpHead == nullptr; }
    void Reset() { mpHead = nullptr; }

    ListDNode* mpHead = nullptr;
};

struct ListNode {
    ListNode* mpNext = nullptr;
};

class ListQueue {
public:
    // Links at the head.
    void Push(ListNode* node);
    // Links at the tail, so that Pop returns the oldest first.
    void Append(ListNode* node);
    // Unlinks and returns the head, or null when empty.
    ListNode* Pop();
    ListNode* GetHead() const { return mpHead; }
    u32 GetCount() const { return mCount; }
    void Reset() {
        mpHead = nullptr;
        mpTail = nullptr;
        mCount = 0;
    }

    ListNode* mpHead = nullptr;
    ListNode* mpTail = nullptr;
    u32 mCount = 0;
};

}  // namespace qz::audio::core
