#include "core/message/MsgPacking.h"

#include <cmath>

namespace QoxMsgPacking {

namespace {
constexpr float kStepsPerUnit = 65535.0f;
constexpr float kUnitPerStep = 1.0f / 65535.0f;
}  // namespace

int FloatToShort(float value, float lo, float hi) {
    const float fraction = (value - lo) / (hi - lo);
    const float scaled = std::fmaf(kStepsPerUnit, fraction, 0.5f);
    // A writer a hair outside its range must not read back at the far end
    // of it, so the step is pinned to the field instead of wrapping.
    if (!(scaled >= 0.0f)) {
        return 0;
    }
    if (scaled >= 65535.0f) {
        return 65535;
    }
    return static_cast<int>(scaled);
}

float ShortToFloat(uint16_t packed, float lo, float hi) {
    const float fraction = static_cast<float>(packed) * kUnitPerStep;
    return std::fmaf(fraction, hi - lo, lo);
}

uint16_t PackChargeAmount(float amount) {
    return static_cast<uint16_t>(FloatToShort(amount, 0.0f, 1.0f));
}

float UnpackChargeAmount(uint16_t packed) {
    return ShortToFloat(packed, 0.0f, 1.0f);
}

bool IsReplayAudioEvent(int32_t kind) {
    return kind == 0 || kind == 1;
}

}  // namespace QoxMsgPacking
