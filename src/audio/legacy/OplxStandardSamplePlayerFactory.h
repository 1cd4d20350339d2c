#pragma once

// The standard sample-player factory: each player is one audio-engine voice
// named "Oplx Player". DSP-ADPCM samples (codec 8) play on a hardware voice
// (HwPlayer, HwPan2D); all others through the software chain (SndPlayer1,
// Rechannel, Resample, HighPassIir2, LowPassIir2, an effect Send when an
// effect sub-mix is set, Gain, Pan2D1, Send to the dry sub-mix).

#include "audio/legacy/Oplx.h"

namespace Aur9 {

class OplxStandardSamplePlayerFactory final : public IOplxSamplePlayerFactory {
public:
    IOplxSamplePlayer* CreateInstance(void* sample, int priority, const int* azimuths,
                                      const char* streamPath, int streamOffset,
                                      const OplxPlayerInputAccessor* inputs) override;
    // The next creation registers the plug-ins again.
    void Release() override;

    static void RegisterOplxPlugIns();
};

}  // namespace Aur9

namespace oplx {
extern Aur9::OplxStandardSamplePlayerFactory gOplxStandardSamplePlayerFactory;
}
