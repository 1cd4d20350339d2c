#pragma once

// One animation layer of a character: its playing sequences, newest first.

#include "characters/anim/AnimBlendFrame.h"
#include "characters/anim/AnimSequence.h"

class cAnimSequencer {
public:
    cAnimSequencer() = default;
    ~cAnimSequencer() { expireAll(); }
    cAnimSequencer(const cAnimSequencer&) = delete;
    cAnimSequencer& operator=(const cAnimSequencer&) = delete;

    void init();
    // A new sequence at the head of the layer; null when no memory is left.
    cAnimSequence* newSequence(int id);
    cAnimSequence* playAndHold(int id, tAnimID anim, float time);
    cAnimSequence* playAndLoop(int id, tAnimID anim, float time);
    // Removes and frees a sequence of this layer; any other is left alone.
    void expire(cAnimSequence* seq);
    void expireAll();
    // The i-th sequence from the newest, or null past the end.
    cAnimSequence* getSequence(int i) const;
    // One record per active sub-animation, newest sequence first, at most
    // `max` of them.
    int getAnimBlendFrames(tAnimBlendFrame* out, int max) const;

    int m_count = 0;
    cAnimSequence* m_head = nullptr;

private:
    cAnimSequence* play(int id, tAnimID anim, float time, cAnimSequence::eSequenceType type);
};
