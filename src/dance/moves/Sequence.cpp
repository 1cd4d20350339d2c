#include "dance/moves/Sequence.h"

#include "dance/moves/move_services.h"

namespace {

int NumSequences() {
    const ItemDB* db = ItemDB::Instance();
    return db != nullptr ? db->GetNumSequences() : 0;
}

// The table has rows for sequence ids 0-14.
constexpr int kSequenceAnimRows = 15;

}  // namespace

Sequence::Sequence(int id, eDancer dancer)
    : mId(id >= 0 && id < NumSequences() ? id : -1), mDancer(dancer) {}

Sequence Sequence::GetSequence(eDancer dancer, int level, DanceStyle style) {
    const ItemDB* db = ItemDB::Instance();
    if (db == nullptr) {
        return Sequence(-1, dancer);
    }
    // The database answers a record with G_ID -1 when none matches.
    return Sequence(db->GetSequence(level, style)->mGId, dancer);
}

bool Sequence::IsValid() const {
    return mId >= 0 && mId < NumSequences();
}

const ItemDB::Sequence* Sequence::GetItemDbData() const {
    return IsValid() ? ItemDB::Instance()->GetSequence(mId) : nullptr;
}

int Sequence::GetLevel() const {
    const ItemDB::Sequence* record = GetItemDbData();
    return record != nullptr ? record->mLevel : 0;
}

int Sequence::GetNumSwings() const {
    // Every move set of a sequence has as many swings as set 0.
    const ItemDB::Sequence* record = GetItemDbData();
    if (record == nullptr || record->mMotionCount[0] < 0) {
        return 0;
    }
    return record->mMotionCount[0] < ItemDB::kNumMoveSlots ? record->mMotionCount[0]
                                                           : ItemDB::kNumMoveSlots;
}

SwingMove Sequence::GetSwing(int i) const {
    const ItemDB::Sequence* record = GetItemDbData();
    if (record == nullptr || (mDancer != kDancerFirst && mDancer != kDancerSecond) || i < 0 ||
        i >= GetNumSwings()) {
        return SwingMove(kSwingNone);
    }
    const int set = record->mChosenMoveSet[mDancer];
    if (set < 0 || set >= ItemDB::kNumMoveSets) {
        return SwingMove(kSwingNone);
    }
    return SwingMove(record->mSwings[set][i]);
}

tAIAnimID Sequence::GetAnimId(int id, SequenceAnimType type) {
    if (id < 0 || id >= kSequenceAnimRows) {
        return kNoAIAnim;
    }
    const tAIAnimID ending = id < 5 ? 114 : id < 10 ? 116 : 118;
    switch (type) {
        case kSequenceAnimCombo:
            return 99 + id;
        case kSequenceAnimCompleted:
            return ending;
        case kSequenceAnimFailed:
            return ending + 1;
    }
    return kNoAIAnim;
}

void Sequence::PlayAnimation(iDancerAnimation* anim, SequenceAnimType type, float startMs,
                             float endMs, float blendTime) const {
    if (!IsValid() || anim == nullptr) {
        return;
    }
    const tAIAnimID clip = GetAnimId(mId, type);
    if (clip == kNoAIAnim) {
        return;
    }
    if (anim->getCurrentAnimID(iDancerAnimation::kDanceLayer) != clip) {
        anim->play(clip, false, blendTime);
    }
    const float spanSeconds = (endMs - startMs) / 1000.0f;
    if (spanSeconds > 0.0f) {
        anim->setAnimTimescale(anim->getCurrentAnimLength(iDancerAnimation::kDanceLayer) /
                               spanSeconds);
    }
}
