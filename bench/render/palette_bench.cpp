// Palette conversion of a fixed set of generated opaque 128 x 128 pictures to
// 16 and 256 colours: the library's Wu and vector-quantiser generators (the
// whole shape conversion: palette, then every texel mapped onto it) beside
// libimagequant (dithering off, its default speed) on the same pictures in
// the same loop. Each benchmark reports ratio_vs_liq = (our time) / (the
// peer's time), the PSNR of each indexed result against the source pictures
// and psnr_diff = ours - peer. The peer spreads its work over OpenMP threads;
// run with OMP_NUM_THREADS=1 to compare one core with one core, as on the
// console.

#include <benchmark/benchmark.h>

#include <libimagequant.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/shape/Shape.h"
#include "shape_allocator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 128;
constexpr int kPictures = 3;

struct Picture {
    std::vector<unsigned char> rgba;  // R G B A
};

// A smooth gradient, concentric rings, and coloured squares with a little
// noise.
uint8_t Channel(int picture, int channel, int x, int y, uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    const int noise = static_cast<int>(seed >> 16 & 15) - 8;
    switch (picture) {
        case 0:
            return static_cast<uint8_t>(channel == 0 ? 2 * x : channel == 1 ? 2 * y : x + y);
        case 1: {
            const double d = std::sqrt(double((x - 64) * (x - 64) + (y - 50) * (y - 50)));
            return static_cast<uint8_t>(127.5 + 127.5 * std::sin(d / (4.0 + 2.0 * channel)));
        }
        default: {
            const int cell = (x / 16 * 7 + y / 16 * 13 + channel * 5) % 9;
            const int value = cell * 28 + noise;
            return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
}

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> all(kPictures);
        uint32_t seed = 11;
        for (int p = 0; p < kPictures; ++p) {
            all[p].rgba.resize(size_t{kSide} * kSide * 4);
            for (size_t i = 0; i < all[p].rgba.size(); i += 4) {
                const int x = static_cast<int>(i / 4 % kSide);
                const int y = static_cast<int>(i / 4 / kSide);
                for (int c = 0; c < 3; ++c) {
                    all[p].rgba[i + c] = Channel(p, c, x, y, seed);
                }
                all[p].rgba[i + 3] = 255;
            }
        }
        return all;
    }();
    return pictures;
}

// The picture as a shape of one linear 8888 texture.
KilnShape::Shape MakeShape(const Picture& picture) {
    KilnShape::CreateStruct request;
    request.elementMask = KilnShape::kKindTexture;
    request.texelType = 22;
    request.width = kSide;
    request.height = kSide;
    KilnShape::Shape shape = KilnShape::Shape::Create(request, 0);
    KilnShape::TextureElement texture = shape.GetTexture();
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const unsigned char* c = picture.rgba.data() + (size_t(y) * kSide + x) * 4;
            texture.WritePixel(
                x, y, 0, unsigned{c[3]} << 24 | unsigned{c[0]} << 16 | unsigned{c[1]} << 8 | c[2]);
        }
    }
    return shape;
}

double SquaredError(const unsigned char* rgb, const unsigned char* source) {
    double error = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = double(rgb[c]) - source[c];
        error += d * d;
    }
    return error;
}

double Psnr(double squaredError) {
    const double samples = 3.0 * kPictures * kSide * kSide;
    return squaredError <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * samples / squaredError);
}

struct Ours {
    int generator;
    int colours;
    // Converts, adds the squared error of the result when asked.
    void Run(const KilnShape::Shape& source, const Picture& picture, double* error) const {
        KilnShape::ConvertStruct request(colours == 16 ? 24 : 25, 0, 0, 0, nullptr);
        request.clutType = 51;
        request.generateClut = generator;
        const KilnShape::Shape indexed = source.ConvertType(request, 0);
        benchmark::DoNotOptimize(indexed.Address());
        if (error != nullptr && indexed) {
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const KilnShape::ARGB c = indexed.ReadARGBPixel(x, y, 0);
                    const unsigned char rgb[3] = {c.red, c.green, c.blue};
                    *error += SquaredError(rgb, picture.rgba.data() + (size_t(y) * kSide + x) * 4);
                }
            }
        }
        indexed.Destroy();
    }
};

void RunPeer(const Picture& picture, int colours, std::vector<unsigned char>& indices,
             double* error) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, colours);
    liq_image* image = liq_image_create_rgba(attr, picture.rgba.data(), kSide, kSide, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
        liq_set_dithering_level(result, 0.0f);
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        const liq_palette* palette = liq_get_palette(result);
        benchmark::DoNotOptimize(indices.data());
        if (error != nullptr) {
            for (size_t i = 0; i < indices.size(); ++i) {
                const liq_color& c = palette->entries[indices[i]];
                const unsigned char rgb[3] = {c.r, c.g, c.b};
                *error += SquaredError(rgb, picture.rgba.data() + i * 4);
            }
        }
        liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
}

void PaletteAgainstLiq(benchmark::State& state, int generator) {
    const shapetool::ShapeAllocatorScope allocator;
    const int colours = static_cast<int>(state.range(0));
    const Ours ours{generator, colours};
    std::vector<KilnShape::Shape> shapes;
    for (const Picture& picture : Pictures()) {
        shapes.push_back(MakeShape(picture));
    }
    std::vector<unsigned char> indices(size_t{kSide} * kSide);
    double ourSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        for (int p = 0; p < kPictures; ++p) {
            const auto start = Clock::now();
            ours.Run(shapes[p], Pictures()[p], nullptr);
            const auto middle = Clock::now();
            RunPeer(Pictures()[p], colours, indices, nullptr);
            const auto end = Clock::now();
            ourSeconds += std::chrono::duration<double>(middle - start).count();
            peerSeconds += std::chrono::duration<double>(end - middle).count();
        }
    }
    double ourError = 0;
    double peerError = 0;
    for (int p = 0; p < kPictures; ++p) {
        ours.Run(shapes[p], Pictures()[p], &ourError);
        RunPeer(Pictures()[p], colours, indices, &peerError);
        shapes[p].Destroy();
    }
    state.counters["ratio_vs_liq"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
    const double runs = static_cast<double>(state.iterations()) * kPictures;
    state.counters["ms_ours"] = runs > 0 ? 1000.0 * ourSeconds / runs : 0;
    state.counters["ms_liq"] = runs > 0 ? 1000.0 * peerSeconds / runs : 0;
    state.counters["psnr_ours"] = Psnr(ourError);
    state.counters["psnr_liq"] = Psnr(peerError);
    state.counters["psnr_diff"] = Psnr(ourError) - Psnr(peerError);
}

void BM_WuPaletteVsLiq(benchmark::State& state) {
    PaletteAgainstLiq(state, 0);
}
BENCHMARK(BM_WuPaletteVsLiq)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_VectorPaletteVsLiq(benchmark::State& state) {
    PaletteAgainstLiq(state, 1);
}
BENCHMARK(BM_VectorPaletteVsLiq)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
