// Texture copies large enough for the raster threads: the bytes are the
// same at any thread count and are each texel's mean stored in the format.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gx/efb_copy.h"
#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "gx_fixture.h"

namespace {

gx::Rgba PatternColour(int x, int y) {
    return gx::Rgba{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5 + (x >> 2)),
                    static_cast<uint8_t>((x ^ y) * 3), static_cast<uint8_t>(x + y * 11)};
}

uint32_t PatternDepth(int x, int y) {
    return static_cast<uint32_t>(x * 40503 + y * 9973) & 0xFFFFFF;
}

struct CopyThreadsCase {
    uint32_t format;
    bool halve;
    uint16_t left, top, width, height, destinationWidth;
};

const CopyThreadsCase kCopyThreadsCases[] = {
    {GX_TF_RGBA8, false, 0, 0, 640, 480, 640},      {GX_TF_RGB565, true, 10, 6, 420, 300, 210},
    {GX_TF_I4, false, 3, 5, 203, 131, 216},          // two texels a byte, part tiles
    {GX_TF_IA4, true, 0, 1, 322, 258, 400},          // rows laid at a wider destination
    {GX_TF_RGB5A3, false, 600, 400, 100, 100, 100},  // past the frame buffer's corner
    {GX_TF_Z24X8, false, 5, 9, 160, 96, 160},       {GX_CTF_R8, true, 0, 0, 640, 480, 320},
};

std::vector<uint8_t> CopyAt(int threads, const CopyThreadsCase& c, std::vector<uint8_t>& fifo) {
    gx::ResetContext();
    gx::SetRasterThreads(threads);
    InitPixelPipe(fifo);
    host::gx::ReadEfbDepth(0, 0);  // the clear has landed
    gx::Efb& efb = gx::Ctx().efb;
    for (int y = 0; y < gx::Efb::kHeight; ++y) {
        for (int x = 0; x < gx::Efb::kWidth; ++x) {
            efb.setColour(x, y, PatternColour(x, y));
            efb.setDepth(x, y, PatternDepth(x, y));
        }
    }
    const uint32_t step = c.halve ? 2 : 1;
    const uint32_t pitch = std::max<uint32_t>(c.width / step, c.destinationWidth);
    std::vector<uint8_t> texture(
        GXGetTexBufferSize(static_cast<uint16_t>(pitch), static_cast<uint16_t>(c.height / step),
                           c.format, FALSE, 0),
        0xA5);
    GXSetTexCopySrc(c.left, c.top, c.width, c.height);
    GXSetTexCopyDst(c.destinationWidth, static_cast<uint16_t>(c.height / step),
                    static_cast<GXTexFmt>(c.format), c.halve ? TRUE : FALSE);
    GXCopyTex(texture.data(), FALSE);
    GXFlush();
    host::gx::ReadEfbDepth(0, 0);
    gx::SetRasterThreads(0);
    return texture;
}

// The copy texel by texel: each texel the mean of its source pixels (their
// alpha one in the frame buffer's format without alpha), stored one at a time.
std::vector<uint8_t> Expected(const CopyThreadsCase& c, size_t size) {
    std::vector<uint8_t> texture(size, 0xA5);
    const uint32_t step = c.halve ? 2 : 1;
    const uint32_t pitch = std::max<uint32_t>(c.width / step, c.destinationWidth);
    for (uint32_t y = 0; y < c.height / step; ++y) {
        for (uint32_t x = 0; x < c.width / step; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            uint64_t depth = 0;
            for (uint32_t dy = 0; dy < step; ++dy) {
                for (uint32_t dx = 0; dx < step; ++dx) {
                    const int ex = std::min<int>(c.left + x * step + dx, gx::Efb::kWidth - 1);
                    const int ey = std::min<int>(c.top + y * step + dy, gx::Efb::kHeight - 1);
                    const gx::Rgba p = PatternColour(ex, ey);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    depth += PatternDepth(ex, ey);
                }
            }
            const uint32_t n = step * step;
            gx::StoreTexel(
                texture.data(), texture.size(), c.format, pitch, x, y,
                gx::Rgba{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                         static_cast<uint8_t>(sum[2] / n), 255},
                static_cast<uint32_t>(depth / n));
        }
    }
    return texture;
}

class GxCopyThreads : public ::testing::TestWithParam<CopyThreadsCase> {};

TEST_P(GxCopyThreads, EveryThreadCountWritesEachTexelsMean) {
    const CopyThreadsCase& c = GetParam();
    std::vector<uint8_t> fifo(1u << 20);
    const std::vector<uint8_t> one = CopyAt(1, c, fifo);
    EXPECT_TRUE(one == Expected(c, one.size()));
    for (const int threads : {2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " raster threads");
        EXPECT_TRUE(CopyAt(threads, c, fifo) == one);
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, GxCopyThreads, ::testing::ValuesIn(kCopyThreadsCases));

}  // namespace
