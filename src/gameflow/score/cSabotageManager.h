#pragma once

// The sabotages of a song event. In karaoke events of the show whose
// sabotages are switched on, every 12.5 seconds of song time each contestant
// rolls against a probability from its statistics; when a roll succeeds one
// karaoke sabotage of a random kind is announced on the bus, to start 3
// seconds later and last 9. The song player, the HUD and the computer
// dancer carry the sabotage out; this manager only schedules, counts and
// plays the announcement and end sounds.

#include <cstdint>

#include "core/message/SabotageType.h"

class iGameEvent;

class cSabotageManager {
public:
    using SabotageType = ::SabotageType;

    static constexpr float kRollInterval = 12.504544f;
    static constexpr float kLeadTime = 3.002137f;
    static constexpr float kDuration = 9.001473f;
    // No sabotage starts before the first note of the chart + this.
    static constexpr float kEarliestAfterFirstVertex = 1.5f;
    // The longest silence a sabotage window may hold.
    static constexpr float kSilenceTolerance = 2.0034633f;
    static constexpr float kProbabilityPerLevel = 0.1f;
    static constexpr float kReductionPerSabotage = 0.05f;
    // The announcement and end sounds.
    static constexpr int32_t kSoundAnnounce = 9;
    static constexpr int32_t kSoundEnded = 10;
    // Singers as eSingingPlayer counts them.
    static constexpr int32_t kBothSingers = 2;
    static constexpr int kContestants = 2;

    explicit cSabotageManager(iGameEvent* event);

    void update();
    void setContestantStats(int32_t dancer, int32_t rank, int32_t level, bool immune);
    static float getBaseSabotageProbability(int32_t rank, int32_t level, bool immune);

    void rollSabotage();
    void chooseAndDoSabotage(int32_t singer);
    void doSabotage(int32_t singer, SabotageType kind, float start, float duration, int32_t target);
    void sabotageEnded();
    // Whether the window starting at `start` seconds holds no silence
    // longer than the tolerance and lies past the first note.
    bool isWindowSingable(float start) const;
    // The probability contestant i rolls against now.
    float rollProbability(int i) const;

    float m_lastRollTime = -1.0f;
    int32_t m_sabotagesOnPlayer1 = 0;
    int32_t m_sabotagesOnPlayer2 = 0;
    iGameEvent* m_pEvent;
    struct tContestantStats {
        int32_t rank = 2;
        int32_t level = 4;
        bool immune = false;
    };
    tContestantStats m_stats[kContestants];
    bool m_bEnabled = false;

private:
    float m_songTime = 0.0f;  // seconds, of the update running
};
