// Feeds arbitrary bytes as VP6 frame payloads through the player's VP6
// decoder glue and the host library into a tiled one-block frame buffer of
// the size the first two bytes choose, as the decode thread would. Nothing
// may write outside the frame buffer, whatever picture the bytes decode to.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "movie/VideoDecoder_Vp6.h"
#include "movie/VideoRenderable.h"

namespace {

using qz::movie::VideoDecoder_Vp6;
using qz::movie::VideoRenderable;

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

// A key frame declares its picture in macroblocks, up to 255 each way
// (4,080 pixels): the library then clears and decodes a picture of 25
// megabytes, which is all of an input's time and reaches nothing a smaller
// one does not. Declared sides are cut to 10 macroblocks (160 pixels), still
// more than the largest frame buffer, so pictures larger than the buffer
// and pictures that change size are still decoded.
constexpr uint8_t kMaxMacroblocks = 10;

// The stored macroblock rows and columns of a key frame's header: after the
// two header bytes, and after a two-byte coefficient offset when the header
// has one.
void CutDeclaredSize(std::vector<uint8_t>& payload) {
    if (payload.size() < 2 || (payload[0] & 0x80) != 0) {
        return;
    }
    const bool coefficientOffset = (payload[0] & 1) != 0 || (payload[1] & 0x06) == 0;
    const size_t rows = coefficientOffset ? 4 : 2;
    for (size_t at = rows; at < rows + 2 && at < payload.size(); ++at) {
        payload[at] = std::min(payload[at], kMaxMacroblocks);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    // 16 to 128 pixels each way, in steps of 16: the decoder clears a
    // bordered picture of the frame's size when it starts, and larger
    // frames only make that longer.
    const uint32_t width = 16u * (1u + (data[0] & 0x07));
    const uint32_t height = 16u * (1u + (data[1] & 0x07));
    const auto format = (data[2] & 1) != 0 ? VideoRenderable::kColorSpaceYuv420PlanarTiled
                                           : VideoRenderable::kColorSpaceYuv420Planar;
    data += 3;
    size -= 3;

    const size_t pictureBytes = size_t{width} * height * 3 / 2;
    std::vector<uint8_t> block(pictureBytes + kGuardBytes, kGuard);
    VideoRenderable frame;
    frame.mBufferCount = 1;
    frame.mPlanes[0] = block.data();
    frame.mPitches[0] = width;
    frame.mWidth = width;
    frame.mHeight = height;
    frame.mFormat = format;

    VideoDecoder_Vp6 decoder(format);
    if (!decoder.Init(nullptr, width, height)) {
        return 0;
    }
    // Payloads are cut at each 0xFF 0xFE pair, so one input holds a stream.
    size_t start = 0;
    int32_t frameNumber = 0;
    for (size_t at = 0; at <= size; ++at) {
        const bool end = at == size;
        if (!end && !(at + 1 < size && data[at] == 0xFF && data[at + 1] == 0xFE)) {
            continue;
        }
        std::vector<uint8_t> payload(data + start, data + at);
        CutDeclaredSize(payload);
        decoder.Decode(payload.data(), static_cast<uint32_t>(payload.size()), frameNumber++, &frame,
                       nullptr);
        frame.mWidth = width;
        frame.mHeight = height;
        start = at + 2;
        ++at;
    }
    decoder.Shutdown();
    for (size_t index = pictureBytes; index < block.size(); ++index) {
        if (block[index] != kGuard) {
            __builtin_trap();
        }
    }
    return 0;
}
