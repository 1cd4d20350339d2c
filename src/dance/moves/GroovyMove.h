#pragma once

// A continuous dance move held over several beats: the index of an item
// database groovy record, -1 when invalid.

#include <cstdint>

#include "dance/moves/MoveTypes.h"
#include "gamedata/itemdb/ItemDB.h"

class cNWiiPadDevice;
class iDancerAnimation;

class GroovyMove {
public:
    explicit GroovyMove(int id = -1);

    bool IsValid() const;
    int GetId() const { return mId; }
    bool operator==(const GroovyMove& other) const { return mId == other.mId; }
    bool operator!=(const GroovyMove& other) const { return mId != other.mId; }

    // The record and its fields; callers test IsValid first.
    const ItemDB::Groovy* GetItemDbData() const;
    int GetLevel() const;
    int GetHalId() const;
    int GetBeatCount() const;
    // 3 when invalid.
    int GetMetronomeType() const;
    // kDanceStyleNone when invalid.
    DanceStyle GetDanceStyle() const;
    // The localised description ("DESC_GROOVY<HALID>"), null when none.
    const char16_t* GetHalStringId() const;
    // True when the move has a cue sound; cue sounds play nothing.
    bool PlayCueSound(int dancer) const;

    // Beats of one pass of the clip and the clip; (0, no animation) for an
    // invalid move or an unknown type.
    void GetAnimInfo(GroovyAnimType type, bool male, int* beats, tAIAnimID* anim) const;
    // Plays the move's clip on the dance layer so that one pass lasts its
    // beats, and with a phase of 0..1 snaps the clip to the beat.
    void PlayAnimation(iDancerAnimation* anim, bool male, GroovyAnimType type, float beatSeconds,
                       float blendTime, float phase) const;
    // Sets the pad's classifier biases towards this move's gestures.
    void BiasPad(cNWiiPadDevice* pad, float bias) const;

    static GroovyMove GetMoveForSvmMove(int svmId, DanceStyle style);
    static void DisableGrooviesAboveLevel(cNWiiPadDevice* pad, DanceStyle style, int level);
    // Writes the offered groovies of a style up to a level; `out` holds
    // ItemDB::kMaxGroovies entries. Returns their number.
    static int GetAvailableGroovies(GroovyMove* out, DanceStyle style, int maxLevel);

    // A groovy as stored, without validation.
    static GroovyMove FromRaw(int32_t raw) {
        GroovyMove move;
        move.mId = raw;
        return move;
    }

private:
    int32_t mId;
};
