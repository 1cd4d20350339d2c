#include "audio/engine/Lists.h"

namespace qz::audio::core {

void ListDStack::Push(ListDNode* node) {
    node->mpNext = mpHead;
    node->mpPrevious = nullptr;
    if (mpHead != nullptr) {
        mpHead->mpPrevious = node;
    }
    mpHead = node;
}

void ListDStack::Remove(ListDNode* node) {
    if (node->mpPrevious != nullptr) {
        node->mpPrevious->mpNext = node->mpNext;
    } else if (mpHead == node) {
        mpHead = node->mpNext;
    }
    if (node->mpNext != nullptr) {
        node->mpNext->mpPrevious = node->mpPrevious;
    }
    node->mpNext = nullptr;
    node->mpPrevious = nullptr;
}

void ListQueue::Push(ListNode* node) {
    node->mpNext = mpHead;
    mpHead = node;
    if (mpTail == nullptr) {
        mpTail = node;
    }
    ++mCount;
}

void ListQueue::Append(ListNode* node) {
    node->mpNext = nullptr;
    if (mpTail != nullptr) {
        mpTail->mpNext = node;
    } else {
        mpHead = node;
    }
    mpTail = node;
    ++mCount;
}

ListNode* ListQueue::Pop() {
    ListNode* node = mpHead;
    if (node == nullptr) {
        return nullptr;
    }
    mpHead = node->mpNext;
    if (mpHead == nullptr) {
        mpTail = nullptr;
    }
    node->mpNext = nullptr;
    --mCount;
    return node;
}

}  // namespace qz::audio::core
