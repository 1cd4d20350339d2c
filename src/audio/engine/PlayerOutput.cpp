#include "audio/engine/PlayerOutput.h"

#include <algorithm>

namespace qz::audio::core {

u32 FadeToSilence(Mixer* mixer, u32 channels, u32 configured, float* lastSamples, u8* left,
                  u32 requested) {
    const u32 n = std::min<u32>(*left, requested);
    const u32 rows = std::min<u32>(channels, Mixer::kChannels);
    for (u32 c = 0; c < rows; ++c) {
        float* row = mixer->mpInput->LockChannel(c);
        if (c >= configured) {
            std::fill(row, row + n, 0.0f);
            continue;
        }
        float last = lastSamples[c];
        const float step = last / static_cast<float>(*left);
        for (u32 i = 0; i < n; ++i) {
            last -= step;
            row[i] = last;
        }
        lastSamples[c] = last;
    }
    *left = static_cast<u8>(*left - n);
    return n;
}

}  // namespace qz::audio::core
