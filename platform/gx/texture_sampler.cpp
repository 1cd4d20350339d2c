#include "gx/texture_sampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gx/texture_sampler_avx2.h"
#include "gx/vector_level.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

namespace {

int32_t Wrap(int32_t coordinate, int32_t size, uint8_t mode) {
    if (mode == 1) {  // repeat
        int32_t m = coordinate % size;
        return m < 0 ? m + size : m;
    }
    if (mode == 2) {  // mirror
        int32_t period = 2 * size;
        int32_t m = coordinate % period;
        if (m < 0)
            m += period;
        return m < size ? m : period - 1 - m;
    }
    return std::clamp(coordinate, 0, size - 1);
}

// Texel-space coordinate kept finite and within int range before flooring.
float Safe(float v) {
    if (!std::isfinite(v)) {
        return 0.0f;
    }
    return std::clamp(v, -1.0e6f, 1.0e6f);
}

// A level the filters read from: its size and a texel fetch. Two kinds: the
// image in memory (FetchTexel for each texel) and the draw's decoded cache.
struct MemoryLevel {
    TextureImage image;
    uint32_t width() const { return image.width; }
    uint32_t height() const { return image.height; }
    Rgba fetch(uint32_t s, uint32_t t) const { return FetchTexel(image, s, t); }
};

struct MemoryLevels {
    const TextureImage& base;
    MemoryLevel level(uint32_t index) const { return MemoryLevel{LevelImage(base, index)}; }
};

struct CachedLevel {
    TextureCache::Level* level;
    uint32_t stamp;
    uint32_t width() const { return level->image.width; }
    uint32_t height() const { return level->image.height; }
    Rgba fetch(uint32_t s, uint32_t t) const { return TextureCache::Fetch(*level, s, t, stamp); }
};

struct DecodedLevel {
    const DecodedSampler& sampler;
    uint32_t width() const { return static_cast<uint32_t>(sampler.width); }
    uint32_t height() const { return static_cast<uint32_t>(sampler.height); }
    Rgba fetch(uint32_t s, uint32_t t) const {
        return sampler.texels[static_cast<size_t>(t) * sampler.rowTexels + s];
    }
};

// A level of a DecodedSampler with a level of detail: decoded texels, or the
// cache's own fetch for a level with no memory.
struct DecodedOrCachedLevel {
    const Rgba* texels;
    uint32_t row;
    TextureCache::Level* level;
    uint32_t stamp;
    uint32_t width() const { return level->image.width; }
    uint32_t height() const { return level->image.height; }
    Rgba fetch(uint32_t s, uint32_t t) const {
        if (texels != nullptr) {
            return texels[static_cast<size_t>(t) * row + s];
        }
        return TextureCache::Fetch(*level, s, t, stamp);
    }
};

struct DecodedLevels {
    const DecodedSampler& sampler;
    DecodedOrCachedLevel level(uint32_t index) const {
        if (index >= TextureCache::kMaxLevels)
            index = TextureCache::kMaxLevels - 1;  // as TextureCache::level
        return DecodedOrCachedLevel{sampler.levelTexels[index], sampler.levelRow[index],
                                    &sampler.cache->level(index), sampler.cache->stamp()};
    }
};

struct CachedLevels {
    TextureCache& cache;
    CachedLevel level(uint32_t index) const {
        return CachedLevel{&cache.level(index), cache.stamp()};
    }
};

// Wrap for a power-of-two size is a mask; the same result as Wrap.
inline int32_t WrapFast(int32_t coordinate, int32_t size, uint8_t mode) {
    if (mode == 1 && (size & (size - 1)) == 0) {
        return coordinate & (size - 1);
    }
    return Wrap(coordinate, size, mode);
}

template <typename Level>
Rgba Nearest(const TextureMap& map, const Level& image, float s, float t) {
    auto w = static_cast<int32_t>(image.width());
    auto h = static_cast<int32_t>(image.height());
    auto x = static_cast<int32_t>(std::floor(Safe(s * static_cast<float>(w))));
    auto y = static_cast<int32_t>(std::floor(Safe(t * static_cast<float>(h))));
    return image.fetch(static_cast<uint32_t>(WrapFast(x, w, map.wrapS)),
                       static_cast<uint32_t>(WrapFast(y, h, map.wrapT)));
}

// The four components in 16-bit lanes: a lerp of lanes never carries from
// one lane into the next (255 × 256 + 128 < 2^16), so one 64-bit
// multiply-add rounds all four lerps (a (256 - w) + b w + 128) >> 8.
inline uint64_t Lanes(const Rgba& c) {
    return uint64_t{c.r} | uint64_t{c.g} << 16 | uint64_t{c.b} << 32 | uint64_t{c.a} << 48;
}
inline uint64_t LerpLanes(uint64_t a, uint64_t b, uint32_t w) {
    return ((a * (256 - w) + b * w + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
}
inline Rgba FromLanes(uint64_t v) {
    return Rgba{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 32), static_cast<uint8_t>(v >> 48)};
}

inline Rgba LerpRgba(const Rgba& a, const Rgba& b, uint32_t w) {
    return FromLanes(LerpLanes(Lanes(a), Lanes(b), w));
}

template <typename Level>
Rgba Bilinear(const TextureMap& map, const Level& image, float s, float t) {
    auto w = static_cast<int32_t>(image.width());
    auto h = static_cast<int32_t>(image.height());
    float u = Safe(s * static_cast<float>(w) - 0.5f);
    float v = Safe(t * static_cast<float>(h) - 0.5f);
    float fu = std::floor(u);
    float fv = std::floor(v);
    auto x0 = static_cast<int32_t>(fu);
    auto y0 = static_cast<int32_t>(fv);
    auto wu = static_cast<uint32_t>((u - fu) * 256.0f);
    auto wv = static_cast<uint32_t>((v - fv) * 256.0f);
    auto xa = static_cast<uint32_t>(WrapFast(x0, w, map.wrapS));
    auto xb = static_cast<uint32_t>(WrapFast(x0 + 1, w, map.wrapS));
    auto ya = static_cast<uint32_t>(WrapFast(y0, h, map.wrapT));
    auto yb = static_cast<uint32_t>(WrapFast(y0 + 1, h, map.wrapT));
    uint64_t top = LerpLanes(Lanes(image.fetch(xa, ya)), Lanes(image.fetch(xb, ya)), wu);
    uint64_t bottom = LerpLanes(Lanes(image.fetch(xa, yb)), Lanes(image.fetch(xb, yb)), wu);
    return FromLanes(LerpLanes(top, bottom, wv));
}

template <typename Level>
Rgba Filter(const TextureMap& map, const Level& image, float s, float t, bool linear) {
    return linear ? Bilinear(map, image, s, t) : Nearest(map, image, s, t);
}

// What Sample reads for a level of detail: one level (or two, blended by
// `weight` out of 256, the second being `level + 1`) and the filter.
struct LevelChoice {
    uint32_t level = 0;
    uint32_t weight = 0;
    bool linear = false;
};

inline LevelChoice ChooseLevels(const TextureMap& map, float lod) {
    if (lod <= 0.0f || (!map.mipmapped && map.minFilter == map.magFilter)) {
        bool linear = lod <= 0.0f
                          ? map.magFilter == 1
                          : (map.minFilter == 1 || map.minFilter == 3 || map.minFilter == 5);
        return LevelChoice{0, 0, linear};
    }
    uint8_t min = map.minFilter;
    bool linearTexels = min == 1 || min == 3 || min == 5;
    if (!map.mipmapped || min < 2) {
        return LevelChoice{0, 0, linearTexels};
    }
    float clamped = std::clamp(lod, map.minLod, map.maxLod);
    if (min == 2 || min == 3) {  // nearest mipmap
        return LevelChoice{static_cast<uint32_t>(std::floor(clamped + 0.5f)), 0, linearTexels};
    }
    return LevelChoice{static_cast<uint32_t>(std::floor(clamped)),
                       static_cast<uint32_t>((clamped - std::floor(clamped)) * 256.0f),
                       linearTexels};
}

template <typename Levels>
Rgba Sample(const TextureMap& map, const Levels& levels, float s, float t, float lod) {
    if (!std::isfinite(s))
        s = 0.0f;
    if (!std::isfinite(t))
        t = 0.0f;
    const LevelChoice choice = ChooseLevels(map, lod);
    Rgba a = Filter(map, levels.level(choice.level), s, t, choice.linear);
    if (choice.weight == 0) {
        return a;
    }
    Rgba b = Filter(map, levels.level(choice.level + 1), s, t, choice.linear);
    return LerpRgba(a, b, choice.weight);
}

}  // namespace

TextureImage LevelImage(const TextureImage& base, uint32_t level) {
    TextureImage image = base;
    size_t offset = 0;
    for (uint32_t l = 0; l < level; ++l) {
        offset += LevelSize(base.format, image.width, image.height);
        image.width = std::max(1u, image.width / 2);
        image.height = std::max(1u, image.height / 2);
    }
    if (offset >= base.size) {
        image.data = nullptr;
        image.size = 0;
    } else {
        image.data = base.data + offset;
        image.size = base.size - offset;
    }
    return image;
}

bool NeedsLod(const TextureMap& map) {
    return map.mipmapped || map.minFilter != map.magFilter;
}

namespace {

// ComputeLod in two steps: the scale factor (texels per pixel), then its
// logarithm with the bias.
inline float LodFromRho(const TextureMap& map, float rho) {
    float lod = rho > 0.0f && std::isfinite(rho) ? std::log2(rho) : -16.0f;
    float biased = lod + map.lodBias;
    if (map.biasClamp && map.lodBias < 0.0f) {
        // A negative bias never turns a minified pixel into a magnified one.
        biased = std::max(biased, std::min(lod, 0.0f));
    }
    return biased;
}

// The scale factor: texels per pixel.
inline float Rho(const TextureMap& map, const TexDerivatives& d) {
    float w = static_cast<float>(map.width);
    float h = static_cast<float>(map.height);
    float xs = d.dsdx * w, xt = d.dtdx * h, ys = d.dsdy * w, yt = d.dtdy * h;
    float rho;
    if (map.edgeLod) {
        rho = std::max(std::sqrt(xs * xs + xt * xt), std::sqrt(ys * ys + yt * yt));
    } else {
        // Without edge LOD the hardware measures along the diagonals.
        float as = xs + ys, at = xt + yt, bs = xs - ys, bt = xt - yt;
        rho = std::max(std::sqrt(as * as + at * at), std::sqrt(bs * bs + bt * bt)) * 0.70710678f;
    }
    return rho;
}

}  // namespace

float ComputeLod(const TextureMap& map, const TexDerivatives& d) {
    return LodFromRho(map, Rho(map, d));
}

namespace {
// Decoding small levels whole costs less than checking their tiles at every
// fetch; large ones are decoded tile by tile as the draw reaches them.
constexpr size_t kMaxWholeTexels = 128 * 128;
// A level a draw's spans read at least once a texel on average is decoded
// whole up to this size (DecodeSpanTexels).
constexpr size_t kMaxWholeSpanTexels = 1024 * 1024;
}  // namespace

bool PrepareDecodedSampler(const TextureMap& map, TextureCache& cache, DecodedSampler& out) {
    out.map = &map;
    out.cache = &cache;
    out.lod = NeedsLod(map);
    out.tiled = false;  // every level it reads is decoded whole
    out.encoded = nullptr;
    out.encodedKind = 0;
    out.grey = GreyFormat(cache.level(0).image.format);
    const uint32_t levels = out.lod ? TextureCache::kMaxLevels : 1;
    size_t budget = kMaxWholeTexels * 2;
    for (uint32_t index = 0; index < levels; ++index) {
        const TextureCache::Level& cached = cache.level(index);
        out.levelTexels[index] = nullptr;
        if (!cached.decodable) {
            if (index == 0) {
                return false;
            }
            continue;
        }
        const TextureCache::Level* level =
            cache.DecodeWhole(index, std::min(budget, kMaxWholeTexels));
        if (level == nullptr) {
            return false;
        }
        budget -= static_cast<size_t>(level->image.width) * level->image.height;
        out.levelTexels[index] = level->texels.data();
        out.levelRow[index] = level->rowTexels;
        out.levelWidth[index] = static_cast<int32_t>(level->image.width);
        out.levelHeight[index] = static_cast<int32_t>(level->image.height);
    }
    const TextureCache::Level& base = cache.level(0);
    out.texels = base.texels.data();
    out.rowTexels = base.rowTexels;
    out.width = static_cast<int32_t>(base.image.width);
    out.height = static_cast<int32_t>(base.image.height);
    return true;
}

bool PrepareTiledSampler(const TextureMap& map, TextureCache& cache, DecodedSampler& out) {
    out = DecodedSampler{};
    out.map = &map;
    out.cache = &cache;
    out.lod = NeedsLod(map);
    out.tiled = true;
    out.grey = GreyFormat(cache.level(0).image.format);
    const uint32_t levels = out.lod ? TextureCache::kMaxLevels : 1;
    for (uint32_t index = 0; index < levels; ++index) {
        const TextureCache::Level& level = cache.level(index);
        // The vector fetches multiply rows by row lengths in signed 16 bits.
        if (!level.decodable || level.rowTexels >= 0x8000 || level.image.height >= 0x8000) {
            if (index == 0) {
                return false;
            }
            continue;  // read through the cache, as PrepareDecodedSampler leaves it
        }
        out.levelTexels[index] = level.texels.data();
        out.levelRow[index] = level.rowTexels;
        out.levelWidth[index] = static_cast<int32_t>(level.image.width);
        out.levelHeight[index] = static_cast<int32_t>(level.image.height);
    }
    out.texels = out.levelTexels[0];
    out.rowTexels = out.levelRow[0];
    out.width = out.levelWidth[0];
    out.height = out.levelHeight[0];
    // The one-byte formats and RGBA8, read where they lie: every tile of
    // the level in its memory (no texel reads past it), a size the vector
    // wraps take (read so by the bilinear filter).
    const TextureImage& image = cache.level(0).image;
    const uint32_t format = image.format;
    const uint8_t kind = GreyFormat(format) && TileShapeOf(format).height == 4 ? 1
                         : format == 0x6 || format == 0x16                     ? 2
                                                                               : 0;
    if (kind != 0 && !out.lod && image.data != nullptr &&
        image.size >= LevelSize(format, image.width, image.height) && out.width >= 8 &&
        out.width <= 2048 && out.height <= 2048) {
        out.encoded = image.data;
        out.encodedTilesAcross =
            (image.width + TileShapeOf(format).width - 1) / TileShapeOf(format).width;
        out.encodedKind = kind;
    }
    return true;
}

namespace {

// The texels along one axis that points from `low` to `high` (texel-space
// coordinates, floored, already widened by the filter's reach) read after
// wrapping into `size`: one range, or two for a repeat across the edge.
int AxisRanges(int32_t low, int32_t high, int32_t size, uint8_t mode, int32_t (*ranges)[2]) {
    if (low >= 0 && high < size) {
        ranges[0][0] = low;
        ranges[0][1] = high;
        return 1;
    }
    if (mode != 1 && mode != 2) {  // clamp
        ranges[0][0] = std::clamp(low, 0, size - 1);
        ranges[0][1] = std::clamp(high, 0, size - 1);
        return 1;
    }
    if (mode == 1 && static_cast<int64_t>(high) - low + 1 < size) {
        const int32_t a = Wrap(low, size, mode), b = Wrap(high, size, mode);
        if (a <= b) {
            ranges[0][0] = a;
            ranges[0][1] = b;
            return 1;
        }
        ranges[0][0] = a;
        ranges[0][1] = size - 1;
        ranges[1][0] = 0;
        ranges[1][1] = b;
        return 2;
    }
    ranges[0][0] = 0;
    ranges[0][1] = size - 1;
    return 1;
}

// The texel-space coordinate the filters floor (Sample's and Safe's
// treatment of values that are not finite included).
inline float TexelCoordinate(float v, float size) {
    if (!std::isfinite(v)) {
        v = 0.0f;
    }
    return Safe(v * size);
}

// The texel-space bounds of a level's points as the filters floor them.
struct Footprint {
    float lowS = 0.0f, highS = 0.0f, lowT = 0.0f, highT = 0.0f;
    bool any = false;
    void Add(float x, float y) {
        if (!any) {
            lowS = highS = x;
            lowT = highT = y;
            any = true;
            return;
        }
        lowS = std::min(lowS, x);
        highS = std::max(highS, x);
        lowT = std::min(lowT, y);
        highT = std::max(highT, y);
    }
};

// Decodes the tiles of level `index` (one with decoded texels) that the
// filters read for points within `f`.
void DecodeFootprint(const DecodedSampler& sampler, uint32_t index, const Footprint& f) {
    // Nearest reads the texel under a point, bilinear the one left of (or
    // above) the point less half a texel and the next: within a texel and
    // a half either way; two keep the rounding of the subtraction inside.
    const auto low = [](float v) { return static_cast<int32_t>(std::floor(v)) - 2; };
    const auto high = [](float v) { return static_cast<int32_t>(std::floor(v)) + 2; };
    int32_t across[2][2], down[2][2];
    const TextureMap& map = *sampler.map;
    const int columns =
        AxisRanges(low(f.lowS), high(f.highS), sampler.levelWidth[index], map.wrapS, across);
    const int rows =
        AxisRanges(low(f.lowT), high(f.highT), sampler.levelHeight[index], map.wrapT, down);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            sampler.cache->DecodeRect(
                index, static_cast<uint32_t>(across[c][0]), static_cast<uint32_t>(down[r][0]),
                static_cast<uint32_t>(across[c][1]), static_cast<uint32_t>(down[r][1]));
        }
    }
}

}  // namespace

namespace {

// Sample after ChooseLevels, on a DecodedSampler's levels.
Rgba SampleChosen(const DecodedSampler& sampler, float s, float t, const LevelChoice& choice) {
    if (!std::isfinite(s))
        s = 0.0f;
    if (!std::isfinite(t))
        t = 0.0f;
    const TextureMap& map = *sampler.map;
    const DecodedLevels levels{sampler};
    Rgba a = Filter(map, levels.level(choice.level), s, t, choice.linear);
    if (choice.weight == 0) {
        return a;
    }
    Rgba b = Filter(map, levels.level(choice.level + 1), s, t, choice.linear);
    return LerpRgba(a, b, choice.weight);
}

#if defined(__SSE2__)
// Texel coordinates along one axis for four points, as Bilinear computes
// them: the integer texel left of (or above) each point and the weight of
// the next one (0-255). Each point has its own level size.
struct AxisFour {
    __m128i first, weight;
};

inline __m128i SelectInt(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Not finite (x - x is not zero): 0, as Sample and Safe do.
inline __m128 FiniteOrZero(__m128 v) {
    return _mm_and_ps(v, _mm_cmpeq_ps(_mm_sub_ps(v, v), _mm_setzero_ps()));
}

// Safe, then floor: the clamp to ±1e6 keeps the values where floats are
// whole numbers or exact enough for the truncation.
inline __m128i SafeFloor(__m128& u) {
    u = FiniteOrZero(u);
    u = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-1.0e6f)), _mm_set1_ps(1.0e6f));
    // Truncate, then one less where truncation went up.
    __m128i truncated = _mm_cvttps_epi32(u);
    __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), u);
    return _mm_add_epi32(truncated, _mm_castps_si128(above));
}

AxisFour Axis(__m128 coordinate, __m128 size) {
    __m128 u = _mm_sub_ps(_mm_mul_ps(FiniteOrZero(coordinate), size), _mm_set1_ps(0.5f));
    __m128i first = SafeFloor(u);
    __m128 fraction = _mm_sub_ps(u, _mm_cvtepi32_ps(first));
    return AxisFour{first, _mm_cvttps_epi32(_mm_mul_ps(fraction, _mm_set1_ps(256.0f)))};
}

// As Nearest: the texel holding each point.
__m128i NearestAxis(__m128 coordinate, __m128 size) {
    __m128 u = _mm_mul_ps(FiniteOrZero(coordinate), size);
    return SafeFloor(u);
}

// The remainder of whole numbers c by whole numbers p (0 ≤ result < p),
// as Wrap's: the coordinates are within about 2^20 and the periods 2^11, so
// every value and product is exact in floats, and the quotient's rounding
// moves its floor by at most one, which the two corrections take back.
inline __m128 ModuloFour(__m128 c, __m128 p) {
    const __m128 quotient = _mm_div_ps(c, p);
    __m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(quotient));
    q = _mm_sub_ps(q, _mm_and_ps(_mm_cmpgt_ps(q, quotient), _mm_set1_ps(1.0f)));
    __m128 m = _mm_sub_ps(c, _mm_mul_ps(q, p));
    m = _mm_add_ps(m, _mm_and_ps(_mm_cmplt_ps(m, _mm_setzero_ps()), p));
    return _mm_sub_ps(m, _mm_and_ps(_mm_cmpge_ps(m, p), p));
}

// The wrapped texel coordinates of four points on levels `size` (powers of
// two all when `pow2`): vector forms for a power-of-two repeat and for the
// clamp, Wrap itself otherwise.
__m128i WrapFour(__m128i coordinate, __m128i size, bool pow2, uint8_t mode) {
    if (mode == 1 && pow2) {
        return _mm_and_si128(coordinate, _mm_sub_epi32(size, _mm_set1_epi32(1)));
    }
    if (mode == 2 && pow2) {
        // Within the period of two sizes, then the second half reflected.
        const __m128i last = _mm_sub_epi32(_mm_add_epi32(size, size), _mm_set1_epi32(1));
        const __m128i m = _mm_and_si128(coordinate, last);
        return SelectInt(_mm_cmplt_epi32(m, size), m, _mm_sub_epi32(last, m));
    }
    if (mode == 1) {
        return _mm_cvttps_epi32(ModuloFour(_mm_cvtepi32_ps(coordinate), _mm_cvtepi32_ps(size)));
    }
    if (mode == 2) {
        const __m128i period = _mm_add_epi32(size, size);
        const __m128i m =
            _mm_cvttps_epi32(ModuloFour(_mm_cvtepi32_ps(coordinate), _mm_cvtepi32_ps(period)));
        return SelectInt(_mm_cmplt_epi32(m, size), m,
                         _mm_sub_epi32(_mm_sub_epi32(period, _mm_set1_epi32(1)), m));
    }
    if (mode != 1 && mode != 2) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i last = _mm_sub_epi32(size, _mm_set1_epi32(1));
        coordinate = SelectInt(_mm_cmplt_epi32(coordinate, zero), zero, coordinate);
        return SelectInt(_mm_cmpgt_epi32(coordinate, last), last, coordinate);
    }
    alignas(16) int32_t values[4], sizes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), coordinate);
    _mm_store_si128(reinterpret_cast<__m128i*>(sizes), size);
    for (int i = 0; i < 4; ++i) {
        values[i] = Wrap(values[i], sizes[i], mode);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(values));
}

// The decoded levels four points read, one each.
struct FourLevels {
    __m128 widthF, heightF;
    __m128i width, height;
    bool pow2S = false, pow2T = false;
    __m128i row;  // texels per decoded row
    const Rgba* texels[4];
};

inline bool PowerOfTwo(int32_t v) {
    return (v & (v - 1)) == 0;
}

// Every point on the base level.
FourLevels BaseLevels(const DecodedSampler& sampler) {
    FourLevels l;
    l.widthF = _mm_set1_ps(static_cast<float>(sampler.width));
    l.heightF = _mm_set1_ps(static_cast<float>(sampler.height));
    l.width = _mm_set1_epi32(sampler.width);
    l.height = _mm_set1_epi32(sampler.height);
    l.pow2S = PowerOfTwo(sampler.width);
    l.pow2T = PowerOfTwo(sampler.height);
    l.row = _mm_set1_epi32(static_cast<int32_t>(sampler.rowTexels));
    for (const Rgba*& texels : l.texels) {
        texels = sampler.texels;
    }
    return l;
}

// Point i on level index[i]; false when one of them has no decoded texels.
bool LodLevels(const DecodedSampler& sampler, const uint32_t* index, FourLevels& l) {
    // Past the last level reads the last, as TextureCache::level does.
    auto level = [&index](int i) { return std::min(index[i], TextureCache::kMaxLevels - 1); };
    const uint32_t first = level(0);
    if (index[1] == index[0] && index[2] == index[0] && index[3] == index[0]) {
        // The usual case: the level of detail moves slowly across a span.
        if (sampler.levelTexels[first] == nullptr) {
            return false;
        }
        const int32_t width = sampler.levelWidth[first], height = sampler.levelHeight[first];
        l.width = _mm_set1_epi32(width);
        l.height = _mm_set1_epi32(height);
        l.row = _mm_set1_epi32(static_cast<int32_t>(sampler.levelRow[first]));
        l.pow2S = PowerOfTwo(width);
        l.pow2T = PowerOfTwo(height);
        for (const Rgba*& texels : l.texels) {
            texels = sampler.levelTexels[first];
        }
    } else {
        alignas(16) int32_t widths[4], heights[4], rows[4];
        l.pow2S = l.pow2T = true;
        for (int i = 0; i < 4; ++i) {
            const uint32_t n = level(i);
            if (sampler.levelTexels[n] == nullptr) {
                return false;
            }
            l.texels[i] = sampler.levelTexels[n];
            rows[i] = static_cast<int32_t>(sampler.levelRow[n]);
            widths[i] = sampler.levelWidth[n];
            heights[i] = sampler.levelHeight[n];
            l.pow2S = l.pow2S && PowerOfTwo(widths[i]);
            l.pow2T = l.pow2T && PowerOfTwo(heights[i]);
        }
        l.width = _mm_load_si128(reinterpret_cast<const __m128i*>(widths));
        l.height = _mm_load_si128(reinterpret_cast<const __m128i*>(heights));
        l.row = _mm_load_si128(reinterpret_cast<const __m128i*>(rows));
    }
    l.widthF = _mm_cvtepi32_ps(l.width);
    l.heightF = _mm_cvtepi32_ps(l.height);
    return true;
}

// The texels at (x[i], y[i]) of each point's level.
inline __m128i FetchFour(const FourLevels& l, __m128i x, __m128i y) {
    // y × row + x: both factors are below 2^15 (a level decoded whole has
    // at most kMaxWholeTexels texels), so one signed 16-bit multiply-add of
    // the low halves.
    static_assert(kMaxWholeTexels + 8 < 0x8000, "rows and heights fit signed 16 bits");
    alignas(16) uint32_t offsets[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                    _mm_add_epi32(_mm_madd_epi16(y, l.row), x));
    alignas(16) uint32_t texels[4];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&texels[i], &l.texels[i][offsets[i]], 4);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
}

// LerpLanes on 16-bit lanes, two points per register: every partial sum
// stays below 2^16 (255 × 256 + 128), so the 16-bit arithmetic is exact.
inline __m128i LerpWords(__m128i a, __m128i b, __m128i w) {
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), w);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, inverse), _mm_mullo_epi16(b, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Each point's weight in the four 16-bit lanes of its texel, for the low
// (points 0, 1) or high (points 2, 3) half.
inline __m128i SpreadWeights(__m128i weights, bool high) {
    __m128i pairs =
        high ? _mm_unpackhi_epi32(weights, weights) : _mm_unpacklo_epi32(weights, weights);
    // Each 32-bit weight (below 256) to both of its 16-bit halves.
    return _mm_or_si128(pairs, _mm_slli_epi32(pairs, 16));
}

// Four points' samples as 16-bit components: half[0] points 0 and 1,
// half[1] points 2 and 3.
struct FourSamples {
    __m128i half[2];
};

FourSamples BilinearFour(const TextureMap& map, const FourLevels& l, __m128 s, __m128 t) {
    AxisFour across = Axis(s, l.widthF);
    AxisFour down = Axis(t, l.heightF);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i xa = WrapFour(across.first, l.width, l.pow2S, map.wrapS);
    const __m128i xb = WrapFour(_mm_add_epi32(across.first, one), l.width, l.pow2S, map.wrapS);
    const __m128i ya = WrapFour(down.first, l.height, l.pow2T, map.wrapT);
    const __m128i yb = WrapFour(_mm_add_epi32(down.first, one), l.height, l.pow2T, map.wrapT);
    const __m128i topLeft = FetchFour(l, xa, ya), topRight = FetchFour(l, xb, ya);
    const __m128i bottomLeft = FetchFour(l, xa, yb), bottomRight = FetchFour(l, xb, yb);
    const __m128i zero = _mm_setzero_si128();
    FourSamples result;
    for (int half = 0; half < 2; ++half) {
        auto words = [&](__m128i v) {
            return half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
        };
        const __m128i wu = SpreadWeights(across.weight, half == 1);
        const __m128i wv = SpreadWeights(down.weight, half == 1);
        __m128i top = LerpWords(words(topLeft), words(topRight), wu);
        __m128i bottom = LerpWords(words(bottomLeft), words(bottomRight), wu);
        result.half[half] = LerpWords(top, bottom, wv);
    }
    return result;
}

FourSamples NearestFour(const TextureMap& map, const FourLevels& l, __m128 s, __m128 t) {
    const __m128i texels =
        FetchFour(l, WrapFour(NearestAxis(s, l.widthF), l.width, l.pow2S, map.wrapS),
                  WrapFour(NearestAxis(t, l.heightF), l.height, l.pow2T, map.wrapT));
    const __m128i zero = _mm_setzero_si128();
    return FourSamples{{_mm_unpacklo_epi8(texels, zero), _mm_unpackhi_epi8(texels, zero)}};
}

// The samples into the planes out[component][first + i], i = 0-3.
void ToPlanes(const FourSamples& samples, uint8_t (*out)[kSpan], int first) {
    // r0 g0 b0 a0 r1 ... a3 to r0 r1 r2 r3 g0 ... a3: two interleaves of the
    // halves.
    __m128i pixels = _mm_packus_epi16(samples.half[0], samples.half[1]);
    pixels = _mm_unpacklo_epi8(pixels, _mm_srli_si128(pixels, 8));
    pixels = _mm_unpacklo_epi8(pixels, _mm_srli_si128(pixels, 8));
    alignas(16) uint8_t planes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(planes), pixels);
    for (int c = 0; c < 4; ++c) {
        std::memcpy(out[c] + first, planes + 4 * c, 4);
    }
}

// ComputeLod's scale factor (before the logarithm) for points i to i + 3.
__m128 RhoFour(const TextureMap& map, const LodSpan& span, int i) {
    const __m128 s = _mm_loadu_ps(span.s + i), t = _mm_loadu_ps(span.t + i);
    const __m128 w = _mm_set1_ps(static_cast<float>(map.width));
    const __m128 h = _mm_set1_ps(static_cast<float>(map.height));
    const __m128 xs = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(span.sRight + i), s), w);
    const __m128 xt = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(span.tRight + i), t), h);
    const __m128 ys = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(span.sDown + i), s), w);
    const __m128 yt = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(span.tDown + i), t), h);
    auto length = [](__m128 a, __m128 b) {
        return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)));
    };
    // std::max(a, b) is b only when a < b: _mm_max_ps(b, a), NaN included.
    if (map.edgeLod) {
        return _mm_max_ps(length(ys, yt), length(xs, xt));
    }
    const __m128 along = length(_mm_add_ps(xs, ys), _mm_add_ps(xt, yt));
    const __m128 across = length(_mm_sub_ps(xs, ys), _mm_sub_ps(xt, yt));
    return _mm_mul_ps(_mm_max_ps(across, along), _mm_set1_ps(0.70710678f));
}

// SampleChosen for four points at once; false (nothing written) when they
// do not share a filter or read a level without decoded texels.
bool SampleChosenFour(const DecodedSampler& sampler, const float* s, const float* t,
                      const LevelChoice* choice, uint8_t (*out)[kSpan], int first) {
    const bool linear = choice[0].linear;
    uint32_t levels[4], next[4];
    uint32_t anyWeight = 0;
    alignas(16) int32_t weights[4];
    for (int i = 0; i < 4; ++i) {
        if (choice[i].linear != linear) {
            return false;
        }
        levels[i] = choice[i].level;
        // A point without a second level blends its first with itself,
        // which gives the first (weight 0).
        next[i] = choice[i].weight != 0 ? choice[i].level + 1 : choice[i].level;
        weights[i] = static_cast<int32_t>(choice[i].weight);
        anyWeight |= choice[i].weight;
    }
    const TextureMap& map = *sampler.map;
    FourLevels first4, second4;
    if (!LodLevels(sampler, levels, first4) ||
        (anyWeight != 0 && !LodLevels(sampler, next, second4))) {
        return false;
    }
    const __m128 s4 = _mm_loadu_ps(s), t4 = _mm_loadu_ps(t);
    auto filter = [&](const FourLevels& l) {
        return linear ? BilinearFour(map, l, s4, t4) : NearestFour(map, l, s4, t4);
    };
    FourSamples a = filter(first4);
    if (anyWeight != 0) {
        const FourSamples b = filter(second4);
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weights));
        for (int half = 0; half < 2; ++half) {
            a.half[half] = LerpWords(a.half[half], b.half[half], SpreadWeights(w, half == 1));
        }
    }
    ToPlanes(a, out, first);
    return true;
}
#endif

}  // namespace

namespace {

std::atomic<bool> wideFootprints{false};
std::atomic<bool> formerSpanSampling{false};
std::atomic<bool> everyComponentFilter{false};
std::atomic<bool> fourPointShortSpans{false};
std::atomic<bool> spanTilesOnly{false};
std::atomic<bool> scalarLodChoice{false};
std::atomic<bool> measuredWindows{false};
std::atomic<bool> decodedTiledSpans{false};

// Whether SampleDecodedLodSpan chooses levels eight at a time.
inline bool LodChoiceEights() {
#if defined(__x86_64__) && defined(__GNUC__)
    return UseAvx2() && !scalarLodChoice.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The texels the filter reads along one axis for the points' coordinates
// v[i], i < count, on a level `size` texels long, before wrapping: from
// low to high. The filter's own arithmetic (Axis, NearestAxis and their
// AVX2 forms): a bilinear point reads the texel left of (above) it and,
// where the next one's weight is not zero, that one too.
struct AxisReach {
    int32_t low = 0, high = 0;
    // False when a point's texel coordinate overflows (the filter reads it
    // as 0, out of the points' order): the range is not known.
    bool known = true;
};

// The first texel and whether the next one is read, for one coordinate.
inline void ReachOne(float v, float size, bool linear, int32_t& first, int32_t& last) {
    const float c = v - v == 0.0f ? v : 0.0f;  // not finite: 0
    float u = c * size;
    if (linear) {
        u = u - 0.5f;
    }
    u = u - u == 0.0f ? u : 0.0f;
    u = std::min(std::max(u, -1.0e6f), 1.0e6f);
    const float floored = std::floor(u);
    first = static_cast<int32_t>(floored);
    last = first;
    if (linear && static_cast<int32_t>((u - floored) * 256.0f) != 0) {
        last = first + 1;
    }
}

AxisReach Reach(const float* v, int count, float size, bool linear) {
    // The filter's texel coordinate grows with the point's (not finite
    // counting as 0), its floor and next texel's weight with it: the least
    // and greatest points give the range.
    float least = 0.0f, greatest = 0.0f;
    int i = 0;
#if defined(__SSE2__)
    if (count >= 4) {
        __m128 low = FiniteOrZero(_mm_loadu_ps(v)), high = low;
        for (i = 4; i + 4 <= count; i += 4) {
            const __m128 c = FiniteOrZero(_mm_loadu_ps(v + i));
            low = _mm_min_ps(low, c);
            high = _mm_max_ps(high, c);
        }
        low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 3, 2)));
        low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 0, 1)));
        high = _mm_max_ps(high, _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 0, 3, 2)));
        high = _mm_max_ps(high, _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 3, 0, 1)));
        least = _mm_cvtss_f32(low);
        greatest = _mm_cvtss_f32(high);
    }
#endif
    for (; i < count; ++i) {
        const float c = v[i] - v[i] == 0.0f ? v[i] : 0.0f;
        if (i == 0) {
            least = greatest = c;
        }
        least = std::min(least, c);
        greatest = std::max(greatest, c);
    }
    AxisReach reach;
    const float lowest = least * size, highest = greatest * size;
    reach.known = lowest - lowest == 0.0f && highest - highest == 0.0f;
    int32_t unused = 0;
    ReachOne(least, size, linear, reach.low, unused);
    ReachOne(greatest, size, linear, unused, reach.high);
    return reach;
}

// The tiles within two texels of the points' texel coordinates each way.
void DecodeWideFootprint(const DecodedSampler& sampler, const float* s, const float* t, int count) {
    const float w = static_cast<float>(sampler.width), h = static_cast<float>(sampler.height);
    Footprint f;
    int i = 0;
#if defined(__SSE2__)
    if (count >= 4) {
        // TexelCoordinate four points at a time, then the bounds of all.
        const auto coordinate = [](__m128 v, __m128 size) {
            const auto finite = [](__m128 x) {
                return _mm_and_ps(x, _mm_cmpeq_ps(_mm_sub_ps(x, x), _mm_setzero_ps()));
            };
            const __m128 p = finite(_mm_mul_ps(finite(v), size));
            return _mm_min_ps(_mm_max_ps(p, _mm_set1_ps(-1.0e6f)), _mm_set1_ps(1.0e6f));
        };
        const __m128 w4 = _mm_set1_ps(w), h4 = _mm_set1_ps(h);
        __m128 lowS = coordinate(_mm_loadu_ps(s), w4), highS = lowS;
        __m128 lowT = coordinate(_mm_loadu_ps(t), h4), highT = lowT;
        for (i = 4; i + 4 <= count; i += 4) {
            const __m128 x = coordinate(_mm_loadu_ps(s + i), w4);
            const __m128 y = coordinate(_mm_loadu_ps(t + i), h4);
            lowS = _mm_min_ps(lowS, x);
            highS = _mm_max_ps(highS, x);
            lowT = _mm_min_ps(lowT, y);
            highT = _mm_max_ps(highT, y);
        }
        alignas(16) float bounds[4][4];
        _mm_store_ps(bounds[0], lowS);
        _mm_store_ps(bounds[1], highS);
        _mm_store_ps(bounds[2], lowT);
        _mm_store_ps(bounds[3], highT);
        for (int k = 0; k < 4; ++k) {
            f.Add(bounds[0][k], bounds[2][k]);
            f.Add(bounds[1][k], bounds[3][k]);
        }
    }
#endif
    for (; i < count; ++i) {
        f.Add(TexelCoordinate(s[i], w), TexelCoordinate(t[i], h));
    }
    if (f.any) {
        DecodeFootprint(sampler, 0, f);
    }
}

}  // namespace

void UseWideSpanFootprints(bool wide) {
    wideFootprints.store(wide, std::memory_order_relaxed);
}

void UseFormerSpanSampling(bool former) {
    formerSpanSampling.store(former, std::memory_order_relaxed);
}

bool FormerSpanSampling() {
    return formerSpanSampling.load(std::memory_order_relaxed);
}

void UseEveryComponentFilter(bool every) {
    everyComponentFilter.store(every, std::memory_order_relaxed);
}

bool EveryComponentFiltered() {
    return everyComponentFilter.load(std::memory_order_relaxed);
}

void UseSpanTilesOnly(bool only) {
    spanTilesOnly.store(only, std::memory_order_relaxed);
}

void UseMeasuredWindows(bool measured) {
    measuredWindows.store(measured, std::memory_order_relaxed);
}

bool MeasuredWindows() {
    return measuredWindows.load(std::memory_order_relaxed);
}

void UseScalarLodChoice(bool scalar) {
    scalarLodChoice.store(scalar, std::memory_order_relaxed);
}

void UseDecodedTiledSpans(bool decoded) {
    decodedTiledSpans.store(decoded, std::memory_order_relaxed);
}

bool ReadsEncodedTiles(const DecodedSampler& sampler) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The bilinear filter only; not once the level is decoded whole (its
    // rows are read straight then).
    return sampler.encodedKind != 0 && sampler.map->magFilter == 1 && UseAvx2() &&
           !decodedTiledSpans.load(std::memory_order_relaxed) && !sampler.cache->Whole(0);
#else
    (void)sampler;
    return false;
#endif
}

void UseFourPointShortSpans(bool four) {
    fourPointShortSpans.store(four, std::memory_order_relaxed);
}

bool GreyFormat(uint32_t format) {
    // I4 and its copy form, I8 and the one-byte copy formats: each texel's
    // value in all four components (and the transparent black of texels
    // past the memory).
    switch (format) {
        case 0x0:
        case 0x20:
        case 0x1:
        case 0x11:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2A:
            return true;
        default:
            return false;
    }
}

SpanReach ReachOfSpan(const float* s, const float* t, int count, float width, float height,
                      bool linear) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2() && !formerSpanSampling.load(std::memory_order_relaxed)) {
        return ReachOfSpanAvx2(s, t, count, width, height, linear);
    }
#endif
    const AxisReach x = Reach(s, count, width, linear);
    const AxisReach y = Reach(t, count, height, linear);
    SpanReach reach;
    reach.lowS = x.low;
    reach.highS = x.high;
    reach.lowT = y.low;
    reach.highT = y.high;
    reach.known = x.known && y.known;
    return reach;
}

void DecodeSpanTexels(const DecodedSampler& sampler, const float* s, const float* t, int count) {
    TextureCache& cache = *sampler.cache;
    if (!spanTilesOnly.load(std::memory_order_relaxed)) {
        // Once the spans have asked for as many points as the level has
        // texels, the level is decoded whole and the spans' reach is no
        // longer worked out (a grab read by several taps a pixel over much
        // of it). The tiles hold the same texels whenever they are decoded.
        if (cache.Whole(0)) {
            return;
        }
        const uint64_t texels = static_cast<uint64_t>(sampler.width) * sampler.height;
        if (texels <= kMaxWholeSpanTexels && cache.CountSpanPoints(count) >= texels &&
            cache.DecodeWhole(0, kMaxWholeSpanTexels) != nullptr) {
            return;
        }
    }
    if (ReadsEncodedTiles(sampler)) {
        return;  // SampleDecoded reads the level's bytes or decodes
    }
    DecodeSpanTiles(sampler, s, t, count);
}

void DecodeSpanTiles(const DecodedSampler& sampler, const float* s, const float* t, int count) {
    const float w = static_cast<float>(sampler.width), h = static_cast<float>(sampler.height);
    if (count > 0 && !wideFootprints.load(std::memory_order_relaxed)) {
        // Exactly the texels the filter reads, wrapped into ranges of the
        // level.
        const TextureMap& map = *sampler.map;
        const bool linear = map.magFilter == 1;
        const SpanReach reach = ReachOfSpan(s, t, count, w, h, linear);
        if (!reach.known) {
            DecodeWideFootprint(sampler, s, t, count);
            return;
        }
        int32_t across[2][2], down[2][2];
        const int columns = AxisRanges(reach.lowS, reach.highS, sampler.width, map.wrapS, across);
        const int rows = AxisRanges(reach.lowT, reach.highT, sampler.height, map.wrapT, down);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                sampler.cache->DecodeRect(
                    0, static_cast<uint32_t>(across[c][0]), static_cast<uint32_t>(down[r][0]),
                    static_cast<uint32_t>(across[c][1]), static_cast<uint32_t>(down[r][1]));
            }
        }
        return;
    }
    DecodeWideFootprint(sampler, s, t, count);
}

void SampleDecoded(const DecodedSampler& sampler, const float* s, const float* t, int count,
                   uint8_t (*out)[kSpan]) {
    const TextureMap& map = *sampler.map;
    const DecodedLevel level{sampler};
    const bool linear = map.magFilter == 1;
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Spans of up to four points too (an eight costs less than the four's
    // texel by texel fetches); the way before left them to the four.
    // (A sampler reading its level's bytes has decoded nothing: the AVX2
    // sampler decodes what it does not read so.)
    const int least =
        fourPointShortSpans.load(std::memory_order_relaxed) && !ReadsEncodedTiles(sampler) ? 5 : 1;
    if (count >= least && UseAvx2() && SampleDecodedAvx2(sampler, s, t, count, out)) {
        return;
    }
#endif
#if defined(__SSE2__)
    static_assert(sizeof(Rgba) == 4, "texels are fetched as 32-bit words");
    // Whole groups of four, the last one past `count` too (the planes have
    // kSpan points; what the extra ones read is wrapped into the level).
    const FourLevels base = BaseLevels(sampler);
    for (; i < count; i += 4) {
        const __m128 s4 = _mm_loadu_ps(s + i), t4 = _mm_loadu_ps(t + i);
        ToPlanes(linear ? BilinearFour(map, base, s4, t4) : NearestFour(map, base, s4, t4), out, i);
    }
#endif
    for (; i < count; ++i) {
        // As Sample at level of detail 0.
        float si = std::isfinite(s[i]) ? s[i] : 0.0f;
        float ti = std::isfinite(t[i]) ? t[i] : 0.0f;
        Rgba texel = linear ? Bilinear(map, level, si, ti) : Nearest(map, level, si, ti);
        out[0][i] = texel.r;
        out[1][i] = texel.g;
        out[2][i] = texel.b;
        out[3][i] = texel.a;
    }
}

void SampleDecodedLodSpan(const DecodedSampler& sampler, const LodSpan& span, int count,
                          uint8_t (*out)[kSpan]) {
    const TextureMap& map = *sampler.map;
    const int points = count;
#if defined(__SSE2__)
    // Whole groups of four, the last one past `count` too, as SampleDecoded.
    count = std::min(kSpan, (count + 3) & ~3);
#endif
    LevelChoice choice[kSpan];
    if (span.sRight == nullptr) {
        for (int i = 0; i < count; ++i) {
            choice[i] = ChooseLevels(map, 0.0f);
        }
    } else if (LodChoiceEights()) {
#if defined(__x86_64__) && defined(__GNUC__)
        // Eight at a time; the points near a step of the choice, point by
        // point from their scale factor.
        // (The span's own points decide whether it reads one level: those
        // past it up to its eight are chosen for too.)
        LodChoices chosen;
        ChooseLevelsAvx2(map, span, points, chosen);
        // The usual span: one level alone with one filter (the level of
        // detail moves slowly), sampled as a map decoded whole.
        if (chosen.uniform && !sampler.tiled &&
            SampleLevelSpanAvx2(
                sampler,
                std::min(static_cast<uint32_t>(chosen.sharedLevel), TextureCache::kMaxLevels - 1),
                chosen.sharedLinear, span.s, span.t, points, out)) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            if ((chosen.exact >> i) & 1u) {
                choice[i] = LevelChoice{static_cast<uint32_t>(chosen.level[i]),
                                        static_cast<uint32_t>(chosen.weight[i]),
                                        ((chosen.linear >> i) & 1u) != 0};
            } else {
                choice[i] = ChooseLevels(map, LodFromRho(map, chosen.rho[i]));
            }
        }
#endif
    } else {
        alignas(16) float rho[kSpan];
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4) {
            _mm_store_ps(rho + i, RhoFour(map, span, i));
        }
#endif
        for (; i < count; ++i) {
            const float s = span.s[i], t = span.t[i];
            rho[i] = Rho(map, TexDerivatives{span.sRight[i] - s, span.tRight[i] - t,
                                             span.sDown[i] - s, span.tDown[i] - t});
        }
        for (i = 0; i < count; ++i) {
            choice[i] = ChooseLevels(map, LodFromRho(map, rho[i]));
        }
    }
    if (sampler.tiled) {
        // The tiles each level's points reach (the points' own: those past
        // `points` read what earlier spans left).
        Footprint footprints[TextureCache::kMaxLevels];
        uint32_t used = 0;
        for (int k = 0; k < points; ++k) {
            const uint32_t first = std::min(choice[k].level, TextureCache::kMaxLevels - 1);
            const uint32_t second =
                choice[k].weight != 0 ? std::min(choice[k].level + 1, TextureCache::kMaxLevels - 1)
                                      : first;
            for (const uint32_t index : {first, second}) {
                if (sampler.levelTexels[index] == nullptr) {
                    continue;
                }
                footprints[index].Add(
                    TexelCoordinate(span.s[k], static_cast<float>(sampler.levelWidth[index])),
                    TexelCoordinate(span.t[k], static_cast<float>(sampler.levelHeight[index])));
                used |= 1u << index;
            }
        }
        for (uint32_t index = 0; used != 0; ++index, used >>= 1) {
            if (used & 1u) {
                DecodeFootprint(sampler, index, footprints[index]);
            }
        }
    }
    auto one = [&](int k) {
        const Rgba texel = SampleChosen(sampler, span.s[k], span.t[k], choice[k]);
        out[0][k] = texel.r;
        out[1][k] = texel.g;
        out[2][k] = texel.b;
        out[3][k] = texel.a;
    };
    // Four points at a time where they share a filter and read decoded
    // levels, else one by one.
    auto fours = [&](int from, int to) {
#if defined(__SSE2__)
        for (; from + 4 <= to; from += 4) {
            if (!SampleChosenFour(sampler, span.s + from, span.t + from, choice + from, out,
                                  from)) {
                for (int k = from; k < from + 4; ++k) {
                    one(k);
                }
            }
        }
#endif
        for (; from < to; ++from) {
            one(from);
        }
    };
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Eight points at a time where they read the same levels with the same
    // filter (the level of detail moves slowly along a span); an eight that
    // does not goes four at a time, and the next eight may share again
    // (each point's texel is its own, whichever way it is found). The way
    // before left the rest of the span to the fours.
    const bool former = formerSpanSampling.load(std::memory_order_relaxed);
    for (; UseAvx2() && i + 8 <= count; i += 8) {
        const LevelChoice* eight = choice + i;
        bool shared = true;
        uint32_t anyWeight = 0;
        alignas(32) int32_t weights[8];
        for (int k = 0; k < 8; ++k) {
            shared =
                shared && eight[k].level == eight[0].level && eight[k].linear == eight[0].linear;
            weights[k] = static_cast<int32_t>(eight[k].weight);
            anyWeight |= eight[k].weight;
        }
        // Past the last level reads the last, as TextureCache::level does
        // (and LodLevels).
        const uint32_t last = TextureCache::kMaxLevels - 1;
        const uint32_t level = std::min(eight[0].level, last);
        const int32_t next =
            anyWeight != 0 ? static_cast<int32_t>(std::min(eight[0].level + 1, last)) : -1;
        if (!shared || !SampleLevelsAvx2(sampler, span.s + i, span.t + i, level, next, weights,
                                         eight[0].linear, out, i)) {
            if (former) {
                break;
            }
            fours(i, i + 8);
        }
    }
#endif
    fours(i, count);
}

Rgba SampleTexture(const TextureMap& map, const TextureImage& base, float s, float t, float lod) {
    return Sample(map, MemoryLevels{base}, s, t, lod);
}

Rgba SampleTexture(const TextureMap& map, TextureCache& cache, float s, float t, float lod) {
    return Sample(map, CachedLevels{cache}, s, t, lod);
}

}  // namespace gx
