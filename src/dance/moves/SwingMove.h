#pragma once

// One gesture of a combo: 0 up, 1 down, 2 out (the poses), 3 jump, 4 spin,
// 5 clap; 7 none.

#include "dance/moves/MoveTypes.h"

class SwingMove {
public:
    explicit SwingMove(SwingId id = kSwingNone) : mId(id >= 0 && id <= 5 ? id : kSwingNone) {}
    explicit SwingMove(int id) : SwingMove(static_cast<SwingId>(id)) {}

    bool IsValid() const { return mId >= 0 && mId <= 5; }
    bool IsPose() const { return mId >= 0 && mId <= 2; }
    SwingId GetId() const { return mId; }
    bool operator==(const SwingMove& other) const { return mId == other.mId; }

    // A swing as stored, without validation (the default payload of a
    // timeline event reads this way).
    static SwingMove FromRaw(int32_t raw) {
        SwingMove move;
        move.mId = static_cast<SwingId>(raw);
        return move;
    }

private:
    SwingId mId;
};
