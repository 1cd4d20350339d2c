#pragma once

// The small enumerations that travel with the dance moves, beside the ones
// the item database stores (DanceStyle, SwingId, eDancer).

#include <cstdint>

#include "gamedata/itemdb/DanceTypes.h"

inline constexpr DanceStyle kDanceStyleNone = static_cast<DanceStyle>(4);
inline constexpr eDancer kNoDancer = static_cast<eDancer>(2);

// AI animation ids of the characters; 310 is no animation.
using tAIAnimID = int32_t;
inline constexpr tAIAnimID kNoAIAnim = 310;

enum ePlayerMovement : int32_t {
    kMoveLeft = 0,
    kMoveRight = 1,
    kMoveForwards = 2,
    kMoveBackwards = 3,
    kMoveNone = 5,
};

enum FlourishId : int32_t {
    kFlourish0 = 0,
    kFlourish1 = 1,
};

// Which animation of a groovy move: the dance itself, its flourish, or the
// instructor's.
enum GroovyAnimType : int32_t {
    kGroovyAnimDance = 0,
    kGroovyAnimFlourish = 1,
    kGroovyAnimInstructor = 2,
};

// The combo itself, the ending after a completed combo, the ending after a
// failed one.
enum SequenceAnimType : int32_t {
    kSequenceAnimCombo = 0,
    kSequenceAnimCompleted = 1,
    kSequenceAnimFailed = 2,
};
