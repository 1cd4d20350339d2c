#pragma once

// What the cameras ask of the rest of the game, gathered behind one object so
// that each neighbour is reached in one place: the application manager's
// update counter and rate, the message bus, the running event's game type,
// the television format, the dancers' start cells, the song player's current
// singer, the population's dancers, the input states of the free camera and
// the render-state refresh of the camera of view 0.
//
// The base answers from the services that exist; where a service does not
// exist yet it gives the value the game has when that service is idle (no
// event, nobody singing, no dancers, no input). The render-state refreshes go
// to the updater the game installs while a stage's render states are bound
// (the render states live above the world); the host also records the last
// one. The game (or a test) installs its own host.

#include <cstdint>

#include "core/math/Vector2.h"

class cMsgBus;
class iCameraDancer;

// eSingingPlayer of the song player.
enum eSingingPlayer : int32_t {
    kSingingPlayer1 = 0,
    kSingingPlayer2 = 1,
    kSingingBoth = 2,
    kSingingNobody = 3,
};

// The render-state record of the camera of view 0.
inline constexpr int32_t kRenderStateGameCamera = 12;

class iCameraHost {
public:
    // One render-state refresh as it was asked for.
    struct tRenderStateRefresh {
        int32_t record;
        float x;
        float y;
        float blend;
    };

    virtual ~iCameraHost() = default;

    // Game updates so far and updates per second (60 when no application runs).
    virtual uint32_t updateCounter() const;
    virtual int32_t updateRate() const;
    // The bus whose read window the controllers scan; null when there is none.
    virtual const cMsgBus* bus() const;
    // Game type of the running event; -1 when no event sequence runs.
    virtual int32_t currentEventGameType() const;
    // The television display format: 1 for 16:9, 0 for 4:3.
    virtual uint32_t tvDisplayFormat() const;
    // Start cell of dancer 0 or 1 on the stage grid.
    virtual t2Vector initialDancerCell(int32_t dancer) const;
    // Who sings the next song vertex (eSingingPlayer).
    virtual int32_t currentSingingPlayer() const;
    // The dancer of population member `index`, null when the member or its
    // dancer does not exist.
    virtual iCameraDancer* populationDancer(int32_t index) const;
    // Value of an input state of the application's input.
    virtual float inputValue(int32_t state) const;
    // Refreshes a render-state record at a ground position.
    virtual void updateRenderState(int32_t record, float x, float y, float blend);

    // The refreshes this host received.
    uint32_t renderStateRefreshCount() const { return mRefreshCount; }
    const tRenderStateRefresh& lastRenderStateRefresh() const { return mLastRefresh; }

private:
    uint32_t mRefreshCount = 0;
    tRenderStateRefresh mLastRefresh = {-1, 0.0f, 0.0f, 0.0f};
};

// Where the base host passes a render-state refresh on; null (the start)
// drops it.
using tRenderStateUpdater = void (*)(int32_t record, float x, float y, float blend);
void SetRenderStateUpdater(tRenderStateUpdater updater);

// The installed host; the base host when none is installed.
iCameraHost& CameraHost();
// Installs `host` (borrowed); null puts the base host back.
void SetCameraHost(iCameraHost* host);
