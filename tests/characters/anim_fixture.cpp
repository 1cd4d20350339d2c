/*
 * Builds repeatable test clips: a seed is expanded by a small xorshift generator into the
 * constants and samples that a channel's encoding needs. SkeletonClip cuts each part into chunks
 * that share a border frame and fills them through MakeChannel, and BankBytes turns a finished
 * bank into bytes.
 */
#include "anim_fixture.h"

#include <string>

#include "characters/anim/adf_format.h"

namespace animfixture {

namespace {

// A zero state would stay zero; the 12345 added in MakeChannel keeps seed 0 away from it.
uint32_t Next(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Small multiples of 1/8: exact in a packed float and in the decoder's sums.
float Small(uint32_t& state) {
    // Remainders 0 to 64 become -4 to 4 in steps of 1/8. The inner cast comes before the
    // subtraction, which would wrap if unsigned.
    return static_cast<float>(static_cast<int>(Next(state) % 65) - 32) / 8.0f;
}

}  // namespace

adfgen::Channel MakeChannel(int group, int outputIndex, int frames, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 12345u;
    adfgen::Channel channel;
    channel.group = group;
    channel.outputIndex = outputIndex;
    // Constants per group, indexed directly, so group must be 0 to 9.
    static constexpr int kConstants[adf::kGroupCount] = {0, 1, 2, 3, 4, 3, 2, 2, 2, 0};
    for (int k = 0; k < kConstants[group]; ++k) {
        channel.constants.push_back(Small(state));
    }
    if (group == 5) {
        channel.knee = static_cast<int>(Next(state) % static_cast<uint32_t>(frames));
    }
    if (group == 6 || group == 8) {
        for (int i = 0; i < frames; ++i) {
            channel.samples.push_back(Next(state) % (group == 6 ? 256u : 65536u));
        }
    } else if (group == 7) {
        for (int i = 0; i < adf::HalfRateSampleCount(frames); ++i) {
            channel.samples.push_back(Next(state) % 256u);
        }
    } else if (group == 9) {
        for (int i = 0; i < frames; ++i) {
            channel.floats.push_back(Small(state));
        }
    }
    return channel;
}

adfgen::Clip SkeletonClip(uint32_t nameHash, int parts, const int channelsPerClass[4], int frames,
                          int framesPerChunk, uint32_t seed) {
    adfgen::Clip clip;
    clip.nameHash = nameHash;
    clip.frames = frames;
    clip.framesPerChunk = framesPerChunk;
    clip.parts = parts;
    // Each chunk advances by framesPerChunk - 1: at 31 a chunk, 31 frames need one and 32 need
    // two, the second holding 2 frames.
    clip.chunksPerPart = frames <= 1 ? 1 : (frames - 2) / (framesPerChunk - 1) + 1;
    for (int p = 0; p < parts; ++p) {
        for (int c = 0; c < clip.chunksPerPart; ++c) {
            adfgen::Chunk chunk;
            chunk.partClass = p % 4;
            const int start = c * (framesPerChunk - 1);
            const int left = frames - start;
            chunk.frames = left < framesPerChunk ? left : framesPerChunk;
            for (int k = 0; k < channelsPerClass[chunk.partClass]; ++k) {
                // Seeds stay distinct within a clip while c is below 64 and k below 256.
                chunk.channels.push_back(
                    MakeChannel(k % adf::kGroupCount, k, chunk.frames,
                                seed + static_cast<uint32_t>((p * 64 + c) * 256 + k)));
            }
            clip.chunks.push_back(std::move(chunk));
        }
    }
    return clip;
}

std::vector<uint8_t> BankBytes(const adfgen::Bank& bank) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!adfgen::WriteBank(bank, bytes, &error)) {
        bytes.clear();
    }
    return bytes;
}

}  // namespace animfixture
