#include "dance/brain/Player.h"

#include <algorithm>

#include "dance/pad/PadDevice.h"

void cPlayer::vibrationUpdate() {
    if (m_remote != nullptr) {
        m_vibration.update(m_remote, true);
    }
}

void cPlayer::vibrationReset() {
    m_vibration.strength = 0.0f;
    m_vibration.level = 0.0f;
    if (m_remote != nullptr) {
        m_remote->clearAllVibrations();
    }
}

void cPlayer::vibrationBump(float strength) {
    m_vibration.strength = std::max(m_vibration.strength, strength);
}

void cPlayer::vibrationRumble(float strength) {
    m_vibration.level = strength;
}
