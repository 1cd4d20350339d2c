// The standard plug-in set, registered by RegisterStandardRunTime in this
// order: Dac, Gain, HighPassIir2, LowPassIir2, Pan2D1, Rechannel, Resample,
// Send, SndPlayer1, SubMix, HwFxReturn, HwPan2D, HwPlayer. Each kind joins the
// table below as its plug-in is built.

#include "audio/engine/PlugInRegistry.h"

namespace qz::audio::core {

namespace {

using DescAccessor = PlugInDescRunTime* (*)();

// Standard kinds built so far, in registration order.
constexpr DescAccessor kStandardPlugIns[] = {
    nullptr,
};

}  // namespace

void PlugInRegistry::RegisterStandardRunTimePlugIns() {
    for (DescAccessor accessor : kStandardPlugIns) {
        if (accessor != nullptr) {
            RegisterPlugInRunTime(accessor());
        }
    }
}

}  // namespace qz::audio::core
