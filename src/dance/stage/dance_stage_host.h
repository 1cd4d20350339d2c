#pragma once

// What the move managers, the spotlight and the glue ask of the rest of the
// game, gathered behind one object: the song player's time and singer, the
// population's active characters and the dancers' world positions, the
// message bus, the stage's world instances and the spotlight-star effect.
//
// The base answers from the services that exist (the song player, the bus,
// the world) and, where a service is not built yet, as the game does when it
// is idle: no active characters, no dancer positions and no spotlight star.
// The game (or a test) installs its own host.

#include <cstdint>

#include "core/math/Vector4.h"
#include "effects/iSpotFX.h"

class cMsgBus;
struct tInstanceRecord;

// A star that only records: never active, it keeps the last update of each
// dancer (what the stage's tests and tools hand the spotlight).
class cSpotFXStandIn final : public iSpotFX {
public:
    struct tCall {
        bool made = false;
        bool shown = false;
        t4Vector position{0.0f, 0.0f, 0.0f, 0.0f};
        bool onTarget = false;
        int32_t starMode = 0;
        bool oneDancerStage = false;
    };

    bool isActive(int32_t) const override { return false; }
    void update(int32_t dancer, bool shown, const t4Vector& position, bool onTarget,
                int32_t starMode, bool oneDancerStage) override;
    const tCall& lastCall(int32_t dancer) const { return mCalls[dancer == 1 ? 1 : 0]; }

private:
    tCall mCalls[2];
};

class iDanceStageHost {
public:
    virtual ~iDanceStageHost() = default;

    // The song player's current song time in seconds; 0 without a song player.
    virtual float songTime() const;
    // Who sings now (eSingingPlayer: 0 player 1, 1 player 2, 2 both, 3 nobody).
    virtual int32_t currentSingingPlayer() const;
    // The population's count of active characters; 0 until the population exists.
    virtual int32_t activeCharacterCount() const;
    // Dancer 0's or 1's character position in the world; false when unknown.
    virtual bool dancerWorldPosition(int32_t dancer, t4Vector* position) const;
    // The bus the managers read and write; null when there is none.
    virtual cMsgBus* bus() const;
    // The loaded world's instance of that name hash, null when none.
    virtual tInstanceRecord* worldInstance(uint64_t nameHash) const;
    // The spotlight star of the scene effects; none in the base host (the
    // game's host hands out the effects manager's).
    virtual iSpotFX* spotFX() const;
};

// The installed host; the base host when none is installed.
iDanceStageHost& DanceStageHost();
// Installs `host` (borrowed); null puts the base host back.
void SetDanceStageHost(iDanceStageHost* host);
