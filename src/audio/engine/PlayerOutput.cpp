#include "audio/engine/PlayerOutput.h"

#include <algorithm>

#include "audio/engine/LinearAlloc.h"
#include "audio/engine/ParameterTable.h"

namespace qz::audio::core {

const s8 kPlayerChannelMaps[4] = {kChannelsSet, kChannelsEnd, kChannelsEnd, kChannelsEnd};

u32 PlayerWithLastSamplesSize(u32 playerBytes, u32 channels, u32 alignment) {
    u32 size = 0;
    LinearAllocAddSize(size, playerBytes, alignment);
    LinearAllocAddSize(size, channels * static_cast<u32>(sizeof(float)), alignment);
    return size;
}

float* PlaceLastSamples(u8*& cursor, u32 playerBytes, u32 channels, u32 alignment) {
    LinearAlloc(cursor, playerBytes, alignment);
    float* last = reinterpret_cast<float*>(
        LinearAlloc(cursor, channels * static_cast<u32>(sizeof(float)), alignment));
    std::fill(last, last + channels, 0.0f);
    return last;
}

void KeepLastSamples(Mixer* mixer, u32 channels, u32 configured, float* lastSamples, int n) {
    const u32 kept = std::min<u32>(channels, configured);
    for (u32 c = 0; c < kept; ++c) {
        lastSamples[c] = mixer->mpInput->LockChannel(c)[n - 1];
    }
}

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
