// MT data comes with the sample data of the disc: any bytes fed with any
// declared sample count must decode without reading outside the fed bytes
// (they sit in a block of exactly their size) or writing outside the output.
//
// Input: flags (byte 0: bit 0 header flag, bit 1 blocked mode), samples
// declared (bytes 1-2, big-endian), call size (byte 3 + 1, raised so that a
// feed takes at most 256 calls), then the data.
// The data is fed twice: the second feed continues the codec state.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/legacy/mt/CMTBLKDecf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 4) {
        return 0;
    }
    const int headerFlag = input[0] & 1;
    const int blocked = (input[0] >> 1) & 1;
    const int samples = (input[1] << 8) | input[2];
    // At most kMaxCalls calls per feed: a larger count asked in small calls
    // takes larger ones (every call still ends inside or at a frame's end
    // as it may, and the frames decoded are the same).
    constexpr int kMaxCalls = 256;
    const int call = std::max(input[3] + 1, (samples + kMaxCalls - 1) / kMaxCalls);
    const size_t bytes = size - 4;
    auto data = std::make_unique<uint8_t[]>(bytes);
    if (bytes > 0) {
        std::memcpy(data.get(), input + 4, bytes);
    }

    // One output block of exactly the call's size, taken once per input.
    auto out = std::make_unique<float[]>(static_cast<size_t>(call));

    Snd::CMTBLKDecf decoder;
    decoder.SetBlockedMode(blocked);
    Snd::MTFSTATE state{};
    for (int feed = 0; feed < 2; ++feed) {
        state.headerFlag = feed == 0 ? 1 : headerFlag;
        decoder.SetState(&state, 0);
        if (decoder.Feed(data.get(), static_cast<int>(bytes), samples) != 0) {
            __builtin_trap();
        }
        int delivered = 0;
        while (delivered < samples) {
            float* at = out.get();
            const int got = decoder.Decode(&at, call);
            if (got != std::min(call, samples - delivered)) {
                __builtin_trap();
            }
            delivered += got;
        }
        state = decoder.GetState();
    }
    return 0;
}
