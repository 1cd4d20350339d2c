#include "dance/brain/Computer.h"

#include <algorithm>
#include <cmath>

#include "core/hash/console_rand.h"
#include "core/message/MsgBus.h"
#include "dance/brain/brain_host.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/backend/BETypes.h"

namespace {

constexpr int kTargetDraws = 15;
constexpr float kMaxTargetScore = 9.5f;
// A sabotage costs the CPU this much of its target ratio and of its performance.
constexpr float kSabotageTargetLoss = 0.02f;
constexpr float kSabotagePerformanceLoss = 0.5f;
// Performance steps per update while the score ratio moves away from (fast)
// or towards (slow) the target.
constexpr float kFastStep = 0.0015f;
constexpr float kSlowStep = 0.0004f;
// In improvised mode the CPU charges a combo when it has stars and has not
// danced one for this long.
constexpr float kImprovisedComboPause = 30.0f;

float Random01() {
    return static_cast<float>(crt::rand()) / static_cast<float>(crt::kRandMax);
}

}  // namespace

cComputer::cComputer(const Population::tComputerInitializer& init) : cBaseBrain(init.type) {
    Init();
}

void cComputer::Init() {
    m_targetRatio = -1.0f;
    m_currentRatio = 0.5f;
    m_previousRatio = 0.5f;
    m_performance = 0.5f;
    m_lastScore = 0.0f;
    m_lastMaxScore = 0.0f;
    m_currentGroovy = -1;
    m_lastValidGroovy = 0;
    m_lastTargetGroovy = 0;
    m_lastGroovyDecision = -1.0f;
    m_lastPlannedSwing = -1;
    m_plannedSwing = kSwingNone;
    m_sequencePlan = 0;
    m_groovySpeedScale = 1.0f;
    m_stepNeedTime = -1.0f;
    m_improvised = false;
    m_flourishWasAvailable = false;
    m_lastSequenceFrameTime = 0.0f;
    m_groovyMeter = 1;
    m_sequenceMeter = 1;
    m_displacementMeter = 1;
}

float cComputer::getAITargetScore(int32_t level) {
    int32_t sum = 0;
    for (int i = 0; i < kTargetDraws; ++i) {
        sum += crt::rand() % 10;
    }
    return std::min(kMaxTargetScore, 0.1f * static_cast<float>(level + sum));
}

int32_t cComputer::dancer() const {
    return BrainHost().peepIndex(m_rider);
}

float cComputer::songTime() const {
    return DanceStageHost().songTime();
}

iBrainDanceControl* cComputer::dancingControl() const {
    const iBrainHost& host = BrainHost();
    if (host.controlState(m_rider) != kControlDance) {
        return nullptr;
    }
    return host.danceControl(m_rider);
}

void cComputer::generateDanceInput() {
    adjustPerformance();
    iBrainDanceControl* control = dancingControl();
    bool bumpingCharge = false;
    bool sequenceCharge = false;
    int32_t stars = 0;
    m_improvised = false;
    if (control != nullptr) {
        m_improvised = control->isImprovised();
        bumpingCharge = control->isInBumpingChargeState();
        sequenceCharge = control->isSequenceCharging();
        stars = control->starsAvailable();
    }

    const int32_t me = dancer();
    cMsgBus* bus = DanceStageHost().bus();
    bool flourishAvailable = false;
    if (bus != nullptr) {
        for (const FlourishStatusMsg* status = bus->ReadFrameMsg<FlourishStatusMsg>();
             status != nullptr; status = bus->NextReadFrameMsg(status)) {
            if (status->mDancer == me) {
                flourishAvailable = status->mCanTrigger != 0;
            }
        }
    }

    InputFrameResults record;
    record.mDancer = static_cast<uint8_t>(me);
    record.mChargeTrigger = bumpingCharge ? 1 : 0;
    if (bumpingCharge) {
        const float half = control->getChargeNeededForBumping() / 2.0f;
        const float amount = half + (0.1f + 0.35f * m_performance) * (1.0f - half);
        record.mChargeAmount = record.FloatToShort(std::clamp(amount, 0.0f, 1.0f), 0.0f, 1.0f);
    }
    if (flourishAvailable && !m_flourishWasAvailable) {
        record.mFlourishTrigger = m_performance > Random01() ? 1 : 0;
    }
    m_flourishWasAvailable = flourishAvailable;

    setGroovyMove(record);
    setDisplacement(record);
    record.mStickMovement = kMoveNone;

    if (!bumpingCharge) {
        if (m_improvised) {
            sequenceCharge =
                stars != 0 && songTime() - m_lastSequenceFrameTime >= kImprovisedComboPause;
        }
        record.mChargeTrigger = sequenceCharge ? 1 : 0;
        if (sequenceCharge) {
            const float ratio = m_lastMaxScore != 0.0f ? m_lastScore / m_lastMaxScore : 0.0f;
            // Behind its target the CPU charges as well as it can.
            const float p = ratio < m_targetRatio ? 1.0f : m_performance;
            const float half =
                control != nullptr ? control->getChargeNeededForSequence() / 2.0f : 0.0f;
            const float amount = half + p * (1.0f - half);
            record.mChargeAmount = record.FloatToShort(std::clamp(amount, 0.0f, 1.0f), 0.0f, 1.0f);
            m_lastPlannedSwing = -1;
            m_plannedSwing = kSwingNone;
            m_sequencePlan = 4;
        }
    }

    setSwingMove(record);
    if (bus != nullptr) {
        bus->WriteMsg(record);
    }
}

void cComputer::adjustPerformance() {
    if (m_targetRatio < 0.0f) {
        m_targetRatio = 0.1f * getAITargetScore(kTargetLevel);
    }
    const int32_t me = dancer();
    cMsgBus* bus = DanceStageHost().bus();
    if (bus != nullptr) {
        // Every sabotage counts against the CPU, whoever it is aimed at: the
        // message does not name a dancer.
        for (const SabotageMsg* sabotage = bus->ReadFrameMsg<SabotageMsg>(); sabotage != nullptr;
             sabotage = bus->NextReadFrameMsg(sabotage)) {
            m_targetRatio = std::max(0.0f, m_targetRatio - kSabotageTargetLoss);
            m_performance = std::max(0.0f, m_performance - kSabotagePerformanceLoss);
        }
    }

    int32_t gameType = 0;
    int32_t style = 0;
    const bool dancing = GetCurrentEventInfo(&gameType, &style) && (gameType & kGameTypeDance) != 0;
    if (!dancing) {
        m_performance = 1.0f;
    } else if (m_type == kBrainReplay) {
        m_performance = 1.0f;
    } else {
        if (bus != nullptr) {
            for (const ScoreStatusMsg* score = bus->ReadFrameMsg<ScoreStatusMsg>();
                 score != nullptr; score = bus->NextReadFrameMsg(score)) {
                if (score->mPlayer != me) {
                    continue;
                }
                m_lastScore = score->mScore;
                m_lastMaxScore = score->mMaxScore;
                if (score->mMaxScore != 0.0f) {
                    m_previousRatio = m_currentRatio;
                    m_currentRatio = score->mScore / score->mMaxScore;
                }
            }
        }
        if (m_currentRatio > m_targetRatio) {
            m_performance -= m_currentRatio > m_previousRatio ? kFastStep : kSlowStep;
        } else {
            m_performance += m_currentRatio < m_previousRatio ? kFastStep : kSlowStep;
        }
        m_performance = std::clamp(m_performance, 0.0f, 1.0f);
    }

    if (bus != nullptr) {
        for (const DanceMetersMsg* meters = bus->ReadFrameMsg<DanceMetersMsg>(); meters != nullptr;
             meters = bus->NextReadFrameMsg(meters)) {
            if (meters->mDancer == me) {
                m_groovyMeter = meters->mGroovyMeter;
                m_displacementMeter = meters->mDisplacementMeter;
                m_sequenceMeter = meters->mSequenceMeter;
            }
        }
    }
}

int32_t cComputer::randomGroovy(bool avoidCurrent) const {
    const MoveMan* manager = MoveMan::Get(static_cast<eDancer>(dancer()));
    const DanceStyle style = manager != nullptr ? manager->GetDanceStyle() : kDanceStyleNone;
    GroovyMove available[ItemDB::kMaxGroovies];
    const int count =
        GroovyMove::GetAvailableGroovies(available, style, BrainHost().skillLevel(m_rider));
    if (count <= 0) {
        return -1;
    }
    int index = crt::rand() % count;
    if (avoidCurrent && count > 1 && available[index].GetId() == m_currentGroovy) {
        index = index == 0 ? 1 : index - 1;
    }
    return available[index].GetId();
}

void cComputer::setGroovyMove(InputFrameResults& record) {
    const float t = songTime();
    MoveMan* manager = MoveMan::Get(static_cast<eDancer>(dancer()));
    int32_t candidate = -1;
    bool changed = false;
    if (m_improvised) {
        const bool settled = m_groovyMeter == 0 && m_currentGroovy == -1;
        candidate = settled ? -1 : randomGroovy(true);
    } else {
        candidate = manager != nullptr ? manager->GetQuery().GetOngoingTargetGroovy().GetId() : -1;
        changed = candidate != m_lastTargetGroovy;
        m_lastTargetGroovy = candidate;
    }

    const auto danceGroovy = [&](int32_t id) {
        const GroovyMove groovy(id);
        const int beats = groovy.IsValid() ? groovy.GetBeatCount() : 0;
        record.mGroovyId = static_cast<int8_t>(id);
        record.mGroovyPosition = record.FloatToShort(-1.0f, -1.0f, 1.0f);
        record.mGroovyVelocity = beats > 0 ? m_groovySpeedScale / static_cast<float>(beats) : 0.0f;
        record.mIdle = 0;
    };
    const auto stayIdle = [&](float position) {
        record.mGroovyId = -1;
        record.mGroovyPosition = record.FloatToShort(position, -1.0f, 1.0f);
        record.mGroovyVelocity = -1.0f;
        record.mIdle = 1;
    };

    if (t - m_lastGroovyDecision < 1.0f && !changed) {
        // Decisions come at most once a second unless the target changes.
        if (GroovyMove(m_currentGroovy).IsValid()) {
            danceGroovy(m_currentGroovy);
        } else {
            stayIdle(-1.0f);
        }
    } else {
        m_lastGroovyDecision = t;
        const float skill = 0.8f * m_performance + 0.2f;
        const float r = Random01();
        if (skill > r && GroovyMove(candidate).IsValid()) {
            const float beatMs =
                manager != nullptr ? manager->GetQuery().m_targetIt.GetSongBeatLength() : 0.0f;
            const float beatsPerSecond = beatMs > 0.0f ? 1.0f / (0.001f * beatMs) : 0.0f;
            // The tempo is off by up to half the missing performance.
            m_groovySpeedScale =
                beatsPerSecond * (1.0f + 0.5f * (1.0f - m_performance) * (2.0f * r - 1.0f));
            int32_t chosen = candidate;
            if (!(skill > Random01())) {
                chosen = m_improvised ? m_lastValidGroovy : randomGroovy(false);
            }
            danceGroovy(chosen);
        } else {
            stayIdle(0.0f);
        }
    }

    const int32_t groovy = record.mGroovyId;
    if (groovy != m_currentGroovy) {
        m_currentGroovy = groovy;
        if (GroovyMove(groovy).IsValid()) {
            m_lastValidGroovy = groovy;
        }
    }
}
