#pragma once

// Every character on stage has a brain, the source of its dance input: the
// character calls it once per game update, and a dancing brain posts one
// InputFrameResults on the bus, which the dancer's control reads in the next
// update as if it came from a player. The base brain is a passive one.

#include <cstdint>

#include "characters/rider/brain_types.h"

class cRider;

class cBaseBrain {
public:
    explicit cBaseBrain(eBrainType type, bool local = false) : m_type(type), m_local(local) {}
    virtual ~cBaseBrain() = default;
    cBaseBrain(const cBaseBrain&) = delete;
    cBaseBrain& operator=(const cBaseBrain&) = delete;

    virtual void Init() {}
    virtual void linkToRider(cRider* rider) { m_rider = rider; }
    virtual void updateState() {}
    virtual void generateDanceInput() {}
    virtual void vibrationUpdate() {}
    virtual void vibrationReset() {}
    virtual void vibrationBump(float) {}
    virtual void vibrationRumble(float) {}
    virtual void debugRender() {}

    eBrainType getType() const { return m_type; }
    cRider* getRider() const { return m_rider; }
    // Brains of types 0 and 1 belong to human players.
    bool isHuman() const { return m_type == kBrainLocalDancer || m_type == kBrainSinger; }
    // Set for the local gesture player's brain.
    bool isLocal() const { return m_local; }

protected:
    eBrainType m_type;
    cRider* m_rider = nullptr;
    bool m_local = false;
};
