// The standard plug-in set, registered by RegisterStandardRunTime in this
// order: Dac, Gain, HighPassIir2, LowPassIir2, Pan2D1, Rechannel, Resample,
// Send, SndPlayer1, SubMix, HwFxReturn, HwPan2D, HwPlayer.

#include "audio/engine/Dac.h"
#include "audio/engine/Gain.h"
#include "audio/engine/HwFxReturn.h"
#include "audio/engine/HwPan2D.h"
#include "audio/engine/HwPlayer.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/Pan2D1.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "audio/engine/Send.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/SubMix.h"

namespace qz::audio::core {

namespace {

using DescAccessor = PlugInDescRunTime* (*)();

// The standard kinds in registration order.
constexpr DescAccessor kStandardPlugIns[] = {
    &Dac::GetPlugInDescRunTime,          &Gain::GetPlugInDescRunTime,
    &HighPassIir2::GetPlugInDescRunTime, &LowPassIir2::GetPlugInDescRunTime,
    &Pan2D1::GetPlugInDescRunTime,       &Rechannel::GetPlugInDescRunTime,
    &Resample::GetPlugInDescRunTime,     &Send::GetPlugInDescRunTime,
    &SndPlayer1::GetPlugInDescRunTime,   &SubMix::GetPlugInDescRunTime,
    &HwFxReturn::GetPlugInDescRunTime,   &HwPan2D::GetPlugInDescRunTime,
    &HwPlayer::GetPlugInDescRunTime,
};

}  // namespace

void PlugInRegistry::RegisterStandardRunTimePlugIns() {
    for (DescAccessor accessor : kStandardPlugIns) {
        RegisterPlugInRunTime(accessor());
    }
}

}  // namespace qz::audio::core
