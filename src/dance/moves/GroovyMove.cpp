/*
 * Wraps a groovy id and answers questions about it from the item database, drives the dancer's
 * animation in time with the beat and adjusts the pad's recognition. Only the id is stored; record
 * data is fetched anew on each call, so a move without a record gives fallback values. Several SVM
 * moves may name the same groovy, which is why the pad functions scan the whole SVM table.
 */
#include "dance/moves/GroovyMove.h"

#include <cmath>
#include <cstdio>

#include "dance/moves/move_services.h"
#include "dance/pad/NWiiPadDevice.h"
#include "gamedata/backend/GameDataServices.h"
#include "rvl/os.h"

namespace {

// A missing database counts as zero groovies, which makes every id invalid.
int NumGroovies() {
    const ItemDB* db = ItemDB::Instance();
    return db != nullptr ? db->GetNumGroovies() : 0;
}

}  // namespace

// An id out of range at construction becomes -1 for good, so a move built before the database
// exists stays invalid afterwards.
GroovyMove::GroovyMove(int id) : mId(id >= 0 && id < NumGroovies() ? id : -1) {}

bool GroovyMove::IsValid() const {
    return mId >= 0 && mId < NumGroovies();
}

// A true IsValid implies the database is present, so the instance needs no null check of its own.
const ItemDB::Groovy* GroovyMove::GetItemDbData() const {
    return IsValid() ? ItemDB::Instance()->GetGroovy(mId) : nullptr;
}

int GroovyMove::GetLevel() const {
    const ItemDB::Groovy* record = GetItemDbData();
    return record != nullptr ? record->mLevel : 0;
}

int GroovyMove::GetHalId() const {
    const ItemDB::Groovy* record = GetItemDbData();
    return record != nullptr ? record->mHalId : -1;
}

int GroovyMove::GetBeatCount() const {
    const ItemDB::Groovy* record = GetItemDbData();
    return record != nullptr ? record->mBeatCount : 0;
}

int GroovyMove::GetMetronomeType() const {
    const ItemDB::Groovy* record = GetItemDbData();
    return record != nullptr ? record->mMetronomeType : 3;
}

DanceStyle GroovyMove::GetDanceStyle() const {
    const ItemDB::Groovy* record = GetItemDbData();
    return record != nullptr ? record->mDanceStyle : kDanceStyleNone;
}

const char16_t* GroovyMove::GetHalStringId() const {
    char key[32];
    std::snprintf(key, sizeof key, "DESC_GROOVY%d", GetHalId());
    return GameDataServices().GetStringByName(key, true);
}

// Reports whether the record has a cue sound; nothing is played here, and the argument is unused.
bool GroovyMove::PlayCueSound(int) const {
    const ItemDB::Groovy* record = GetItemDbData();
    return record != nullptr && record->mCueSoundId >= 0;
}

// Both outputs are optional. Without a record, or for a type the switch doesn't handle, they
// receive 0 beats and kNoAIAnim.
void GroovyMove::GetAnimInfo(GroovyAnimType type, bool male, int* beats, tAIAnimID* anim) const {
    int outBeats = 0;
    tAIAnimID outAnim = kNoAIAnim;
    if (const ItemDB::Groovy* record = GetItemDbData()) {
        switch (type) {
            case kGroovyAnimDance:
                outBeats = male ? record->mGuyAnimBeatCount : record->mGirlAnimBeatCount;
                // Record ids are relative to their kind of clip, and each kind has its own base: a
                // dance id of 2 becomes 32, and the matching flourish 72.
                outAnim = record->mAnimId + 30;
                break;
            case kGroovyAnimFlourish:
                outBeats =
                    male ? record->mGuyFlourishAnimBeatCount : record->mGirlFlourishAnimBeatCount;
                outAnim = record->mAnimId + 70;
                break;
            case kGroovyAnimInstructor:
                outBeats = record->mTrainerAnimBeatCount;
                outAnim = record->mTrainerAnimId + 145;
                break;
        }
    }
    if (beats != nullptr) {
        *beats = outBeats;
    }
    if (anim != nullptr) {
        *anim = outAnim;
    }
}

void GroovyMove::PlayAnimation(iDancerAnimation* anim, bool male, GroovyAnimType type,
                               float beatSeconds, float blendTime, float phase) const {
    if (!IsValid() || anim == nullptr) {
        return;
    }
    int beats = 0;
    tAIAnimID clip = kNoAIAnim;
    GetAnimInfo(type, male, &beats, &clip);
    if (clip == kNoAIAnim) {
        return;
    }
    // A clip already on the layer is not restarted; only its speed and position are adjusted
    // below.
    if (anim->getCurrentAnimID(iDancerAnimation::kDanceLayer) != clip) {
        anim->play(clip, false, blendTime);
    }
    if (beats <= 0) {
        return;
    }
    // Scales the clip so one pass lasts its beat count: a 4-second clip over 8 beats of 0.25
    // seconds plays at 2.0.
    const float cycleSeconds = static_cast<float>(beats) * beatSeconds;
    if (cycleSeconds > 0.0f) {
        anim->setAnimTimescale(anim->getCurrentAnimLength(iDancerAnimation::kDanceLayer) /
                               cycleSeconds);
    }
    // A phase outside 0 to 1 sets the speed but leaves the position alone.
    if (phase < 0.0f || phase > 1.0f) {
        return;
    }
    // Snap to the beat by the candidate nearest the clip's position, so the
    // clip never jumps by more than half a cycle.
    const float position = anim->getCurrentAnimFramePercent(iDancerAnimation::kDanceLayer);
    // The phase within a beat fits one place in each beat of the clip. With 4 beats and phase 0.5
    // the candidates are 0.125, 0.375, 0.625 and 0.875, and a clip at 0.4 goes to 0.375.
    float best = phase / static_cast<float>(beats);
    float bestDistance = std::fabs(WrapDiffToRange(best - position, 1.0f));
    for (int k = 1; k < beats; ++k) {
        const float candidate = (phase + static_cast<float>(k)) / static_cast<float>(beats);
        const float distance = std::fabs(WrapDiffToRange(candidate - position, 1.0f));
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    anim->setAnimPosition(best);
}

void GroovyMove::BiasPad(cNWiiPadDevice* pad, float bias) const {
    // The timer thread votes with these biases: it must never see a partly
    // updated set.
    OSDisableInterrupts();
    if (pad != nullptr) {
        // Old biases are cleared even when this move is invalid, so an invalid move leaves the pad
        // with no bias set by this call.
        pad->clearSvmBiases();
        if (IsValid()) {
            const ItemDB* db = ItemDB::Instance();
            for (int i = 0; i < db->GetNumSvmMoves(); ++i) {
                const ItemDB::SvmMove& svm = *db->GetSvmMove(i);
                if (svm.mGroovyId == mId) {
                    pad->setSvmBias(svm.mSvmId, bias);
                }
            }
        }
    }
    OSEnableInterrupts();
}

// The first table entry with this SVM id whose groovy has the requested style wins; with no match
// the default move is returned. The search goes on past entries of other styles because one SVM id
// may be listed for several groovies.
GroovyMove GroovyMove::GetMoveForSvmMove(int svmId, DanceStyle style) {
    const ItemDB* db = ItemDB::Instance();
    if (db == nullptr) {
        return GroovyMove();
    }
    for (int i = 0; i < db->GetNumSvmMoves(); ++i) {
        const ItemDB::SvmMove& svm = *db->GetSvmMove(i);
        if (svm.mSvmId != svmId) {
            continue;
        }
        const GroovyMove move(svm.mGroovyId);
        if (move.IsValid() && move.GetDanceStyle() == style) {
            return move;
        }
    }
    return GroovyMove();
}

// The limit itself stays allowed: level 2 forbids groovies of level 3 and up. Only the given style
// is affected, and existing entries are not cleared here.
void GroovyMove::DisableGrooviesAboveLevel(cNWiiPadDevice* pad, DanceStyle style, int level) {
    const ItemDB* db = ItemDB::Instance();
    if (db == nullptr || pad == nullptr) {
        return;
    }
    for (int i = 0; i < db->GetNumSvmMoves(); ++i) {
        const ItemDB::SvmMove& svm = *db->GetSvmMove(i);
        const GroovyMove move(svm.mGroovyId);
        if (move.IsValid() && move.GetDanceStyle() == style && move.GetLevel() > level) {
            pad->addSvmForbidden(svm.mSvmId);
        }
    }
}

// The caller's array must have room for every match, at most the number of groovies in the
// database, as no capacity is passed. Matches are written in id order and their count is returned.
int GroovyMove::GetAvailableGroovies(GroovyMove* out, DanceStyle style, int maxLevel) {
    const ItemDB* db = ItemDB::Instance();
    if (db == nullptr || out == nullptr) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < db->GetNumGroovies(); ++i) {
        const ItemDB::Groovy& record = *db->GetGroovy(i);
        // Records of level 0 or below are left out whatever the maximum.
        if (record.mDanceStyle == style && record.mLevel > 0 && record.mLevel <= maxLevel) {
            out[count++] = GroovyMove(i);
        }
    }
    return count;
}
