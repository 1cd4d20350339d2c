#pragma once

// A combo: a fixed series of swings from an item database sequence record,
// danced with the move set chosen for one dancer.

#include <cstdint>

#include "dance/moves/MoveTypes.h"
#include "dance/moves/SwingMove.h"
#include "gamedata/itemdb/ItemDB.h"

class iDancerAnimation;

class Sequence {
public:
    explicit Sequence(int id = -1, eDancer dancer = kNoDancer);

    // The sequence of the first record with that level and style; the
    // invalid sequence when there is none.
    static Sequence GetSequence(eDancer dancer, int level, DanceStyle style);

    bool IsValid() const;
    int GetId() const { return mId; }
    eDancer GetDancer() const { return mDancer; }
    bool operator==(const Sequence& other) const {
        return mId == other.mId && mDancer == other.mDancer;
    }

    // Null, level 0 and no swings for an invalid sequence.
    const ItemDB::Sequence* GetItemDbData() const;
    int GetLevel() const;
    int GetNumSwings() const;
    // The i-th swing of the dancer's move set; none for no dancer, an
    // invalid sequence or an index outside the swings.
    SwingMove GetSwing(int i) const;
    // The table animation of the combo or its ending, time-scaled to span
    // startMs..endMs.
    void PlayAnimation(iDancerAnimation* anim, SequenceAnimType type, float startMs, float endMs,
                       float blendTime) const;
    // kNoAIAnim for ids without a table row and unknown types.
    static tAIAnimID GetAnimId(int id, SequenceAnimType type);
    void PlayCueSound(int) const {}

    static Sequence FromRaw(bool chargeTag, bool shortLeadIn, int32_t id, int32_t dancer) {
        Sequence sequence;
        sequence.m_chargeTag = chargeTag;
        sequence.m_shortLeadIn = shortLeadIn;
        sequence.mId = id;
        sequence.mDancer = static_cast<eDancer>(dancer);
        return sequence;
    }

    // Set only by their users: the charge meter's tag and the one-beat
    // lead-in of a combo.
    bool m_chargeTag = false;
    bool m_shortLeadIn = false;

private:
    int32_t mId;
    eDancer mDancer;
};
