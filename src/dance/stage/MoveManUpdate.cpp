// The move managers' frame: the query's walk, the cues, the step hint, the
// spotlight, the glue sabotage and the copying of the choreography into the
// target timeline.

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/dance_stage_host.h"

namespace {

float Sign(float value) {
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// Whole cells between two grid positions, truncated toward zero.
float WholeCells(float value) {
    return static_cast<float>(SaturateToInt(value));
}

float Seconds(int32_t timeMs) {
    return static_cast<float>(timeMs) / 1000.0f;
}

}  // namespace

void MoveMan::Update() {
    const int32_t time = SaturateToInt(DanceStageHost().songTime() * 1000.0f);
    if (time == 0) {
        return;
    }
    // Only the two dancer slots have managers, however many characters the
    // population holds.
    const int32_t count = std::min(DanceStageHost().activeCharacterCount(), kDancers);
    for (int i = 0; i < count; ++i) {
        if (sMoveMen[i] != nullptr) {
            sMoveMen[i]->Update(time);
        }
    }
}

void MoveMan::Update(int32_t time) {
    // Song time never runs back.
    if (time < m_query.m_playerIt.GetTime()) {
        return;
    }
    m_query.MoveTo(time);
    UpdateCues(time);
    UpdatePositions(time);
    UpdateTarget(time);
}

void MoveMan::UpdateCues(int32_t time) {
    const int32_t limit =
        static_cast<int32_t>(std::min<int64_t>(int64_t{time} + kCueLeadMs, MoveTimeline::kEndTime));
    do {
        if (m_cueIt.AtGroovy() && m_cueIt.GetIndex() != m_cuedIndex) {
            m_cuedIndex = m_cueIt.GetIndex();
            if (!m_noCues) {
                m_cueIt.GetGroovy().PlayCueSound(m_dancer);
            }
        }
    } while (m_cueIt.MoveToNextEvent(limit));
}

void MoveMan::UpdatePositions(int32_t time) {
    const MoveTimeline::Iterator ready = m_query.GetNextReadyDisplacement();
    const t2Vector here(0.0f, 0.0f);
    if (ready.IsValid() && m_displacementCueIt.GetTime() < ready.GetTime()) {
        m_displacementCueIt = ready;
        if (m_query.IsInTargetPosition(here) && !m_noCues) {
            ready.GetDisplacement().PlayCueSound(m_dancer);
        }
    }

    // The step hint leads horizontally first and does not break off a
    // vertical lead while it still points the right way.
    if (m_query.IsInOkPosition(here)) {
        m_moveHint = m_query.IsInTargetPosition(here) && ready.IsValid()
                         ? ready.GetDisplacement().GetOffset()
                         : t2Vector(0.0f, 0.0f);
    } else {
        const float dx = WholeCells(m_query.m_targetPos.x - m_query.m_playerPos.x);
        const float dy = WholeCells(m_query.m_targetPos.y - m_query.m_playerPos.y);
        const t2Vector vertical(0.0f, Sign(dy));
        const bool keepVertical = m_moveHint == vertical && m_moveHint != t2Vector(0.0f, 0.0f);
        if (!keepVertical) {
            m_moveHint = dx != 0.0f ? t2Vector(Sign(dx), 0.0f) : vertical;
        }
    }

    cMsgBus* bus = DanceStageHost().bus();
    if (bus != nullptr) {
        for (const SabotageMsg* message = bus->ReadFrameMsg<SabotageMsg>(); message != nullptr;
             message = bus->NextReadFrameMsg(message)) {
            if (message->mKind == kGlueSabotage) {
                enableGlueSabotage(*message);
            }
        }
    }
    const float now = Seconds(time);
    if (m_glued && now > m_glueEnd) {
        disableGlueSabotage();
        if (bus != nullptr) {
            SabotageEndedMsg ended;
            ended.mKind = kGlueSabotage;
            ended.mDancer = m_dancer;
            bus->WriteMsg(ended);
        }
    }

    // Once the target has moved onto the glued cell, the star stays one step
    // back, where the glued dancer is held.
    t2Vector held = m_glueOffset;
    if (m_glued && (now < m_glueStart + 1.0f || m_query.m_targetPos != m_glueCell)) {
        held = t2Vector(0.0f, 0.0f);
    }
    m_spotlight.Update(mStage, m_choreoLoaded || m_forceSpotlight, m_query.IsInOkPosition(held),
                       m_query.IsInTargetPosition(held), m_query.m_targetPos + held);
    if (m_glued) {
        m_glue.Update(mStage, m_glueCell, now, m_glueStart, m_glueEnd);
    }
}

void MoveMan::UpdateTarget(int32_t time) {
    if (!m_approvalIt.IsValid()) {
        return;
    }
    do {
        if (m_approvalIt.AtSequenceTrigger()) {
            // A combo still to come waits here for its approval; one whose
            // trigger passed unapproved is skipped (its begin is never copied).
            if (m_approvalIt.GetTime() > time) {
                return;
            }
        } else if (!m_approvalIt.AtSequenceBegin() &&
                   !(m_approvalIt.AtIdle() && m_approvalIt.GetTime() == 0)) {
            m_targetTimeline.AddEventLike(m_approvalIt);
        }
    } while (m_approvalIt.MoveToNextEvent(MoveTimeline::kEndTime));
}

void MoveMan::enableGlueSabotage(const SabotageMsg& message) {
    // The sabotage names a step of the target timeline; a step that is not
    // there cannot be glued.
    if (m_targetTimeline.GetEventAt(message.mTarget) == nullptr) {
        return;
    }
    disableGlueSabotage();
    m_glued = true;
    m_glueStart = message.mStart;
    m_glueEnd = message.mEnd;
    m_glueEventIndex = message.mTarget;
    m_glueOffset = -m_query.GetDisplacement(m_glueEventIndex).GetOffset();
    m_glueCell = m_query.GetTargetPos(m_glueEventIndex);
}

void MoveMan::disableGlueSabotage() {
    m_glued = false;
    m_glue.Reset();
    m_glueEventIndex = -1;
    m_glueOffset *= 0.0f;
}
