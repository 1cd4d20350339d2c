#include "characters/anim/adf_format.h"

namespace adf {

StreamLayout AdfStreamLayout(const uint8_t groupCounts[kGroupCount], int frames) {
    StreamLayout layout;
    uint32_t channels = 0;
    uint32_t constantBytes = 0;
    for (int group = 0; group < kGroupCount; ++group) {
        channels += groupCounts[group];
        constantBytes += groupCounts[group] * kConstantBytes[group];
    }
    const uint32_t frameCount = frames > 0 ? static_cast<uint32_t>(frames) : 0;
    const int half = HalfRateSampleCount(frames);
    const uint32_t halfCount = half > 0 ? static_cast<uint32_t>(half) : 0;
    layout.constants = kStreamHeaderSize + channels;
    layout.samples8 = layout.constants + constantBytes;
    layout.samples8Half = layout.samples8 + frameCount * groupCounts[6];
    const uint32_t groupSevenEnd = layout.samples8Half + halfCount * groupCounts[7];
    const uint32_t pad = groupSevenEnd & 1u;
    layout.samples16 = groupSevenEnd + pad;
    const uint32_t groupEightBytes = 2u * frameCount * groupCounts[8];
    if (pad != 0 && ((groupSevenEnd + 1u + groupEightBytes) & 3u) == 0) {
        layout.samples32 = groupSevenEnd + 1u + groupEightBytes;
    } else {
        layout.samples32 =
            groupSevenEnd + groupEightBytes + ((groupSevenEnd + pad + groupEightBytes) & 3u);
    }
    layout.end = layout.samples32 + 4u * frameCount * groupCounts[9];
    return layout;
}

}  // namespace adf
