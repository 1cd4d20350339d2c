/*
 * Integrates charge strength over song time into an amount between 0 and a maximum, and turns it
 * into messages, HUD calls and a sound loop. Begin sets everything up, SetCurrentStrength gives
 * the strength that the next Update integrates, and End reports and closes the charge. Update and
 * End do nothing while the charge is inactive, and m_chargeSound tells whether a loop must still
 * be stopped.
 */
#include "dance/control/Charger.h"

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/control/Control.h"
#include "dance/stage/dance_stage_host.h"

using namespace control;

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The dancer a positional charge sound follows: only a co-operative event
// places it at the contestant; -1 plays it without position.
int32_t SoundDancer(eDancer dancer) {
    return (ControlGame().gameType() & kGameTypeCoopBit) != 0 ? static_cast<int32_t>(dancer) : -1;
}

}  // namespace

Charger::Charger(ChargerType type) {
    Reset(kNoDancer, type, 1, 1, 1.0f, false, 1.0f, false, false, false);
}

void Charger::Reset(eDancer dancer, ChargerType type, int chargeable, int total, float threshold,
                    bool active, float durationMs, bool silent, bool chargeOnly, bool preCharged) {
    m_dancer = dancer;
    m_type = type;
    m_chargeableSections = chargeable;
    m_totalSections = total;
    m_threshold = Clamp01(threshold);
    m_active = active;
    // Strength times milliseconds needed to fill: threshold 0.5 and 2000 ms give 1000, so full
    // strength fills the meter in one second.
    m_maximum = m_threshold * durationMs;
    m_silent = silent;
    m_chargeOnly = chargeOnly;
    m_preCharged = preCharged;
    m_strength = 0.0f;
    m_chargeSound = 0;
    m_amount = preCharged ? m_maximum : 0.0f;
}

void Charger::Begin(eDancer dancer, ChargerType type, int chargeable, int total, float threshold,
                    float durationMs, bool silent, bool chargeOnly, bool preCharged) {
    // Reset would only forget a loop still playing from the previous charge.
    EndChargeSfx();
    Reset(dancer, type, chargeable, total, threshold, true, durationMs, silent, chargeOnly,
          preCharged);
    SendMessage(kProgressMessage);
    DisplayHud();
    BeginChargeSfx();
}

void Charger::SetCurrentStrength(float strength) {
    m_strength = Clamp01(strength);
}

void Charger::AddAmount(float strength, float elapsedMs) {
    m_amount += strength * elapsedMs;
    if (m_type == kChargerBumping) {
        // At threshold 0.8 and strength 0.3, 10 ms add 3 and drain 5, a net loss of 2; the meter
        // holds still at half the threshold.
        m_amount -= elapsedMs * Clamp01(m_threshold - strength);
    }
    m_amount = std::clamp(m_amount, 0.0f, m_maximum);
}

float Charger::GetAmount() const {
    // IsFull is true for a zero maximum, yet the fill reads 0 here to avoid dividing by it.
    if (m_maximum == 0.0f) {
        return 0.0f;
    }
    return std::clamp(m_amount / m_maximum, 0.0f, GetMaxCharge());
}

int Charger::GetNumFullSections() const {
    // Zero sections divide to infinity; the product below is then 0.
    const float section = 1.0f / static_cast<float>(m_chargeableSections);
    const float full = GetAmount() / section;
    // Three sections at a fill of 0.7 give about 2.1, so 2. The range test keeps the cast to int
    // defined and turns NaN into 0.
    return full >= 0.0f && full < 2147483520.0f ? static_cast<int>(full) : 0;
}

void Charger::Update(float elapsedMs) {
    if (!m_active) {
        return;
    }
    // The update that finds the meter full adds nothing and stops the loop; later ones integrate
    // again, so a bumping charge can drain and restart the sound.
    if (IsFull() && m_chargeSound != 0) {
        EndChargeSfx();
    } else {
        AddAmount(m_strength, elapsedMs);
    }
    SendMessage(kProgressMessage);
    const int p = static_cast<int>(GetAmount() * 1000.0f);
    if (m_chargeSound == 0) {
        BeginChargeSfx();
    } else {
        UpdateChargeSfx(p);
    }
}

void Charger::End() {
    if (!m_active) {
        return;
    }
    SendMessage(kEndMessage);
    RemoveHud();
    m_active = false;
    // m_silent mutes this closing sound; a loop that still plays is stopped either way.
    if (!m_silent) {
        ControlGame().playSound(IsFull() ? kSoundFull : kSoundNotFull, SoundDancer(m_dancer));
    }
    if (m_chargeSound != 0) {
        EndChargeSfx();
    }
}

void Charger::SendMessage(MessageType type) const {
    cMsgBus* bus = DanceStageHost().bus();
    if (bus == nullptr) {
        return;
    }
    ChargeMsg msg;
    msg.mDancer = static_cast<int32_t>(m_dancer);
    const int full = GetNumFullSections();
    // A pre-charged meter counts as a success even without a full section.
    msg.mSuccess = full > 0 || m_preCharged ? 1 : 0;
    msg.mEnded = type == kEndMessage ? 1 : 0;
    msg.mSequenceCharge = m_type == kChargerSequence ? 1 : 0;
    msg.mNumFullSections = full;
    msg.mNumChargeableSections = m_chargeableSections;
    msg.mNumSectionsTotal = m_totalSections;
    msg.mChargeOnly = m_chargeOnly ? 1 : 0;
    msg.SetAmount(GetAmount());
    bus->WriteMsg(msg);
}

void Charger::DisplayHud() const {
    iControlGame& game = ControlGame();
    if (game.isReplay()) {
        return;
    }
    const int32_t dancer = static_cast<int32_t>(m_dancer);
    if (m_type == kChargerBumping) {
        game.displayHud(dancer, kHudCharger, dancer, 0);
        return;
    }
    game.displayHud(dancer, kHudSequenceCharger, dancer, m_chargeableSections);
    game.messageHud(dancer, kHudSequenceCharger, kHudRedisplay, m_silent ? 1 : 0, 0);
}

void Charger::RemoveHud() const {
    ControlGame().removeHud(static_cast<int32_t>(m_dancer),
                            m_type == kChargerBumping ? kHudCharger : kHudSequenceCharger);
}

void Charger::BeginChargeSfx() {
    iControlGame& game = ControlGame();
    // Update also comes here while no loop plays, so a start that returned handle 0 is tried again
    // on the next update.
    if (IsFull() || m_chargeSound != 0 || (game.gameType() & kGameTypeKaraokeBit) != 0) {
        return;
    }
    m_chargeSound = game.startLoop(kLoopCharge, SoundDancer(m_dancer));
}

void Charger::EndChargeSfx() {
    if (m_chargeSound != 0) {
        ControlGame().stopLoop(m_chargeSound);
    }
    m_chargeSound = 0;
}

void Charger::UpdateChargeSfx(int thousandths) {
    if (IsFull() || m_chargeSound == 0) {
        return;
    }
    ControlGame().setLoopParameter(m_chargeSound, std::clamp(thousandths, 0, 1000));
}
