/*
 * Keeps one layer's sequences in a singly linked list that the sequencer owns. Starting a clip
 * pushes a new sequence at the head and fills its sub-animation 0, so position in the list is also
 * age. Sequences leave through expire, which frees them, so pointers handed out earlier die with
 * it. getAnimBlendFrames flattens the list into the records that the pose blend consumes.
 */
#include "characters/anim/AnimSequencer.h"

void cAnimSequencer::init() {
    // Forgets the list without freeing it, so it belongs on a layer that holds no sequences.
    m_count = 0;
    m_head = nullptr;
}

cAnimSequence* cAnimSequencer::newSequence(int id) {
    auto* seq = new cAnimSequence(id);
    if (seq == nullptr) {
        return nullptr;
    }
    seq->m_next = m_head;
    m_head = seq;
    ++m_count;
    return seq;
}

cAnimSequence* cAnimSequencer::play(int id, tAnimID anim, float time,
                                    cAnimSequence::eSequenceType type) {
    cAnimSequence* seq = newSequence(id);
    if (seq == nullptr) {
        return nullptr;
    }
    seq->setSubAnim(0, anim);
    seq->setSubAnimTime(0, time);
    seq->setSubAnimType(0, type);
    return seq;
}

cAnimSequence* cAnimSequencer::playAndHold(int id, tAnimID anim, float time) {
    return play(id, anim, time, cAnimSequence::kHold);
}

cAnimSequence* cAnimSequencer::playAndLoop(int id, tAnimID anim, float time) {
    return play(id, anim, time, cAnimSequence::kLoop);
}

void cAnimSequencer::expire(cAnimSequence* seq) {
    // `link` addresses the pointer that leads to the current node, m_head or some m_next, so
    // unlinking the head needs no case of its own.
    for (cAnimSequence** link = &m_head; *link != nullptr; link = &(*link)->m_next) {
        if (*link == seq) {
            *link = seq->m_next;
            delete seq;
            --m_count;
            return;
        }
    }
}

void cAnimSequencer::expireAll() {
    while (m_head != nullptr) {
        expire(m_head);
    }
}

cAnimSequence* cAnimSequencer::getSequence(int i) const {
    cAnimSequence* seq = m_head;
    for (; seq != nullptr && i > 0; --i) {
        seq = seq->m_next;
    }
    // A leftover i above 0 means the list ended early; a negative i skips the loop and also gives
    // null.
    return i == 0 ? seq : nullptr;
}

int cAnimSequencer::getAnimBlendFrames(tAnimBlendFrame* out, int max) const {
    int written = 0;
    for (const cAnimSequence* seq = m_head; seq != nullptr; seq = seq->m_next) {
        for (int i = 0; i < cAnimSequence::kSubAnimCount; ++i) {
            if (written >= max) {
                return written;
            }
            if (!seq->m_sub[i].active) {
                continue;
            }
            tAnimBlendFrame& frame = out[written++];
            frame.source.id = seq->m_sub[i].anim;
            frame.source.time = seq->m_sub[i].time;
            frame.priority = seq->m_priority;
            frame.weight = seq->getNetWeight(i);
            frame.boneMask = seq->m_boneMask;
            frame.pose = seq->m_pose;
            frame.mirror = seq->m_mirror;
        }
    }
    return written;
}
