#pragma once

#include "characters/rider/LinkedRiderFX.h"

// The top flourish level of a dancer.
class cLuminaroFX final : public cLinkedRiderFX {
public:
    void linkToRider(cRider* rider) override;
    void start() { m_running = true; }
    void stop(bool sound) {
        m_running = false;
        m_lastStopSound = sound;
    }
    bool m_running = false;
    bool m_lastStopSound = false;
};
