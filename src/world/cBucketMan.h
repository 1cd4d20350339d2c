#pragma once

// The update buckets: every world object node lives in one numbered bucket,
// so the game can update, apply and draw whole groups in its own order. A
// sorted bucket keeps newcomers on an added list until the owner merges
// them in, so that nodes made during an update join from the next frame on.

#include <cstdint>

#include "world/cObjNode.h"

class cBucketMan {
public:
    struct tBucketHeader {
        uint32_t m_flags = 0;  // bit 0: sorted
        // Real nodes enclosing each list, so adding and unlinking never meet
        // an end of list.
        cObjNode m_mainHead;
        cObjNode m_mainTail;
        cObjNode m_addHead;
        cObjNode m_addTail;
    };

    cBucketMan() = default;
    cBucketMan(const cBucketMan&) = delete;
    cBucketMan& operator=(const cBucketMan&) = delete;
    ~cBucketMan();

    void init(int count);
    // Purges every bucket and frees the headers. A sorted bucket must be
    // merged first: nodes on an added list are not deleted.
    void purge();
    void setsortflag(int bucket);

    void add(cObjNode* node, int bucket);
    void remove(cObjNode* node);

    // Each answers null at the end of its list, never a sentinel.
    cObjNode* first(int bucket);
    cObjNode* last(int bucket);
    cObjNode* next(cObjNode* node, int bucket);
    cObjNode* prev(cObjNode* node, int bucket);
    cObjNode* addfirst(int bucket);
    cObjNode* addnext(cObjNode* node, int bucket);

    // Safe when a node deletes itself or the node after it.
    void updateBucket(int bucket);
    void applyBucket(int bucket);
    void renderBucket(int bucket);
    void purgeBucket(int bucket);
    void mergeBucket(int bucket);

    int32_t m_numBuckets = 0;
    tBucketHeader* m_buckets = nullptr;
    cObjNode* m_updateNext = nullptr;
};

extern cBucketMan gBucketMan;
