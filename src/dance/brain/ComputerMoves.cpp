// The CPU dancer's steps and combo swings.

#include <algorithm>
#include <cmath>

#include "core/hash/console_rand.h"
#include "core/message/QoxMsg.h"
#include "dance/brain/Computer.h"
#include "dance/brain/brain_host.h"
#include "dance/moves/DisplacementMove.h"
#include "dance/moves/Sequence.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/dance_stage_host.h"

namespace {

float Random01() {
    return static_cast<float>(crt::rand()) / static_cast<float>(crt::kRandMax);
}

// The combo plans: fail it (40 % right), get it approved (60 %), make it
// perfect (all right), all right without a scorer to ask, and choose again.
constexpr int32_t kPlanFail = 0;
constexpr int32_t kPlanApproved = 1;
constexpr int32_t kPlanNoScorer = 3;
constexpr int32_t kPlanChoose = 4;

bool Refused(iBrainDanceControl& control, ePlayerMovement move) {
    const t2Vector cell = control.stageCell() + DisplacementMove(move).GetOffset();
    return !control.canDancerMoveTo(cell, false);
}

}  // namespace

void cComputer::setDisplacement(InputFrameResults& record) {
    const float t = DanceStageHost().songTime();
    iBrainDanceControl* control = dancingControl();
    MoveMan* manager = MoveMan::Get(static_cast<eDancer>(dancer()));
    DisplacementMove step(kMoveNone);
    bool valid = false;
    if (!m_improvised) {
        if (manager != nullptr) {
            step = DisplacementMove::GetMoveForOffset(manager->GetMoveHint());
            valid = step.IsValid();
        }
        if (valid && control != nullptr && Refused(*control, step.GetMove())) {
            const MoveQuery& query = manager->GetQuery();
            const float distance = ~(query.m_targetPos - query.m_playerPos);
            if (distance > 1.0f) {
                // Go round: first across the hinted direction, then along it.
                const bool odd = (crt::rand() & 1) != 0;
                const bool sideways = step.GetMove() == kMoveLeft || step.GetMove() == kMoveRight;
                ePlayerMovement first;
                ePlayerMovement second;
                if (sideways) {
                    first = odd ? kMoveForwards : kMoveBackwards;
                    second = odd ? kMoveRight : kMoveLeft;
                } else {
                    first = odd ? kMoveLeft : kMoveRight;
                    second = odd ? kMoveBackwards : kMoveForwards;
                }
                step = DisplacementMove(Refused(*control, first) ? second : first);
            } else {
                step = DisplacementMove(kMoveNone);
                valid = false;
            }
        }
    } else if (m_displacementMeter != 0) {
        valid = true;
        const auto move = static_cast<ePlayerMovement>(crt::rand() % 4);
        step = DisplacementMove(control != nullptr && !Refused(*control, move) ? move : kMoveNone);
    }

    if (!valid) {
        m_stepNeedTime = -1.0f;
    } else if (m_stepNeedTime == -1.0f) {
        m_stepNeedTime = t;
    }
    // The better the CPU, the sooner it follows a hint.
    const float delay = 5.0f * (1.0f - m_performance) + 0.4f;
    if (valid && step.IsValid() && t - m_stepNeedTime > delay) {
        record.mDPadStep = 1;
        const float r = Random01();
        if (0.6f * m_performance + 0.4f > r || m_improvised) {
            record.mDisplacement = static_cast<uint8_t>(step.GetMove());
        } else {
            record.mDisplacement = static_cast<uint8_t>(crt::rand() % 4);
        }
    } else {
        record.mDPadStep = 0;
        record.mDisplacement = kMoveNone;
    }
}

void cComputer::planSequence(const MoveTimeline::Iterator& sequence) {
    const iBrainDanceScorer* scorer = BrainHost().danceScorer(dancer());
    if (scorer == nullptr) {
        m_sequencePlan = kPlanNoScorer;
        return;
    }
    float approved = 0.0f;
    float perfect = 0.0f;
    if (!scorer->getSequencePoints(sequence, &approved, &perfect)) {
        return;
    }
    const float n = static_cast<float>(sequence.GetSequence().GetNumSwings());
    const auto ratio = [this](float score) {
        return m_lastMaxScore != 0.0f ? score / m_lastMaxScore : 0.0f;
    };
    // Which outcome lands the score nearest the target ratio.
    const float failError = std::fabs(m_targetRatio - ratio(m_lastScore + 20.0f * n));
    const float approvedError =
        std::fabs(m_targetRatio - ratio(m_lastScore + approved + 30.0f * n));
    const float perfectError = std::fabs(m_targetRatio - ratio(m_lastScore + perfect + 50.0f * n));
    if (failError < approvedError) {
        m_sequencePlan = kPlanFail;
    } else if (approvedError < perfectError) {
        m_sequencePlan = kPlanApproved;
    } else {
        m_sequencePlan = 2;
    }
}

void cComputer::setSwingMove(InputFrameResults& record) {
    std::fill(std::begin(record.mSwings), std::end(record.mSwings), uint8_t{0});
    MoveMan* manager = MoveMan::Get(static_cast<eDancer>(dancer()));
    if (manager == nullptr) {
        return;
    }
    const MoveQuery& query = manager->GetQuery();
    const MoveTimeline::Iterator sequence = query.GetCurrentSequenceIterator();
    if (!sequence.IsValid()) {
        return;
    }
    if (m_sequencePlan == kPlanChoose) {
        planSequence(sequence);
    }
    m_lastSequenceFrameTime = DanceStageHost().songTime();

    const iBrainDanceScorer* scorer = BrainHost().danceScorer(dancer());
    const Sequence combo = sequence.GetSequence();
    const int swings = combo.GetNumSwings();
    for (int k = 0; k < swings; ++k) {
        if (query.GetSwingStatus(sequence, k) != MoveQuery::kSwingOpen || k <= m_lastPlannedSwing) {
            continue;
        }
        bool right = false;
        // Without a scorer's plan the CPU cannot tell how it stands: it swings
        // at random (wrong but for luck).
        if (scorer != nullptr && m_sequencePlan != kPlanChoose) {
            if (m_sequencePlan == kPlanFail || m_sequencePlan == kPlanApproved) {
                const float x = scorer->approvalRatio(combo.GetLevel());
                const float lead = static_cast<float>(scorer->rightSwings()) * 2.0f * (1.0f - x) -
                                   static_cast<float>(scorer->wrongSwings());
                right = m_sequencePlan == kPlanApproved ? lead < 1.0f : lead < -1.0f;
            } else {
                right = true;
            }
        }
        m_plannedSwing = right ? combo.GetSwing(k).GetId() : static_cast<SwingId>(crt::rand() % 6);
        m_lastPlannedSwing = k;
    }
    if (m_plannedSwing >= 0 && m_plannedSwing < InputFrameResults::kSwings) {
        record.mSwings[m_plannedSwing] = 1;
    }
}
