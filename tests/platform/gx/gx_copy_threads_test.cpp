// Texture copies large enough for the raster threads: the bytes are the
// same at any thread count and are each texel's mean stored in the format.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gx/efb_copy.h"
#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "gx/span_switches.h"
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

namespace {

// A pixel's colour scrambled from its place, so that the four pixels a
// halved texel means sum to every remainder of four, and alphas cover both
// forms of RGB5A3.
gx::Rgba HashColour(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return gx::Rgba{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                    static_cast<uint8_t>(h >> 16), static_cast<uint8_t>(h >> 24)};
}

// A frame buffer, state and memory of its own for copies run straight
// through ExecuteCopy: every pixel (and sample) its own colour and depth.
struct OwnCopy {
    gx::Efb efb;
    gx::GpuState state;
    gx::AddressMap memory;
    std::vector<uint8_t> texture;

    explicit OwnCopy(bool samples) {
        for (int y = 0; y < gx::Efb::kHeight; ++y) {
            for (int x = 0; x < gx::Efb::kWidth; ++x) {
                efb.setColour(x, y, HashColour(x, y));
                efb.setDepth(x, y, PatternDepth(x, y));
            }
        }
        if (samples) {
            efb.EnsureSamples();
            for (int sample = 1; sample < gx::Efb::kSamples; ++sample) {
                for (int y = 0; y < gx::Efb::kHeight; ++y) {
                    for (int x = 0; x < gx::Efb::kWidth; ++x) {
                        efb.setSampleColour(sample, x, y, HashColour(x + sample, y));
                        efb.setSampleDepth(sample, x, y, PatternDepth(x, y + sample));
                    }
                }
            }
        }
    }

    // The destination: `size` bytes, of which the copy may reach `reach`.
    void Destination(size_t size, size_t reach) {
        texture.assign(size, 0xA5);
        memory.ClearRegions();
        memory.AddRegion(texture.data(), reach, 0x100000);
        state.copy.destination = memory.Encode24(texture.data(), reach);
    }
};

struct LineCopyCase {
    const char* name;
    uint32_t format;
    bool halve;
    uint16_t left, top, width, height, destinationWidth;
    bool alpha;           // the frame buffer's format keeps alpha
    uint32_t shortBytes;  // the destination's memory ends this much early
    bool resolve;         // anti-aliased: the pixels' samples resolve
};

const LineCopyCase kLineCopyCases[] = {
    {"Rgba8WholeFrame", GX_TF_RGBA8, false, 0, 0, 640, 448, 640, false, 0, false},
    {"Rgba8HalvedWithAlpha", GX_TF_RGBA8, true, 0, 0, 640, 448, 320, true, 0, false},
    {"I8PartTilesAtAnOffset", GX_TF_I8, false, 3, 5, 203, 131, 216, false, 0, false},
    {"I4HalvedPartTiles", GX_TF_I4, true, 7, 2, 206, 134, 120, false, 0, false},
    {"R8Corner", GX_CTF_R8, false, 0, 0, 320, 224, 320, false, 0, false},
    {"R8HalvedOddSize", GX_CTF_R8, true, 301, 61, 67, 179, 320, true, 0, false},
    {"Rgb565HalvedIntoAWideDestination", GX_TF_RGB565, true, 282, 60, 64, 174, 320, false, 0,
     false},
    {"Rgb5a3BothFormsWithAlpha", GX_TF_RGB5A3, false, 10, 20, 100, 60, 100, true, 0, false},
    {"Rgb5a3PartTilesOpaque", GX_TF_RGB5A3, true, 5, 3, 126, 70, 70, false, 0, false},
    {"Rgba8UpToTheRightAndBottomEdges", GX_TF_RGBA8, true, 560, 448, 80, 80, 40, true, 0, false},
    {"Rgba8PastTheRightEdge", GX_TF_RGBA8, false, 601, 0, 40, 16, 40, false, 0, false},
    {"Rgba8MemoryEndingInsideATileRow", GX_TF_RGBA8, false, 0, 0, 64, 32, 64, true, 700, false},
    {"I8MemoryEndingInsideATile", GX_TF_I8, false, 0, 0, 48, 16, 48, false, 45, false},
    // The anti-aliased format: each pixel the mean of its three samples.
    {"Rgba8ResolvedWholeFrame", GX_TF_RGBA8, false, 0, 0, 640, 448, 640, false, 0, true},
    {"Rgba8ResolvedHalved", GX_TF_RGBA8, true, 0, 0, 640, 448, 320, false, 0, true},
    {"I8ResolvedPartTilesAtAnOffset", GX_TF_I8, false, 3, 5, 203, 131, 216, false, 0, true},
    {"Rgb565ResolvedHalvedOddPlace", GX_TF_RGB565, true, 301, 61, 67, 179, 320, false, 0, true},
    {"Rgba8ResolvedMemoryEndingInsideATileRow", GX_TF_RGBA8, false, 0, 0, 64, 32, 64, false, 700,
     true},
    {"Rgba8ResolvedPastTheRightEdge", GX_TF_RGBA8, false, 601, 0, 40, 16, 40, false, 0, true},
};

void PrintTo(const LineCopyCase& c, std::ostream* os) {
    *os << c.name;
}

class GxLineCopies : public ::testing::TestWithParam<LineCopyCase> {};

// The line loops write exactly the general loop's bytes (texel by texel,
// tested against each texel's mean above), whatever the part tiles, edges
// and memory bounds.
TEST_P(GxLineCopies, WriteTheGeneralLoopsBytes) {
    const LineCopyCase& c = GetParam();
    OwnCopy copy(c.resolve);
    copy.state.pixelFormat = c.resolve ? GX_PF_RGB565_Z16
                             : c.alpha ? GX_PF_RGBA6_Z24
                                       : GX_PF_RGB8_Z24;
    copy.state.antiAlias = c.resolve;
    copy.state.copy.sourceLeft = c.left;
    copy.state.copy.sourceTop = c.top;
    copy.state.copy.sourceWidth = c.width;
    copy.state.copy.sourceHeight = c.height;
    copy.state.copy.destinationWidth = c.destinationWidth;
    gx::CopyCommand command;
    command.display = false;
    command.format = static_cast<uint8_t>(c.format);
    command.halve = c.halve;
    const uint32_t step = c.halve ? 2 : 1;
    const uint32_t pitch = std::max<uint32_t>(c.width / step, c.destinationWidth);
    const size_t size = gx::LevelSize(c.format, pitch, c.height / step);
    std::vector<uint8_t> written[2];
    for (const bool general : {true, false}) {
        gx::UseGeneralCopyLoops(general);
        copy.Destination(size, size - c.shortBytes);
        gx::ExecuteCopy(copy.state, copy.efb, copy.memory, command);
        written[general ? 0 : 1] = copy.texture;
    }
    gx::UseGeneralCopyLoops(false);
    ASSERT_NE(written[0], std::vector<uint8_t>(size, 0xA5)) << "the copy wrote nothing";
    for (size_t i = 0; i < size; ++i) {
        ASSERT_EQ(written[1][i], written[0][i]) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, GxLineCopies, ::testing::ValuesIn(kLineCopyCases),
                         [](const ::testing::TestParamInfo<LineCopyCase>& info) {
                             return info.param.name;
                         });

struct ClearCase {
    const char* name;
    uint16_t left, top, width, height;
    bool samples;
};

const ClearCase kClearCases[] = {
    {"WholeLines", 0, 10, 640, 100, false},
    {"WholeLinesWithSamples", 0, 0, 640, 528, true},
    {"ARectangleWithSamples", 37, 5, 301, 77, true},
    {"PastTheCorner", 600, 500, 100, 100, true},
    {"FewerColumnsThanAStore", 101, 3, 5, 40, true},
    {"AStoreAndAFew", 7, 30, 13, 66, false},
};

void PrintTo(const ClearCase& c, std::ostream* os) {
    *os << c.name;
}

class GxCopyClears : public ::testing::TestWithParam<ClearCase> {};

// The clear after a copy sets colour and depth of every sample of every
// pixel of the source rectangle (cut to the frame buffer), and no other,
// with 32-byte stores (where the processor has AVX2) and with the SSE2
// loop's sixteen.
TEST_P(GxCopyClears, SetEverySampleInsideTheRectangleAndNoOther) {
    const ClearCase& c = GetParam();
    for (const bool sse2 : {false, true}) {
        SCOPED_TRACE(sse2 ? "sixteen-byte stores" : "the default stores");
        OwnCopy copy(c.samples);
        copy.state.copy.sourceLeft = c.left;
        copy.state.copy.sourceTop = c.top;
        copy.state.copy.sourceWidth = c.width;
        copy.state.copy.sourceHeight = c.height;
        copy.state.copy.clearColour = gx::Rgba{1, 2, 3, 4};
        copy.state.copy.clearDepth = 0xFF123456;
        copy.state.copy.destination = 0;  // resolves to nothing: the clear alone
        gx::CopyCommand command;
        command.display = false;
        command.clear = true;
        gx::UseSse2Clears(sse2);
        gx::ExecuteCopy(copy.state, copy.efb, copy.memory, command);
        gx::UseSse2Clears(false);
        const int samples = c.samples ? gx::Efb::kSamples : 1;
        for (int y = 0; y < gx::Efb::kHeight; ++y) {
            for (int x = 0; x < gx::Efb::kWidth; ++x) {
                const bool inside =
                    x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
                for (int sample = 0; sample < samples; ++sample) {
                    const gx::Rgba colour =
                        inside ? gx::Rgba{1, 2, 3, 4} : HashColour(x + sample, y);
                    const uint32_t depth = inside ? 0x123456u : PatternDepth(x, y + sample);
                    ASSERT_EQ(copy.efb.sampleColour(sample, x, y), colour)
                        << "sample " << sample << " at " << x << ", " << y;
                    ASSERT_EQ(copy.efb.sampleDepth(sample, x, y), depth)
                        << "sample " << sample << " at " << x << ", " << y;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clears, GxCopyClears, ::testing::ValuesIn(kClearCases),
                         [](const ::testing::TestParamInfo<ClearCase>& info) {
                             return info.param.name;
                         });

}  // namespace
