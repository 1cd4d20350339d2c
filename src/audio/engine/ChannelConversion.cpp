#include "audio/engine/ChannelConversion.h"

#include <algorithm>

#include "audio/engine/SampleKernels.h"

namespace qz::audio::core {

namespace {

constexpr u8 Map(int destination, int source, int gainIndex = 0) {
    return static_cast<u8>(destination | (source << 3) | (gainIndex << 6));
}

constexpr int kHalfPower = 1;  // 0.707

int Destination(u8 entry) {
    return entry & 7;
}
int Source(u8 entry) {
    return (entry >> 3) & 7;
}
float EntryGain(u8 entry) {
    return FoldDownMapper::sFoldDownGains[entry >> 6];
}

constexpr u8 kNone = 255;

void ZeroChannel(float* channel, int n) {
    std::fill(channel, channel + n, 0.0f);
}

}  // namespace

const float FoldDownMapper::sFoldDownGains[3] = {1.0f, 0.707f, 0.5f};

const u8 FoldDownMapper::sFoldDownMaps[] = {
    // 0: 1 -> 1
    Map(0, 0),
    // 1-2: 1 -> 2 and 1 -> 4
    Map(0, 0, kHalfPower),
    Map(1, 0, kHalfPower),
    // 3: 1 -> 6 (centre)
    Map(1, 0),
    // 4-5: 2 -> 1
    Map(0, 0),
    Map(0, 1),
    // 6-7: 2 -> 2 and 2 -> 4
    Map(0, 0),
    Map(1, 1),
    // 8-9: 2 -> 6
    Map(0, 0),
    Map(2, 1),
    // 10-13: 4 -> 1
    Map(0, 0),
    Map(0, 1),
    Map(0, 2),
    Map(0, 3),
    // 14-17: 4 -> 2
    Map(0, 0),
    Map(0, 2),
    Map(1, 1),
    Map(1, 3),
    // 18-21: 4 -> 4
    Map(0, 0),
    Map(1, 1),
    Map(2, 2),
    Map(3, 3),
    // 22-25: 4 -> 6
    Map(0, 0),
    Map(2, 1),
    Map(3, 2),
    Map(4, 3),
    // 26-30: 6 -> 1 (the low-frequency channel is dropped)
    Map(0, 0),
    Map(0, 1),
    Map(0, 2),
    Map(0, 3),
    Map(0, 4),
    // 31-36: 6 -> 2
    Map(0, 1, kHalfPower),
    Map(0, 0),
    Map(0, 3),
    Map(1, 1, kHalfPower),
    Map(1, 2),
    Map(1, 4),
    // 37-42: 6 -> 4
    Map(0, 1, kHalfPower),
    Map(0, 0),
    Map(1, 1, kHalfPower),
    Map(1, 2),
    Map(2, 3),
    Map(3, 4),
    // 43-48: 6 -> 6
    Map(0, 0),
    Map(1, 1),
    Map(2, 2),
    Map(3, 3),
    Map(4, 4),
    Map(5, 5),
};

const u8 FoldDownMapper::sFoldDownGroups[6][6][2] = {
    // source 1
    {{0, 0}, {1, 2}, {kNone, kNone}, {1, 2}, {kNone, kNone}, {3, 3}},
    // source 2
    {{4, 5}, {6, 7}, {kNone, kNone}, {6, 7}, {kNone, kNone}, {8, 9}},
    // source 3
    {{kNone, kNone},
     {kNone, kNone},
     {kNone, kNone},
     {kNone, kNone},
     {kNone, kNone},
     {kNone, kNone}},
    // source 4
    {{10, 13}, {14, 17}, {kNone, kNone}, {18, 21}, {kNone, kNone}, {22, 25}},
    // source 5
    {{kNone, kNone},
     {kNone, kNone},
     {kNone, kNone},
     {kNone, kNone},
     {kNone, kNone},
     {kNone, kNone}},
    // source 6
    {{26, 30}, {31, 36}, {kNone, kNone}, {37, 42}, {kNone, kNone}, {43, 48}},
};

const u8* FoldDownMapper::GetGroup(int sourceCount, int destinationCount) {
    if (sourceCount < 1 || sourceCount > 6 || destinationCount < 1 || destinationCount > 6) {
        return nullptr;
    }
    const u8* group = sFoldDownGroups[sourceCount - 1][destinationCount - 1];
    return group[0] == kNone ? nullptr : group;
}

void FoldDownMapper::Fold(float* const* dst, const float* const* src, float gain,
                          int destinationCount, int n, const u8* group, const u8* maps) {
    unsigned written = 0;
    for (int index = group[0]; index <= group[1]; ++index) {
        const u8 entry = maps[index];
        const int destination = Destination(entry);
        const float entryGain = gain * EntryGain(entry);
        if ((written & (1u << destination)) == 0) {
            CopyWithGain(dst[destination], src[Source(entry)], entryGain, n);
            written |= 1u << destination;
        } else {
            MixWithGain(dst[destination], src[Source(entry)], entryGain, n);
        }
    }
    for (int c = 0; c < destinationCount; ++c) {
        if ((written & (1u << c)) == 0) {
            ZeroChannel(dst[c], n);
        }
    }
}

void ReChannelGainWrite(float* const* dst, const float* const* src, float gain,
                        int destinationCount, int sourceCount, int n) {
    if (const u8* group = FoldDownMapper::GetGroup(sourceCount, destinationCount)) {
        FoldDownMapper::Fold(dst, src, gain, destinationCount, n, group,
                             FoldDownMapper::sFoldDownMaps);
        return;
    }
    const int copied = std::min(sourceCount, destinationCount);
    for (int c = 0; c < copied; ++c) {
        CopyWithGain(dst[c], src[c], gain, n);
    }
    for (int c = copied; c < destinationCount; ++c) {
        ZeroChannel(dst[c], n);
    }
}

void ReChannelGainMix(float* const* dst, const float* const* src, float gain, int destinationCount,
                      int sourceCount, int n) {
    if (const u8* group = FoldDownMapper::GetGroup(sourceCount, destinationCount)) {
        for (int index = group[0]; index <= group[1]; ++index) {
            const u8 entry = FoldDownMapper::sFoldDownMaps[index];
            MixWithGain(dst[Destination(entry)], src[Source(entry)], gain * EntryGain(entry), n);
        }
        return;
    }
    const int mixed = std::min(sourceCount, destinationCount);
    for (int c = 0; c < mixed; ++c) {
        MixWithGain(dst[c], src[c], gain, n);
    }
}

void ReChannelGainMixRamp(float* const* dst, const float* const* src, float newGain, float oldGain,
                          int destinationCount, int sourceCount, int n) {
    // 65 steps, not 64: the ramp stops one step short of the new gain, which
    // the next block then holds.
    const float step = (newGain - oldGain) / 65.0f;
    if (const u8* group = FoldDownMapper::GetGroup(sourceCount, destinationCount)) {
        for (int index = group[0]; index <= group[1]; ++index) {
            const u8 entry = FoldDownMapper::sFoldDownMaps[index];
            const float entryGain = EntryGain(entry);
            MixWithGainRamp(dst[Destination(entry)], src[Source(entry)], oldGain * entryGain,
                            step * entryGain, n);
        }
        return;
    }
    const int mixed = std::min(sourceCount, destinationCount);
    for (int c = 0; c < mixed; ++c) {
        MixWithGainRamp(dst[c], src[c], oldGain, step, n);
    }
}

}  // namespace qz::audio::core
