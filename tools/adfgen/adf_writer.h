#pragma once

// Writer of animation banks (ADF) for the demo disc, encore-tool and the
// tests: clips described in memory become the bank's bytes, every channel
// encoding included. Blocks inside a channel stream are placed by the
// game's own layout rule (characters/anim/adf_format.h).

#include <cstdint>
#include <string>
#include <vector>

namespace adfgen {

// One compressed channel. `constants` in stream order: group 1 {a0},
// 2 {a1, a0}, 3 {a2, a1, a0}, 4 {a3, a2, a1, a0}, 5 {s1, b, s2} with
// `knee`, 6-8 {offset, scale}; each is stored as a packed float (its lowest
// mantissa byte dropped). Groups 6-8 keep integer `samples` (group 6 and 8
// one a frame, group 7 one every second frame: HalfRateSampleCount of
// them); group 9 keeps `floats`, one a frame.
struct Channel {
    int group = 0;
    int outputIndex = 0;
    std::vector<float> constants;
    int knee = 0;
    std::vector<uint32_t> samples;
    std::vector<float> floats;
};

struct Chunk {
    int partClass = 0;
    int frames = 2;  // Fc
    std::vector<Channel> channels;
};

struct Clip {
    uint32_t nameHash = 0;
    int frames = 2;          // F
    int framesPerChunk = 2;  // S
    int parts = 1;
    int chunksPerPart = 1;
    // parts x chunksPerPart chunks, part after part.
    std::vector<Chunk> chunks;
    std::vector<int> triggerFrames;
};

struct Bank {
    std::vector<Clip> clips;
};

// The float a packed constant gives back: the value with its lowest
// mantissa byte cleared.
float PackedValue(float value);

// The stream of one chunk (channels sorted into group order).
bool WriteChunkStream(const Chunk& chunk, std::vector<uint8_t>& out, std::string* error);

// The whole bank; false (with a reason) when a clip's chunks, a channel's
// constants or samples do not match its description, or a count does not
// fit its field. Identical streams are stored once.
bool WriteBank(const Bank& bank, std::vector<uint8_t>& out, std::string* error);

}  // namespace adfgen
