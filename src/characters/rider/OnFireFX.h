#pragma once

#include "characters/rider/LinkedRiderFX.h"

// The flames of a dancer on fire.
class cOnFireFX final : public cLinkedRiderFX {
public:
    void linkToRider(cRider* rider) override;
    void start() { m_running = true; }
    void stop(bool fade, bool sound) {
        m_running = false;
        m_lastStop[0] = fade;
        m_lastStop[1] = sound;
    }
    bool m_running = false;
    bool m_lastStop[2] = {false, false};
};
