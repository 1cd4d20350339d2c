#include "ax/stereo_fold.h"

#include "ax/adpcm.h"

namespace host::ax {

void FoldToStereo(const int32_t channels[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME],
                  int16_t stereo[AX_SAMPLES_PER_FRAME * 2]) {
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        const int64_t left =
            int64_t{channels[0][i]} + ((int64_t{channels[2][i]} * kRearFoldGain) >> 15);
        const int64_t right =
            int64_t{channels[1][i]} + ((int64_t{channels[3][i]} * kRearFoldGain) >> 15);
        stereo[i * 2] = Clamp16(left);
        stereo[i * 2 + 1] = Clamp16(right);
    }
}

}  // namespace host::ax
