#include "gx/pixel_engine.h"

#include "gx/vector_level.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

PixelState PixelStateOf(const GpuState& g) {
    PixelState s;
    s.depthEnable = g.depthEnable;
    s.depthFunction = g.depthFunction;
    s.depthUpdate = g.depthUpdate;
    s.depthBeforeTexturing = g.depthBeforeTexturing;
    s.blendEnable = g.blendEnable;
    s.blendSubtract = g.blendSubtract;
    s.blendSource = g.blendSource;
    s.blendDestination = g.blendDestination;
    s.colourUpdate = g.colourUpdate;
    s.alphaUpdate = g.alphaUpdate;
    s.pixelFormat = g.pixelFormat;
    for (int i = 0; i < 2; ++i) {
        s.alphaComp[i] = g.alphaComp[i];
        s.alphaRef[i] = g.alphaRef[i];
    }
    s.alphaOp = g.alphaOp;
    s.fogType = g.fogType;
    s.fogA = g.fogA;
    s.fogB = g.fogB;
    s.fogC = g.fogC;
    s.fogColour = g.fogColour;
    s.scissorOffsetX = g.scissorOffsetX;
    s.scissorOffsetY = g.scissorOffsetY;
    s.antiAlias = g.antiAlias;
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 3; ++i) {
            s.samples[p][i][0] = g.copy.samplePattern[p * 3 + i][0];
            s.samples[p][i][1] = g.copy.samplePattern[p * 3 + i][1];
        }
    }
    return s;
}

bool AlphaTest(const PixelState& s, uint8_t alpha) {
    bool first = CompareValues(s.alphaComp[0], alpha, s.alphaRef[0]);
    bool second = CompareValues(s.alphaComp[1], alpha, s.alphaRef[1]);
    switch (s.alphaOp & 3) {
        case 0:
            return first && second;
        case 1:
            return first || second;
        case 2:
            return first != second;
        default:
            return first == second;
    }
}

namespace {

// The four factors (0-255) of a blend factor code.
inline void Factors(uint8_t factor, bool isSource, const uint8_t s[4], const uint8_t d[4],
                    uint32_t out[4]) {
    switch (factor) {
        case 0:
            out[0] = out[1] = out[2] = out[3] = 0;
            return;
        case 1:
            out[0] = out[1] = out[2] = out[3] = 255;
            return;
        case 2:  // DSTCLR / SRCCLR
            for (int i = 0; i < 4; ++i)
                out[i] = isSource ? d[i] : s[i];
            return;
        case 3:  // INVDSTCLR / INVSRCCLR
            for (int i = 0; i < 4; ++i)
                out[i] = 255u - (isSource ? d[i] : s[i]);
            return;
        case 4:
            out[0] = out[1] = out[2] = out[3] = s[3];
            return;
        case 5:
            out[0] = out[1] = out[2] = out[3] = 255u - s[3];
            return;
        case 6:
            out[0] = out[1] = out[2] = out[3] = d[3];
            return;
        default:
            out[0] = out[1] = out[2] = out[3] = 255u - d[3];
            return;
    }
}

inline uint32_t Scale255(uint32_t value, uint32_t factor) {
    // value × factor / 255 with a 255 factor exact.
    return (value * (factor + (factor >> 7))) >> 8;
}

}  // namespace

Rgba Blend(const PixelState& s, Rgba src, Rgba dst) {
    if (s.pixelFormat != 1) {
        dst.a = 255;  // formats without alpha read it as one
    }
    if (s.blendSubtract) {
        return Rgba{static_cast<uint8_t>(std::max(0, dst.r - src.r)),
                    static_cast<uint8_t>(std::max(0, dst.g - src.g)),
                    static_cast<uint8_t>(std::max(0, dst.b - src.b)),
                    static_cast<uint8_t>(std::max(0, dst.a - src.a))};
    }
    if (!s.blendEnable) {
        return src;
    }
    const uint8_t sv[4] = {src.r, src.g, src.b, src.a};
    const uint8_t dv[4] = {dst.r, dst.g, dst.b, dst.a};
    uint32_t sf[4], df[4];
    Factors(s.blendSource, true, sv, dv, sf);
    Factors(s.blendDestination, false, sv, dv, df);
    uint8_t out[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t value = Scale255(sv[i], sf[i]) + Scale255(dv[i], df[i]);
        out[i] = static_cast<uint8_t>(std::min(value, 255u));
    }
    return Rgba{out[0], out[1], out[2], out[3]};
}

#if defined(__SSE2__)
namespace {

// A factor (plus its top bit, as Scale255 adds) in the four 16-bit lanes
// of each of two pixels: the colour factors (2 and 3) take the other
// side's components, the others one value for all four.
inline __m128i FactorWords(uint8_t code, bool isSource, __m128i source, __m128i destination) {
    auto alpha = [](__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); };
    const __m128i full = _mm_set1_epi16(255);
    __m128i f;
    switch (code) {
        case 0:
            f = _mm_setzero_si128();
            break;
        case 1:
            f = full;
            break;
        case 2:
            f = isSource ? destination : source;
            break;
        case 3:
            f = _mm_sub_epi16(full, isSource ? destination : source);
            break;
        case 4:
            f = alpha(source);
            break;
        case 5:
            f = _mm_sub_epi16(full, alpha(source));
            break;
        case 6:
            f = alpha(destination);
            break;
        default:
            f = _mm_sub_epi16(full, alpha(destination));
            break;
    }
    return _mm_add_epi16(f, _mm_srli_epi16(f, 7));
}

}  // namespace
#endif

#if defined(__SSE2__)
namespace {

// BlendSpan four pixels at a time for `count` (a multiple of four)
// pixels, with the factors' codes fixed so the choice costs nothing per
// pixel.
template <int kSource, int kDestination>
void BlendFours(const Rgba* source, Rgba* destination, int count, __m128i opaque) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < count; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i dst = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i)), opaque);
        __m128i halves[2];
        for (int half = 0; half < 2; ++half) {
            __m128i sw = half == 0 ? _mm_unpacklo_epi8(src, zero) : _mm_unpackhi_epi8(src, zero);
            __m128i dw = half == 0 ? _mm_unpacklo_epi8(dst, zero) : _mm_unpackhi_epi8(dst, zero);
            __m128i sum = _mm_add_epi16(
                _mm_srli_epi16(_mm_mullo_epi16(sw, FactorWords(kSource, true, sw, dw)), 8),
                _mm_srli_epi16(_mm_mullo_epi16(dw, FactorWords(kDestination, false, sw, dw)), 8));
            halves[half] = _mm_min_epi16(sum, _mm_set1_epi16(255));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_packus_epi16(halves[0], halves[1]));
    }
}

using BlendFoursRun = void (*)(const Rgba*, Rgba*, int, __m128i);

// By the two factors' codes (0-7).
template <int kSource>
BlendFoursRun ChooseBlendFours(uint8_t destination) {
    switch (destination) {
        case 0:
            return BlendFours<kSource, 0>;
        case 1:
            return BlendFours<kSource, 1>;
        case 2:
            return BlendFours<kSource, 2>;
        case 3:
            return BlendFours<kSource, 3>;
        case 4:
            return BlendFours<kSource, 4>;
        case 5:
            return BlendFours<kSource, 5>;
        case 6:
            return BlendFours<kSource, 6>;
        default:
            return BlendFours<kSource, 7>;
    }
}

BlendFoursRun ChooseBlendFours(uint8_t source, uint8_t destination) {
    switch (source) {
        case 0:
            return ChooseBlendFours<0>(destination);
        case 1:
            return ChooseBlendFours<1>(destination);
        case 2:
            return ChooseBlendFours<2>(destination);
        case 3:
            return ChooseBlendFours<3>(destination);
        case 4:
            return ChooseBlendFours<4>(destination);
        case 5:
            return ChooseBlendFours<5>(destination);
        case 6:
            return ChooseBlendFours<6>(destination);
        default:
            return ChooseBlendFours<7>(destination);
    }
}

}  // namespace
#endif

#if defined(__SSE2__)
namespace {

// `run` (a blend of whole groups of kGroup pixels) over `count` pixels: the
// last ones in a group of their own (each pixel's blend is its own,
// whatever its neighbours).
template <int kGroup, class Run>
void BlendInGroups(Run run, const Rgba* source, Rgba* destination, int count) {
    const int whole = count & ~(kGroup - 1);
    run(source, destination, whole);
    const int rest = count - whole;
    if (rest > 0) {
        Rgba src[kGroup], dst[kGroup];
        std::copy(source + whole, source + count, src);
        std::copy(destination + whole, destination + count, dst);
        run(src, dst, kGroup);
        std::copy(dst, dst + rest, destination + whole);
    }
}

}  // namespace
#endif

void BlendSpan(const PixelState& s, const Rgba* source, Rgba* destination, int count) {
#if defined(__SSE2__)
    static_assert(sizeof(Rgba) == 4, "pixels are loaded as 32-bit words");
    // Formats without alpha read the destination's as one.
    const uint32_t opaqueBits = s.pixelFormat != 1 ? 0xFF000000u : 0u;
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2()) {
        const BlendEightsRun eights = ChooseBlendEightsAvx2(s.blendSource, s.blendDestination);
        BlendInGroups<8>(
            [&](const Rgba* src, Rgba* dst, int n) { eights(src, dst, n, opaqueBits); }, source,
            destination, count);
        return;
    }
#endif
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(opaqueBits));
    const BlendFoursRun fours = ChooseBlendFours(s.blendSource, s.blendDestination);
    BlendInGroups<4>([&](const Rgba* src, Rgba* dst, int n) { fours(src, dst, n, opaque); }, source,
                     destination, count);
#else
    for (int i = 0; i < count; ++i) {
        destination[i] = Blend(s, source[i], destination[i]);
    }
#endif
}

void BlendSpanRgb565(const PixelState& s, const Rgba* source, Rgba* destination, int count) {
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
    if (UseAvx2()) {
        const BlendEightsRun eights =
            ChooseBlendEightsRgb565Avx2(s.blendSource, s.blendDestination);
        const uint32_t opaqueBits = s.pixelFormat != 1 ? 0xFF000000u : 0u;
        BlendInGroups<8>(
            [&](const Rgba* src, Rgba* dst, int n) { eights(src, dst, n, opaqueBits); }, source,
            destination, count);
        return;
    }
#endif
    BlendSpan(s, source, destination, count);
    WrittenColourSpan(s, destination, destination, count);
}

Rgba ApplyFog(const PixelState& s, Rgba colour, uint32_t z) {
    if (s.fogType == 0) {
        return colour;
    }
    return MixFog(s, colour, FogAmount(s, z));
}

namespace {

// The fog's weight at depth z; `side` says where the weight is monotone:
// 0 where the divide's denominator is zero or the curve gave no finite
// number (a value that is not a number carries through every step to it;
// infinities keep their order), so the weight there stands alone;
// otherwise the sign of the denominator (2 without a divide).
uint32_t FogAmountOn(const PixelState& s, uint32_t z, int& side) {
    float screen = static_cast<float>(z) / 16777215.0f;
    float eyeDepth;
    if (s.fogType & 8) {  // orthographic: linear in screen depth
        eyeDepth = s.fogA * screen;
        side = 2;
    } else {
        float denominator = s.fogB - screen;
        eyeDepth = denominator != 0.0f ? s.fogA / denominator : 0.0f;
        side = denominator > 0.0f ? 1 : denominator < 0.0f ? -1 : 0;
    }
    float distance = eyeDepth - s.fogC;
    float fog = 0.0f;
    switch (s.fogType & 7) {
        case 2:  // linear
            fog = distance;
            break;
        case 4:  // exponential
            fog = 1.0f - std::exp2(-8.0f * std::max(distance, 0.0f));
            break;
        case 5:  // exponential squared
            fog = 1.0f - std::exp2(-8.0f * distance * distance);
            if (distance < 0.0f)
                fog = 0.0f;
            break;
        case 6:  // reverse exponential
            fog = std::exp2(-8.0f * (1.0f - std::clamp(distance, 0.0f, 1.0f)));
            break;
        case 7:  // reverse exponential squared
        {
            float r = 1.0f - std::clamp(distance, 0.0f, 1.0f);
            fog = std::exp2(-8.0f * r * r);
            break;
        }
        default:
            break;
    }
    if (!std::isfinite(fog)) {
        fog = 0.0f;
        side = 0;
    }
    return static_cast<uint32_t>(std::clamp(fog, 0.0f, 1.0f) * 256.0f);
}

}  // namespace

uint32_t FogAmount(const PixelState& s, uint32_t z) {
    int side = 0;
    return FogAmountOn(s, z, side);
}

uint32_t FogAmount(const PixelState& s, uint32_t z, int& side) {
    return FogAmountOn(s, z, side);
}

// A thread's ranges of depth of one weight for one fog setting, sorted and
// apart. Two ranges of one weight and side would have only that weight
// between them, so they are one: there are at most 257 weights on each of
// three sides.
struct FogWeights::Ranges {
    struct Range {
        uint32_t low, high;
        uint16_t amount;
        int8_t side;
    };
    static constexpr int kMost = 257 * 3;
    uint32_t key[4] = {};  // the fog type and the bits of a, b and c
    bool used = false;
    uint64_t generation = 0;  // the thread's count of settings taken in when this one was
    int count = 0;
    Range range[kMost];
};

namespace {

// The ranges of the last few fog settings a thread used, replaced in turn.
struct ThreadFogRanges {
    static constexpr int kSettings = 4;
    FogWeights::Ranges settings[kSettings];
    int next = 0;
    uint64_t generations = 0;
};

FogWeights::Ranges& FogRangesOf(const PixelState& s) {
    thread_local std::unique_ptr<ThreadFogRanges> kept;
    if (kept == nullptr) {
        kept = std::make_unique<ThreadFogRanges>();
    }
    const uint32_t key[4] = {s.fogType, std::bit_cast<uint32_t>(s.fogA),
                             std::bit_cast<uint32_t>(s.fogB), std::bit_cast<uint32_t>(s.fogC)};
    for (FogWeights::Ranges& r : kept->settings) {
        if (r.used && std::equal(key, key + 4, r.key)) {
            return r;
        }
    }
    FogWeights::Ranges& r = kept->settings[kept->next];
    kept->next = (kept->next + 1) % ThreadFogRanges::kSettings;
    std::copy(key, key + 4, r.key);
    r.used = true;
    r.count = 0;
    r.generation = ++kept->generations;
    return r;
}

}  // namespace

uint32_t FogWeights::Extend(uint32_t z) {
    if (ranges_ == nullptr || ranges_->generation != generation_) {
        ranges_ = &FogRangesOf(state_);
        generation_ = ranges_->generation;
    }
    Ranges& r = *ranges_;
    Ranges::Range* const first = r.range;
    Ranges::Range* const end = r.range + r.count;
    // The first range above z, and the one before it (which may hold z).
    Ranges::Range* next = std::upper_bound(
        first, end, z, [](uint32_t v, const Ranges::Range& range) { return v < range.low; });
    Ranges::Range* previous = next == first ? nullptr : next - 1;
    if (previous != nullptr && z <= previous->high) {
        low_ = previous->low;
        high_ = previous->high;
        amount_ = previous->amount;
        return amount_;
    }
    int side = 0;
    const uint32_t amount = FogAmountOn(state_, z, side);
    amount_ = amount;
    low_ = z;
    high_ = z;
    if (side == 0) {
        return amount;  // a lone depth
    }
    const bool joinsPrevious =
        previous != nullptr && previous->side == side && previous->amount == amount;
    const bool joinsNext = next != end && next->side == side && next->amount == amount;
    Ranges::Range* joined = nullptr;
    if (joinsPrevious && joinsNext) {
        previous->high = next->high;
        std::copy(next + 1, end, next);
        --r.count;
        joined = previous;
    } else if (joinsPrevious) {
        previous->high = z;
        joined = previous;
    } else if (joinsNext) {
        next->low = z;
        joined = next;
    } else if (r.count < Ranges::kMost) {
        std::copy_backward(next, end, end + 1);
        *next = Ranges::Range{z, z, static_cast<uint16_t>(amount), static_cast<int8_t>(side)};
        ++r.count;
        joined = next;
    }
    if (joined != nullptr) {
        low_ = joined->low;
        high_ = joined->high;
    }
    return amount;
}

Rgba WrittenColour(const PixelState& s, Rgba old, Rgba colour) {
    Rgba out = old;
    if (s.colourUpdate) {
        out.r = colour.r;
        out.g = colour.g;
        out.b = colour.b;
    }
    if (s.alphaUpdate) {
        out.a = colour.a;
    }
    if (s.pixelFormat == 2) {  // RGB565: the anti-aliased mode keeps 5/6/5 bits
        out.r = static_cast<uint8_t>((out.r >> 3) << 3 | out.r >> 5);
        out.g = static_cast<uint8_t>((out.g >> 2) << 2 | out.g >> 6);
        out.b = static_cast<uint8_t>((out.b >> 3) << 3 | out.b >> 5);
    } else if (s.pixelFormat == 1) {  // RGBA6
        out.r = static_cast<uint8_t>((out.r >> 2) << 2 | out.r >> 6);
        out.g = static_cast<uint8_t>((out.g >> 2) << 2 | out.g >> 6);
        out.b = static_cast<uint8_t>((out.b >> 2) << 2 | out.b >> 6);
        out.a = static_cast<uint8_t>((out.a >> 2) << 2 | out.a >> 6);
    }
    return out;
}

void WrittenColourSpan(const PixelState& s, const Rgba* old, Rgba* colour, int count) {
    if (!(s.colourUpdate && s.alphaUpdate && s.pixelFormat == 2) ||
        std::endian::native != std::endian::little) {
        for (int i = 0; i < count; ++i) {
            colour[i] = WrittenColour(s, old[i], colour[i]);
        }
        return;
    }
    // RGB565 with every component written: each byte keeps its top five
    // (green six) bits and repeats their highest below them, the word's
    // bytes r, g, b, a from the lowest.
    static_assert(sizeof(Rgba) == 4, "a pixel is one 32-bit word");
    int i = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFFF8FCF8u));
    const __m128i redBlue = _mm_set1_epi32(0x00070007), green = _mm_set1_epi32(0x00000300);
    for (; i + 4 <= count; i += 4) {
        const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
        const __m128i low = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(word, 5), redBlue),
                                         _mm_and_si128(_mm_srli_epi32(word, 6), green));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + i),
                         _mm_or_si128(_mm_and_si128(word, keep), low));
    }
#endif
    for (; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, static_cast<const void*>(colour + i), 4);
        word = (word & 0xFFF8FCF8u) | ((word >> 5) & 0x00070007u) | ((word >> 6) & 0x00000300u);
        std::memcpy(static_cast<void*>(colour + i), &word, 4);
    }
}

void WriteColour(const PixelState& s, Efb& efb, int x, int y, Rgba colour) {
    efb.setColour(x, y, WrittenColour(s, efb.colour(x, y), colour));
}

}  // namespace gx
