#include "dance/brain/QoxPlayer.h"

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/brain/brain_host.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/MoveTypes.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/dance_stage_host.h"

namespace {

bool IsSet(const cInput& input, eInputStates state) {
    return input.getValue(state) != 0.0f;
}

bool IsPositive(const cInput& input, eInputStates state) {
    return input.getValue(state) > 0.0f;
}

DanceStyle StyleOf(int32_t dancer) {
    const MoveMan* manager = MoveMan::Get(static_cast<eDancer>(dancer));
    return manager != nullptr ? manager->GetDanceStyle() : kDanceStyleNone;
}

}  // namespace

cQoxPlayer::cQoxPlayer(eBrainType type) : cPlayer(type) {
    m_local = type == kBrainLocalDancer;
}

void cQoxPlayer::FillBlocked(InputFrameResults& record) {
    record.mIdle = 1;
    record.mGroovyId = -1;
    record.mGroovyPosition = record.FloatToShort(0.0f, -1.0f, 1.0f);
    record.mGroovyVelocity = 0.0f;
    record.mDisplacement = kMoveNone;
    record.mStickMovement = kMoveNone;
    record.mDPadStep = 0;
    record.mChargeTrigger = 0;
    record.mFlourishTrigger = 0;
    record.mChargeAmount = 0;
    std::fill(std::begin(record.mSwings), std::end(record.mSwings), uint8_t{0});
}

void cQoxPlayer::FillFromInput(const cInput& input, int32_t dancer, InputFrameResults& record) {
    record.mDPadStep = IsSet(input, eInputStates::UsingDPADDisplacementMode) ? 1 : 0;
    const float charge = std::clamp(input.getValue(eInputStates::ChargeAmount), 0.0f, 1.0f);
    record.mChargeAmount = record.FloatToShort(charge, 0.0f, 1.0f);
    record.mChargeTrigger = IsSet(input, eInputStates::ChargeTrigger) ? 1 : 0;
    record.mFlourishTrigger = IsSet(input, eInputStates::FlourishTrigger) ? 1 : 0;

    const int label = SaturateToInt(input.getValue(eInputStates::GroovyMove));
    const GroovyMove groovy = GroovyMove::GetMoveForSvmMove(label, StyleOf(dancer));
    record.mGroovyId = static_cast<int8_t>(groovy.GetId());
    record.mGroovyPosition =
        record.FloatToShort(input.getValue(eInputStates::GroovyPosition), -1.0f, 1.0f);
    record.mGroovyVelocity = input.getValue(eInputStates::GroovyVelocity);
    record.mIdle = IsSet(input, eInputStates::IdleMove) ? 1 : 0;

    // The last set state wins.
    uint8_t displacement = kMoveNone;
    if (IsSet(input, eInputStates::DisplacementLeft)) {
        displacement = kMoveLeft;
    }
    if (IsSet(input, eInputStates::DisplacementRight)) {
        displacement = kMoveRight;
    }
    if (IsSet(input, eInputStates::DisplacementForwards)) {
        displacement = kMoveForwards;
    }
    if (IsSet(input, eInputStates::DisplacementBackwards)) {
        displacement = kMoveBackwards;
    }
    record.mDisplacement = displacement;

    uint8_t stick = kMoveNone;
    if (IsPositive(input, eInputStates::MoveRight)) {
        stick = kMoveRight;
    } else if (IsPositive(input, eInputStates::MoveLeft)) {
        stick = kMoveLeft;
    } else if (IsPositive(input, eInputStates::MoveUp)) {
        stick = kMoveBackwards;
    } else if (IsPositive(input, eInputStates::MoveDown)) {
        stick = kMoveForwards;
    }
    record.mStickMovement = stick;

    static constexpr eInputStates kSwingStates[InputFrameResults::kSwings] = {
        eInputStates::SequenceUp,   eInputStates::SequenceDown, eInputStates::SequenceOut,
        eInputStates::SequenceJump, eInputStates::SequenceSpin, eInputStates::SequenceClap,
    };
    for (int i = 0; i < InputFrameResults::kSwings; ++i) {
        record.mSwings[i] = IsSet(input, kSwingStates[i]) ? 1 : 0;
    }
}

void cQoxPlayer::generateDanceInput() {
    if (m_input == nullptr || m_input->mPad == nullptr || m_input->mPad->mCount <= 0) {
        return;
    }
    const iBrainHost& host = BrainHost();
    const int32_t state = host.controlState(m_rider);
    if (state != kControlDance && state != kControlPractice) {
        return;
    }
    ++m_generated;
    InputFrameResults record;
    const int32_t dancer = host.peepIndex(m_rider);
    record.mDancer = static_cast<uint8_t>(dancer);
    if (m_blockInput) {
        FillBlocked(record);
    } else {
        FillFromInput(*m_input, dancer, record);
    }
    if (cMsgBus* bus = DanceStageHost().bus()) {
        bus->WriteMsg(record);
    }
}
