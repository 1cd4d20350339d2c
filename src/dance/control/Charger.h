#pragma once

// The charge meter between a combo's trigger and its begin: the harder the
// charge input, the faster it fills, and the full sections when it ends
// choose the combo's level. It reports itself every update with a ChargeMsg,
// shows its HUD element and plays a looping charge sound whose parameter
// follows the fill.

#include <cstdint>

#include "dance/moves/MoveTypes.h"

enum ChargerType : int32_t {
    kChargerBumping = 0,  // drains while the strength is below the threshold
    kChargerSequence = 1,
};

class Charger {
public:
    enum MessageType : int32_t { kEndMessage = 0, kProgressMessage = 1 };

    static constexpr float FULL_CHARGE_LEVEL = 1.0f;
    // HUD elements and sounds of the charge.
    static constexpr int32_t kHudCharger = 13;
    static constexpr int32_t kHudSequenceCharger = 14;
    static constexpr int32_t kHudRedisplay = 1;
    static constexpr int32_t kSoundFull = 23;
    static constexpr int32_t kSoundNotFull = 24;
    static constexpr int32_t kLoopCharge = 1;

    explicit Charger(ChargerType type = kChargerBumping);
    ~Charger() = default;
    Charger(const Charger&) = delete;
    Charger& operator=(const Charger&) = delete;

    void Reset(eDancer dancer, ChargerType type, int chargeable, int total, float threshold,
               bool active, float durationMs, bool silent, bool chargeOnly, bool preCharged);
    // Ends a charge sound that still plays before it starts again.
    void Begin(eDancer dancer, ChargerType type, int chargeable, int total, float threshold,
               float durationMs, bool silent, bool chargeOnly, bool preCharged);
    void SetCurrentStrength(float strength);
    // `elapsedMs`: song time since the previous update.
    void Update(float elapsedMs);
    void End();
    void SendMessage(MessageType type) const;

    void AddAmount(float strength, float elapsedMs);
    float GetAmount() const;
    float GetMaxCharge() const { return FULL_CHARGE_LEVEL; }
    bool IsFull() const { return m_amount >= m_maximum; }
    int GetNumSectionsTotal() const { return m_totalSections; }
    int GetNumFullSections() const;

    void DisplayHud() const;
    void RemoveHud() const;
    void BeginChargeSfx();
    void EndChargeSfx();
    void UpdateChargeSfx(int thousandths);

    bool IsActive() const { return m_active; }
    bool IsSoundPlaying() const { return m_chargeSound != 0; }
    eDancer GetDancer() const { return m_dancer; }
    float GetThreshold() const { return m_threshold; }
    float GetCurrentStrength() const { return m_strength; }

private:
    ChargerType m_type = kChargerBumping;
    bool m_active = false;
    int32_t m_chargeableSections = 1;
    int32_t m_totalSections = 1;
    eDancer m_dancer = kNoDancer;
    float m_threshold = 1.0f;
    float m_amount = 0.0f;
    float m_maximum = 0.0f;
    float m_strength = 0.0f;
    // The looping sound's handle, 0 when none plays.
    int32_t m_chargeSound = 0;
    bool m_silent = false;
    bool m_chargeOnly = false;
    bool m_preCharged = false;
};
