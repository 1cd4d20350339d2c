#pragma once

// A flourish: its id (0 or 1; anything else becomes 1) and a level.

#include <cstdint>

#include "dance/moves/MoveTypes.h"

class FlourishMove {
public:
    explicit FlourishMove(FlourishId id = kFlourish0, int level = 1)
        : mId(id == kFlourish0 || id == kFlourish1 ? id : kFlourish1), mLevel(level) {}
    FlourishMove(int id, int level) : FlourishMove(static_cast<FlourishId>(id), level) {}

    bool IsValid() const { return mId == kFlourish0 || mId == kFlourish1; }
    FlourishId GetId() const { return mId; }
    int GetLevel() const { return mLevel; }
    // The flourish animation for the current event's dance style;
    // kNoAIAnim without an event or for a style outside 0-2.
    tAIAnimID GetAnimId() const;

    static FlourishMove FromRaw(int32_t id, int32_t level) {
        FlourishMove move;
        move.mId = static_cast<FlourishId>(id);
        move.mLevel = level;
        return move;
    }

private:
    FlourishId mId;
    int32_t mLevel;
};
