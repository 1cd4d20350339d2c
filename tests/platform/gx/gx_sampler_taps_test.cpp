// The sampler's shortcuts for the karaoke close-up's maps: a grey map's
// texels filtered one component for the four, spans of up to four points
// sampled as an eight, the tiles of the spans decoded last known decoded
// without their stamps, and a level the spans read often decoded whole.
// Each against its way before (UseEveryComponentFilter,
// UseFourPointShortSpans, TextureCache::UseEveryTileCheck,
// UseSpanTilesOnly) and against the texel-by-texel reads of the image's
// memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gx/texture_cache.h"
#include "gx/texture_decoder.h"
#include "gx/texture_sampler.h"
#include "gx_fixture.h"

namespace {

// Every texture and copy format with a tile shape: the grey ones take the
// one-component filter, the others must not.
const uint32_t kFormats[] = {0x0,  0x1,  0x2,  0x3,  0x4,  0x5,  0x6,  0x8,  0x9,  0xA,  0xE, 0x11,
                             0x13, 0x16, 0x20, 0x22, 0x23, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C};

// A map of `format` over `memory` (which the caller keeps), its palette's
// entries `entry(k)` in the palette format `format % 3`.
struct PalettedMap {
    gx::Tlut tlut;
    gx::TextureImage image;
    gx::TextureMap map;

    PalettedMap(uint32_t format, uint32_t width, uint32_t height,
                const std::vector<uint8_t>& memory, uint16_t (*entry)(size_t)) {
        tlut.format = static_cast<uint8_t>(format % 3);
        tlut.entries = 256;
        for (size_t k = 0; k < tlut.data.size(); ++k) {
            tlut.data[k] = entry(k);
        }
        image.data = memory.data();
        image.size = memory.size();
        image.format = format;
        image.width = width;
        image.height = height;
        image.tlut = &tlut;
        map.width = static_cast<uint16_t>(width);
        map.height = static_cast<uint16_t>(height);
        map.format = static_cast<uint8_t>(format);
    }
    PalettedMap(const PalettedMap&) = delete;
    PalettedMap& operator=(const PalettedMap&) = delete;
};

// A span's points in texels: scattered, a step apart along a slanting
// row, on texel centres one to one, half a texel off them across (two
// texels a point), or some not finite, huge or at the floats' limits.
void RandomSpan(Lcg& r, int kind, float width, float height, float* s, float* t) {
    const float x0 = r.Between(-1.5f * width, 2.5f * width);
    const float y0 = r.Between(-1.5f * height, 2.5f * height);
    const float steps[] = {1.0f / 64.0f, 0.25f, 0.5f, 1.0f, 3.0f};
    const float step = steps[r.Below(5)];
    const float slant = r.Below(2) == 0 ? 0.0f : r.Between(-0.3f, 0.3f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0e30f,
                              -2.0e6f,
                              -0.0f,
                              std::numeric_limits<float>::max(),
                              std::nextafter(1.0f, 0.0f)};
    for (int i = 0; i < gx::kSpan; ++i) {
        float x = 0.0f, y = 0.0f;
        switch (kind) {
            case 0:
                x = r.Between(-1.5f * width, 2.5f * width);
                y = r.Between(-1.5f * height, 2.5f * height);
                break;
            case 1:
                x = x0 + step * static_cast<float>(i);
                y = y0 + slant * static_cast<float>(i);
                break;
            case 2:
                x = std::floor(x0) + static_cast<float>(i) + 0.5f;
                y = std::floor(y0) + 0.5f;
                break;
            case 3:
                x = std::floor(x0) + static_cast<float>(i) + 1.0f;
                y = std::floor(y0) + 0.5f;
                break;
            default:
                x = x0 + static_cast<float>(i) * 0.5f;
                y = y0 + static_cast<float>(i) * 0.125f;
                break;
        }
        s[i] = x / width;
        t[i] = y / height;
        if (kind == 4 && r.Below(3) == 0) {
            (r.Below(2) ? s : t)[i] = specials[r.Below(std::size(specials))];
        }
    }
}

std::string Describe(uint32_t format, uint32_t width, uint32_t height, const gx::TextureMap& map,
                     int span, int point, float s, float t) {
    return "format " + std::to_string(format) + ", " + std::to_string(width) + " x " +
           std::to_string(height) + ", wraps " + std::to_string(map.wrapS) + " " +
           std::to_string(map.wrapT) + ", filter " + std::to_string(map.magFilter) + ", span " +
           std::to_string(span) + ", point " + std::to_string(point) + " at " + std::to_string(s) +
           ", " + std::to_string(t);
}

// Every format, on a map decoded whole and on one decoded tile by tile
// (with its memory cut short inside the last tile row: texels past it read
// as transparent black), in every wrap and filter, spans of every length:
// the span sampler (the grey filter, spans of up to four points in eights)
// gives the texels of the ways before (four components filtered, short
// spans by the four-point sampler) and of the per-point sampler over the
// image's memory.
TEST(GxSamplerTaps, SpansGiveTheWaysBeforeAndThePerPointTexels) {
    struct Size {
        uint32_t width, height;
        bool cut;
    };
    const Size sizes[] = {{20, 12, false}, {32, 32, false}, {320, 224, true}, {300, 180, false}};
    Lcg r{77};
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t own[4][gx::kSpan], every[4][gx::kSpan], four[4][gx::kSpan];
    for (const uint32_t format : kFormats) {
        for (const Size& size : sizes) {
            uint32_t bytes = gx::LevelSize(format, size.width, size.height);
            if (size.cut) {
                bytes -= bytes / 7;
            }
            const std::vector<uint8_t> memory = LcgBytes(bytes, format * 131 + size.width);
            PalettedMap paletted(format, size.width, size.height, memory, [](size_t k) {
                return static_cast<uint16_t>(k * 2654435761u >> 7);
            });
            gx::TextureImage& image = paletted.image;
            gx::TextureMap& map = paletted.map;
            gx::TextureCache cache;
            cache.Bind(image, 1);
            gx::DecodedSampler sampler;
            const bool whole = gx::PrepareDecodedSampler(map, cache, sampler);
            ASSERT_TRUE(whole || gx::PrepareTiledSampler(map, cache, sampler)) << format;
            EXPECT_EQ(sampler.tiled, !whole);
            for (int span = 0; span < 400; ++span) {
                map.wrapS = static_cast<uint8_t>(r.Below(3));
                map.wrapT = static_cast<uint8_t>(r.Below(3));
                map.magFilter = map.minFilter = static_cast<uint8_t>(r.Below(4) == 0 ? 0 : 1);
                const int count = span % 3 == 0   ? 1 + static_cast<int>(r.Below(gx::kSpan))
                                  : span % 3 == 1 ? 1 + static_cast<int>(r.Below(4))
                                                  : gx::kSpan;
                RandomSpan(r, span % 5, static_cast<float>(size.width),
                           static_cast<float>(size.height), s, t);
                if (sampler.tiled) {
                    gx::DecodeSpanTexels(sampler, s, t, count);
                }
                gx::UseEveryComponentFilter(true);
                gx::SampleDecoded(sampler, s, t, count, every);
                gx::UseEveryComponentFilter(false);
                gx::UseFourPointShortSpans(true);
                gx::SampleDecoded(sampler, s, t, count, four);
                gx::UseFourPointShortSpans(false);
                gx::SampleDecoded(sampler, s, t, count, own);
                for (int i = 0; i < count; ++i) {
                    const gx::Rgba expected = gx::SampleTexture(map, image, s[i], t[i], 0.0f);
                    const gx::Rgba got{own[0][i], own[1][i], own[2][i], own[3][i]};
                    const gx::Rgba before{every[0][i], every[1][i], every[2][i], every[3][i]};
                    ASSERT_EQ(got, expected)
                        << Describe(format, size.width, size.height, map, span, i, s[i], t[i]);
                    ASSERT_EQ(before, expected)
                        << Describe(format, size.width, size.height, map, span, i, s[i], t[i]);
                    const gx::Rgba byFours{four[0][i], four[1][i], four[2][i], four[3][i]};
                    ASSERT_EQ(byFours, expected)
                        << Describe(format, size.width, size.height, map, span, i, s[i], t[i]);
                }
            }
        }
    }
}

// The formats the grey filter takes are exactly those whose texels have
// four equal components, as FetchTexel decodes them: every texel of 8 × 8
// images of random memory.
TEST(GxSamplerTaps, GreyFormatsAreThoseWithFourEqualComponents) {
    gx::Tlut tlut;
    tlut.format = 2;
    tlut.entries = 256;
    for (size_t k = 0; k < tlut.data.size(); ++k) {
        tlut.data[k] = static_cast<uint16_t>(k * 0x0101u ^ 0x3C5Au);
    }
    for (const uint32_t format : kFormats) {
        bool fourEqual = true;
        for (uint32_t seed = 1; seed <= 64 && fourEqual; ++seed) {
            const std::vector<uint8_t> memory = LcgBytes(gx::LevelSize(format, 8, 8), seed);
            gx::TextureImage image;
            image.data = memory.data();
            image.size = memory.size();
            image.format = format;
            image.width = 8;
            image.height = 8;
            image.tlut = &tlut;
            for (uint32_t texel = 0; texel < 64; ++texel) {
                const gx::Rgba c = gx::FetchTexel(image, texel % 8, texel / 8);
                fourEqual = fourEqual && c.r == c.g && c.g == c.b && c.b == c.a;
            }
        }
        EXPECT_EQ(gx::GreyFormat(format), fourEqual) << "format " << format;
    }
}

// Random rectangles of a mipmapped map's levels, the cache bound again now
// and then to the same image (its tiles kept) or to other memory (a copy
// rewrote it, or another image): after each DecodeRect every texel of the
// rectangle is the image's own, as FetchTexel reads it. Rectangles often
// repeat, overlap or touch the last ones on their tile rows, as a span's
// taps and the next spans of its row do.
TEST(GxSamplerTaps, TilesOfTheLastRectanglesAreTheBoundImages) {
    constexpr uint32_t kWidth = 96, kHeight = 40;
    for (const uint32_t format : {0x1u, 0x4u, 0x6u, 0x0u}) {
        uint32_t size = 0;
        for (uint32_t w = kWidth, h = kHeight, level = 0; level < 4; ++level) {
            size += gx::LevelSize(format, w, h);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        const std::vector<uint8_t> first = LcgBytes(size, 5 + format);
        const std::vector<uint8_t> second = LcgBytes(size, 9 + format);
        std::vector<uint8_t> rewritten = first;
        Lcg r{format + 1};
        gx::TextureCache cache;
        gx::TextureImage image;
        image.format = format;
        image.width = kWidth;
        image.height = kHeight;
        const std::vector<uint8_t>* bound = &first;
        uint64_t epoch = 1;
        auto bind = [&](const std::vector<uint8_t>& memory) {
            bound = &memory;
            image.data = memory.data();
            image.size = memory.size();
            cache.Bind(image, epoch);
        };
        bind(first);
        uint32_t level = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int step = 0; step < 3000; ++step) {
            switch (r.Below(12)) {
                case 0:
                    bind(*bound);  // the same image at the same epoch: tiles kept
                    break;
                case 1:
                    bind(bound == &first ? second : first);
                    break;
                case 2:
                    // The same memory rewritten, bound at a new epoch.
                    rewritten[r.Below(static_cast<uint32_t>(rewritten.size()))] ^= 0x5A;
                    ++epoch;
                    bind(rewritten);
                    break;
                default:
                    break;
            }
            switch (r.Below(4)) {
                case 0:  // anywhere on any level
                    level = r.Below(4);
                    x0 = r.Below(kWidth);
                    y0 = r.Below(kHeight);
                    x1 = x0 + r.Below(20);
                    y1 = y0 + r.Below(6);
                    break;
                case 1:  // the next span along the row
                    x0 = x1 + r.Below(3);
                    x1 = x0 + r.Below(17);
                    break;
                case 2:  // another tap of the same span
                    x0 = x0 > 0 ? x0 - r.Below(2) : 0;
                    x1 += r.Below(2);
                    y0 += r.Below(2);
                    y1 = y0 + r.Below(3);
                    break;
                default:  // the same rectangle again
                    break;
            }
            const gx::TextureImage current = gx::LevelImage(image, level);
            x0 = std::min(x0, current.width - 1);
            x1 = std::clamp(x1, x0, current.width - 1);
            y0 = std::min(y0, current.height - 1);
            y1 = std::clamp(y1, y0, current.height - 1);
            cache.DecodeRect(level, x0, y0, x1, y1);
            gx::TextureCache::Level& l = cache.level(level);
            for (uint32_t y = y0; y <= y1; ++y) {
                for (uint32_t x = x0; x <= x1; ++x) {
                    const gx::Rgba expected = gx::FetchTexel(current, x, y);
                    const gx::Rgba got = l.texels[static_cast<size_t>(y) * l.rowTexels + x];
                    ASSERT_EQ(got, expected)
                        << "format " << format << ", step " << step << ", level " << level
                        << ", texel " << x << ", " << y << " of " << x0 << "-" << x1 << ", " << y0
                        << "-" << y1;
                }
            }
        }
    }
}

// A tiled level read by a draw's spans, point for point, as often as it has
// texels is decoded whole, and the spans' tiles are no longer looked at:
// every format, in every wrap and filter, the spans give the texels of the
// way before (each span's own tiles decoded, UseSpanTilesOnly) and of the
// per-point sampler over the memory, through draws bound again to the same
// memory (the level kept whole) and to memory rewritten where it lies at a
// new epoch (decoded anew: no texel of the memory before is read). Until a
// draw's level is decoded whole its points keep to the level's left part,
// so the texels right of them are read only from the whole decode.
TEST(GxSamplerTaps, LevelsDecodedWholeGiveTheSpansOwnTexels) {
    struct Size {
        uint32_t width, height;
        bool cut;
    };
    const Size sizes[] = {{136, 130, false}, {160, 112, true}};
    Lcg r{41};
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t own[4][gx::kSpan], peer[4][gx::kSpan];
    for (const uint32_t format : kFormats) {
        for (const Size& size : sizes) {
            uint32_t bytes = gx::LevelSize(format, size.width, size.height);
            if (size.cut) {
                bytes -= bytes / 7;
            }
            std::vector<uint8_t> memory = LcgBytes(bytes, format * 17 + size.height);
            PalettedMap paletted(format, size.width, size.height, memory, [](size_t k) {
                return static_cast<uint16_t>(k * 40503u ^ 0x1234u);
            });
            gx::TextureImage& image = paletted.image;
            gx::TextureMap& map = paletted.map;
            gx::TextureCache cache, before;
            const uint64_t texels = uint64_t{size.width} * size.height;
            // Draws: the first; the same memory bound again; the memory
            // rewritten at a new epoch; bound again once more.
            uint64_t epoch = 1;
            for (int draw = 0; draw < 4; ++draw) {
                if (draw == 2) {
                    for (uint8_t& b : memory) {
                        b = static_cast<uint8_t>(b * 13 + 7);
                    }
                    ++epoch;
                }
                cache.Bind(image, epoch);
                before.Bind(image, epoch);
                EXPECT_EQ(cache.Whole(0), draw == 1 || draw == 3) << format << ", draw " << draw;
                gx::DecodedSampler sampler, former;
                ASSERT_FALSE(gx::PrepareDecodedSampler(map, cache, sampler)) << format;
                ASSERT_TRUE(gx::PrepareTiledSampler(map, cache, sampler)) << format;
                ASSERT_TRUE(gx::PrepareTiledSampler(map, before, former)) << format;
                uint64_t points = 0;
                for (int span = 0; points < texels + 40 * gx::kSpan; ++span) {
                    map.wrapS = static_cast<uint8_t>(r.Below(3));
                    map.wrapT = static_cast<uint8_t>(r.Below(3));
                    map.magFilter = map.minFilter = static_cast<uint8_t>(r.Below(4) == 0 ? 0 : 1);
                    const int count =
                        span % 4 == 0 ? 1 + static_cast<int>(r.Below(gx::kSpan)) : gx::kSpan;
                    RandomSpan(r, span % 5, static_cast<float>(size.width),
                               static_cast<float>(size.height), s, t);
                    if (points + static_cast<uint64_t>(count) < texels) {
                        // Until the level is decoded whole, the points keep
                        // to its left part, away from its edge (no wrap
                        // across it, nor a coordinate read as 0): the tiles
                        // right of them are first decoded whole.
                        for (float& v : s) {
                            v = std::isfinite(v) ? std::clamp(v, 0.05f, 0.4f) : 0.2f;
                        }
                    }
                    points += static_cast<uint64_t>(count);
                    gx::UseSpanTilesOnly(true);
                    gx::DecodeSpanTexels(former, s, t, count);
                    gx::UseSpanTilesOnly(false);
                    gx::SampleDecoded(former, s, t, count, peer);
                    gx::DecodeSpanTexels(sampler, s, t, count);
                    gx::SampleDecoded(sampler, s, t, count, own);
                    for (int i = 0; i < count; ++i) {
                        const gx::Rgba expected = gx::SampleTexture(map, image, s[i], t[i], 0.0f);
                        const gx::Rgba got{own[0][i], own[1][i], own[2][i], own[3][i]};
                        const gx::Rgba way{peer[0][i], peer[1][i], peer[2][i], peer[3][i]};
                        ASSERT_EQ(got, expected)
                            << "draw " << draw << ", "
                            << Describe(format, size.width, size.height, map, span, i, s[i], t[i]);
                        ASSERT_EQ(way, expected)
                            << "draw " << draw << ", "
                            << Describe(format, size.width, size.height, map, span, i, s[i], t[i]);
                    }
                }
                EXPECT_TRUE(cache.Whole(0)) << format << ", draw " << draw;
                EXPECT_FALSE(before.Whole(0)) << format << ", draw " << draw;
            }
        }
    }
}

// The close-up's streaks over its grab, a grab copied anew between
// frames: six taps a pixel a texel apart along a diagonal, each span's
// tiles decoded and then sampled, give the texels of the way before (every
// tile's stamp looked at) and of the per-point sampler over the memory.
TEST(GxSamplerTaps, StreakTapsGiveTheTexelsOfEveryTileChecked) {
    constexpr uint32_t kWidth = 320, kHeight = 224;
    constexpr int kTaps = 6;
    std::vector<uint8_t> memory = LcgBytes(gx::LevelSize(0x1, kWidth, kHeight), 3);
    gx::TextureImage image;
    image.data = memory.data();
    image.size = memory.size();
    image.format = 0x1;
    image.width = kWidth;
    image.height = kHeight;
    gx::TextureMap map;
    map.width = kWidth;
    map.height = kHeight;
    map.format = 0x1;
    map.magFilter = map.minFilter = 1;
    gx::TextureCache cache, before;
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t own[4][gx::kSpan], every[4][gx::kSpan];
    for (uint64_t frame = 1; frame <= 3; ++frame) {
        for (size_t k = frame; k < memory.size(); k += 97) {
            memory[k] = static_cast<uint8_t>(memory[k] + 101);
        }
        cache.Bind(image, frame);
        before.Bind(image, frame);
        gx::DecodedSampler sampler, peer;
        ASSERT_TRUE(gx::PrepareTiledSampler(map, cache, sampler));
        ASSERT_TRUE(gx::PrepareTiledSampler(map, before, peer));
        const float dx = frame == 2 ? -1.0f : 1.0f;
        for (uint32_t y = 0; y < 2 * kHeight; y += 3) {
            for (uint32_t x0 = 0; x0 < 2 * kWidth; x0 += gx::kSpan) {
                for (int k = 1; k <= kTaps; ++k) {
                    for (int i = 0; i < gx::kSpan; ++i) {
                        s[i] = ((static_cast<float>(x0 + static_cast<uint32_t>(i)) + 0.5f) * 0.5f +
                                dx * static_cast<float>(k)) /
                               kWidth;
                        t[i] = ((static_cast<float>(y) + 0.5f) * 0.5f + static_cast<float>(k)) /
                               kHeight;
                    }
                    gx::TextureCache::UseEveryTileCheck(true);
                    gx::DecodeSpanTexels(peer, s, t, gx::kSpan);
                    gx::SampleDecoded(peer, s, t, gx::kSpan, every);
                    gx::TextureCache::UseEveryTileCheck(false);
                    gx::DecodeSpanTexels(sampler, s, t, gx::kSpan);
                    gx::SampleDecoded(sampler, s, t, gx::kSpan, own);
                    for (int i = 0; i < gx::kSpan; ++i) {
                        const gx::Rgba expected = gx::SampleTexture(map, image, s[i], t[i], 0.0f);
                        const gx::Rgba got{own[0][i], own[1][i], own[2][i], own[3][i]};
                        const gx::Rgba peerTexel{every[0][i], every[1][i], every[2][i],
                                                 every[3][i]};
                        ASSERT_EQ(got, expected) << "frame " << frame << ", row " << y << ", span "
                                                 << x0 << ", tap " << k << ", " << i;
                        ASSERT_EQ(peerTexel, expected) << "frame " << frame << ", row " << y;
                    }
                }
            }
        }
    }
}

}  // namespace
