#include "gx/texture_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

template <typename Levels>
Rgba Sample(const TextureMap& map, const Levels& levels, float s, float t, float lod) {
    if (!std::isfinite(s))
        s = 0.0f;
    if (!std::isfinite(t))
        t = 0.0f;
    if (lod <= 0.0f || (!map.mipmapped && map.minFilter == map.magFilter)) {
        bool linear = lod <= 0.0f
                          ? map.magFilter == 1
                          : (map.minFilter == 1 || map.minFilter == 3 || map.minFilter == 5);
        return Filter(map, levels.level(0), s, t, linear);
    }
    uint8_t min = map.minFilter;
    bool linearTexels = min == 1 || min == 3 || min == 5;
    if (!map.mipmapped || min < 2) {
        return Filter(map, levels.level(0), s, t, linearTexels);
    }
    float clamped = std::clamp(lod, map.minLod, map.maxLod);
    if (min == 2 || min == 3) {  // nearest mipmap
        auto level = static_cast<uint32_t>(std::floor(clamped + 0.5f));
        return Filter(map, levels.level(level), s, t, linearTexels);
    }
    auto level = static_cast<uint32_t>(std::floor(clamped));
    auto weight = static_cast<uint32_t>((clamped - std::floor(clamped)) * 256.0f);
    Rgba a = Filter(map, levels.level(level), s, t, linearTexels);
    if (weight == 0) {
        return a;
    }
    Rgba b = Filter(map, levels.level(level + 1), s, t, linearTexels);
    return LerpRgba(a, b, weight);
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

float ComputeLod(const TextureMap& map, const TexDerivatives& d) {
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
    float lod = rho > 0.0f && std::isfinite(rho) ? std::log2(rho) : -16.0f;
    float biased = lod + map.lodBias;
    if (map.biasClamp && map.lodBias < 0.0f) {
        // A negative bias never turns a minified pixel into a magnified one.
        biased = std::max(biased, std::min(lod, 0.0f));
    }
    return biased;
}

bool PrepareDecodedSampler(const TextureMap& map, TextureCache& cache, DecodedSampler& out) {
    // Decoding small levels whole costs less than checking their tiles at
    // every fetch; large ones are decoded tile by tile as the draw reaches them.
    constexpr size_t kMaxWholeTexels = 128 * 128;
    out.map = &map;
    out.cache = &cache;
    out.lod = NeedsLod(map);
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
    }
    const TextureCache::Level& base = cache.level(0);
    out.texels = base.texels.data();
    out.rowTexels = base.rowTexels;
    out.width = static_cast<int32_t>(base.image.width);
    out.height = static_cast<int32_t>(base.image.height);
    return true;
}

namespace {

#if defined(__SSE2__)
// Texel coordinates along one axis for four points, as Bilinear computes
// them: the integer texel left of (or above) each point and the weight of
// the next one (0-255).
struct AxisFour {
    __m128i first, weight;
};

inline __m128i SelectInt(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

AxisFour Axis(__m128 coordinate, int32_t size) {
    const __m128 zero = _mm_setzero_ps();
    // Not finite (x - x is not zero): 0, as Sample does.
    coordinate = _mm_and_ps(coordinate, _mm_cmpeq_ps(_mm_sub_ps(coordinate, coordinate), zero));
    __m128 u = _mm_sub_ps(_mm_mul_ps(coordinate, _mm_set1_ps(static_cast<float>(size))),
                          _mm_set1_ps(0.5f));
    // Safe: not finite reads 0, the rest is clamped to ±1e6 (where floats
    // are whole numbers or exact enough for the truncation below).
    u = _mm_and_ps(u, _mm_cmpeq_ps(_mm_sub_ps(u, u), zero));
    u = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-1.0e6f)), _mm_set1_ps(1.0e6f));
    // Floor: truncate, then one less where truncation went up.
    __m128i truncated = _mm_cvttps_epi32(u);
    __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), u);
    __m128i first = _mm_add_epi32(truncated, _mm_castps_si128(above));
    __m128 fraction = _mm_sub_ps(u, _mm_cvtepi32_ps(first));
    return AxisFour{first, _mm_cvttps_epi32(_mm_mul_ps(fraction, _mm_set1_ps(256.0f)))};
}

// The wrapped texel coordinates of four points: vector forms for a
// power-of-two repeat and for the clamp, Wrap itself otherwise.
__m128i WrapFour(__m128i coordinate, int32_t size, uint8_t mode) {
    if (mode == 1 && (size & (size - 1)) == 0) {
        return _mm_and_si128(coordinate, _mm_set1_epi32(size - 1));
    }
    if (mode != 1 && mode != 2) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i last = _mm_set1_epi32(size - 1);
        coordinate = SelectInt(_mm_cmplt_epi32(coordinate, zero), zero, coordinate);
        return SelectInt(_mm_cmpgt_epi32(coordinate, last), last, coordinate);
    }
    alignas(16) int32_t values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), coordinate);
    for (int32_t& v : values) {
        v = Wrap(v, size, mode);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(values));
}

// The texels at (x[i], y[i]) for four points.
inline __m128i FetchFour(const DecodedSampler& sampler, const int32_t* x, const int32_t* y) {
    alignas(16) uint32_t texels[4];
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&texels[i],
                    &sampler.texels[static_cast<size_t>(y[i]) * sampler.rowTexels + x[i]], 4);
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

// Four points' samples into the planes out[component][first + i], i = 0-3.
void BilinearFour(const DecodedSampler& sampler, const float* s, const float* t, uint8_t (*out)[8],
                  int first) {
    const TextureMap& map = *sampler.map;
    AxisFour across = Axis(_mm_loadu_ps(s), sampler.width);
    AxisFour down = Axis(_mm_loadu_ps(t), sampler.height);
    const __m128i one = _mm_set1_epi32(1);
    alignas(16) int32_t xa[4], xb[4], ya[4], yb[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xa),
                    WrapFour(across.first, sampler.width, map.wrapS));
    _mm_store_si128(reinterpret_cast<__m128i*>(xb),
                    WrapFour(_mm_add_epi32(across.first, one), sampler.width, map.wrapS));
    _mm_store_si128(reinterpret_cast<__m128i*>(ya),
                    WrapFour(down.first, sampler.height, map.wrapT));
    _mm_store_si128(reinterpret_cast<__m128i*>(yb),
                    WrapFour(_mm_add_epi32(down.first, one), sampler.height, map.wrapT));
    const __m128i topLeft = FetchFour(sampler, xa, ya), topRight = FetchFour(sampler, xb, ya);
    const __m128i bottomLeft = FetchFour(sampler, xa, yb), bottomRight = FetchFour(sampler, xb, yb);
    const __m128i zero = _mm_setzero_si128();
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
        auto words = [&](__m128i v) {
            return half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
        };
        const __m128i wu = SpreadWeights(across.weight, half == 1);
        const __m128i wv = SpreadWeights(down.weight, half == 1);
        __m128i top = LerpWords(words(topLeft), words(topRight), wu);
        __m128i bottom = LerpWords(words(bottomLeft), words(bottomRight), wu);
        result[half] = LerpWords(top, bottom, wv);
    }
    // r0 g0 b0 a0 r1 ... a3 to r0 r1 r2 r3 g0 ... a3: two interleaves of the
    // halves.
    __m128i pixels = _mm_packus_epi16(result[0], result[1]);
    pixels = _mm_unpacklo_epi8(pixels, _mm_srli_si128(pixels, 8));
    pixels = _mm_unpacklo_epi8(pixels, _mm_srli_si128(pixels, 8));
    alignas(16) uint8_t planes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(planes), pixels);
    for (int c = 0; c < 4; ++c) {
        std::memcpy(out[c] + first, planes + 4 * c, 4);
    }
}
#endif

}  // namespace

void SampleDecoded(const DecodedSampler& sampler, const float* s, const float* t, int count,
                   uint8_t (*out)[8]) {
    const TextureMap& map = *sampler.map;
    const DecodedLevel level{sampler};
    const bool linear = map.magFilter == 1;
    int i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(Rgba) == 4, "texels are fetched as 32-bit words");
    for (; linear && i + 4 <= count; i += 4) {
        BilinearFour(sampler, s + i, t + i, out, i);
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

Rgba SampleDecodedLod(const DecodedSampler& sampler, float s, float t, float lod) {
    return Sample(*sampler.map, DecodedLevels{sampler}, s, t, lod);
}

Rgba SampleTexture(const TextureMap& map, const TextureImage& base, float s, float t, float lod) {
    return Sample(map, MemoryLevels{base}, s, t, lod);
}

Rgba SampleTexture(const TextureMap& map, TextureCache& cache, float s, float t, float lod) {
    return Sample(map, CachedLevels{cache}, s, t, lod);
}

}  // namespace gx
