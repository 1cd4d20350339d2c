// DXT1 encoding and decoding of a fixed set of generated opaque 128 x 128
// pictures. The library's encoder (quality 100, the only one the game asks
// for) runs beside two peers on the same pictures in the same loop: libsquish
// (cluster fit) and stb_dxt (high quality). Each benchmark reports
// ratio_vs_<peer> = (our time) / (the peer's time), and the PSNR of each
// encoder's decoded result against the source pictures. Our blocks are
// decoded with the library's decoder, the peers' with libsquish's.
// The decoder benchmark runs our decoder beside libsquish's on the same
// blocks.

#include <benchmark/benchmark.h>

#include <squish.h>
#include <stb/stb_dxt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/shape/Dxt1.h"
#include "render/shape/TextureElement.h"

namespace {

using Clock = std::chrono::steady_clock;
using KilnShape::TextureElement;

// Must stay a multiple of 8: PsnrOurs walks whole 8 x 8 tiles and EncodePeer whole 4 x 4 blocks,
// and neither handles a partial one at the edge.
constexpr int kSide = 128;
// BM_Dxt1DecodeVsSquish takes picture 2, so at least three are needed; Channel gives any index
// past 1 the squares.
constexpr int kPictures = 3;

struct Picture {
    std::vector<unsigned char> rgba;  // 8 bits a channel, R G B A
    std::vector<unsigned char> argb;  // the library's big-endian 8888 words
};

// A smooth gradient, concentric rings, and hard-edged coloured squares with
// a little noise: the kinds of content textures hold.
uint8_t Channel(int picture, int channel, int x, int y, uint32_t& seed) {
    // The seed advances on every call, for the smooth pictures too, so the noise in the squares
    // depends on the exact order in which Pictures() asks for channels. The product wraps modulo
    // 2^32.
    seed = seed * 1103515245u + 12345u;
    // The shift binds before the mask: bits 16 to 19, less 8, give -8 to 7.
    const int noise = static_cast<int>(seed >> 16 & 15) - 8;
    switch (picture) {
        case 0:
            return static_cast<uint8_t>(channel == 0 ? x : channel == 1 ? y : (x + y) / 2);
        case 1: {
            // The centre lies one column past the right edge, so the rings show as arcs. Their
            // period is about 38 pixels in channel 0 and 50 in channel 1, so the channels drift
            // out of step and the hues vary.
            const double d = std::sqrt(double((x - 128) * (x - 128) + (y - 100) * (y - 100)));
            return static_cast<uint8_t>(127.5 + 127.5 * std::sin(d / (6.0 + 2.0 * channel)));
        }
        default: {
            // Integer division first picks the 24-pixel square. For x = 50, y = 30, channel 1: 2 *
            // 7 + 1 * 13 + 5 = 32, and 32 % 9 = 5, a level of 140 before noise.
            const int cell = (x / 24 * 7 + y / 24 * 13 + channel * 5) % 9;
            // Cell 0 with negative noise is what needs the clamp; the highest value is 8 * 28 + 7
            // = 231.
            return static_cast<uint8_t>(std::clamp(cell * 28 + noise, 0, 255));
        }
    }
}

const std::vector<Picture>& Pictures() {
    // Built once, on the first call, and shared by every benchmark. In EncodeAgainst that call
    // comes before the start time is read, so the ratio leaves the building out.
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> all(kPictures);
        // One seed runs through all the pictures, so each run of the program encodes the same
        // pixels.
        uint32_t seed = 7;
        for (int p = 0; p < kPictures; ++p) {
            all[p].rgba.resize(size_t{kSide} * kSide * 4);
            all[p].argb.resize(size_t{kSide} * kSide * 4);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const size_t i = (size_t(y) * kSide + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        all[p].rgba[i + c] = Channel(p, c, x, y, seed);
                    }
                    all[p].rgba[i + 3] = 255;
                    all[p].argb[i] = 255;
                    all[p].argb[i + 1] = all[p].rgba[i];
                    all[p].argb[i + 2] = all[p].rgba[i + 1];
                    all[p].argb[i + 3] = all[p].rgba[i + 2];
                }
            }
        }
        return all;
    }();
    return pictures;
}

// DXT1 packs 16 pixels into 8 bytes, half a byte a pixel: 8192 bytes, or 1024 blocks, for one
// picture.
constexpr size_t kBlocksBytes = size_t{kSide} * kSide / 2;

// Ours: the console's tiled order, straight from the picture.
void EncodeOurs(const Picture& picture, unsigned char* out) {
    TextureElement::DxtEncodeData(out, picture.argb.data(), kSide, kSide, 30, 100);
}

// A peer's blocks in plain block order, one 4 x 4 RGBA gather per block.
template <typename EncodeBlock>
void EncodePeer(const Picture& picture, unsigned char* out, EncodeBlock encode) {
    unsigned char block[64];
    for (int by = 0; by < kSide; by += 4) {
        for (int bx = 0; bx < kSide; bx += 4) {
            for (int y = 0; y < 4; ++y) {
                // Picture rows are 512 bytes apart, the block's 16. For by = 4, bx = 8, y = 1 the
                // source offset is (5 * 128 + 8) * 4 = 2592.
                std::memcpy(block + y * 16, picture.rgba.data() + (size_t(by + y) * kSide + bx) * 4,
                            16);
            }
            encode(out, block);
            out += 8;
        }
    }
}

void EncodeSquish(const Picture& picture, unsigned char* out) {
    EncodePeer(picture, out, [](unsigned char* dst, const unsigned char* block) {
        // squish takes the source first and the destination second, the reverse of stb below.
        squish::Compress(block, dst, squish::kDxt1 | squish::kColourClusterFit);
    });
}

void EncodeStb(const Picture& picture, unsigned char* out) {
    EncodePeer(picture, out, [](unsigned char* dst, const unsigned char* block) {
        // The 0 asks for no alpha block, which keeps the output at the 8 bytes EncodePeer steps
        // by.
        stb_compress_dxt_block(dst, block, 0, STB_DXT_HIGHQUAL);
    });
}

double Psnr(double squaredError, double samples) {
    // An exact match would divide by zero, so it reports a fixed 99 dB instead.
    if (squaredError <= 0) {
        return 99.0;
    }
    // samples / squaredError is the inverse of the mean squared error; a mean of 1 gives about
    // 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 * samples / squaredError);
}

double PsnrOurs() {
    double error = 0;
    std::vector<unsigned char> blocks(kBlocksBytes);
    unsigned char area[64];
    for (const Picture& picture : Pictures()) {
        EncodeOurs(picture, blocks.data());
        for (int b = 0; b < kSide * kSide / 16; ++b) {
            // Tile t holds blocks TL, TR, BL, BR of an 8 x 8 square.
            const int tile = b / 4;
            // Block 70 is in tile 17, second column and second row of tiles, as its BL block: x0 =
            // 1 * 8 + 0 = 8 and y0 = 1 * 8 + 4 = 12.
            const int x0 = tile % (kSide / 8) * 8 + (b & 1) * 4;
            const int y0 = tile / (kSide / 8) * 8 + (b >> 1 & 1) * 4;
            KilnShape::decodeRGB(area, 16, blocks.data() + size_t(b) * 8);
            for (int i = 0; i < 16; ++i) {
                const size_t at = (size_t(y0 + i / 4) * kSide + x0 + i % 4) * 4;
                for (int c = 0; c < 3; ++c) {
                    // The decoded pixels are A R G B, so the + 1 skips alpha to line up with the
                    // source's R G B.
                    const double d = double(area[i * 4 + 1 + c]) - picture.rgba[at + c];
                    error += d * d;
                }
            }
        }
    }
    return Psnr(error, 3.0 * kPictures * kSide * kSide);
}

double PsnrPeer(void (*encode)(const Picture&, unsigned char*)) {
    double error = 0;
    std::vector<unsigned char> blocks(kBlocksBytes);
    std::vector<unsigned char> decoded(size_t{kSide} * kSide * 4);
    for (const Picture& picture : Pictures()) {
        encode(picture, blocks.data());
        // Expects blocks row by row, the order EncodePeer writes; our tiled blocks could not go
        // through here.
        squish::DecompressImage(decoded.data(), kSide, kSide, blocks.data(), squish::kDxt1);
        for (size_t i = 0; i < decoded.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(decoded[i + c]) - picture.rgba[i + c];
                error += d * d;
            }
        }
    }
    return Psnr(error, 3.0 * kPictures * kSide * kSide);
}

void EncodeAgainst(benchmark::State& state, const char* peer,
                   void (*encodePeer)(const Picture&, unsigned char*)) {
    std::vector<unsigned char> ours(kBlocksBytes);
    std::vector<unsigned char> theirs(kBlocksBytes);
    double ourSeconds = 0;
    double peerSeconds = 0;
    // Both encoders run back to back on each picture, so a change in machine speed falls on both
    // alike. The benchmark's own reported time covers the two together; only the counters separate
    // them.
    for (auto _ : state) {
        for (const Picture& picture : Pictures()) {
            const auto start = Clock::now();
            EncodeOurs(picture, ours.data());
            benchmark::DoNotOptimize(ours.data());
            const auto middle = Clock::now();
            encodePeer(picture, theirs.data());
            benchmark::DoNotOptimize(theirs.data());
            const auto end = Clock::now();
            const double time = std::chrono::duration<double>(middle - start).count();
            ourSeconds += time;
            peerSeconds += std::chrono::duration<double>(end - middle).count();
        }
    }
    // Below 1 means ours is faster: 0.5 is half the peer's time.
    state.counters[std::string("ratio_vs_") + peer] =
        peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
    // Both PSNR calls encode the pictures again, after the loop, so they add nothing to the
    // timings.
    state.counters["psnr_ours"] = PsnrOurs();
    state.counters[std::string("psnr_") + peer] = PsnrPeer(encodePeer);
}

void BM_Dxt1EncodeVsSquish(benchmark::State& state) {
    EncodeAgainst(state, "squish", EncodeSquish);
}
BENCHMARK(BM_Dxt1EncodeVsSquish)->Unit(benchmark::kMillisecond);

void BM_Dxt1EncodeVsStb(benchmark::State& state) {
    EncodeAgainst(state, "stb", EncodeStb);
}
BENCHMARK(BM_Dxt1EncodeVsStb)->Unit(benchmark::kMillisecond);

void BM_Dxt1DecodeVsSquish(benchmark::State& state) {
    std::vector<unsigned char> blocks(kBlocksBytes);
    // Encoded once, outside the loop. The tiled order doesn't matter here, since each block is
    // decoded alone and its position is never used.
    EncodeOurs(Pictures()[2], blocks.data());
    unsigned char area[64];
    double ourSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (size_t b = 0; b < kBlocksBytes; b += 8) {
            KilnShape::decodeRGB(area, 16, blocks.data() + b);
            // Every block overwrites the same area, so each result has to be marked as used, or
            // the compiler could drop the earlier decodes.
            benchmark::DoNotOptimize(area);
        }
        const auto middle = Clock::now();
        for (size_t b = 0; b < kBlocksBytes; b += 8) {
            squish::Decompress(area, blocks.data() + b, squish::kDxt1);
            benchmark::DoNotOptimize(area);
        }
        const auto end = Clock::now();
        ourSeconds += std::chrono::duration<double>(middle - start).count();
        peerSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio_vs_squish"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}
BENCHMARK(BM_Dxt1DecodeVsSquish)->Unit(benchmark::kMillisecond);

}  // namespace
