#include "core/message/QoxMsg.h"

#include "core/message/MsgPacking.h"

namespace {

struct tTypeInfo {
    const char* name;
    bool replay;
};

// The catalogue by type: its name and whether its messages are replayed.
constexpr tTypeInfo kTypes[kMsgTypeCount] = {
    {"Beat", true},
    {"Karaoke", true},
    {"MusicEnded", true},
    {"MusicLoadTrack", true},
    {"AudioEvent", true},  // by event, below
    {"ChunkEvent", true},
    {"GameEntryAnimBegin", true},
    {"GameEntryAnimComplete", true},
    {"GameExitAnimBegin", true},
    {"GameExitAnimComplete", true},
    {"ScoreStatus", false},
    {"StarLoss", false},
    {"SequenceImmunity", false},
    {"SequenceComplete", false},
    {"Page", false},
    {"DanceMeters", false},
    {"Charge", true},
    {"FlourishStatus", true},
    {"FlourishLevelChange", false},
    {"FlourishTriggerStart", false},
    {"FlourishTriggerComplete", false},
    {"FlourishTriggerMiss", false},
    {"PlayerMove", false},
    {"PlayerEndMove", false},
    {"StartBumpingCharge", false},
    {"Bumping", false},
    {"EndBumping", false},
    {"TextFeedbackCollision", true},
    {"GroovyFeedback", false},
    {"InputFrameResult", true},
    {"PhonemeChange", true},
    {"ExpressionClimax", false},
    {"EntranceWaveAnimation", true},
    {"StopScoring", true},
    {"SabotageBegin", false},
    {"SabotageEnd", false},
    {"MetronomeDemo", false},
    {"TrainerDemo", false},
    {"MoveIconDemo", false},
    {"FlourishDemo", false},
};

}  // namespace

const char* MsgTypeName(int32_t type) {
    return type >= 0 && type < kMsgTypeCount ? kTypes[type].name : nullptr;
}

uint16_t QoxMsg::FloatToShort(float value, float min, float max) const {
    return static_cast<uint16_t>(QoxMsgPacking::FloatToShort(value, min, max));
}

float QoxMsg::ShortToFloat(uint16_t packed, float min, float max) const {
    return QoxMsgPacking::ShortToFloat(packed, min, max);
}

bool QoxMsg::isReplayMsg() const {
    return IsReplayMsg(*this);
}

bool IsReplayMsg(const QoxMsg& message) {
    const int32_t type = message.mType;
    if (type < 0 || type >= kMsgTypeCount) {
        return true;
    }
    if (type == kMsgAudioEvent) {
        return QoxMsgPacking::IsReplayAudioEvent(static_cast<const AudioEventMsg&>(message).mEvent);
    }
    return kTypes[type].replay;
}

void ChargeMsg::SetAmount(float amount) {
    mAmount = QoxMsgPacking::PackChargeAmount(amount);
}

float ChargeMsg::GetAmount() const {
    return QoxMsgPacking::UnpackChargeAmount(mAmount);
}
