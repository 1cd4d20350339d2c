#pragma once

// The star over the cell a dancer should stand on: each frame it works out
// where the star goes and whether it shows, and hands that to the effects
// manager's spotlight star in the dance game types.

#include <cstdint>

#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "dance/moves/MoveTypes.h"
#include "gamedata/backend/BETypes.h"

class cStage;

class Spotlight {
public:
    Spotlight(eDancer dancer, tBEGameType gameType);

    void Reset();
    // `active`: a choreography leads the dancer (or the tutorial forces the
    // star); `okPosition`/`inTarget`: the dancer stands where the move asks
    // (or one step early) / exactly there; `cell`: the cell the star marks.
    void Update(cStage* stage, bool active, bool okPosition, bool inTarget, t2Vector cell);

    const t4Vector& GetPosition() const { return m_position; }
    // Whether the last update showed the star.
    bool IsShown() const { return m_shown; }

private:
    t4Vector m_position{0.0f, 0.0f, 0.0f, 0.0f};
    eDancer m_dancer;
    tBEGameType m_gameType;
    bool m_shown = false;
};
