// XA data comes with the sample data of the disc and the movies: any bytes
// fed with any declared sample count must decode without reading outside the
// fed bytes (they sit in a block of exactly their size) or writing outside
// the output and the two floats of history room in front of it.
//
// Input: samples declared (bytes 0-1, big-endian), the first call's size
// (byte 2), the size of the calls after it (byte 3 + 1), then the data. The
// data is fed twice: the second feed continues the prediction.
//
// The work of one input is bounded by its bytes: past what the fed bytes hold
// (a block of 28 samples in 15 bytes at the densest) every block decodes as
// silence, so a declared count is cut to that plus one block, the first
// silent one. The output of every call is one kept buffer whose bytes outside
// the call's output and history room are poisoned, so a write outside them is
// still reported as it would be past a buffer of their exact size.

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/legacy/xa/CJXXABLKDecf.h"
#include "audio/legacy/xa/XaBlock.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// History room and the largest call (byte 3 + 1, or the first call's byte).
constexpr int kLargestCall = 256;
constexpr size_t kOutputFloats = 2 + kLargestCall;

// The kept output, addressable for the history room and `wanted` floats.
float* OutputFor(int wanted) {
    static const std::unique_ptr<float[]> output(new float[kOutputFloats]);
    ASAN_POISON_MEMORY_REGION(output.get(), kOutputFloats * sizeof(float));
    ASAN_UNPOISON_MEMORY_REGION(output.get(), (2 + static_cast<size_t>(wanted)) * sizeof(float));
    return output.get() + 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 4) {
        return 0;
    }
    const size_t bytes = size - 4;
    const int declared = (input[0] << 8) | input[1];
    const size_t held = (bytes / Snd::kXaAdpcmBlockBytes + 1) * Snd::kXaBlockSamples;
    const int samples = static_cast<int>(std::min<size_t>(static_cast<size_t>(declared), held));
    const int first = input[2];
    const int call = input[3] + 1;
    auto data = std::make_unique<uint8_t[]>(bytes);
    if (bytes > 0) {
        std::memcpy(data.get(), input + 4, bytes);
    }

    Snd::CJXXABLKDecf decoder;
    // No data is refused, and so is a feed while samples of the last remain.
    Check(decoder.Feed(nullptr, static_cast<int>(bytes), samples) == -1);
    for (int feed = 0; feed < 2; ++feed) {
        Check(decoder.Feed(data.get(), static_cast<int>(bytes), samples) == 0);
        int delivered = 0;
        int wanted = first;
        while (delivered < samples) {
            float* at = OutputFor(wanted);
            const int got = decoder.Decode(&at, wanted);
            Check(got == std::min(wanted, samples - delivered));
            Check(decoder.PendingCount() == samples - delivered - got);
            delivered += got;
            if (delivered < samples) {
                Check(decoder.Feed(data.get(), static_cast<int>(bytes), samples) == -1);
            }
            wanted = call;
        }
        Check(decoder.Decode(nullptr, 1) == 0);
    }
    return 0;
}
