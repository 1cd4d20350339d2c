#pragma once

// The dance cues' seam to the neighbours they read but that live elsewhere:
// where the dancers stand on screen (population, riders, posed models and
// the projection), each dancer's move query (time, grading and the target
// groovy in force) and the song player's looping flag. One current
// implementation, installed by the game or by tests; the default answers as
// a game with no dancer and no moves.

#include <cstdint>

#include "core/math/Vector2.h"

class MoveQuery;

class iHudDance {
public:
    virtual ~iHudDance() = default;

    // Screen.
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;

    // The population's active members (their first two are dancers 0, 1).
    virtual int32_t ActiveDancerCount() = 0;
    // The posed model's screen box of a dancer (minimum and maximum corners).
    virtual void DancerScreenBox(int32_t dancer, t2Vector& minimum, t2Vector& maximum) = 0;
    // The dancer's position raised by its height offset, projected.
    virtual t2Vector DancerScreenCentre(int32_t dancer) = 0;

    // Moves of a dancer; false when the dancer has no move manager.
    virtual bool HasMoves(int32_t dancer) = 0;
    // The move query's current time (its player iterator), ms.
    virtual int32_t MoveTimeMs(int32_t dancer) = 0;
    // The query's groovy status (0 none .. 6 no target).
    virtual int32_t GroovyStatus(int32_t dancer) = 0;
    // Whether a target groovy move is in force, and its localised name
    // (null when the move has none).
    virtual bool HasTargetGroovy(int32_t dancer) = 0;
    virtual const char16_t* TargetGroovyName(int32_t dancer) = 0;

    virtual bool IsSongLooping() = 0;

    // The dancer's move query inside its move manager; null without one.
    virtual MoveQuery* GetMoveQuery(int32_t dancer) = 0;
    // The move manager's offset from the dancer to its target position.
    virtual t2Vector OffsetToTarget(int32_t dancer) = 0;
    // The current event's game type (9 for the tutorial's audition type).
    virtual int32_t CurrentEventType() = 0;
    // Cue sound `sound`: at the dancer's contestant rider in co-op games,
    // else (and for a dancer outside 0-1) without a position. Silent until
    // the sound effects exist.
    virtual void PlayCueSound(int32_t dancer, int32_t sound) = 0;
    // The current event's stage holds two dancers.
    virtual bool StageHasTwoDancers() = 0;
};

// No dancer, no moves, a 640 × 480 screen.
class cHudNoDance : public iHudDance {
public:
    int32_t ScreenWidth() override { return 640; }
    int32_t ScreenHeight() override { return 480; }
    int32_t ActiveDancerCount() override { return 0; }
    void DancerScreenBox(int32_t, t2Vector& minimum, t2Vector& maximum) override {
        minimum = t2Vector(0.0f, 0.0f);
        maximum = t2Vector(0.0f, 0.0f);
    }
    t2Vector DancerScreenCentre(int32_t) override { return t2Vector(0.0f, 0.0f); }
    bool HasMoves(int32_t) override { return false; }
    int32_t MoveTimeMs(int32_t) override { return 0; }
    int32_t GroovyStatus(int32_t) override { return 6; }
    bool HasTargetGroovy(int32_t) override { return false; }
    const char16_t* TargetGroovyName(int32_t) override { return nullptr; }
    bool IsSongLooping() override { return false; }
    MoveQuery* GetMoveQuery(int32_t) override { return nullptr; }
    t2Vector OffsetToTarget(int32_t) override { return t2Vector(0.0f, 0.0f); }
    int32_t CurrentEventType() override { return 0; }
    void PlayCueSound(int32_t, int32_t) override {}
    bool StageHasTwoDancers() override { return false; }
};

iHudDance& HudDance();
// Null puts the default back.
void SetHudDance(iHudDance* dance);
