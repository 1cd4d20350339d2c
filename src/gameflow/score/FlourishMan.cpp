/*
 * Keeps one dancer's gauge and star level in step: gains and losses are clamped to the unit that
 * the star level owns, and a changed star level is reported to the milestones. The scorer feeds in
 * beats and misses, calls LevelUp when a flourish is danced, and calls Update while triggering is
 * enabled. Update runs the countdown of a ready flourish, and letting it lapse costs gauge and
 * posts a message. A loss taken at the floor of a unit resets the whole state, stars included.
 */
#include "gameflow/score/FlourishMan.h"

#include <algorithm>
#include <cmath>

#include "core/message/MsgBus.h"
#include "dance/moves/move_services.h"
#include "gameflow/events/milestones.h"
#include "gameflow/score/ScoringInfo.h"
#include "gameflow/score/score_links.h"

FlourishMan::FlourishMan(int32_t dancer) : m_dancer(dancer) {
    Reset();
}

// Leaves m_bTriggeringEnabled as it is, so a caller that wants the gauge held must clear it
// separately.
void FlourishMan::Reset() {
    m_gaugeLevel = GAUGE_LEVEL_MIN;
    m_starLevel = STAR_LEVEL_MIN;
    m_ignoredMisses = IGNORED_MISSES_MIN;
    m_triggerCounterEndTime = TRIGGER_COUNTER_END_TIME_DEFAULT;
    m_bFlourished = false;
    m_bForcedCanTrigger = false;
    NoteStarLevel();
}

void FlourishMan::NoteStarLevel() {
    if (m_starLevel != m_toldStarLevel) {
        m_toldStarLevel = m_starLevel;
        Milestones().FlourishLevel(m_dancer, m_starLevel);
    }
}

// Star level 0 with a full first unit is a ready flourish; the forced flag makes it triggerable
// although normal triggering is switched off here.
void FlourishMan::ForceCanTriggerFlourish() {
    m_bTriggeringEnabled = false;
    m_bForcedCanTrigger = true;
    m_gaugeLevel = FULL_GAUGE_LEVEL_SINGLE;
    m_starLevel = 0;
    m_triggerCounterEndTime = TRIGGER_COUNTER_END_TIME_DEFAULT;
    NoteStarLevel();
}

// A gauge of 1.0 is the floor of star level 1, so the dancer is on fire but has no flourish ready.
void FlourishMan::ForceOnFire() {
    m_bTriggeringEnabled = false;
    m_bForcedCanTrigger = false;
    m_gaugeLevel = FULL_GAUGE_LEVEL_SINGLE;
    m_starLevel = 1;
    m_triggerCounterEndTime = TRIGGER_COUNTER_END_TIME_DEFAULT;
    NoteStarLevel();
}

bool FlourishMan::IsAt(float level) const {
    // The tolerance absorbs float rounding: 0.99995 counts as 1.0, 0.9998 does not.
    return std::fabs(m_gaugeLevel - level) <= EPSILON;
}

bool FlourishMan::IsAtFloor() const {
    return (m_starLevel == 2 && IsAt(FULL_GAUGE_LEVEL_DOUBLE)) ||
           (m_starLevel == 1 && IsAt(FULL_GAUGE_LEVEL_SINGLE)) || m_gaugeLevel <= 0.0f;
}

void FlourishMan::Update() {
    if (!CanTriggerFlourish()) {
        return;
    }
    // The default of -1 means that no countdown is running, so the first triggerable update starts
    // one and the later ones check it.
    if (m_triggerCounterEndTime <= TRIGGER_COUNTER_END_TIME_DEFAULT) {
        BeginTriggerCounter();
    } else {
        UpdateTriggerCounter();
    }
}

void FlourishMan::DecreaseGauge() {
    // The first miss at a floor is forgiven; the next one drops the dancer.
    if (IsAtFloor() && m_ignoredMisses < 1) {
        ++m_ignoredMisses;
        return;
    }
    DecreaseGaugeLevelForGroovyMiss();
    // The forgiveness comes back only once a miss has been charged, or through Reset.
    m_ignoredMisses = IGNORED_MISSES_MIN;
}

void FlourishMan::DecreaseGaugeLevelForGroovyMiss() {
    // Above 1.0 a miss takes a whole unit, which the clamp turns into a fall to the star level's
    // floor: 1.6 at star level 1 becomes 0.6 and is raised to 1.0. At 1.0 or below it takes about
    // an eighth.
    DecreaseGaugeLevel(m_gaugeLevel > m_fullLevels[0] ? 1.0f : kGroovyMissAtLevelZero);
}

void FlourishMan::DecreaseGaugeLevelForTriggerMiss() {
    // Roughly half a unit either way: a ready gauge of 1.0 falls to about 0.5, one of 2.0 to about
    // 1.5.
    DecreaseGaugeLevel(m_gaugeLevel > 1.0f ? kTriggerMissAboveOne : kTriggerMissAtLevelZero);
}

void FlourishMan::DecreaseGaugeLevel(float amount) {
    if (IsAtFloor()) {
        Reset();
        return;
    }
    m_gaugeLevel -= amount;
    BracketGaugeLevel();
}

void FlourishMan::IncreaseGaugeLevel(float amount) {
    m_gaugeLevel += amount;
    BracketGaugeLevel();
}

void FlourishMan::IncreaseGaugeLevel(float points, float weight) {
    const float reference = ScoringInfo::get()->pointsPerGaugeUnit(m_level);
    // With 550 points to a unit, a beat worth 55 points at weight 1 adds 0.1; a weight of 0 adds
    // nothing.
    m_gaugeLevel += points / reference * weight;
    BracketGaugeLevel();
}

void FlourishMan::BracketGaugeLevel() {
    float low = GAUGE_LEVEL_MIN;
    float high = m_fullLevels[0];
    if (m_starLevel >= 2) {
        low = m_fullLevels[1];
        high = m_fullLevels[2];
    } else if (m_starLevel == 1) {
        low = m_fullLevels[0];
        high = m_fullLevels[1];
    }
    m_gaugeLevel = std::clamp(m_gaugeLevel, low, high);
}

void FlourishMan::LevelUp() {
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        // Written before the star level moves, so the message carries the level being reached, and
        // 3 for a flourish danced at the top level.
        FlourishLevelChangeMsg msg;
        msg.mDancer = m_dancer;
        msg.mLevelPlusOne = m_starLevel + 1;
        bus->WriteMsg(msg);
    }
    IncreaseStarLevel();
    m_triggerCounterEndTime = TRIGGER_COUNTER_END_TIME_DEFAULT;
    NoteStarLevel();
}

void FlourishMan::IncreaseStarLevel() {
    m_starLevel = std::clamp(m_starLevel + 1, 0, 3);
    if (m_starLevel == 3) {
        // The top level stays the top level, but the next flourish needs a
        // full unit again.
        m_starLevel = 2;
        // A full 3.0 drops to 2.0, the floor of star level 2, so the gauge has to be filled again.
        m_gaugeLevel -= m_fullLevels[0];
    }
}

bool FlourishMan::CanTriggerFlourish() const {
    return m_bForcedCanTrigger || (m_bTriggeringEnabled && IsFlourishReady());
}

bool FlourishMan::IsFlourishReady() const {
    return (m_starLevel == 0 && IsAt(FULL_GAUGE_LEVEL_SINGLE)) ||
           (m_starLevel == 1 && IsAt(FULL_GAUGE_LEVEL_DOUBLE)) ||
           (m_starLevel == 2 && IsAt(FULL_GAUGE_LEVEL_TRIPLE));
}

int32_t FlourishMan::SongTimeMs() const {
    return SaturateToInt(ScoreLinks().SongTimeSeconds(false) * 1000.0f);
}

void FlourishMan::BeginTriggerCounter() {
    const float beat = ScoreLinks().BeatLengthMs(m_dancer);
    // At 500 ms a beat, a flourish that becomes ready at 10000 ms lapses after 13000 ms.
    m_triggerCounterEndTime =
        SaturateToInt(static_cast<float>(SongTimeMs()) + static_cast<float>(kTriggerBeats) * beat);
}

void FlourishMan::UpdateTriggerCounter() {
    if (SongTimeMs() > m_triggerCounterEndTime) {
        DecreaseGaugeLevelForTriggerMiss();
        // Clearing the deadline lets the next ready flourish start a fresh countdown.
        m_triggerCounterEndTime = TRIGGER_COUNTER_END_TIME_DEFAULT;
        SendMissedTriggerMessage();
    }
}

void FlourishMan::SendMissedTriggerMessage() {
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        FlourishTriggerMissMsg msg;
        msg.mDancer = m_dancer;
        bus->WriteMsg(msg);
    }
}

void FlourishMan::SendStatusMessage() {
    cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr) {
        return;
    }
    FlourishStatusMsg msg;
    msg.mDancer = m_dancer;
    msg.mFlourished = m_bFlourished ? 1 : 0;
    msg.mStarLevelIsOne = m_starLevel == 1 ? 1 : 0;
    msg.mStarLevelIsTwoOrMore = m_starLevel >= 2 ? 1 : 0;
    msg.mStarLevel = m_starLevel;
    msg.mGaugeLevel = m_gaugeLevel;
    // Ready looks at the gauge and the star level alone; triggerable also depends on the enable
    // and forced flags, so the two can differ.
    msg.mCanTrigger = CanTriggerFlourish() ? 1 : 0;
    msg.mReady = IsFlourishReady() ? 1 : 0;
    bus->WriteMsg(msg);
}
