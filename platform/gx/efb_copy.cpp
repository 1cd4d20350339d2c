#include "gx/efb_copy.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gx/efb_copy_lines.h"
#include "gx/gx_regs.h"
#include "gx/raster_workers.h"
#include "gx/span_switches.h"
#include "gx/texture_decoder.h"
#include "gx/vector_level.h"

namespace gx {

Yuv RgbToYuv(uint8_t r, uint8_t g, uint8_t b) {
    int y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
    return Yuv{static_cast<uint8_t>(std::clamp(y, 0, 255)),
               static_cast<uint8_t>(std::clamp(u, 0, 255)),
               static_cast<uint8_t>(std::clamp(v, 0, 255))};
}

Rgba YuvToRgb(uint8_t y, uint8_t u, uint8_t v) {
    int c = y - 16, d = u - 128, e = v - 128;
    int r = (298 * c + 409 * e + 128) >> 8;
    int g = (298 * c - 100 * d - 208 * e + 128) >> 8;
    int b = (298 * c + 516 * d + 128) >> 8;
    return Rgba{static_cast<uint8_t>(std::clamp(r, 0, 255)),
                static_cast<uint8_t>(std::clamp(g, 0, 255)),
                static_cast<uint8_t>(std::clamp(b, 0, 255)), 255};
}

CopyCommand DecodeCopyCommand(uint32_t v) {
    CopyCommand c;
    c.clampTop = Bits(v, 0, 1);
    c.clampBottom = Bits(v, 1, 1);
    c.format = static_cast<uint8_t>(Bits(v, 2, 7));
    c.gamma = static_cast<uint8_t>(Bits(v, 9, 2));
    c.clear = Bits(v, 11, 1);
    c.halve = Bits(v, 12, 1);
    c.display = Bits(v, 13, 1);
    c.verticalFilter = Bits(v, 14, 1);
    return c;
}

uint32_t EncodeCopyCommand(const CopyCommand& c) {
    return uint32_t{c.clampTop} | uint32_t{c.clampBottom} << 1 | uint32_t{c.format & 0x7Fu} << 2 |
           uint32_t{c.gamma & 3u} << 9 | uint32_t{c.clear} << 11 | uint32_t{c.halve} << 12 |
           uint32_t{c.display} << 13 | uint32_t{c.verticalFilter} << 14;
}

uint32_t DisplayCopyLines(uint32_t sourceHeight, uint32_t yScale) {
    if (yScale == 0) {
        return sourceHeight;
    }
    // Lines step through the source by yScale / 256.
    uint32_t lines = ((sourceHeight - 1) * 256u) / yScale + 1;
    return std::min(lines, 1024u);
}

// Four columns inside the frame buffer at a time: each tap's pixels from
// its two planes by parity, two taps' 16-bit components weighed and summed
// into 32 bits at once (integer sums, so the order does not change them).
uint32_t ResolveFours(const ResolveTaps& taps, int left, uint32_t first, uint32_t end, Rgba* out) {
    uint32_t x = first;
#if defined(__SSE2__)
    __m128i weights[4];
    for (int pair = 0; pair < 4; ++pair) {
        const uint32_t low = taps.weights[2 * pair],
                       high = pair < 3 ? taps.weights[2 * pair + 1] : 0u;
        weights[pair] = _mm_set1_epi32(static_cast<int>(low | high << 16));
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= end; x += 4) {
        const int column = left + static_cast<int>(x);
        // Lanes whose column is even.
        const __m128i even =
            (column & 1) == 0 ? _mm_setr_epi32(-1, 0, -1, 0) : _mm_setr_epi32(0, -1, 0, -1);
        __m128i words[2][8];  // [pixels 0-1 or 2-3][tap], 16-bit components
        for (int i = 0; i < 7; ++i) {
            const __m128i a =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.planes[i][0] + column));
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.planes[i][1] + column));
            const __m128i v = _mm_or_si128(_mm_and_si128(even, a), _mm_andnot_si128(even, b));
            words[0][i] = _mm_unpacklo_epi8(v, zero);
            words[1][i] = _mm_unpackhi_epi8(v, zero);
        }
        words[0][7] = words[1][7] = zero;
        __m128i sums[4] = {zero, zero, zero, zero};  // by pixel, r g b a
        for (int half = 0; half < 2; ++half) {
            for (int pair = 0; pair < 4; ++pair) {
                const __m128i u = words[half][2 * pair], w = words[half][2 * pair + 1];
                sums[2 * half] = _mm_add_epi32(
                    sums[2 * half], _mm_madd_epi16(_mm_unpacklo_epi16(u, w), weights[pair]));
                sums[2 * half + 1] = _mm_add_epi32(
                    sums[2 * half + 1], _mm_madd_epi16(_mm_unpackhi_epi16(u, w), weights[pair]));
            }
        }
        // Over 64, at most 255 (the sums stay far below 2^15 after the
        // shift, so the signed pack keeps them).
        const __m128i front =
            _mm_packs_epi32(_mm_srli_epi32(sums[0], 6), _mm_srli_epi32(sums[1], 6));
        const __m128i back =
            _mm_packs_epi32(_mm_srli_epi32(sums[2], 6), _mm_srli_epi32(sums[3], 6));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_packus_epi16(front, back), opaque));
    }
#else
    static_cast<void>(taps);
    static_cast<void>(left);
    static_cast<void>(end);
    static_cast<void>(out);
#endif
    return x;
}

namespace {

uint8_t ApplyGamma(uint8_t value, uint8_t gamma) {
    if (gamma == 0) {
        return value;
    }
    float exponent = gamma == 1 ? 1.0f / 1.7f : 1.0f / 2.2f;
    float out = std::pow(static_cast<float>(value) / 255.0f, exponent) * 255.0f + 0.5f;
    return static_cast<uint8_t>(std::clamp(out, 0.0f, 255.0f));
}

// The widest copy source (the width field has ten bits).
constexpr uint32_t kMaxCopyWidth = 1024;

// `count` pixels of three lines mixed with their weights, divided by 64 and
// cut to 255 (alpha is mixed too and unused).
void FilterRows(const Rgba* above, const Rgba* row, const Rgba* below, uint32_t count,
                const uint32_t weights[3], Rgba* out) {
    uint32_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: (above, row) pairs through one multiply-add,
    // below through a second; the weights are at most 189, so every sum
    // fits in 32 bits and the result in 16.
    const __m128i w01 = _mm_set1_epi32(static_cast<int>(weights[0] | weights[1] << 16));
    const __m128i w2 = _mm_set1_epi32(static_cast<int>(weights[2]));
    const __m128i zero = _mm_setzero_si128();
    auto mix = [&](__m128i a, __m128i m, __m128i d) {
        __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, m), w01),
                                    _mm_madd_epi16(_mm_unpacklo_epi16(d, zero), w2));
        return _mm_srli_epi32(sum, 6);
    };
    for (; x + 4 <= count; x += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
        __m128i mLow = _mm_unpacklo_epi8(m, zero), mHigh = _mm_unpackhi_epi8(m, zero);
        __m128i dLow = _mm_unpacklo_epi8(d, zero), dHigh = _mm_unpackhi_epi8(d, zero);
        __m128i p0 = mix(aLow, mLow, dLow);
        __m128i p1 = mix(_mm_srli_si128(aLow, 8), _mm_srli_si128(mLow, 8), _mm_srli_si128(dLow, 8));
        __m128i p2 = mix(aHigh, mHigh, dHigh);
        __m128i p3 =
            mix(_mm_srli_si128(aHigh, 8), _mm_srli_si128(mHigh, 8), _mm_srli_si128(dHigh, 8));
        __m128i low = _mm_packs_epi32(p0, p1);
        __m128i high = _mm_packs_epi32(p2, p3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) {
        auto mix = [&](uint32_t a, uint32_t m, uint32_t d) {
            return static_cast<uint8_t>(
                std::min((a * weights[0] + m * weights[1] + d * weights[2]) >> 6, 255u));
        };
        out[x] = Rgba{mix(above[x].r, row[x].r, below[x].r), mix(above[x].g, row[x].g, below[x].g),
                      mix(above[x].b, row[x].b, below[x].b), mix(above[x].a, row[x].a, below[x].a)};
    }
}

inline uint8_t Clamp8(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Converts `pairs` pixel pairs into Y0 U Y1 V with RgbToYuv's arithmetic;
// the last pair repeats its first pixel when `width` is odd.
void ConvertLine(const Rgba* line, uint32_t width, uint32_t pairs, uint8_t* out) {
    uint32_t n = UseAvx2() ? ConvertPairsAvx2(line, width, pairs, out) : 0;
#if defined(__SSE2__)
    // Eight pixels at a time in 16-bit lanes. Luma's sum stays below 65,536
    // and the chroma sums inside ±28,688, so 16-bit lanes hold them exactly,
    // and the results need no clamping (Y 16-235, U and V 16-240).
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i round = _mm_set1_epi16(128);
    auto planes = [&](__m128i low, __m128i high, int shift) {
        __m128i a = _mm_and_si128(_mm_srli_epi32(low, shift), byteMask);
        __m128i b = _mm_and_si128(_mm_srli_epi32(high, shift), byteMask);
        return _mm_packs_epi32(a, b);
    };
    auto weigh = [&](__m128i r, __m128i g, __m128i b, int16_t wr, int16_t wg, int16_t wb) {
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(wr)),
                                    _mm_mullo_epi16(g, _mm_set1_epi16(wg)));
        return _mm_add_epi16(_mm_add_epi16(sum, _mm_mullo_epi16(b, _mm_set1_epi16(wb))), round);
    };
    // The average of each pair's two values, rounding up, in 32-bit lanes.
    auto pairAverage = [&](__m128i v) {
        __m128i even = _mm_and_si128(v, _mm_set1_epi32(0xFFFF));
        __m128i odd = _mm_srli_epi32(v, 16);
        return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(1)), 1);
    };
    for (; n + 4 <= pairs && 2 * n + 8 <= width; n += 4) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * n));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * n + 4));
        __m128i r = planes(low, high, 0), g = planes(low, high, 8), b = planes(low, high, 16);
        __m128i y =
            _mm_add_epi16(_mm_srli_epi16(weigh(r, g, b, 66, 129, 25), 8), _mm_set1_epi16(16));
        __m128i u = _mm_add_epi16(_mm_srai_epi16(weigh(r, g, b, -38, -74, 112), 8), round);
        __m128i v = _mm_add_epi16(_mm_srai_epi16(weigh(r, g, b, 112, -94, -18), 8), round);
        __m128i packed = _mm_or_si128(
            y, _mm_or_si128(_mm_slli_epi32(pairAverage(u), 8), _mm_slli_epi32(pairAverage(v), 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * n), packed);
    }
#endif
    for (; n < pairs; ++n) {
        const Rgba& p0 = line[2 * n];
        const Rgba& p1 = 2 * n + 1 < width ? line[2 * n + 1] : p0;
        int32_t y0 = ((66 * p0.r + 129 * p0.g + 25 * p0.b + 128) >> 8) + 16;
        int32_t y1 = ((66 * p1.r + 129 * p1.g + 25 * p1.b + 128) >> 8) + 16;
        int32_t u0 = Clamp8(((-38 * p0.r - 74 * p0.g + 112 * p0.b + 128) >> 8) + 128);
        int32_t u1 = Clamp8(((-38 * p1.r - 74 * p1.g + 112 * p1.b + 128) >> 8) + 128);
        int32_t v0 = Clamp8(((112 * p0.r - 94 * p0.g - 18 * p0.b + 128) >> 8) + 128);
        int32_t v1 = Clamp8(((112 * p1.r - 94 * p1.g - 18 * p1.b + 128) >> 8) + 128);
        out[4 * n] = Clamp8(y0);
        out[4 * n + 1] = static_cast<uint8_t>((u0 + u1 + 1) / 2);
        out[4 * n + 2] = Clamp8(y1);
        out[4 * n + 3] = static_cast<uint8_t>((v0 + v1 + 1) / 2);
    }
}

// One line of the source, filtered and gamma-corrected, as RGBA pixels
// (alpha unused). The seven vertical taps fall on three lines (y - 1 twice,
// y three times, y + 1 twice), so each line's taps are folded into one
// weight: integer sums are exact in any order, so this is the same as
// summing the taps.
class CopyLine {
public:
    CopyLine(const GpuState& s, const Efb& efb, const CopyCommand& c) : efb_(efb), c_(c) {
        const CopyState& copy = s.copy;
        top_ = copy.sourceTop;
        bottom_ = copy.sourceTop + copy.sourceHeight - 1;
        left_ = copy.sourceLeft;
        width_ = std::min<uint32_t>(copy.sourceWidth, kMaxCopyWidth);
        // Columns right of the frame buffer repeat its last one; those
        // before are read straight (the left edge is never negative).
        inEnd_ =
            static_cast<uint32_t>(std::clamp(Efb::kWidth - left_, 0, static_cast<int>(width_)));
        const uint8_t* f = copy.verticalFilter;
        weights_[0] = uint32_t{f[0]} + f[1];
        weights_[1] = uint32_t{f[2]} + f[3] + f[4];
        weights_[2] = uint32_t{f[5]} + f[6];
        totalWeight_ = weights_[0] + weights_[1] + weights_[2];
        gamma_ = c.gamma != 0;
        sampled_ = s.antiAlias && efb.hasSamples();
        if (sampled_) {
            for (int p = 0; p < 4; ++p) {
                // Each pixel's samples from top to bottom.
                int order[3] = {0, 1, 2};
                std::stable_sort(order, order + 3, [&](int a, int b) {
                    return copy.samplePattern[p * 3 + a][1] < copy.samplePattern[p * 3 + b][1];
                });
                std::copy(order, order + 3, sampleOrder_[p]);
            }
            std::copy(f, f + 7, taps_);
        }
        for (uint32_t v = 0; v < 256; ++v) {
            gammaTable_[v] = ApplyGamma(static_cast<uint8_t>(v), c.gamma);
        }
    }

    // The pixels of source line y: the frame buffer's own line when nothing
    // changes them, else `scratch` (kMaxCopyWidth + 1 pixels) filled.
    const Rgba* Build(int y, Rgba* scratch) const {
        if (sampled_) {
            return Finish(Resolve(y, scratch));
        }
        const Rgba* above = efb_.colourRow(Row(y - 1));
        const Rgba* row = efb_.colourRow(Row(y));
        const Rgba* below = efb_.colourRow(Row(y + 1));
        bool filter = c_.verticalFilter && totalWeight_ != 0;
        if (c_.verticalFilter && totalWeight_ == 0) {
            // No weight at all: black.
            std::fill(scratch, scratch + width_, Rgba{0, 0, 0, 0});
            return Finish(scratch);
        }
        if (!filter && !gamma_ && inEnd_ == width_) {
            return row + left_;
        }
        if (filter) {
            FilterRows(above + left_, row + left_, below + left_, inEnd_, weights_, scratch);
        } else {
            std::copy(row + left_, row + left_ + inEnd_, scratch);
        }
        // Columns right of the frame buffer repeat its last column.
        if (inEnd_ < width_) {
            constexpr int kLast = Efb::kWidth - 1;
            Rgba edge = row[kLast];
            if (filter) {
                FilterRows(above + kLast, row + kLast, below + kLast, 1, weights_, &edge);
            }
            std::fill(scratch + inEnd_, scratch + width_, edge);
        }
        return Finish(scratch);
    }

private:
    // The anti-aliased format: the seven taps fall on samples, the two
    // lowest of the line above, the line's three from top to bottom and the
    // two highest of the line below.
    Rgba* Resolve(int y, Rgba* line) const {
        const int rows[3] = {Row(y - 1), Row(y), Row(y + 1)};
        // Tap i reads line rows[kTapLine[i]] at the sample of rank
        // kTapRank[i] from the top, whose plane goes by the column's parity.
        static constexpr int kTapLine[7] = {0, 0, 1, 1, 1, 2, 2};
        static constexpr int kTapRank[7] = {1, 2, 0, 1, 2, 0, 1};
        ResolveTaps taps;
        for (int i = 0; i < 7; ++i) {
            const int row = rows[kTapLine[i]];
            for (int parity = 0; parity < 2; ++parity) {
                const int sample = sampleOrder_[parity + 2 * (row & 1)][kTapRank[i]];
                taps.planes[i][parity] =
                    sample == 0 ? efb_.colourRow(row) : efb_.sampleColourRow(sample, row);
            }
            taps.weights[i] = taps_[i];
        }
        // The columns inside the frame buffer eight or four at a time, the
        // rest (and those past its right edge) one at a time.
        uint32_t x = 0;
        if (UseAvx2()) {
            x = ResolveEightsAvx2(taps, left_, x, inEnd_, line);
        }
        x = ResolveFours(taps, left_, x, inEnd_, line);
        for (; x < width_; ++x) {
            const int column = std::min(left_ + static_cast<int>(x), Efb::kWidth - 1);
            uint32_t sum[3] = {0, 0, 0};
            for (int i = 0; i < 7; ++i) {
                const Rgba p = taps.planes[i][column & 1][column];
                sum[0] += p.r * uint32_t{taps_[i]};
                sum[1] += p.g * uint32_t{taps_[i]};
                sum[2] += p.b * uint32_t{taps_[i]};
            }
            auto out = [](uint32_t v) { return static_cast<uint8_t>(std::min(v >> 6, 255u)); };
            line[x] = Rgba{out(sum[0]), out(sum[1]), out(sum[2]), 255};
        }
        return line;
    }

    const Rgba* Finish(Rgba* line) const {
        if (gamma_) {
            for (uint32_t x = 0; x < width_; ++x) {
                line[x] = Rgba{gammaTable_[line[x].r], gammaTable_[line[x].g],
                               gammaTable_[line[x].b], line[x].a};
            }
        }
        return line;
    }

    // Lines beyond the source rectangle repeat its edge when clamped, else
    // read the neighbouring frame-buffer lines.
    int Row(int row) const {
        if (row < top_ && c_.clampTop)
            row = top_;
        if (row > bottom_ && c_.clampBottom)
            row = bottom_;
        return std::clamp(row, 0, Efb::kHeight - 1);
    }

    const Efb& efb_;
    const CopyCommand& c_;
    int top_ = 0, bottom_ = 0, left_ = 0;
    uint32_t width_ = 0, inEnd_ = 0;
    uint32_t weights_[3] = {};
    uint32_t totalWeight_ = 0;
    bool gamma_ = false;
    uint8_t gammaTable_[256] = {};
    bool sampled_ = false;
    int sampleOrder_[4][3] = {};
    uint8_t taps_[7] = {};
};

// The lines of a display copy, each built from the frame buffer and written
// to its own place in the external frame buffer: the raster threads take a
// stretch of them each.
struct DisplayLines {
    const CopyLine* source = nullptr;
    const CopyState* copy = nullptr;
    uint8_t* destination = nullptr;
    uint32_t stride = 0;
    uint32_t width = 0;
    const uint32_t* fits = nullptr;  // pairs written on each line
    uint32_t lines = 0;

    void Run(uint32_t first, uint32_t end) const {
        Rgba scratch[kMaxCopyWidth + 1];
        for (uint32_t line = first; line < end; ++line) {
            const uint32_t fit = fits[line];
            if (fit == 0) {
                continue;
            }
            const int sourceY = copy->sourceTop + static_cast<int>(line * copy->yScale / 256u);
            const Rgba* pixels = source->Build(sourceY, scratch);
            ConvertLine(pixels, std::min(width, 2 * fit), fit, destination + size_t{line} * stride);
        }
    }
};

// Fewer lines than this are not worth waking the raster threads for.
constexpr uint32_t kParallelCopyLines = 64;

uint32_t DisplayCopy(const GpuState& s, const Efb& efb, const AddressMap& memory,
                     const CopyCommand& c, bool fill) {
    const CopyState& copy = s.copy;
    MemorySpan span = memory.Resolve24(copy.destination);
    if (!span.valid()) {
        return 0;
    }
    uint32_t width = copy.sourceWidth;
    uint32_t stride = uint32_t{copy.destinationWidth} * 2;
    uint32_t lines = DisplayCopyLines(copy.sourceHeight, copy.yScale);
    // Pixel pairs per line: as many as the width has, cut to the stride.
    uint32_t pairs = (width + 1) / 2;
    pairs = std::min(pairs, stride >= 4 ? (stride - 4) / 4 + 1 : 0u);
    pairs = std::min(pairs, kMaxCopyWidth / 2);
    if (pairs == 0) {
        return 0;
    }
    // Pairs that fit the destination's memory on each line; a line cut
    // short ends the copy's writes there.
    std::vector<uint32_t> fits(lines);
    uint32_t written = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        size_t rowOffset = size_t{line} * stride;
        uint32_t fit = pairs;
        if (rowOffset + 4 > span.size) {
            fit = 0;
        } else {
            fit =
                static_cast<uint32_t>(std::min<size_t>(pairs, (span.size - rowOffset - 4) / 4 + 1));
        }
        if (fit < pairs) {
            memory.NoteShortRead("display copy destination");
        }
        fits[line] = fit;
        written += 4 * fit;
    }
    if (!fill) {
        return written;
    }
    CopyLine source(s, efb, c);
    DisplayLines work{&source, &copy, span.data, stride, width, fits.data(), lines};
    RasterWorkers* workers = lines >= kParallelCopyLines ? AcquireRasterWorkers() : nullptr;
    if (workers == nullptr) {
        work.Run(0, lines);
        return written;
    }
    RasterTask task;
    task.context = &work;
    task.run = [](void* context, int index, int count) {
        const auto& lines = *static_cast<const DisplayLines*>(context);
        const uint64_t total = lines.lines;
        lines.Run(static_cast<uint32_t>(total * static_cast<uint64_t>(index) / count),
                  static_cast<uint32_t>(total * static_cast<uint64_t>(index + 1) / count));
    };
    workers->RunOnEach(task);
    ReleaseRasterWorkers();
    return written;
}

// RgbToYuv's y alone.
inline uint8_t Luma(const Rgba& c) {
    const int y = ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16;
    return static_cast<uint8_t>(std::clamp(y, 0, 255));
}

}  // namespace

namespace {

// StoreTexel with the format's tile shape and the tiles across the image
// already known (a copy looks them up once, not once a texel).
[[gnu::always_inline]] inline void StoreTiledTexel(uint8_t* image, size_t size, uint32_t format,
                                                   const TileShape& tile, uint32_t across,
                                                   uint32_t x, uint32_t y, Rgba c, uint32_t depth) {
    size_t base = (size_t{y / tile.height} * across + x / tile.width) * tile.bytes;
    uint32_t i = (y % tile.height) * tile.width + x % tile.width;
    auto put = [&](size_t offset, uint8_t value) {
        if (offset < size)
            image[offset] = value;
    };
    auto put16 = [&](size_t offset, uint16_t value) {
        put(offset, static_cast<uint8_t>(value >> 8));
        put(offset + 1, static_cast<uint8_t>(value));
    };
    auto putNibble = [&](uint8_t value) {
        size_t offset = base + i / 2;
        if (offset >= size)
            return;
        uint8_t old = image[offset];
        image[offset] = i & 1 ? static_cast<uint8_t>((old & 0xF0) | (value >> 4))
                              : static_cast<uint8_t>((old & 0x0F) | (value & 0xF0));
    };
    switch (format) {
        case 0x0:  // I4
            putNibble(Luma(c));
            break;
        case 0x20:  // R4
            putNibble(c.r);
            break;
        case 0x1:  // I8
            put(base + i, Luma(c));
            break;
        case 0x27:
            put(base + i, c.a);
            break;
        case 0x28:
            put(base + i, c.r);
            break;
        case 0x29:
            put(base + i, c.g);
            break;
        case 0x2A:
            put(base + i, c.b);
            break;
        case 0x2:  // IA4
            put(base + i, static_cast<uint8_t>((c.a & 0xF0) | Luma(c) >> 4));
            break;
        case 0x22:
            put(base + i, static_cast<uint8_t>((c.a & 0xF0) | c.r >> 4));
            break;
        case 0x3:  // IA8
            put16(base + 2 * i, static_cast<uint16_t>(c.a << 8 | Luma(c)));
            break;
        case 0x23:
            put16(base + 2 * i, static_cast<uint16_t>(c.a << 8 | c.r));
            break;
        case 0x2B:
            put16(base + 2 * i, static_cast<uint16_t>(c.r << 8 | c.g));
            break;
        case 0x2C:
            put16(base + 2 * i, static_cast<uint16_t>(c.g << 8 | c.b));
            break;
        case 0x4:
            put16(base + 2 * i,
                  static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
            break;
        case 0x5:
            if (c.a >= 224) {
                put16(base + 2 * i, static_cast<uint16_t>(0x8000 | (c.r >> 3) << 10 |
                                                          (c.g >> 3) << 5 | c.b >> 3));
            } else {
                put16(base + 2 * i, static_cast<uint16_t>((c.a >> 5) << 12 | (c.r >> 4) << 8 |
                                                          (c.g >> 4) << 4 | c.b >> 4));
            }
            break;
        case 0x6:
            put(base + 2 * i, c.a);
            put(base + 2 * i + 1, c.r);
            put(base + 32 + 2 * i, c.g);
            put(base + 32 + 2 * i + 1, c.b);
            break;
        case 0x16:  // Z24X8: X, Z high in the first half; Z middle, Z low in the second
            put(base + 2 * i, 0xFF);
            put(base + 2 * i + 1, static_cast<uint8_t>(depth >> 16));
            put(base + 32 + 2 * i, static_cast<uint8_t>(depth >> 8));
            put(base + 32 + 2 * i + 1, static_cast<uint8_t>(depth));
            break;
        case 0x11:  // Z8
            put(base + i, static_cast<uint8_t>(depth >> 16));
            break;
        case 0x13:  // Z16
            put16(base + 2 * i, static_cast<uint16_t>(depth >> 8));
            break;
        default:
            break;
    }
}

}  // namespace

void StoreTexel(uint8_t* image, size_t size, uint32_t format, uint32_t width, uint32_t x,
                uint32_t y, Rgba c, uint32_t depth) {
    TileShape tile = TileShapeOf(format);
    if (tile.bytes == 0) {
        return;
    }
    StoreTiledTexel(image, size, format, tile, (width + tile.width - 1) / tile.width, x, y, c,
                    depth);
}

namespace {

// A pixel of the anti-aliased format as one value: each component, and the
// depth, the mean of the three samples' rounded to the nearest.
void ResolvePixel(const Efb& efb, int x, int y, Rgba& colour, uint32_t& depth) {
    uint32_t sum[4] = {0, 0, 0, 0};
    uint64_t depthSum = 0;
    for (int sample = 0; sample < Efb::kSamples; ++sample) {
        const Rgba p = efb.sampleColour(sample, x, y);
        sum[0] += p.r;
        sum[1] += p.g;
        sum[2] += p.b;
        sum[3] += p.a;
        depthSum += efb.sampleDepth(sample, x, y);
    }
    auto mean = [](uint32_t v) { return static_cast<uint8_t>((v + 1) / Efb::kSamples); };
    colour = Rgba{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])};
    depth = static_cast<uint32_t>((depthSum + 1) / Efb::kSamples);
}

// Texture copies and clears go the general way (for tests and benchmarks
// that compare it with the line loops).
std::atomic<bool> texelByTexel{false};
std::atomic<bool> sse2Clears{false};

// The line loops of the usual copy formats: a line of source pixels goes
// into the texels of its whole tiles at once, each format's bytes packed a
// tile row at a time with StoreTiledTexel's arithmetic.
#if defined(__SSE2__)
constexpr bool kLineLoops = true;
#else
constexpr bool kLineLoops = false;
#endif

// Whether a format has a line loop.
constexpr bool HasLineLoop(uint32_t format) {
    return kLineLoops && (format == 0x0 || format == 0x1 || format == 0x4 || format == 0x5 ||
                          format == 0x6 || format == 0x28);
}

#if defined(__SSE2__)
// Each pixel's component at `shift` in its 32-bit lane.
inline __m128i Component(__m128i pixels, int shift) {
    return _mm_and_si128(_mm_srli_epi32(pixels, shift), _mm_set1_epi32(0xFF));
}

// Luma of eight pixels in 16-bit lanes: the sum stays below 65,536 and the
// result inside 16-235, so the lanes hold it exactly and it needs no clamp.
inline __m128i Luma8(__m128i low, __m128i high) {
    const __m128i r = _mm_packs_epi32(Component(low, 0), Component(high, 0));
    const __m128i g = _mm_packs_epi32(Component(low, 8), Component(high, 8));
    const __m128i b = _mm_packs_epi32(Component(low, 16), Component(high, 16));
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)),
                                _mm_mullo_epi16(g, _mm_set1_epi16(129)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(b, _mm_set1_epi16(25)));
    sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
    return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
}

// Four 16-bit values (the low halves of 32-bit lanes) in the texture's
// big-endian order, in the low eight bytes.
inline __m128i BigEndian16(__m128i values) {
    const __m128i swapped =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(values, 8), _mm_set1_epi32(0xFF)),
                     _mm_slli_epi32(_mm_and_si128(values, _mm_set1_epi32(0xFF)), 8));
    // Sign-extended, so that the saturating pack keeps all sixteen bits.
    const __m128i extended = _mm_srai_epi32(_mm_slli_epi32(swapped, 16), 16);
    return _mm_packs_epi32(extended, extended);
}

// `tiles` whole tiles of one line of texels, from `line` (alpha ORed with
// `alpha`) into `out`, the first tile's bytes, at the line's row `row`
// within its tiles.
template <uint32_t kFormat>
void EncodeLine(const Rgba* line, uint32_t tiles, uint8_t* out, uint32_t row, uint32_t alpha) {
    static_assert(HasLineLoop(kFormat));
    constexpr TileShape kTile = TileShapeOf(kFormat);
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(alpha));
    const auto load = [&](uint32_t x) {
        return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)), alphaBits);
    };
    const auto store8 = [](uint8_t* at, __m128i v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v);
    };
    for (uint32_t t = 0; t < tiles; ++t) {
        uint8_t* tile = out + size_t{t} * kTile.bytes;
        const uint32_t x = t * kTile.width;
        if constexpr (kFormat == 0x6) {
            // AR pairs into the first half, GB pairs into the second: each
            // pixel turned to A R G B, its two words sorted apart.
            __m128i v = load(x);
            v = _mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 24));
            v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 2, 0));
            v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 1, 2, 0));
            v = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));
            store8(tile + 8 * row, v);
            store8(tile + 32 + 8 * row, _mm_unpackhi_epi64(v, v));
        } else if constexpr (kFormat == 0x1) {
            const __m128i y = Luma8(load(x), load(x + 4));
            store8(tile + 8 * row, _mm_packus_epi16(y, y));
        } else if constexpr (kFormat == 0x0) {
            // Two texels a byte, the first in the high nibble.
            const __m128i y = Luma8(load(x), load(x + 4));
            const __m128i pairs =
                _mm_or_si128(_mm_and_si128(y, _mm_set1_epi32(0xF0)),
                             _mm_and_si128(_mm_srli_epi32(y, 20), _mm_set1_epi32(0x0F)));
            const __m128i packed = _mm_packs_epi32(pairs, pairs);
            const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
            std::memcpy(tile + 4 * row, &bytes, 4);
        } else if constexpr (kFormat == 0x28) {
            const __m128i r = _mm_packs_epi32(Component(load(x), 0), Component(load(x + 4), 0));
            store8(tile + 8 * row, _mm_packus_epi16(r, r));
        } else if constexpr (kFormat == 0x4) {
            const __m128i v = load(x);
            const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF8)), 8);
            const __m128i g = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xFC00)), 5);
            const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 19), _mm_set1_epi32(0x1F));
            store8(tile + 8 * row, BigEndian16(_mm_or_si128(_mm_or_si128(r, g), b)));
        } else if constexpr (kFormat == 0x5) {
            // Opaque (alpha from 224) as 1 R5 G5 B5, the rest as A3 R4 G4 B4.
            const __m128i v = load(x);
            const __m128i opaque = _mm_or_si128(
                _mm_or_si128(_mm_set1_epi32(0x8000),
                             _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF8)), 7)),
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 6), _mm_set1_epi32(0x3E0)),
                             _mm_and_si128(_mm_srli_epi32(v, 19), _mm_set1_epi32(0x1F))));
            const __m128i translucent = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(v, 29), 12),
                             _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF0)), 4)),
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xF0)),
                             _mm_and_si128(_mm_srli_epi32(v, 20), _mm_set1_epi32(0x0F))));
            const __m128i isOpaque = _mm_cmpeq_epi32(_mm_srli_epi32(v, 29), _mm_set1_epi32(7));
            const __m128i value = _mm_or_si128(_mm_and_si128(isOpaque, opaque),
                                               _mm_andnot_si128(isOpaque, translucent));
            store8(tile + 8 * row, BigEndian16(value));
        }
    }
}

// One line of a halved copy: each pixel the mean of a 2 × 2 square of the
// lines `top` and `bottom` (sums cut by two bits, as the general loop does).
inline void HalveLine(const Rgba* top, const Rgba* bottom, uint32_t count, Rgba* out) {
    uint32_t x = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; x + 2 <= count; x += 2) {
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x));
        // Pixels 0, 1 and 2, 3 of both lines summed in 16-bit lanes, then
        // each pair's two pixels.
        const __m128i first =
            _mm_add_epi16(_mm_unpacklo_epi8(above, zero), _mm_unpacklo_epi8(below, zero));
        const __m128i second =
            _mm_add_epi16(_mm_unpackhi_epi8(above, zero), _mm_unpackhi_epi8(below, zero));
        const __m128i sum =
            _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
        const __m128i mean = _mm_srli_epi16(sum, 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(mean, mean));
    }
    for (; x < count; ++x) {
        const Rgba* p[4] = {top + 2 * x, top + 2 * x + 1, bottom + 2 * x, bottom + 2 * x + 1};
        const auto mean = [&](uint8_t Rgba::*component) {
            return static_cast<uint8_t>((uint32_t{p[0]->*component} + p[1]->*component +
                                         p[2]->*component + p[3]->*component) >>
                                        2);
        };
        out[x] = Rgba{mean(&Rgba::r), mean(&Rgba::g), mean(&Rgba::b), mean(&Rgba::a)};
    }
}

// `count` pixels of line `y` from `left`, each resolved as ResolvePixel
// resolves its colour: every component the mean of the three samples',
// rounded to the nearest. The sums stay below 2^16, where a multiply by
// 0xAAAB and a shift by 17 divide by three exactly.
inline void ResolveLine(const Efb& efb, int y, int left, uint32_t count, Rgba* out) {
    static_assert(Efb::kSamples == 3);
    const Rgba* first = efb.colourRow(y) + left;
    const Rgba* second = efb.sampleColourRow(1, y) + left;
    const Rgba* third = efb.sampleColourRow(2, y) + left;
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<int16_t>(0xAAAB));
    const auto mean = [&](__m128i a, __m128i b, __m128i c) {
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, one));
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 1);
    };
    uint32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(third + x));
        const __m128i low = mean(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                 _mm_unpacklo_epi8(c, zero));
        const __m128i high = mean(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                  _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    for (; x < count; ++x) {
        const auto component = [&](uint8_t Rgba::*part) {
            return static_cast<uint8_t>(
                (uint32_t{first[x].*part} + second[x].*part + third[x].*part + 1) / 3);
        };
        out[x] = Rgba{component(&Rgba::r), component(&Rgba::g), component(&Rgba::b),
                      component(&Rgba::a)};
    }
}
#endif

// The texels of a texture copy, a stretch of tile rows at a time (on the
// raster threads, a stretch each).
struct TextureLines {
    const Efb* efb = nullptr;
    const CopyState* copy = nullptr;
    uint32_t format = 0;
    uint8_t* data = nullptr;
    size_t limit = 0;
    uint32_t width = 0, height = 0, step = 1;
    bool rgb8 = false, resolve = false;
    TileShape tile{};
    uint32_t across = 0;
    uint32_t tileRows = 0;
    // Every source pixel the copy reads lies inside the frame buffer:
    // whole lines can be read straight (and resolved a line at a time).
    bool inside = false;

    void Run(uint32_t firstTileRow, uint32_t endTileRow) const {
        // The usual formats each get their own loop, the store's choice of
        // format taken out of it; the others take the general one.
        switch (format) {
            case 0x0:
                return RunFormat<0x0>(firstTileRow, endTileRow);
            case 0x1:
                return RunFormat<0x1>(firstTileRow, endTileRow);
            case 0x4:
                return RunFormat<0x4>(firstTileRow, endTileRow);
            case 0x5:
                return RunFormat<0x5>(firstTileRow, endTileRow);
            case 0x6:
                return RunFormat<0x6>(firstTileRow, endTileRow);
            case 0x28:
                return RunFormat<0x28>(firstTileRow, endTileRow);
            default:
                return RunStep<kAnyFormat>(firstTileRow, endTileRow);
        }
    }

private:
    static constexpr uint32_t kAnyFormat = 0xFFFFFFFF;

    template <uint32_t kFormat>
    void RunFormat(uint32_t firstTileRow, uint32_t endTileRow) const {
        if constexpr (HasLineLoop(kFormat)) {
            if (inside && !texelByTexel.load(std::memory_order_relaxed)) {
                if (resolve) {
                    return step == 2 ? RunLines<kFormat, 2, true>(firstTileRow, endTileRow)
                                     : RunLines<kFormat, 1, true>(firstTileRow, endTileRow);
                }
                return step == 2 ? RunLines<kFormat, 2, false>(firstTileRow, endTileRow)
                                 : RunLines<kFormat, 1, false>(firstTileRow, endTileRow);
            }
        }
        RunStep<kFormat>(firstTileRow, endTileRow);
    }

    // A line at a time: the source line (its samples resolved in the
    // anti-aliased format, then halved when the copy halves) into the
    // tiles it fills whole; the texels right of them, and tile rows whose
    // whole tiles reach past the destination's memory, go the general way.
    template <uint32_t kFormat, uint32_t kStep, bool kResolve>
    void RunLines(uint32_t firstTileRow, uint32_t endTileRow) const {
#if defined(__SSE2__)
        constexpr TileShape kTile = TileShapeOf(kFormat);
        const uint32_t wholeTiles = width / kTile.width;
        const uint32_t alpha = rgb8 ? 0xFF000000u : 0u;
        Rgba halved[Efb::kWidth / 2];
        Rgba resolved[kResolve ? kStep : 1][kResolve ? Efb::kWidth : 1];
        for (uint32_t tileRow = firstTileRow; tileRow < endTileRow; ++tileRow) {
            uint8_t* const tiles = data + size_t{tileRow} * across * kTile.bytes;
            if (size_t{tileRow} * across * kTile.bytes + size_t{wholeTiles} * kTile.bytes > limit) {
                RunAs<kFormat, kStep, kResolve>(tileRow, tileRow + 1);
                continue;
            }
            const uint32_t end = std::min(height, (tileRow + 1) * kTile.height);
            for (uint32_t y = tileRow * kTile.height; y < end; ++y) {
                const int sourceY = copy->sourceTop + static_cast<int>(y * kStep);
                const Rgba* lines[kStep];
                for (uint32_t k = 0; k < kStep; ++k) {
                    if constexpr (kResolve) {
                        ResolveLine(*efb, sourceY + static_cast<int>(k), copy->sourceLeft,
                                    width * kStep, resolved[k]);
                        lines[k] = resolved[k];
                    } else {
                        lines[k] = efb->colourRow(sourceY + static_cast<int>(k)) + copy->sourceLeft;
                    }
                }
                const Rgba* line = lines[0];
                if constexpr (kStep == 2) {
                    HalveLine(lines[0], lines[1], width, halved);
                    line = halved;
                }
                EncodeLine<kFormat>(line, wholeTiles, tiles, y % kTile.height, alpha);
                for (uint32_t x = wholeTiles * kTile.width; x < width; ++x) {
                    Rgba c = line[x];
                    c.a = static_cast<uint8_t>(c.a | alpha >> 24);
                    StoreTiledTexel(data, limit, kFormat, kTile, across, x, y, c, 0);
                }
            }
        }
#else
        RunAs<kFormat, kStep, kResolve>(firstTileRow, endTileRow);
#endif
    }

    template <uint32_t kFormat>
    void RunStep(uint32_t firstTileRow, uint32_t endTileRow) const {
        if (step == 2) {
            return resolve ? RunAs<kFormat, 2, true>(firstTileRow, endTileRow)
                           : RunAs<kFormat, 2, false>(firstTileRow, endTileRow);
        }
        return resolve ? RunAs<kFormat, 1, true>(firstTileRow, endTileRow)
                       : RunAs<kFormat, 1, false>(firstTileRow, endTileRow);
    }

    template <uint32_t kFormat, uint32_t kStep, bool kResolve>
    void RunAs(uint32_t firstTileRow, uint32_t endTileRow) const {
        const uint32_t storeFormat = kFormat == kAnyFormat ? format : kFormat;
        const uint32_t end = std::min(height, endTileRow * tile.height);
        // A mean of one or four values.
        constexpr uint32_t kShift = kStep == 2 ? 2 : 0;
        for (uint32_t y = firstTileRow * tile.height; y < end; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                uint64_t depthSum = 0;
                for (uint32_t dy = 0; dy < kStep; ++dy) {
                    const int ey = std::clamp<int>(
                        copy->sourceTop + static_cast<int>(y * kStep + dy), 0, Efb::kHeight - 1);
                    for (uint32_t dx = 0; dx < kStep; ++dx) {
                        const int ex =
                            std::clamp<int>(copy->sourceLeft + static_cast<int>(x * kStep + dx), 0,
                                            Efb::kWidth - 1);
                        Rgba p = efb->colour(ex, ey);
                        uint32_t depth = efb->depth(ex, ey);
                        if (kResolve) {
                            ResolvePixel(*efb, ex, ey, p, depth);
                        }
                        sum[0] += p.r;
                        sum[1] += p.g;
                        sum[2] += p.b;
                        sum[3] += rgb8 ? 255 : p.a;  // formats without alpha copy it as one
                        depthSum += depth;
                    }
                }
                const Rgba average{
                    static_cast<uint8_t>(sum[0] >> kShift), static_cast<uint8_t>(sum[1] >> kShift),
                    static_cast<uint8_t>(sum[2] >> kShift), static_cast<uint8_t>(sum[3] >> kShift)};
                StoreTiledTexel(data, limit, storeFormat, tile, across, x, y, average,
                                static_cast<uint32_t>(depthSum >> kShift));
            }
        }
    }
};

uint32_t TextureCopy(const GpuState& s, const Efb& efb, const AddressMap& memory,
                     const CopyCommand& c, bool fill) {
    const CopyState& copy = s.copy;
    MemorySpan span = memory.Resolve24(copy.destination);
    if (!span.valid()) {
        return 0;
    }
    uint32_t step = c.halve ? 2 : 1;
    uint32_t width = copy.sourceWidth / step;
    uint32_t height = copy.sourceHeight / step;
    // Rows lie at the destination's width, which the copy may not fill.
    const uint32_t pitch = std::max<uint32_t>(width, copy.destinationWidth);
    uint32_t size = LevelSize(c.format, pitch, height);
    size_t limit = std::min<size_t>(span.size, size);
    if (limit < size) {
        memory.NoteShortRead("texture copy destination");
    }
    if (!fill) {
        return static_cast<uint32_t>(limit);
    }
    TextureLines work;
    work.efb = &efb;
    work.copy = &copy;
    work.format = c.format;
    work.data = span.data;
    work.limit = limit;
    work.width = width;
    work.height = height;
    work.step = step;
    work.rgb8 = s.pixelFormat != 1;
    // The anti-aliased format's samples resolve to one value per pixel.
    work.resolve = s.antiAlias && efb.hasSamples();
    work.tile = TileShapeOf(c.format);
    if (work.tile.bytes == 0) {
        return static_cast<uint32_t>(limit);
    }
    work.across = (pitch + work.tile.width - 1) / work.tile.width;
    work.inside = copy.sourceLeft + width * step <= Efb::kWidth &&
                  copy.sourceTop + height * step <= Efb::kHeight;
    // Threads take whole rows of tiles: no two write the same byte.
    const uint32_t tileRows = (height + work.tile.height - 1) / work.tile.height;
    RasterWorkers* workers = height >= kParallelCopyLines ? AcquireRasterWorkers() : nullptr;
    if (workers == nullptr) {
        work.Run(0, tileRows);
        return static_cast<uint32_t>(limit);
    }
    work.tileRows = tileRows;
    RasterTask task;
    task.context = &work;
    task.run = [](void* context, int index, int count) {
        const auto& lines = *static_cast<const TextureLines*>(context);
        const uint64_t total = lines.tileRows;
        lines.Run(static_cast<uint32_t>(total * static_cast<uint64_t>(index) / count),
                  static_cast<uint32_t>(total * static_cast<uint64_t>(index + 1) / count));
    };
    workers->RunOnEach(task);
    ReleaseRasterWorkers();
    return static_cast<uint32_t>(limit);
}

// The rows of the copy's source a clear fills, the raster threads a
// stretch each.
struct ClearRows {
    Efb* efb = nullptr;
    Rgba colour{};
    uint32_t depth = 0;
    int left = 0, right = 0, top = 0, bottom = 0;

    void Run(int first, int end) const {
        if (texelByTexel.load(std::memory_order_relaxed)) {
            return RunPixels(first, end);
        }
        // Lines of the whole width follow each other in every plane: one
        // fill a plane covers them all.
        const bool whole = left == 0 && right == Efb::kWidth;
        const int lines = whole ? 1 : end - first;
        const size_t count = static_cast<size_t>(right - left) * (whole ? end - first : 1);
        const auto colourBits = std::bit_cast<uint32_t>(colour);
        for (int y = first; y < first + lines; ++y) {
            Fill(efb->colourRow(y) + left, count, colourBits);
            Fill(efb->depthRow(y) + left, count, depth);
            for (int sample = 1; efb->hasSamples() && sample < Efb::kSamples; ++sample) {
                Fill(efb->sampleColourRow(sample, y) + left, count, colourBits);
                Fill(efb->sampleDepthRow(sample, y) + left, count, depth);
            }
        }
    }

private:
    // `count` four-byte values from `out` on, 32 bytes a store with AVX2
    // (the SSE2 loop's sixteen took half as long again in
    // `BM_ClearAgainstSse2`), sixteen bytes with SSE2.
    template <class T>
    static void Fill(T* out, size_t count, uint32_t value) {
        static_assert(sizeof(T) == 4);
        if (UseAvx2() && !sse2Clears.load(std::memory_order_relaxed) &&
            FillWordsAvx2(out, count, value)) {
            return;
        }
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(static_cast<int>(value));
        for (; i + 8 <= count; i += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), v);
        }
        for (; i + 4 <= count; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
#endif
        const T bits = std::bit_cast<T>(value);
        for (; i < count; ++i) {
            out[i] = bits;
        }
    }

    // The general way: each line's pixels one at a time.
    void RunPixels(int first, int end) const {
        for (int y = first; y < end; ++y) {
            std::fill(efb->colourRow(y) + left, efb->colourRow(y) + right, colour);
            std::fill(efb->depthRow(y) + left, efb->depthRow(y) + right, depth);
            for (int sample = 1; efb->hasSamples() && sample < Efb::kSamples; ++sample) {
                std::fill(efb->sampleColourRow(sample, y) + left,
                          efb->sampleColourRow(sample, y) + right, colour);
                std::fill(efb->sampleDepthRow(sample, y) + left,
                          efb->sampleDepthRow(sample, y) + right, depth);
            }
        }
    }
};

void ClearSource(const GpuState& s, Efb& efb) {
    const CopyState& copy = s.copy;
    ClearRows rows;
    rows.efb = &efb;
    rows.colour = copy.clearColour;
    rows.depth = copy.clearDepth & 0xFFFFFF;
    rows.left = std::max<int>(copy.sourceLeft, 0);
    rows.right = std::min<int>(copy.sourceLeft + copy.sourceWidth, Efb::kWidth);
    rows.top = std::max<int>(copy.sourceTop, 0);
    rows.bottom = std::min<int>(copy.sourceTop + copy.sourceHeight, Efb::kHeight);
    if (rows.left >= rows.right || rows.top >= rows.bottom) {
        return;
    }
    const int count = rows.bottom - rows.top;
    RasterWorkers* workers =
        count >= static_cast<int>(kParallelCopyLines) ? AcquireRasterWorkers() : nullptr;
    if (workers == nullptr) {
        rows.Run(rows.top, rows.bottom);
        return;
    }
    RasterTask task;
    task.context = &rows;
    task.run = [](void* context, int index, int threads) {
        const auto& clear = *static_cast<const ClearRows*>(context);
        const int64_t total = clear.bottom - clear.top;
        clear.Run(clear.top + static_cast<int>(total * index / threads),
                  clear.top + static_cast<int>(total * (index + 1) / threads));
    };
    workers->RunOnEach(task);
    ReleaseRasterWorkers();
}

}  // namespace

void UseGeneralCopyLoops(bool general) {
    texelByTexel.store(general, std::memory_order_relaxed);
}

void UseSse2Clears(bool sse2) {
    sse2Clears.store(sse2, std::memory_order_relaxed);
}

uint32_t ExecuteCopy(const GpuState& s, Efb& efb, const AddressMap& memory, const CopyCommand& c,
                     bool fill) {
    uint32_t written =
        c.display ? DisplayCopy(s, efb, memory, c, fill) : TextureCopy(s, efb, memory, c, fill);
    // A clear is cheap beside the frame's shading and leaves the frame buffer
    // as a drawn run leaves it, so a frame drawn after undrawn ones starts on
    // the same background.
    if (c.clear) {
        ClearSource(s, efb);
    }
    return written;
}

}  // namespace gx
