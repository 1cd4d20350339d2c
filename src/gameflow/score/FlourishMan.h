#pragma once

// One dancer's flourish gauge. Good dancing or singing fills it; a full
// gauge lets the dancer trigger a flourish, and each flourish performed at a
// full gauge raises the star level (0 plain, 1 on fire, 2 the top level).
// The gauge runs 0..3 and each star level owns one unit of it. A ready
// flourish left untriggered for six beats costs the dancer part of the unit.

#include <cstdint>

class FlourishMan {
public:
    static constexpr float GAUGE_LEVEL_MIN = 0.0f;
    static constexpr float FULL_GAUGE_LEVEL_SINGLE = 1.0f;
    static constexpr float FULL_GAUGE_LEVEL_DOUBLE = 2.0f;
    static constexpr float FULL_GAUGE_LEVEL_TRIPLE = 3.0f;
    static constexpr float EPSILON = 0.0001f;
    static constexpr int32_t STAR_LEVEL_MIN = 0;
    static constexpr int32_t IGNORED_MISSES_MIN = 0;
    static constexpr int32_t TRIGGER_COUNTER_END_TIME_DEFAULT = -1;
    static constexpr float kGroovyMissAtLevelZero = 0.1249987781047821f;
    static constexpr float kTriggerMissAboveOne = 0.49999693036079407f;
    static constexpr float kTriggerMissAtLevelZero = 0.4999747574329376f;
    static constexpr int32_t kTriggerBeats = 6;

    explicit FlourishMan(int32_t dancer);
    ~FlourishMan() = default;

    void Reset();
    void ForceCanTriggerFlourish();
    void ForceOnFire();
    void Update();

    void IncreaseGauge(float amount) { IncreaseGaugeLevel(amount); }
    void IncreaseGauge(float points, float weight) { IncreaseGaugeLevel(points, weight); }
    void DecreaseGauge();
    void DecreaseGauge(float amount) { DecreaseGaugeLevel(amount); }
    void DecreaseGaugeLevelForGroovyMiss();
    void DecreaseGaugeLevelForTriggerMiss();
    void DecreaseGaugeLevel(float amount);
    void IncreaseGaugeLevel(float amount);
    void IncreaseGaugeLevel(float points, float weight);
    void BracketGaugeLevel();
    void LevelUp();
    void IncreaseStarLevel();

    bool CanTriggerFlourish() const;
    bool IsFlourishReady() const;

    void BeginTriggerCounter();
    void UpdateTriggerCounter();
    void SendMissedTriggerMessage();
    void SendStatusMessage();

    int32_t m_dancer;
    int32_t m_level = 1;
    bool m_bTriggeringEnabled = true;
    bool m_bFlourished = false;
    float m_gaugeLevel = GAUGE_LEVEL_MIN;
    int32_t m_starLevel = STAR_LEVEL_MIN;
    int32_t m_ignoredMisses = IGNORED_MISSES_MIN;
    int32_t m_triggerCounterEndTime = TRIGGER_COUNTER_END_TIME_DEFAULT;
    bool m_bForcedCanTrigger = false;
    float m_fullLevels[3] = {FULL_GAUGE_LEVEL_SINGLE, FULL_GAUGE_LEVEL_DOUBLE,
                             FULL_GAUGE_LEVEL_TRIPLE};

private:
    bool IsAt(float level) const;
    // At the floor of star level 1 or 2, or empty.
    bool IsAtFloor() const;
    int32_t SongTimeMs() const;
    // Tells the milestones when the star level differs from the one told
    // last ("flourish DANCER LEVEL"), so a run's log shows each change.
    void NoteStarLevel();
    int32_t m_toldStarLevel = STAR_LEVEL_MIN;
};
