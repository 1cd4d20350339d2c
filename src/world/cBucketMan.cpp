/*
 * Holds nodes in doubly linked lists, each enclosed by two sentinel nodes in its bucket header.
 * init sets up the headers and must come before the walks. Nodes added to an unsorted bucket go to
 * the front of the main list; a sorted bucket collects them apart until mergeBucket puts each in
 * place. updateBucket and remove share m_updateNext, which lets nodes leave during a walk.
 */
#include "world/cBucketMan.h"

cBucketMan gBucketMan;

namespace {

void LinkPair(cObjNode& head, cObjNode& tail) {
    // The outer links stay null: they end a walk that lands on the tail, and they make remove
    // ignore a sentinel.
    head.m_next = &tail;
    head.m_prev = nullptr;
    tail.m_prev = &head;
    tail.m_next = nullptr;
}

void InsertAfter(cObjNode* anchor, cObjNode* node) {
    node->m_prev = anchor;
    node->m_next = anchor->m_next;
    anchor->m_next->m_prev = node;
    anchor->m_next = node;
}

void Unlink(cObjNode* node) {
    // The node keeps its old links, so the caller must link it anew or be done with it.
    node->m_prev->m_next = node->m_next;
    node->m_next->m_prev = node->m_prev;
}

}  // namespace

cBucketMan::~cBucketMan() {
    delete[] m_buckets;
}

void cBucketMan::init(int count) {
    m_numBuckets = count;
    m_buckets = new tBucketHeader[static_cast<uint32_t>(count)];
    for (int bucket = 0; bucket < count; ++bucket) {
        tBucketHeader& header = m_buckets[bucket];
        header.m_flags = 0;
        LinkPair(header.m_mainHead, header.m_mainTail);
        LinkPair(header.m_addHead, header.m_addTail);
    }
}

void cBucketMan::purge() {
    // The nodes go before the headers, because the links of the outermost nodes point into the
    // headers.
    for (int bucket = 0; bucket < m_numBuckets; ++bucket) {
        purgeBucket(bucket);
    }
    delete[] m_buckets;
    m_buckets = nullptr;
    m_numBuckets = 0;
}

void cBucketMan::setsortflag(int bucket) {
    m_buckets[bucket].m_flags |= 1u;
}

void cBucketMan::add(cObjNode* node, int bucket) {
    // No such bucket (none made yet): the node stays unlinked, and its
    // removal finds nothing to unlink.
    if (bucket < 0 || bucket >= m_numBuckets) {
        return;
    }
    tBucketHeader& header = m_buckets[bucket];
    // Front insertion puts a newcomer behind a running walk of an unsorted bucket, so that walk
    // does not reach it.
    InsertAfter((header.m_flags & 1u) != 0 ? &header.m_addHead : &header.m_mainHead, node);
}

void cBucketMan::remove(cObjNode* node) {
    if (node->m_next == nullptr || node->m_prev == nullptr) {
        return;
    }
    // The running update walk must not land on a node that is going away.
    if (node == m_updateNext) {
        m_updateNext = node->m_next;
    }
    Unlink(node);
}

cObjNode* cBucketMan::first(int bucket) {
    return next(&m_buckets[bucket].m_mainHead, bucket);
}

cObjNode* cBucketMan::last(int bucket) {
    return prev(&m_buckets[bucket].m_mainTail, bucket);
}

cObjNode* cBucketMan::next(cObjNode* node, int bucket) {
    cObjNode* following = node->m_next;
    return following == &m_buckets[bucket].m_mainTail ? nullptr : following;
}

cObjNode* cBucketMan::prev(cObjNode* node, int bucket) {
    cObjNode* preceding = node->m_prev;
    return preceding == &m_buckets[bucket].m_mainHead ? nullptr : preceding;
}

cObjNode* cBucketMan::addfirst(int bucket) {
    return addnext(&m_buckets[bucket].m_addHead, bucket);
}

cObjNode* cBucketMan::addnext(cObjNode* node, int bucket) {
    cObjNode* following = node->m_next;
    return following == &m_buckets[bucket].m_addTail ? nullptr : following;
}

// One walk at a time: an update that called updateBucket itself would leave m_updateNext null and
// end the outer walk early.
void cBucketMan::updateBucket(int bucket) {
    cObjNode* node = first(bucket);
    while (node != nullptr) {
        // When the update deleted the last member, the cursor has moved on to
        // the tail sentinel: it is visited (its update does nothing) and,
        // having no successor, ends the walk.
        m_updateNext = next(node, bucket);
        node->update();
        node = m_updateNext;
    }
    m_updateNext = nullptr;
}

void cBucketMan::applyBucket(int bucket) {
    // The successor is read after apply, so apply must not delete its own node.
    for (cObjNode* node = first(bucket); node != nullptr; node = next(node, bucket)) {
        node->apply();
    }
}

void cBucketMan::renderBucket(int bucket) {
    for (cObjNode* node = first(bucket); node != nullptr; node = next(node, bucket)) {
        node->render();
    }
}

void cBucketMan::purgeBucket(int bucket) {
    cObjNode* node = first(bucket);
    while (node != nullptr) {
        cObjNode* following = next(node, bucket);
        delete node;
        node = following;
    }
}

// Takes the added nodes newest first, since add inserts at the front. Each goes behind the last
// main-list member for which compare answers true, or to the front if there is none; equal is
// asked about that one member only. Do not call it during updateBucket: a replaced node leaves
// without moving m_updateNext.
void cBucketMan::mergeBucket(int bucket) {
    tBucketHeader& header = m_buckets[bucket];
    cObjNode* node = addfirst(bucket);
    while (node != nullptr) {
        cObjNode* following = addnext(node, bucket);
        Unlink(node);
        cObjNode* match = last(bucket);
        while (match != nullptr && !node->compare(match)) {
            match = prev(match, bucket);
        }
        if (match == nullptr) {
            InsertAfter(&header.m_mainHead, node);
        } else if (node->equal(match)) {
            // The newcomer takes the old node's place; the old node, in no
            // list any more, is deleted without touching the list.
            node->m_next = match->m_next;
            node->m_prev = match->m_prev;
            match->m_prev->m_next = node;
            match->m_next->m_prev = node;
            // Null links make remove return at once; otherwise it would join the old neighbours
            // and drop the newcomer from the list.
            match->m_next = nullptr;
            match->m_prev = nullptr;
            delete match;
        } else {
            InsertAfter(match, node);
        }
        node = following;
    }
}
