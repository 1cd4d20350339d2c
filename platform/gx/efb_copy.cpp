#include "gx/efb_copy.h"

#include <algorithm>
#include <cmath>

#include "gx/gx_regs.h"
#include "gx/texture_decoder.h"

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

// One line of the source, filtered and gamma-corrected, as RGB triples.
// The seven vertical taps fall on three lines (y - 1 twice, y three times,
// y + 1 twice), so each line's taps are folded into one weight: integer
// sums are exact in any order, so this is the same as summing the taps.
class CopyLine {
public:
    CopyLine(const GpuState& s, const Efb& efb, const CopyCommand& c) : efb_(efb), c_(c) {
        const CopyState& copy = s.copy;
        top_ = copy.sourceTop;
        bottom_ = copy.sourceTop + copy.sourceHeight - 1;
        left_ = copy.sourceLeft;
        width_ = std::min<uint32_t>(copy.sourceWidth, kMaxCopyWidth);
        const uint8_t* f = copy.verticalFilter;
        weights_[0] = uint32_t{f[0]} + f[1];
        weights_[1] = uint32_t{f[2]} + f[3] + f[4];
        weights_[2] = uint32_t{f[5]} + f[6];
        totalWeight_ = weights_[0] + weights_[1] + weights_[2];
        for (uint32_t v = 0; v < 256; ++v) {
            gamma_[v] = ApplyGamma(static_cast<uint8_t>(v), c.gamma);
        }
    }

    // Fills `rgb` with width × 3 bytes for source line y.
    void Build(int y, uint8_t* rgb) const {
        if (!c_.verticalFilter) {
            const Rgba* row = efb_.colourRow(Row(y));
            for (uint32_t x = 0; x < width_; ++x) {
                const Rgba& p = row[Column(x)];
                rgb[3 * x] = gamma_[p.r];
                rgb[3 * x + 1] = gamma_[p.g];
                rgb[3 * x + 2] = gamma_[p.b];
            }
            return;
        }
        if (totalWeight_ == 0) {
            // No weight at all: black, gamma applied as to any pixel.
            for (uint32_t x = 0; x < width_; ++x) {
                rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = gamma_[0];
            }
            return;
        }
        const Rgba* rows[3] = {efb_.colourRow(Row(y - 1)), efb_.colourRow(Row(y)),
                               efb_.colourRow(Row(y + 1))};
        const uint32_t w0 = weights_[0], w1 = weights_[1], w2 = weights_[2];
        for (uint32_t x = 0; x < width_; ++x) {
            int column = Column(x);
            const Rgba& a = rows[0][column];
            const Rgba& b = rows[1][column];
            const Rgba& d = rows[2][column];
            // The hardware divides by 64 whatever the weights add up to.
            uint32_t r = (a.r * w0 + b.r * w1 + d.r * w2) >> 6;
            uint32_t g = (a.g * w0 + b.g * w1 + d.g * w2) >> 6;
            uint32_t bl = (a.b * w0 + b.b * w1 + d.b * w2) >> 6;
            rgb[3 * x] = gamma_[std::min(r, 255u)];
            rgb[3 * x + 1] = gamma_[std::min(g, 255u)];
            rgb[3 * x + 2] = gamma_[std::min(bl, 255u)];
        }
    }

private:
    // Lines beyond the source rectangle repeat its edge when clamped, else
    // read the neighbouring frame-buffer lines.
    int Row(int row) const {
        if (row < top_ && c_.clampTop)
            row = top_;
        if (row > bottom_ && c_.clampBottom)
            row = bottom_;
        return std::clamp(row, 0, Efb::kHeight - 1);
    }
    int Column(uint32_t x) const {
        return std::clamp(left_ + static_cast<int>(x), 0, Efb::kWidth - 1);
    }

    const Efb& efb_;
    const CopyCommand& c_;
    int top_ = 0, bottom_ = 0, left_ = 0;
    uint32_t width_ = 0;
    uint32_t weights_[3] = {};
    uint32_t totalWeight_ = 0;
    uint8_t gamma_[256] = {};
};

// BT.601 luma and chroma as RgbToYuv computes them, per component from
// tables: the sums are the same integers.
struct YuvTables {
    int32_t yr[256], yg[256], yb[256];
    int32_t ur[256], ug[256], ub[256];
    int32_t vr[256], vg[256], vb[256];
    constexpr YuvTables() : yr(), yg(), yb(), ur(), ug(), ub(), vr(), vg(), vb() {
        for (int i = 0; i < 256; ++i) {
            yr[i] = 66 * i;
            yg[i] = 129 * i;
            yb[i] = 25 * i + 128;
            ur[i] = -38 * i;
            ug[i] = -74 * i;
            ub[i] = 112 * i + 128;
            vr[i] = 112 * i;
            vg[i] = -94 * i;
            vb[i] = -18 * i + 128;
        }
    }
};
constexpr YuvTables kYuv;

inline uint8_t Clamp8(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Converts one line of RGB triples into Y0 U Y1 V pairs: `pairs` pairs, the
// last one repeating its first pixel when the width is odd.
void ConvertLine(const uint8_t* rgb, uint32_t width, uint32_t pairs, uint8_t* out) {
    for (uint32_t n = 0; n < pairs; ++n) {
        uint32_t x = 2 * n;
        const uint8_t* p0 = rgb + 3 * x;
        const uint8_t* p1 = x + 1 < width ? p0 + 3 : p0;
        int32_t y0 = ((kYuv.yr[p0[0]] + kYuv.yg[p0[1]] + kYuv.yb[p0[2]]) >> 8) + 16;
        int32_t y1 = ((kYuv.yr[p1[0]] + kYuv.yg[p1[1]] + kYuv.yb[p1[2]]) >> 8) + 16;
        int32_t u0 = Clamp8(((kYuv.ur[p0[0]] + kYuv.ug[p0[1]] + kYuv.ub[p0[2]]) >> 8) + 128);
        int32_t u1 = Clamp8(((kYuv.ur[p1[0]] + kYuv.ug[p1[1]] + kYuv.ub[p1[2]]) >> 8) + 128);
        int32_t v0 = Clamp8(((kYuv.vr[p0[0]] + kYuv.vg[p0[1]] + kYuv.vb[p0[2]]) >> 8) + 128);
        int32_t v1 = Clamp8(((kYuv.vr[p1[0]] + kYuv.vg[p1[1]] + kYuv.vb[p1[2]]) >> 8) + 128);
        out[4 * n] = Clamp8(y0);
        out[4 * n + 1] = static_cast<uint8_t>((u0 + u1 + 1) / 2);
        out[4 * n + 2] = Clamp8(y1);
        out[4 * n + 3] = static_cast<uint8_t>((v0 + v1 + 1) / 2);
    }
}

uint32_t DisplayCopy(const GpuState& s, const Efb& efb, const AddressMap& memory,
                     const CopyCommand& c) {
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
    CopyLine source(s, efb, c);
    uint8_t rgb[kMaxCopyWidth * 3];
    uint32_t written = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        int sourceY = copy.sourceTop + static_cast<int>(line * copy.yScale / 256u);
        size_t rowOffset = size_t{line} * stride;
        // Pairs that fit the destination's memory; a line cut short ends
        // the copy's writes there.
        uint32_t fit = pairs;
        if (rowOffset + 4 > span.size) {
            fit = 0;
        } else {
            fit =
                static_cast<uint32_t>(std::min<size_t>(pairs, (span.size - rowOffset - 4) / 4 + 1));
        }
        if (fit < pairs) {
            memory.NoteShortRead();
        }
        if (fit == 0) {
            continue;
        }
        source.Build(sourceY, rgb);
        ConvertLine(rgb, std::min(width, 2 * fit), fit, span.data + rowOffset);
        written += 4 * fit;
    }
    return written;
}

uint8_t Luma(const Rgba& c) {
    return RgbToYuv(c.r, c.g, c.b).y;
}

}  // namespace

void StoreTexel(uint8_t* image, size_t size, uint32_t format, uint32_t width, uint32_t x,
                uint32_t y, Rgba c, uint32_t depth) {
    TileShape tile = TileShapeOf(format);
    if (tile.bytes == 0) {
        return;
    }
    uint32_t across = (width + tile.width - 1) / tile.width;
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

namespace {

uint32_t TextureCopy(const GpuState& s, const Efb& efb, const AddressMap& memory,
                     const CopyCommand& c) {
    const CopyState& copy = s.copy;
    MemorySpan span = memory.Resolve24(copy.destination);
    if (!span.valid()) {
        return 0;
    }
    uint32_t step = c.halve ? 2 : 1;
    uint32_t width = copy.sourceWidth / step;
    uint32_t height = copy.sourceHeight / step;
    uint32_t size = LevelSize(c.format, width, height);
    size_t limit = std::min<size_t>(span.size, size);
    if (limit < size) {
        memory.NoteShortRead();
    }
    bool rgb8 = s.pixelFormat != 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            uint64_t depthSum = 0;
            for (uint32_t dy = 0; dy < step; ++dy) {
                for (uint32_t dx = 0; dx < step; ++dx) {
                    int ex = std::clamp<int>(copy.sourceLeft + static_cast<int>(x * step + dx), 0,
                                             Efb::kWidth - 1);
                    int ey = std::clamp<int>(copy.sourceTop + static_cast<int>(y * step + dy), 0,
                                             Efb::kHeight - 1);
                    Rgba p = efb.colour(ex, ey);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    sum[3] += rgb8 ? 255 : p.a;  // formats without alpha copy it as one
                    depthSum += efb.depth(ex, ey);
                }
            }
            uint32_t n = step * step;
            Rgba average{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                         static_cast<uint8_t>(sum[2] / n), static_cast<uint8_t>(sum[3] / n)};
            StoreTexel(span.data, limit, c.format, width, x, y, average,
                       static_cast<uint32_t>(depthSum / n));
        }
    }
    return static_cast<uint32_t>(limit);
}

void ClearSource(const GpuState& s, Efb& efb) {
    const CopyState& copy = s.copy;
    int left = std::max<int>(copy.sourceLeft, 0);
    int right = std::min<int>(copy.sourceLeft + copy.sourceWidth, Efb::kWidth);
    int top = std::max<int>(copy.sourceTop, 0);
    int bottom = std::min<int>(copy.sourceTop + copy.sourceHeight, Efb::kHeight);
    if (left >= right) {
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::fill(efb.colourRow(y) + left, efb.colourRow(y) + right, copy.clearColour);
        std::fill(efb.depthRow(y) + left, efb.depthRow(y) + right, copy.clearDepth & 0xFFFFFF);
    }
}

}  // namespace

uint32_t ExecuteCopy(const GpuState& s, Efb& efb, const AddressMap& memory, const CopyCommand& c) {
    uint32_t written = c.display ? DisplayCopy(s, efb, memory, c) : TextureCopy(s, efb, memory, c);
    if (c.clear) {
        ClearSource(s, efb);
    }
    return written;
}

}  // namespace gx
